// The control built-ins: ifelse, select, clip, evaluate and abort.

#include "engine/expressions/BuiltInCallbacks.h"
#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"
#include "engine/host/RunStopFlags.h"
#include "engine/script/Script.h"

#include <cmath>
#include <memory>

namespace arvella {

namespace {

// What evaluate keeps at its call site: the setting its text compiled into, and the outcome of
// that compile. A new text replaces the setting's text (and frees its old tree); the same text
// runs the compiled tree again.
class EvaluateSite : public CallSiteState
{
public:
    std::unique_ptr<ExpressionSetting> setting;
    QString text;
    ExpressionError compileError = exprerr::NoError;
};

// Compiles (when the text is new) and evaluates; the compile's code, else the evaluation's.
ExpressionError evaluateText(EvaluateSite& site, Element* owner, const QString& fullText,
                             ExpressionValue& result)
{
    // Settings hold their text trimmed.
    const QString text = fullText.trimmed();
    if (!site.setting) {
        site.setting = std::make_unique<ExpressionSetting>(owner, text);
        site.text = text;
        site.compileError = site.setting->compile();
    } else if (site.text != text) {
        site.setting->setText(text);
        site.text = text;
        site.compileError = site.setting->compile();
    }
    if (site.compileError != exprerr::NoError)
        return site.compileError;
    if (site.setting->evaluate(result))
        return exprerr::NoError;
    return site.setting->lastError();
}

} // namespace

namespace builtin {

ExpressionError ifelse(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                       ExpressionValue& result)
{
    if (arguments.size() != 2 && arguments.size() != 3)
        return exprerr::WrongArgumentCount;
    if (arguments.at(0).isTrue())
        result = arguments.at(1);
    else if (arguments.size() == 3)
        result = arguments.at(2);
    return exprerr::NoError;
}

ExpressionError select(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                       ExpressionValue& result)
{
    if (arguments.size() != 3 && arguments.size() != 4)
        return exprerr::WrongArgumentCount;
    const double x = arguments.at(0).toDouble();
    if (std::isnan(x))
        result = ExpressionValue();
    else if (x < 0)
        result = arguments.at(1);
    else if (arguments.size() == 3 || x == 0)
        result = arguments.at(2);
    else
        result = arguments.at(3);
    return exprerr::NoError;
}

ExpressionError clip(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    if (arguments.size() != 3)
        return exprerr::WrongArgumentCount;
    const ExpressionValue& x = arguments.at(0);
    if (x.lessThan(arguments.at(1)))
        result = arguments.at(1);
    else if (x.greaterThan(arguments.at(2)))
        result = arguments.at(2);
    else
        result = x;
    return exprerr::NoError;
}

ExpressionError evaluate(ExpressionSetting* setting, ExpressionNode* node,
                         const ExpressionValueList& arguments, ExpressionValue& result)
{
    if (arguments.size() != 1)
        return exprerr::WrongArgumentCount;
    Element* owner = setting ? setting->owner() : nullptr;
    const QString text = valueToString(arguments.at(0));
    if (!node) {
        // Called without a call site: the setting serves this call only.
        EvaluateSite once;
        return evaluateText(once, owner, text, result);
    }
    auto* site = dynamic_cast<EvaluateSite*>(node->callState.get());
    if (!site) {
        auto made = std::make_unique<EvaluateSite>();
        site = made.get();
        node->callState = std::move(made);
    }
    return evaluateText(*site, owner, text, result);
}

ExpressionError abort(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                      ExpressionValue&)
{
    if (arguments.size() > 1)
        return exprerr::WrongArgumentCount;
    Script* script = Script::current();
    if (!script)
        return exprerr::NullPointer;
    RunStopFlags& flags = script->runContext().stopFlags();
    if (arguments.isEmpty() || arguments.at(0).isTrue())
        flags.quitCommandRequested = true;
    else
        flags.quitRequested = true;
    return exprerr::NoError;
}

} // namespace builtin

} // namespace arvella
