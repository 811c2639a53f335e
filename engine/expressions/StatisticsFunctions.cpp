#include "engine/expressions/StatisticsFunctions.h"

namespace arvella {

FunctionCallback statisticsFunctionCallback(FunctionCode)
{
    return nullptr;
}

} // namespace arvella
