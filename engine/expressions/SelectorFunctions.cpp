#include "engine/expressions/SelectorFunctions.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordLookup.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"
#include "engine/script/Script.h"
#include "engine/selection/Counter.h"

#include <utility>

namespace arvella {

namespace {

// The counter at the call site, made at the first evaluation from the arguments.
Counter* callSiteCounter(ExpressionSetting* setting, ExpressionNode* node, FunctionCode code,
                         SelectionMode mode, const ExpressionValueList& arguments)
{
    if (auto* site = dynamic_cast<InlineSelectorSite*>(node->callState.get()))
        return site->counter();

    Element* const noOwner = nullptr;
    std::unique_ptr<Counter> counter =
        makeElement<Counter>(noOwner, functionKeyword(code),
                             int(Element::NamedAfterOwner));
    counter->setSelectionMode(mode);
    counter->setSelectionRate(SelectionRateAlways);
    counter->setResetInterval(0);
    Element* owner = setting ? setting->owner() : nullptr;
    if (owner)
        owner->addSelector(counter.get());
    for (const ExpressionValue& argument : arguments)
        counter->appendItem(argument);

    auto site = std::make_unique<InlineSelectorSite>(std::move(counter), owner);
    Counter* made = site->counter();
    node->callState = std::move(site);
    return made;
}

template <FunctionCode Code, SelectionMode Mode>
ExpressionError inlineSelector(ExpressionSetting* setting, ExpressionNode* node,
                               const ExpressionValueList& arguments, ExpressionValue& result)
{
    const bool countValid = Mode == SelectionModeConstant ? arguments.size() == 1
                                                          : !arguments.isEmpty();
    if (!countValid)
        return exprerr::WrongArgumentCount;
    if (!node)
        return exprerr::NullPointer;
    result = callSiteCounter(setting, node, Code, Mode, arguments)->select(false);
    return exprerr::NoError;
}

struct InlineSelectorEntry
{
    FunctionCode code;
    FunctionCallback callback;
};

constexpr InlineSelectorEntry InlineSelectors[] = {
    {fn::constant, &inlineSelector<fn::constant, SelectionModeConstant>},
    {fn::noreplace, &inlineSelector<fn::noreplace, SelectionModeNoReplace>},
    {fn::noreplacecorrect, &inlineSelector<fn::noreplacecorrect, SelectionModeNoReplaceCorrect>},
    {fn::noreplaceerror, &inlineSelector<fn::noreplaceerror, SelectionModeNoReplaceError>},
    {fn::noreplacenorepeat,
     &inlineSelector<fn::noreplacenorepeat, SelectionModeNoReplaceNoRepeat>},
    {fn::random, &inlineSelector<fn::random, SelectionModeReplace>},
    {fn::replace, &inlineSelector<fn::replace, SelectionModeReplace>},
    {fn::replacenorepeat, &inlineSelector<fn::replacenorepeat, SelectionModeReplaceNoRepeat>},
    {fn::sequence, &inlineSelector<fn::sequence, SelectionModeSequence>},
};

} // namespace

void registerSelectorFunctions(Script& script)
{
    for (const InlineSelectorEntry& entry : InlineSelectors)
        script.addFunction(std::make_unique<Function>(&script, entry.code, entry.callback, true));
}

InlineSelectorSite::InlineSelectorSite(std::unique_ptr<Counter> counter, Element* listedWith)
    : m_counter(std::move(counter)), m_listedWith(listedWith)
{
}

InlineSelectorSite::~InlineSelectorSite()
{
    // The element owns the setting whose tree holds this site, so it is still there.
    if (m_listedWith)
        m_listedWith->removeSelector(m_counter.get());
}

} // namespace arvella
