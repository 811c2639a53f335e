#include "platform/present/IPresenter.h"

namespace arvella::platform {

IPresenter::~IPresenter() = default;

} // namespace arvella::platform
