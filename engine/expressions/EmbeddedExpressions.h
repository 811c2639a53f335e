#pragma once

#include <QString>

#include <map>
#include <memory>

namespace arvella {

class Element;
class ExpressionSetting;

// Expressions embedded in display text between "<%" and "%>" ("Your score: <% values.score %>"),
// replaced by their current values before the text is shown or written. Neither delimiter can be
// escaped.

// The compiled embedded expressions of one caller (a stimulus, a page, a survey item), keyed by
// the expression text trimmed and lower-cased, so that each distinct expression compiles once and
// only evaluates at later expansions. It owns its settings.
class EmbeddedExpressionCache
{
public:
    EmbeddedExpressionCache();
    ~EmbeddedExpressionCache();
    EmbeddedExpressionCache(const EmbeddedExpressionCache&) = delete;
    EmbeddedExpressionCache& operator=(const EmbeddedExpressionCache&) = delete;

    // The setting cached under key, or null.
    ExpressionSetting* find(const QString& key) const;
    // Enters the setting under key (replacing an earlier one) and returns it.
    ExpressionSetting* insert(const QString& key, std::unique_ptr<ExpressionSetting> setting);
    int size() const { return int(m_settings.size()); }
    void clear();

private:
    std::map<QString, std::unique_ptr<ExpressionSetting>> m_settings;
};

// True when the text holds "<%" somewhere and "%>" somewhere, in either order: a cheap test of
// whether the text needs expanding.
bool hasEmbeddedExpressions(const QString& text);

// Copies source to out and replaces each "<% expression %>" by the expression's current value,
// left to right: a double with at most 2 decimals and no trailing zeros, a string without its
// quotes. The search goes on behind each inserted value, so a value that itself holds "<%" and
// "%>" is shown as it is. A "%>" before the next "<%" ends the expansion, and a "<%" without a
// "%>" stays in the text. An expression that fails to compile or evaluate is reported through the
// owner and leaves its setting's value (empty at first). Returns the length of out.
int expandEmbeddedExpressions(Element* owner, const QString& source, QString& out,
                              EmbeddedExpressionCache& cache);

// The next embedded expression at or after start: the text between the "<%" and the "%>" behind
// it, trimmed, goes to expression and the result is the position behind the "%>". When either
// delimiter is missing the result is the text's length and expression is unchanged. Start -1
// returns -1.
int findEmbeddedExpression(const QString& text, int start, QString& expression);

} // namespace arvella
