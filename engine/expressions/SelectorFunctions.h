#pragma once

#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/model/Function.h"

namespace arvella {

class Counter;
class Element;
class ExpressionSetting;
class Script;
class Selector;

// The inline selectors of the expression language: constant, noreplace, noreplacecorrect,
// noreplaceerror, noreplacenorepeat, random, replace, replacenorepeat and sequence. A call such as
// noreplace(1, 2, 3) is an anonymous counter over its arguments that belongs to the call site: the
// first evaluation makes the counter (named after the keyword, no owner, the keyword's selection
// mode, selection rate always, reset interval 0) with the argument values as its items, in order;
// every evaluation, the first included, answers a copy of its select(false), a new selection each
// time unless selections are held (the data recorder writes, the debug window shows, the flow has
// pending steps). Arguments of later evaluations are not used. When the setting has an owning
// element, the counter is on that element's selector list (Element::selectors) while its call site
// lives, so that a trial puts its item back into the pool in the correct and error modes.
//
// The script owns the counter until it ends (Script::adoptInlineSelector); the call site only
// observes it. The counter is anonymous: it registers no properties and stands in none of the
// script's name maps. A setting that compiles again gets fresh call sites with fresh counters; the
// old ones leave the owner's selector list as their sites go.
//
// constant takes exactly one argument, the others at least one; any other count is code 17.

// Registers the nine inline selectors as global built-ins (bare keyword names) in the script's
// function registry. registerBuiltInFunctions binds them in its own order instead.
void registerSelectorFunctions(Script& script);

// The callback of an inline selector's keyword (random and replace share the replace callback), or
// null for any other code. The counter is named after the keyword of the function called.
FunctionCallback inlineSelectorCallback(FunctionCode code);

// What an inline selector keeps at its call site: the anonymous counter (observed; the script owns
// it) and the element on whose selector list it stands (null without one), which it leaves when the
// site goes.
class InlineSelectorSite : public CallSiteState
{
public:
    InlineSelectorSite(Counter* counter, Element* listedWith);
    ~InlineSelectorSite() override;

    Counter* counter() const { return m_counter; }
    Element* listedWith() const { return m_listedWith; }

private:
    Counter* m_counter = nullptr;
    // The same counter as the selector the list holds, converted while it surely lives.
    Selector* m_listed = nullptr;
    Element* m_listedWith = nullptr;
};

} // namespace arvella
