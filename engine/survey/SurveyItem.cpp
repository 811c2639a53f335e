#include "engine/survey/SurveyItem.h"

#include "engine/host/RunContext.h"
#include "engine/script/Script.h"

#include <utility>

namespace arvella {

namespace {

SurveyItemFactory& installedFactory()
{
    static SurveyItemFactory factory;
    return factory;
}

} // namespace

SurveyItem::~SurveyItem() = default;

bool SurveyItem::validateAndFlag()
{
    const bool valid = validateAnswer();
    Script* script = Script::current();
    if (script != nullptr && script->runContext().isSimulatedRun())
        return true;
    flagCaption(valid);
    return valid;
}

SurveyItem* surveyItem(Element* element)
{
    return dynamic_cast<SurveyItem*>(element);
}

void setSurveyItemFactory(SurveyItemFactory factory)
{
    installedFactory() = std::move(factory);
}

std::unique_ptr<Element> createSurveyItem(ElementTypeCode type, const QString& name)
{
    const SurveyItemFactory& factory = installedFactory();
    return factory ? factory(type, name) : nullptr;
}

} // namespace arvella
