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

// The counter at the call site, made at the first evaluation from the arguments and handed to the
// script. Null without a script.
Counter* callSiteCounter(ExpressionSetting* setting, ExpressionNode* node, FunctionCode code,
                         SelectionMode mode, const ExpressionValueList& arguments)
{
    if (auto* site = dynamic_cast<InlineSelectorSite*>(node->callState.get()))
        return site->counter();
    Script* script = Script::current();
    if (!script)
        return nullptr;

    Element* const noOwner = nullptr;
    // Made without makeElement, so that it registers no properties; and taken out of the name maps
    // it entered as it was constructed: nothing in the script can name it.
    auto made = std::make_unique<Counter>(noOwner, functionKeyword(code),
                                          int(Element::NamedAfterOwner));
    script->unregisterElement(made.get());
    Counter* counter = script->adoptInlineSelector(std::move(made));
    counter->setSelectionMode(mode);
    counter->setSelectionRate(SelectionRateAlways);
    counter->setResetInterval(0);
    for (int i = 0; i < arguments.size(); ++i) {
        counter->appendItem(arguments.at(i));
        // Appending an item registers its indexed property; an anonymous counter keeps none.
        counter->removeProperty(prop::item, i + 1, prop::item);
    }
    Element* owner = setting ? setting->owner() : nullptr;
    if (owner)
        owner->addSelector(counter);
    node->callState = std::make_unique<InlineSelectorSite>(counter, owner);
    return counter;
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
    // Named after the function called: random and replace share this callback.
    const FunctionCode called = node->function ? node->function->code() : Code;
    Counter* counter = callSiteCounter(setting, node, called, Mode, arguments);
    if (!counter)
        return exprerr::NullPointer;
    result = counter->select(false);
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
    {fn::random, &inlineSelector<fn::replace, SelectionModeReplace>},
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

FunctionCallback inlineSelectorCallback(FunctionCode code)
{
    for (const InlineSelectorEntry& entry : InlineSelectors) {
        if (entry.code == code)
            return entry.callback;
    }
    return nullptr;
}

InlineSelectorSite::InlineSelectorSite(Counter* counter, Element* listedWith)
    : m_counter(counter), m_listed(counter), m_listedWith(listedWith)
{
}

InlineSelectorSite::~InlineSelectorSite()
{
    // The element owns the setting whose tree holds this site, so it is still there. The counter
    // may be gone already (a setting that outlives its script): only the pointer is compared.
    if (m_listedWith)
        m_listedWith->removeSelector(m_listed);
}

} // namespace arvella
