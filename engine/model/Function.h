#pragma once

#include "engine/expressions/ExpressionError.h"
#include "engine/language/KeywordLookup.h"
#include "engine/model/PropertyBag.h"

#include <QString>

namespace arvella {

class ExpressionNode;
class ExpressionSetting;

// A built-in function of the script object: evaluates the call with the setting being evaluated,
// the call's node in its compiled tree and the evaluated arguments; 0 or an expression error code.
using FunctionCallback = ExpressionError (*)(ExpressionSetting* setting, ExpressionNode* node,
                                             const ExpressionValueList& arguments,
                                             ExpressionValue& result);

// One script function: a method of an element (a call of appenditem on list.mylist) answered by
// the owner's callFunction, or a built-in of the script object answered by its callback. The
// function registry owns it.
class Function
{
public:
    // An element's method, named from the code's keyword; no callback.
    Function(PropertyBag* owner, FunctionCode code);
    // A built-in of the script object. A global built-in is registered under its bare keyword.
    Function(PropertyBag* script, FunctionCode code, FunctionCallback callback, bool global);
    virtual ~Function();
    Function(const Function&) = delete;
    Function& operator=(const Function&) = delete;

    // The callback's result, or without one the owner's callFunction. Any result but 0 is reported
    // as "Error evaluating function '%1': %2" with the expression text and the error's text,
    // through the setting owner's reportIssue, or as a ScriptWarning without element when the
    // setting has no owner. The evaluator passes the setting's text and owner alongside the
    // setting, which only the callback looks into.
    virtual ExpressionError call(ExpressionSetting* setting, ExpressionNode* node,
                                 const ExpressionValueList& arguments, ExpressionValue& result,
                                 const QString& expressionText, PropertyBag* settingOwner);
    virtual QString qualifiedName() const;
    virtual QString name() const;

    FunctionCode code() const { return m_code; }
    FunctionCallback callback() const { return m_callback; }
    PropertyBag* owner() const { return m_owner; }

private:
    FunctionCode m_code = -1;
    FunctionCallback m_callback = nullptr;
    PropertyBag* m_owner = nullptr;
    QString m_qualifiedName;
    QString m_name;
};

} // namespace arvella
