#pragma once

#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionValue.h"

#include <QMap>
#include <QString>
#include <QtGlobal>

namespace arvella {

class Element;
class ExpressionNode;
class ExpressionSetting;
class Script;

// Compiles the text of an expression setting into a tree of ExpressionNodes: a hand-written
// recursive splitter that scans a range of the text once, remembers where the operators of lowest
// precedence stand outside parentheses, braces and quotes, and splits the range there. Fourteen
// precedence levels, lowest first: "=", "+=" / "-=", "||", "&&", "==", "!=", "<", ">", "<=", ">=",
// binary "+" / "-", "*" / "/", unary "+" / "-", "!". Assignments and comparisons group from the
// right (1 < 2 < 3 is 1 < (2 < 3)), arithmetic from the left.
//
// The script owns one parser (Script::parser), which resolves names in that script; it holds no
// state between compiles but its two tables. A parser without a script knows literals, constants
// and colour names only: every name is code 24.
class ExpressionParser
{
public:
    // How deep ranges may nest inside one another while compiling (operators, parentheses,
    // blocks, if clauses). A deeper text is refused with code 18 instead of exhausting the stack.
    static constexpr int MaxNesting = 500;

    // A parser whose names are the script's elements, properties and functions; null for none.
    // Observing: the script owns the parser.
    explicit ExpressionParser(Script* script = nullptr);
    virtual ~ExpressionParser();
    ExpressionParser(const ExpressionParser&) = delete;
    ExpressionParser& operator=(const ExpressionParser&) = delete;

    // Fills the keyword table ("if", "else if", "else") and the constants (M_PI and its kin, true,
    // false). Safe to call again: the tables are refilled. Returns true.
    bool initialize();

    // Compiles the setting's text into its root (which the caller has just made empty). 0 on
    // success; otherwise the first error found has been reported as "Expression '%1' is invalid.
    // %2" (through the setting owner's reportError, or as an execution error without owner) and the
    // root has been cleared back to an empty node, so that nothing of a failed compile can run.
    // Codes: 1 no setting or root, 7 empty text, 8 to 15, 18 nesting too deep or a stray "#",
    // 24 unknown name, 25 a "~" at the end, 30 assignment to a read-only property, 31.
    ExpressionError parseExpressionSetting(ExpressionSetting* setting);

    // The constant named text (any case), then a colour name; false when neither. The constants
    // notrial, noblock and noexpt name the script's placeholder elements as they are at the time of
    // the lookup (null without a script or before the build made them).
    bool lookupConstant(const QString& text, ExpressionValue& value) const;

    // The script whose names this parser resolves; null for none.
    Script* script() const { return m_script; }

    // The current script's parser; null while no script exists. A setting compiled with no script
    // at all uses a parser of its own for that compile (ExpressionSetting::compile).
    static ExpressionParser* current();

    // ---- Used by the compile's own steps (ExpressionParser.cpp, ExpressionAtoms.cpp)
    // Reports "Expression '%1' is invalid. %2" for the first error of a compile only. Returns code.
    ExpressionError report(ExpressionSetting* setting, const QString& rangeText,
                           ExpressionError code);
    int reportCount() const { return m_reportCount; }

private:
    Script* m_script = nullptr;
    QMap<QString, qint32> m_keywords;
    QMap<QString, ExpressionValue> m_constants;
    int m_reportCount = 0;
};

// Free form of ExpressionParser::parseExpressionSetting.
ExpressionError parseExpressionSetting(ExpressionParser& parser, ExpressionSetting* setting);

} // namespace arvella
