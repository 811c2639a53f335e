#pragma once

#include <QRegExp>
#include <QString>

#include <vector>

namespace arvella {

// The named masks of text boxes (sorted, for lookupKeyword); a name's index selects its pattern in
// InputMaskPatterns.
inline constexpr int InputMaskKeywordCount = 19;
extern const char* const InputMaskKeywords[InputMaskKeywordCount];
extern const char* const InputMaskPatterns[InputMaskKeywordCount];

// The index of a mask name (any case), or -1.
int inputMaskIndex(const QString& name);

// One text mask of a text box or an open-ended question: a regular expression in Perl-like syntax,
// case-sensitive. The masks use QRegExp because its partial match (the length it matched before a
// whole match failed) is the keystroke filter's rule: a text that can still grow into a match may
// be typed, anything else is refused at once.
class InputMask
{
public:
    // Compiles the pattern; isValid tells whether it compiled.
    explicit InputMask(const QString& pattern);

    bool isValid() const { return m_expression.isValid(); }
    // The compiler's error text of an invalid pattern.
    QString errorString() const { return m_expression.errorString(); }
    QString pattern() const { return m_expression.pattern(); }

    // The whole text matches: how an answer is validated.
    bool matches(const QString& text) const;
    // The keystroke filter: an empty text, a whole match, or a text that the expression's longest
    // partial match covers completely (it may still become a match as more is typed).
    bool acceptsTyping(const QString& text) const;

private:
    QRegExp m_expression;
};

// The masks of one text box in script order; every /mask appends one.
class InputMaskList
{
public:
    void append(const InputMask& mask) { m_masks.push_back(mask); }
    bool isEmpty() const { return m_masks.empty(); }
    int size() const { return int(m_masks.size()); }
    const InputMask& at(int index) const { return m_masks.at(std::size_t(index)); }
    // No masks, or one of them matches the whole text.
    bool matchesAny(const QString& text) const;

private:
    std::vector<InputMask> m_masks;
};

} // namespace arvella
