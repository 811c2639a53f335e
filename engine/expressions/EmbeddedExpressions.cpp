#include "engine/expressions/EmbeddedExpressions.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/host/NumberFormat.h"

namespace arvella {

namespace {

const QLatin1String OpenDelimiter{"<%"};
const QLatin1String CloseDelimiter{"%>"};

// Doubles show with at most 2 decimals (2.50 as 2.5, 3.0 as 3); a double whose text does not read
// back as a number (nan, inf) shows as nothing.
QString displayText(const ExpressionValue& value)
{
    QString text = valueToString(value);
    if (value.type() == ExpressionValue::Type::Double) {
        double number = 0.0;
        text = readNumber(text, number) ? formatDecimal(number, 2) : QString();
    }
    return text;
}

// The next "<%" and the "%>" that closes it, both at or after from. False when either is missing
// or when a "%>" comes first: that ends the expansion. A "%>" overlapping the "<%" ("<%>") does
// not close it.
bool findDelimiters(const QString& text, qsizetype from, qsizetype& open, qsizetype& close)
{
    open = text.indexOf(OpenDelimiter, from);
    close = text.indexOf(CloseDelimiter, from);
    if (open < 0 || close < 0 || close < open)
        return false;
    if (close < open + 2)
        close = text.indexOf(CloseDelimiter, open + 2);
    return close >= 0;
}

} // namespace

// ---- EmbeddedExpressionCache -------------------------------------------------------------------

EmbeddedExpressionCache::EmbeddedExpressionCache() = default;

EmbeddedExpressionCache::~EmbeddedExpressionCache() = default;

ExpressionSetting* EmbeddedExpressionCache::find(const QString& key) const
{
    const auto it = m_settings.find(key);
    return it == m_settings.end() ? nullptr : it->second.get();
}

ExpressionSetting* EmbeddedExpressionCache::insert(const QString& key,
                                                   std::unique_ptr<ExpressionSetting> setting)
{
    std::unique_ptr<ExpressionSetting>& slot = m_settings[key];
    slot = std::move(setting);
    return slot.get();
}

void EmbeddedExpressionCache::clear()
{
    m_settings.clear();
}

// ---- Expansion ---------------------------------------------------------------------------------

bool hasEmbeddedExpressions(const QString& text)
{
    return text.contains(OpenDelimiter) && text.contains(CloseDelimiter);
}

int expandEmbeddedExpressions(Element* owner, const QString& source, QString& out,
                              EmbeddedExpressionCache& cache)
{
    out = source;
    qsizetype open = -1;
    qsizetype close = -1;
    qsizetype from = 0;
    while (findDelimiters(out, from, open, close)) {
        const QString expression = out.mid(open + 2, close - open - 2).trimmed();
        const QString key = expression.toLower();

        ExpressionSetting* setting = cache.find(key);
        // An empty expression is not kept: it has nothing worth compiling once.
        std::unique_ptr<ExpressionSetting> uncached;
        if (!setting) {
            auto created = std::make_unique<ExpressionSetting>(owner, expression);
            if (key.isEmpty()) {
                uncached = std::move(created);
                setting = uncached.get();
            } else {
                setting = cache.insert(key, std::move(created));
            }
        }

        // A failure is reported by the setting and leaves its value as it was.
        setting->evaluate(setting->value());
        const QString text = displayText(setting->value());
        out.replace(open, close + 2 - open, text);

        // Go on behind the inserted value: a value that holds delimiters itself is shown as it is
        // and never expanded again, however it was made.
        from = open + text.size();
    }
    return int(out.size());
}

int findEmbeddedExpression(const QString& text, int start, QString& expression)
{
    if (start == -1)
        return -1;
    if (start < 0)
        start = 0;
    const qsizetype open = text.indexOf(OpenDelimiter, start);
    if (open < 0)
        return int(text.size());
    const qsizetype close = text.indexOf(CloseDelimiter, open + 2);
    if (close < 0)
        return int(text.size());
    expression = text.mid(open + 2, close - open - 2).trimmed();
    return int(close + 2);
}

} // namespace arvella
