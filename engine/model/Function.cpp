/*
 * Runs a script function's call and reports its failures. A callback, if one was given, answers
 * the call; otherwise the owner's callFunction does, by function code. Both constructors
 * dereference the owner, so it must not be null, and they work out the names once, so the
 * accessors return what held at construction.
 */
#include "engine/model/Function.h"

#include "engine/host/RuntimeMessage.h"

namespace arvella {

Function::Function(PropertyBag* owner, FunctionCode code) : m_code(code), m_owner(owner)
{
    const QualifiedName names = qualifiedFunctionName(*owner, functionKeyword(code), false);
    m_qualifiedName = names.qualified;
    m_name = names.simple;
}

Function::Function(PropertyBag* script, FunctionCode code, FunctionCallback callback, bool global)
    : m_code(code), m_callback(callback), m_owner(script)
{
    const QualifiedName names = qualifiedFunctionName(*script, functionKeyword(code), global);
    m_qualifiedName = names.qualified;
    m_name = names.simple;
}

Function::~Function() = default;

ExpressionError Function::call(ExpressionSetting* setting, ExpressionNode* node,
                               const ExpressionValueList& arguments, ExpressionValue& result,
                               const QString& expressionText, PropertyBag* settingOwner)
{
    const ExpressionError error = m_callback
                                      ? m_callback(setting, node, arguments, result)
                                      : m_owner->callFunction(m_code, arguments, result);
    if (error == exprerr::NoError)
        return error;

    // Both texts go in with one arg call, so a "%2" inside the expression text is not taken for a
    // place marker.
    const QString text = QStringLiteral("Error evaluating function '%1': %2")
                             .arg(expressionText, expressionErrorText(error));
    if (settingOwner)
        settingOwner->reportIssue(text);
    else
        notifyScriptWarning(text);
    return error;
}

QString Function::qualifiedName() const
{
    return m_qualifiedName;
}

QString Function::name() const
{
    return m_name;
}

} // namespace arvella
