#include "engine/expressions/ExpressionSetting.h"

#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionParser.h"
#include "engine/expressions/ScriptSettingList.h"
#include "engine/host/NumberFormat.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace arvella {

namespace {

const QLatin1String EvaluationErrorFormat{"Error evaluating '%1': %2"};

// The shortest digits that read back as exactly this double, in fixed notation (the expression
// language reads no exponent sign reliably in every context), always with a decimal point so that
// the literal compiles to a double and not to an integer.
QString doubleLiteral(double number)
{
    if (std::isnan(number))
        return QStringLiteral("nan");
    if (std::isinf(number))
        return number < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // The longest fixed text of a double: 309 integer digits, or "0." and 1074 decimals.
    char buffer[1100];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString extentLiteral(const ARExtent& extent)
{
    if (extent.unit < 0 || extent.unit >= ARExtent::UnitCount)
        return doubleLiteral(extent.value);
    QString number = doubleLiteral(extent.value);
    if (number.endsWith(QStringLiteral(".0")))
        number.chop(2);
    return number + ARExtent::unitName(extent.unit);
}

} // namespace

// ---- Construction ------------------------------------------------------------------------------

ExpressionSetting::ExpressionSetting(Element* owner, double number) : m_owner(owner)
{
    enterScriptList();
    setDouble(number);
}

ExpressionSetting::ExpressionSetting(Element* owner, const ExpressionValue& value) : m_owner(owner)
{
    enterScriptList();
    setValue(value);
}

ExpressionSetting::ExpressionSetting(Element* owner, double number, qint32 axis, qint32 unit)
    : m_owner(owner), m_axis(axis), m_defaultUnit(unit)
{
    enterScriptList();
    setExtent(ARExtent(number, unit));
}

ExpressionSetting::ExpressionSetting(Element* owner, const QString& text, qint32 axis, qint32 unit)
    : m_owner(owner), m_axis(axis), m_defaultUnit(unit)
{
    enterScriptList();
    setText(text);
}

ExpressionSetting::ExpressionSetting(Element* owner, const ExpressionSetting& other)
    : m_owner(owner), m_text(other.m_text), m_axis(other.m_axis)
{
    enterScriptList();
}

ExpressionSetting::~ExpressionSetting()
{
    leaveScriptList();
}

void ExpressionSetting::enterScriptList()
{
    m_script = Script::current();
    if (m_script)
        m_script->settings().append(this);
}

void ExpressionSetting::leaveScriptList()
{
    if (m_script)
        m_script->settings().remove(this);
    m_script = nullptr;
}

void ExpressionSetting::forgetScript()
{
    m_script = nullptr;
    if (!m_compiled)
        return;
    // The tree names what the script owned; the text compiles again when next evaluated.
    m_compiled = false;
    m_compileFailed = false;
    if (m_running > 0 && m_root)
        m_retiredRoots.push_back(std::move(m_root));
    m_root.reset();
}

// ---- Evaluation --------------------------------------------------------------------------------

ExpressionError ExpressionSetting::compile()
{
    if (m_compiled)
        return m_compileFailed ? exprerr::ParsedUnsuccessfully : exprerr::NoError;
    m_compiled = true;
    m_compileFailed = false;
    resetRoot();
    // A setting made without a script that compiles while one exists joins that script's list:
    // its tree will name the script's objects, so the script must detach it when it goes.
    if (!m_script)
        enterScriptList();
    ExpressionError code = exprerr::NoError;
    if (m_script) {
        code = parseExpressionSetting(m_script->parser(), this);
    } else {
        // No script at all: a parser for this compile alone, so that no parser outlives a script
        // or is shared by the process.
        ExpressionParser standalone;
        standalone.initialize();
        code = parseExpressionSetting(standalone, this);
    }
    if (code != exprerr::NoError) {
        // Nothing of a failed compile may run; later evaluations answer code 5.
        m_compileFailed = true;
        resetRoot();
    }
    return code;
}

bool ExpressionSetting::evaluate(ExpressionValue& out)
{
    ExpressionError code = exprerr::NoError;
    bool report = true;
    if (!m_compiled)
        code = compile(); // a failure was reported by the parser as well
    else if (m_compileFailed)
        code = exprerr::ParsedUnsuccessfully;

    if (code == exprerr::NoError) {
        ++m_running;
        const TreeEvaluation result = evaluateTree(this, m_root.get(), out);
        if (--m_running == 0)
            m_retiredRoots.clear();
        code = result.error;
        report = result.report;
    }

    m_lastError = code;
    if (code == exprerr::NoError)
        return true;
    if (report)
        reportEvaluationError(code);
    return false;
}

ExpressionError ExpressionSetting::runCompiled(ExpressionValue& out)
{
    if (!m_compiled || m_compileFailed || !m_root)
        return exprerr::NullPointer;
    ++m_running;
    const TreeEvaluation result = evaluateTree(this, m_root.get(), out);
    if (--m_running == 0)
        m_retiredRoots.clear();
    return result.error;
}

void ExpressionSetting::reportEvaluationError(ExpressionError code)
{
    const QString text = QString(EvaluationErrorFormat).arg(m_text, expressionErrorText(code));
    if (m_owner)
        m_owner->reportIssue(text);
    else
        notify(RuntimeMessageKind::ScriptWarning, text, -1, QString(), QString());
}

QString ExpressionSetting::toString()
{
    evaluate(m_value);
    if (m_value.type() == ExpressionValue::Type::String) {
        const QString stripped = stripQuotes(m_value.text());
        m_value.setString(stripped);
    }
    return m_value.toString();
}

qint64 ExpressionSetting::evaluateInteger()
{
    evaluate(m_value);
    if (m_axis == NoAxis)
        return m_value.toInteger();
    return extentToPixelsInRun(m_value, m_axis == Vertical, m_defaultUnit);
}

qint64 evaluateInteger(ExpressionSetting& setting)
{
    return setting.evaluateInteger();
}

void ExpressionSetting::resetRoot()
{
    // The tree may be running now: an expression that assigns to its own named expression changes
    // this setting's text, and the next read recompiles while the old tree is still on the stack.
    if (m_running > 0 && m_root)
        m_retiredRoots.push_back(std::move(m_root));
    m_root = std::make_unique<ExpressionNode>();
}

// ---- Text --------------------------------------------------------------------------------------

bool ExpressionSetting::setText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!m_text.isEmpty() && m_text == trimmed)
        return true;
    m_text = trimmed;
    m_compiled = false;
    m_compileFailed = false;
    return true;
}

bool ExpressionSetting::setValue(const ExpressionValue& value)
{
    return setText(literalText(value));
}

bool ExpressionSetting::setDouble(double number)
{
    return setText(doubleLiteral(number));
}

bool ExpressionSetting::setExtent(const ARExtent& extent)
{
    return setText(extentLiteral(extent));
}

QString ExpressionSetting::quotedLiteral(const QString& text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'~')
            literal += u'~';
        literal += c;
    }
    literal += u'"';
    return literal;
}

QString ExpressionSetting::literalText(const ExpressionValue& value)
{
    const ExpressionValue resolved = value.resolved();
    switch (resolved.type()) {
    case ExpressionValue::Type::Integer:
        // The literal of the smallest integer would overflow before its sign applies.
        if (resolved.integerValue() == std::numeric_limits<qint64>::min())
            return QStringLiteral("-9223372036854775807-1");
        return QString::number(resolved.integerValue());
    case ExpressionValue::Type::Double:
        return doubleLiteral(resolved.doubleValue());
    case ExpressionValue::Type::Extent:
        return extentLiteral(resolved.extent());
    case ExpressionValue::Type::ElementReference:
        if (resolved.element())
            return resolved.toString();
        break;
    case ExpressionValue::Type::String:
        return quotedLiteral(stripQuotes(resolved.text()));
    default:
        break;
    }
    // Nothing to name (an empty value, a null element): the empty string, which compiles, rather
    // than an empty text, which would fail at every read.
    return quotedLiteral(QString());
}

// ---- Lists -------------------------------------------------------------------------------------

void runCommands(const ExpressionSettingList* commands)
{
    if (!commands)
        return;
    for (const std::unique_ptr<ExpressionSetting>& setting : *commands) {
        if (!setting)
            continue;
        ExpressionValue discarded;
        setting->runCompiled(discarded);
    }
}

void runCommands(const QList<ExpressionSetting*>* commands)
{
    if (!commands)
        return;
    for (ExpressionSetting* setting : *commands) {
        if (!setting)
            continue;
        ExpressionValue discarded;
        setting->runCompiled(discarded);
    }
}

void compileScriptSettings(const Script* script)
{
    if (!script)
        return;
    // Settings that a compile creates join the end of the list and are compiled in turn.
    const ScriptSettingList& list = script->settings();
    for (ExpressionSetting* setting = list.first(); setting; setting = ScriptSettingList::next(setting)) {
        if (!setting->isCompiled())
            setting->compile();
    }
}

QList<ExpressionSetting*> scriptSettings(const Script* script)
{
    return script ? script->settings().settings() : QList<ExpressionSetting*>();
}

// ---- Pixels ------------------------------------------------------------------------------------

ExtentConverter::~ExtentConverter() = default;

qint32 extentToPixelsInRun(const ExpressionValue& value, bool vertical, qint32 defaultUnit)
{
    const RunContext* context = RunContext::current();
    ExtentConverter* converter = context != nullptr ? context->extentConverter() : nullptr;
    return converter != nullptr ? converter->extentToPixels(value, vertical, defaultUnit)
                                : extentToPixelsByPxRule(value);
}

qint32 extentToPixelsByPxRule(const ExpressionValue& value)
{
    const qint64 pixels = roundHalfUp(value.toExtent().value);
    constexpr qint64 lowest = std::numeric_limits<qint32>::min();
    constexpr qint64 highest = std::numeric_limits<qint32>::max();
    return qint32(pixels < lowest ? lowest : pixels > highest ? highest : pixels);
}

} // namespace arvella
