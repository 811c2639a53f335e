#pragma once

#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionValue.h"

#include <memory>

namespace arvella {

class Counter;
class Element;
class ExpressionSetting;
class Script;

// The inline selectors of the expression language: constant, noreplace, noreplacecorrect,
// noreplaceerror, noreplacenorepeat, random, replace, replacenorepeat and sequence. A call such as
// noreplace(1, 2, 3) is an anonymous counter over its arguments that belongs to the call site: the
// first evaluation makes the counter (named after the keyword, no owner, the keyword's selection
// mode, selection rate always, reset interval 0) with the argument values as its items, in order;
// every evaluation, the first included, answers a copy of its select(false), a new selection each
// time unless selections are held (the data recorder writes, the debug window shows, the flow has
// pending steps). Arguments of later evaluations are not used. When the setting has an owning
// element, the counter is on that element's selector list (Element::selectors) while it lives, so
// that a trial puts its item back into the pool in the correct and error modes.
//
// constant takes exactly one argument, the others at least one; any other count is code 17.

// Registers the nine inline selectors as global built-ins (bare keyword names) in the script's
// function registry. Script::create calls it for every new script.
void registerSelectorFunctions(Script& script);

// What an inline selector keeps at its call site: the anonymous counter, owned, and the element on
// whose selector list it stands (null without one), which it leaves when it goes.
class InlineSelectorSite : public CallSiteState
{
public:
    InlineSelectorSite(std::unique_ptr<Counter> counter, Element* listedWith);
    ~InlineSelectorSite() override;

    Counter* counter() const { return m_counter.get(); }
    Element* listedWith() const { return m_listedWith; }

private:
    std::unique_ptr<Counter> m_counter;
    Element* m_listedWith = nullptr;
};

} // namespace arvella
