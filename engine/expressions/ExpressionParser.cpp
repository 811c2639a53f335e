/*
 * Turns the text of an expression setting into the tree of nodes that the evaluator walks. A
 * compile first normalises the text, dropping blanks outside literals and wrapping keywords in
 * "#", and cuts it into statements; range then splits each statement at its loosest operator and
 * recurses into the parts until parseAtom takes what holds no operator. The steps share the
 * preprocessed text, into which every position is an index, and one nesting count, so preprocess
 * must run before statements. The first error of a compile is shown and its code handed up, and a
 * tree that fails while being built is cleared. The constant tables must be filled by initialize
 * before lookupConstant can find a mathematical constant.
 */
#include "engine/expressions/ExpressionParser.h"

#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionAtoms.h"
#include "engine/expressions/ExpressionEvaluation.h"
#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

#include <QLatin1StringView>

namespace arvella {

namespace {

constexpr QChar Quote = u'"';
constexpr QChar Tilde = u'~';
// Put before and after each keyword by preprocess, so "if (a)" becomes "#if#(a)". Later steps
// recognise keywords by this mark alone and need no word-boundary checks of their own.
constexpr QChar TagMark = u'#';

// The reserved name of the script's placeholder trial, block and expt.
const QString PlaceholderName = QStringLiteral("774b20cfb65944ab9584b2746da09439");

// The keywords, in the order they are tried: "else if" before "else".
const QLatin1StringView Keywords[] = {QLatin1StringView("if"), QLatin1StringView("else if"),
                                      QLatin1StringView("else")};

struct NamedConstant
{
    // Must be lower case, because lookupConstant lowers the text before it searches; an upper-case
    // letter here would make the constant unreachable.
    const char* name;
    double value;
};

const NamedConstant MathConstants[] = {
    {"m_e", 2.718281828459045},        {"m_log2e", 1.4426950408889634},
    {"m_log10e", 0.4342944819032518},  {"m_ln2", 0.6931471805599453},
    {"m_ln10", 2.302585092994046},     {"m_pi", 3.141592653589793},
    {"m_pi_2", 1.5707963267948966},    {"m_pi_4", 0.7853981633974483},
    {"m_1_pi", 0.3183098861837907},    {"m_2_pi", 0.6366197723675814},
    {"m_2_sqrtpi", 1.1283791670955126}, {"m_sqrt2", 1.4142135623730951},
};

// Outside string literals these carry no meaning and are dropped before anything else looks.
bool isExpressionBlank(QChar c)
{
    // The range 7 to 13 covers tab, line feed and carriage return. A null character is no blank:
    // it survives preprocessing, and statements treats it as a separator like ";".
    const char16_t u = c.unicode();
    return (u >= 7 && u <= 13) || u == 32;
}

// Characters that continue a name: a keyword inside a name (show_if, x2else) is no keyword.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Stricter than Qt's digit test, which also accepts digits of other scripts; numbers with an
// exponent are recognised by 0 to 9 alone.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The leftmost operator of each kind is the one a range splits at: later ones leave the slot be.
void noteFirst(int& slot, int position)
{
    // A slot of -1 means not seen yet. With a<b<c the first "<" is kept, so the split gives a and
    // b<c. The slots for + - and * / are overwritten instead, which makes those operators group
    // from the left.
    if (slot < 0)
        slot = position;
}

// Follows string literals through a left-to-right walk: "~" escapes the character after it and an
// unescaped quote opens or closes a literal. Every splitting step walks the text this way, and
// only what lies outside literals is code for it to look at.
struct LiteralTracker
{
    // Both flags are read by callers after their walk: inQuotes still set means a literal was
    // never closed, escape still set means the text ends in a dangling "~".
    bool inQuotes = false;
    bool escape = false;

    // Takes the next character; true when it is code (not a quote, a tilde or literal text).
    bool isCode(char16_t c)
    {
        if (c == u'~') {
            // Toggling makes a pair of tildes cancel out: after "~~" a quote opens or closes a
            // literal again, while after a single "~" it does not.
            escape = !escape;
            return false;
        }
        if (c == u'"') {
            if (!escape)
                inQuotes = !inQuotes;
            escape = false;
            return false;
        }
        escape = false;
        return !inQuotes;
    }

    bool isCode(QChar c) { return isCode(c.unicode()); }
};

// The constants that name the script's placeholder events, and the family each is found in.
struct PlaceholderConstant
{
    // Compared with the lowered text in lookupConstant, so these names must be lower case too.
    QLatin1StringView name;
    ElementFamily family;
};
const PlaceholderConstant PlaceholderConstants[] = {
    {QLatin1StringView("notrial"), ElementFamily::Trials},
    {QLatin1StringView("noblock"), ElementFamily::Blocks},
    {QLatin1StringView("noexpt"), ElementFamily::Expts},
};

} // namespace

// One compile: the preprocessed text and the recursive steps that split it into nodes. Every
// position is an index into the preprocessed text; ranges are [start, end).
class ExpressionCompile
{
public:
    // The setting must not be null, as its owner is read here; parseExpressionSetting checks that
    // before it creates a compile.
    ExpressionCompile(ExpressionParser& parser, ExpressionSetting* setting)
        : m_parser(parser), m_setting(setting), m_owner(setting->owner())
    {
    }

    const QString& text() const { return m_text; }
    ExpressionError preprocess(const QString& source);
    ExpressionError statements(ExpressionNode* node, int start, int end);
    ExpressionError range(ExpressionNode* node, int start, int end);

private:
    enum Tag
    {
        NoTag,
        IfTag,
        ElseIfTag,
        ElseTag,
    };

    // Where the operators of one range stand outside quotes, parentheses and braces.
    struct Split
    {
        // Every position is absolute in the preprocessed text and -1 means absent, so range can
        // hand a slot straight to the step that splits there.
        int hash = -1;
        int braceOpen = -1;
        int braceClose = -1;
        int parenOpen = -1;
        int parenClose = -1;
        int assign = -1;
        // Position of the "+" or "-" of "+=" or "-=", not of the "=" behind it.
        int compound = -1;
        int logicalOr = -1;
        int logicalAnd = -1;
        int equal = -1;
        int notEqual = -1;
        int less = -1;
        int greater = -1;
        int lessOrEqual = -1;
        int greaterOrEqual = -1;
        int addSubtract = -1;
        int multiplyDivide = -1;
        int unary = -1;
        int logicalNot = -1;
    };

    // What ends the body of an if clause.
    struct ClauseEnd
    {
        // The end is exclusive and leaves out a ";" that stands before an else. The next position
        // has a meaning only when tag is not NoTag.
        int bodyEnd = -1;
        Tag tag = NoTag;
        int next = -1; // behind the tag
    };

    // Returns the code it was given, so a step can report and leave in one statement. The message
    // quotes the preprocessed range, not the text as it was typed.
    ExpressionError report(int start, int end, ExpressionError code)
    {
        return m_parser.report(m_setting, m_text.mid(start, end - start), code);
    }

    ExpressionError scan(int start, int end, Split& split);
    bool isExponentSign(int position, int start, int end) const;
    ExpressionError binary(ExpressionNode* node, int start, int end, int position, int length,
                           OperatorEvaluation evaluation);
    ExpressionError prefix(ExpressionNode* node, int start, int end, OperatorEvaluation evaluation);
    ExpressionError assignment(ExpressionNode* node, int start, int end, int position);
    ExpressionError compoundAssignment(ExpressionNode* node, int start, int end, int position);
    Property* assignmentTarget(int start, int end, ExpressionError& error);
    ExpressionError block(ExpressionNode* node, int start, int end, const Split& split);
    ExpressionError functionCall(ExpressionNode* node, int start, const Split& split);
    ExpressionError ifStatement(ExpressionNode* node, int start, int end);
    ExpressionError clauseEnd(int bodyStart, int start, int end, ClauseEnd& result);

    Tag tagAt(int position, int end, int* tagEnd = nullptr) const;
    bool isElseTagAt(int position, int end) const;
    int matchingClose(int open, int end, QChar opening, QChar closing) const;

    ExpressionParser& m_parser;
    ExpressionSetting* m_setting;
    Element* m_owner;
    QString m_text;
    // Shared by all recursive steps of one compile; the guard object in range raises it on entry
    // and lowers it on each way out, errors included.
    int m_nesting = 0;
};

// ---- Preprocessing ---------------------------------------------------------------------------

ExpressionError ExpressionCompile::preprocess(const QString& source)
{
    m_text.clear();
    // A starting size only: each keyword adds two marks, so the result can be longer than the
    // source, and the string grows by itself if needed.
    m_text.reserve(source.size() + 8);
    bool inQuotes = false;
    bool escape = false;
    // True while the last character could belong to a name. A blank resets it, so in "x if" the
    // "if" is still seen as a keyword although the blank itself is dropped.
    bool inWord = false;
    // Behind a "." (blanks between do not count) a word is a member name, never a keyword:
    // values.if names the value "if".
    bool afterDot = false;

    const int size = int(source.size());
    for (int i = 0; i < size; ++i) {
        const QChar c = source.at(i);
        if (c == Quote) {
            if (!escape)
                inQuotes = !inQuotes;
            m_text += c;
            escape = inWord = afterDot = false;
            continue;
        }
        if (c == Tilde) {
            escape = !escape;
            m_text += c;
            inWord = afterDot = false;
            continue;
        }
        if (isExpressionBlank(c)) {
            // Blanks inside a literal are part of its value and are kept. A blank leaves afterDot
            // alone, which is what makes "values. if" a member name like "values.if".
            if (inQuotes)
                m_text += c;
            escape = inWord = false;
            continue;
        }
        // Literal text, escaped characters and anything that is not a letter cannot start a
        // keyword. Digits and "_" still set inWord, so the "else" of x2else stays part of the
        // name.
        if (inQuotes || escape || !c.isLetter()) {
            m_text += c;
            const bool code = !inQuotes && !escape;
            inWord = code && isWordCharacter(c);
            afterDot = code && c == u'.';
            escape = false;
            continue;
        }
        // A letter that may begin a keyword.
        if (!inWord && !afterDot) {
            bool matched = false;
            // The match reads the source, not m_text, because the blank of "else if" would already
            // be gone there. "else if" with exactly one blank becomes "#else if#"; with two blanks
            // it becomes "#else##if#", an else part whose body is an if statement, which has the
            // same effect.
            for (const QLatin1StringView keyword : Keywords) {
                const int length = int(keyword.size());
                if (i + length > size
                    || QStringView(source).mid(i, length).compare(keyword, Qt::CaseInsensitive) != 0)
                    continue;
                // The keyword must end where the word ends: "iffy" starts with "if" but goes on
                // with a word character and stays a name.
                if (i + length < size && isWordCharacter(source.at(i + length)))
                    continue;
                m_text += TagMark;
                m_text += source.mid(i, length);
                m_text += TagMark;
                // The loop's own increment adds the last step, so the walk goes on right behind
                // the keyword.
                i += length - 1;
                matched = true;
                break;
            }
            if (matched) {
                inWord = afterDot = false;
                continue;
            }
        }
        m_text += c;
        inWord = true;
        afterDot = false;
    }
    // These codes are returned without a message; parseExpressionSetting reports them with the
    // full source text, as no range exists yet.
    if (inQuotes)
        return exprerr::UnmatchedQuote;
    if (escape)
        return exprerr::InvalidEscape;
    return exprerr::NoError;
}

// ---- Statements ------------------------------------------------------------------------------

ExpressionError ExpressionCompile::statements(ExpressionNode* node, int start, int end)
{
    // The node becomes a sequence even for a single statement, both for the root and for a block
    // in braces, so the evaluator meets one shape in either case.
    node->kind = ExpressionNode::Operator;
    node->evaluation = evaluateSequence;

    LiteralTracker literals;
    // Set from an "if" at depth 0 until that statement ends. While it is set, a ";" directly
    // before an else does not cut the statement in two.
    bool inIf = false;
    int depth = 0;
    int statementStart = start;

    auto addStatement = [&](int statementEnd) -> ExpressionError {
        // Nothing between two separators, or behind the last one, adds no operand: "x=1;;y=2;"
        // gives two statements.
        if (statementEnd <= statementStart)
            return exprerr::NoError;
        ExpressionNode* statement = node->addOperands(1);
        return range(statement, statementStart, statementEnd);
    };

    for (int i = start; i < end; ++i) {
        const QChar c = m_text.at(i);
        if (!literals.isCode(c))
            continue;
        if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            // A closing brace before its opening one is caught here at once; a final count of 0
            // would not reveal "}{".
            if (--depth < 0)
                return report(start, end, exprerr::UnmatchedBracket);
            // An if statement ends with its last block unless an else follows.
            const bool elseFollows =
                isElseTagAt(i + 1, end)
                || (i + 1 < end && m_text.at(i + 1) == u';' && isElseTagAt(i + 2, end));
            if (depth == 0 && !elseFollows)
                inIf = false;
        } else if (c == TagMark && depth == 0 && !inIf) {
            // Only "if" opens such a statement. Once inIf is set, the closing mark of the same tag
            // is no longer looked at.
            inIf = tagAt(i, end) == IfTag;
        } else if ((c == u';' || c.isNull()) && depth == 0) {
            // "if (a) x = 1; else x = 2" is one statement.
            if (inIf && isElseTagAt(i + 1, end))
                continue;
            inIf = false;
            const ExpressionError error = addStatement(i);
            if (error != exprerr::NoError)
                return error;
            statementStart = i + 1;
        }
    }
    if (literals.inQuotes)
        return report(start, end, exprerr::UnmatchedQuote);
    if (depth != 0)
        return report(start, end, exprerr::UnmatchedBracket);
    // The last statement needs no ";". It is compiled after the checks on quotes and braces, so
    // range is not entered with a text already known to be unbalanced.
    const ExpressionError error = addStatement(end);
    if (error != exprerr::NoError)
        return error;
    if (literals.escape)
        return report(start, end, exprerr::InvalidEscape);
    return exprerr::NoError;
}

// ---- Ranges ----------------------------------------------------------------------------------

bool ExpressionCompile::isExponentSign(int position, int start, int end) const
{
    // 2e-3 and 1.5E+2: a sign right after the "e" of a number belongs to the number.
    if (position - 2 < start || position + 1 >= end || !isAsciiDigit(m_text.at(position + 1)))
        return false;
    const QChar e = m_text.at(position - 1);
    if (e != u'e' && e != u'E')
        return false;
    // Walks back over the digits and dots before the "e". In 2e-3 it passes "2" and runs off the
    // start of the range, so the sign is part of the number; in x1e-3 it stops at "x", a word
    // character, so the sign is an operator.
    int i = position - 2;
    // At least one digit is required, because dots alone do not make a number.
    bool digits = false;
    while (i >= start && (isAsciiDigit(m_text.at(i)) || m_text.at(i) == u'.')) {
        digits = digits || isAsciiDigit(m_text.at(i));
        --i;
    }
    // The digits must begin the operand; x1e-3 is x1e minus 3.
    return digits && (i < start || !isWordCharacter(m_text.at(i)));
}

// Walks the range once, notes where its own operators, first block and first parentheses stand,
// and checks quotes and brackets for balance. It builds no nodes; range chooses the split from the
// slots. Since each part is scanned anew when range recurses into it, only the tokens at the
// outermost level matter here.
ExpressionError ExpressionCompile::scan(int start, int end, Split& s)
{
    LiteralTracker literals;
    int parens = 0;
    int braces = 0;
    // Positions of the last tokens that make a following sign unary.
    int lastMultiplyDivide = -1;
    // A sign behind another sign is a sign of its operand: in 1--2 the first "-" splits the range
    // and the second belongs to the 2. Without this the later one would win and leave "1-" as the
    // left part.
    int lastUnary = -1;
    int lastNot = -1;
    // Plain code units: this loop runs once per nesting level over the whole range.
    const char16_t* text = reinterpret_cast<const char16_t*>(m_text.utf16());

    for (int i = start; i < end; ++i) {
        const char16_t c = text[i];
        if (!literals.isCode(c))
            continue;

        // From the first "#" outside brackets on, the text belongs to an if statement.
        // Comparisons, assignments, signs and brackets behind it are the business of its clauses
        // and must not be noted as splits of this range.
        const bool recording = s.hash < 0;
        if (c == u'#') {
            if (s.hash < 0 && parens == 0 && braces == 0)
                s.hash = i;
            continue;
        }
        if (c == u'{') {
            if (braces == 0 && s.braceOpen < 0 && recording)
                s.braceOpen = i;
            ++braces;
            continue;
        }
        if (c == u'}') {
            if (--braces < 0)
                return report(start, end, exprerr::UnmatchedBracket);
            if (braces == 0 && s.braceOpen >= 0 && s.braceClose < 0 && recording)
                s.braceClose = i;
            continue;
        }
        // What stands inside a block is left to the scan of the block's own statements,
        // parentheses included.
        if (braces > 0)
            continue;
        if (c == u'(') {
            if (parens == 0 && s.parenOpen < 0 && recording)
                s.parenOpen = i;
            ++parens;
            continue;
        }
        if (c == u')') {
            // A closing parenthesis without an open one is refused as soon as it is met, so ")("
            // does not pass as balanced.
            if (--parens < 0)
                return report(start, end, exprerr::UnmatchedParenthesis);
            // Closes the first group only: in (1)(2) the slots describe (1).
            if (parens == 0 && s.parenOpen >= 0 && s.parenClose < 0 && recording)
                s.parenClose = i;
            continue;
        }
        if (parens > 0)
            continue;

        if (c == u'*' || c == u'/') {
            // The last one wins, so 8/4/2 splits at the second "/" and gives (8/4)/2 = 1; keeping
            // the first would give 8/(4/2) = 4.
            s.multiplyDivide = lastMultiplyDivide = i;
            continue;
        }
        if (!recording)
            continue;

        // Zero at the end of the range, so a two-character operator is never pieced together from
        // a character outside it.
        const char16_t next = i + 1 < end ? text[i + 1] : 0;
        // Operators of two characters step over their second one; otherwise the "=" of "<=" would
        // be noted as an assignment, which splits before any comparison.
        switch (c) {
        case u'=':
            if (next == u'=') {
                noteFirst(s.equal, i);
                ++i;
            } else if (s.addSubtract >= 0 && s.addSubtract == i - 1) {
                // In x+=1 the "+" was noted as an addition at 1 and the "=" at 2 follows directly,
                // so the pair becomes a compound assignment at 1 and the addition is forgotten.
                s.compound = i - 1;
                s.addSubtract = -1;
            } else {
                noteFirst(s.assign, i);
            }
            break;
        case u'<':
            if (next == u'=') {
                noteFirst(s.lessOrEqual, i);
                ++i;
            } else {
                noteFirst(s.less, i);
            }
            break;
        case u'>':
            if (next == u'=') {
                noteFirst(s.greaterOrEqual, i);
                ++i;
            } else {
                noteFirst(s.greater, i);
            }
            break;
        case u'!':
            if (next == u'=') {
                noteFirst(s.notEqual, i);
                ++i;
            } else {
                noteFirst(s.logicalNot, i);
                lastNot = i;
            }
            break;
        case u'|':
            // A single "|" is no operator and stays in the operand's text; the same holds for a
            // single "&" below.
            if (next == u'|') {
                noteFirst(s.logicalOr, i);
                ++i;
            }
            break;
        case u'&':
            if (next == u'&') {
                noteFirst(s.logicalAnd, i);
                ++i;
            }
            break;
        case u'+':
        case u'-': {
            // The cheap look at the character before spares most signs the walk back over the
            // digits. Without this case 2e-3 would be compiled as 2e minus 3.
            if (i > start && (text[i - 1] == u'e' || text[i - 1] == u'E')
                && isExponentSign(i, start, end))
                break;
            // In 2*-3 the "-" directly follows the "*", so it is a sign and the range splits at
            // "*" into 2 and -3. Comparisons and logical operators need no entry: in a==-1 the "-"
            // is noted as a subtraction, but "==" splits first, and the scan of the right part
            // finds the "-" at its start.
            const int before = i - 1;
            const bool unary = i == start || (before >= 0
                                              && (before == s.assign || before == s.addSubtract
                                                  || before == lastMultiplyDivide
                                                  || before == lastUnary || before == lastNot));
            if (unary) {
                noteFirst(s.unary, i);
                lastUnary = i;
            } else {
                // Overwritten each time, so 9-4-2 splits at the second "-" and gives (9-4)-2 = 3,
                // not 9-(4-2) = 7.
                s.addSubtract = i;
            }
            break;
        }
        default:
            break;
        }
    }

    if (braces != 0)
        return report(start, end, exprerr::UnmatchedBracket);
    if (literals.inQuotes)
        return report(start, end, exprerr::UnmatchedQuote);
    if (parens != 0)
        return report(start, end, exprerr::UnmatchedParenthesis);
    if (literals.escape)
        return report(start, end, exprerr::InvalidEscape);
    return exprerr::NoError;
}

ExpressionError ExpressionCompile::range(ExpressionNode* node, int start, int end)
{
    // An empty range is no error here: the node keeps kind None. Steps that cannot do without a
    // part, such as assignment, check for it before they call range.
    if (start >= end)
        return exprerr::NoError;

    // Each operator, parenthesis, block and clause nests one level deeper; a text nested deeper
    // than any script needs (a chain of a thousand additions) is refused, not allowed to exhaust
    // the stack.
    struct Nesting
    {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(m_nesting);
    // Checked before scan, so a text that is too deep costs no further walk over its range.
    if (m_nesting > ExpressionParser::MaxNesting)
        return report(start, end, exprerr::Invalid);

    if (end >= 2 && m_text.at(end - 1) == u';')
        --end;
    // Tested again because dropping the semicolon may have left nothing.
    if (start >= end)
        return exprerr::NoError;

    // Scanning first means a range with unbalanced quotes or brackets is refused before any node
    // is filled from it.
    Split s;
    const ExpressionError error = scan(start, end, s);
    if (error != exprerr::NoError)
        return error;

    // The tag is tested before any slot: an if statement is taken apart clause by clause, and its
    // operators must not split it.
    if (m_text.at(start) == TagMark)
        return ifStatement(node, start, end);
    if (s.braceOpen >= 0)
        return block(node, start, end, s);

    // Lowest precedence first; each line is a level of its own.
    if (s.assign >= 0)
        return assignment(node, start, end, s.assign);
    if (s.compound >= 0)
        return compoundAssignment(node, start, end, s.compound);
    // The operator tested first is the outermost in the tree, so a||b&&c splits at "||" and "&&"
    // binds tighter, wherever the two stand.
    if (s.logicalOr >= 0)
        return binary(node, start, end, s.logicalOr, 2, evaluateOr);
    if (s.logicalAnd >= 0)
        return binary(node, start, end, s.logicalAnd, 2, evaluateAnd);
    // Each comparison has its own level: a<b==c splits at "==" and compares the outcome of a<b
    // with c, although "<" comes first in the text.
    if (s.equal >= 0)
        return binary(node, start, end, s.equal, 2, evaluateEqual);
    if (s.notEqual >= 0)
        return binary(node, start, end, s.notEqual, 2, evaluateNotEqual);
    if (s.less >= 0)
        return binary(node, start, end, s.less, 1, evaluateLess);
    if (s.greater >= 0)
        return binary(node, start, end, s.greater, 1, evaluateGreater);
    if (s.lessOrEqual >= 0)
        return binary(node, start, end, s.lessOrEqual, 2, evaluateLessOrEqual);
    if (s.greaterOrEqual >= 0)
        return binary(node, start, end, s.greaterOrEqual, 2, evaluateGreaterOrEqual);
    if (s.addSubtract >= 0)
        return binary(node, start, end, s.addSubtract, 1,
                      m_text.at(s.addSubtract) == u'+' ? evaluateAdd : evaluateSubtract);
    // Reached only when no addition was noted: 2+3*4 has already been split at "+", with 3*4
    // compiled whole as the right operand.
    if (s.multiplyDivide >= 0)
        return binary(node, start, end, s.multiplyDivide, 1,
                      m_text.at(s.multiplyDivide) == u'*' ? evaluateMultiply : evaluateDivide);
    // Prefix operators apply from the left: !-1 is !(-1), -!x is -(!x).
    if (s.unary == start) {
        // A leading "+" changes nothing and gets no node of its own; the rest of the range fills
        // this same node.
        if (m_text.at(start) == u'+')
            return range(node, start + 1, end);
        return prefix(node, start, end, evaluateNegate);
    }
    if (s.logicalNot == start)
        return prefix(node, start, end, evaluateNot);
    // A sign or "!" that is neither in front nor behind an operator, as in a!b, has no operand
    // structure that could be built.
    if (s.unary >= 0 || s.logicalNot >= 0)
        return report(start, end, exprerr::Unknown);

    if (m_text.at(start) == u'(') {
        // (1)(2) is 1: what follows the closing parenthesis is not part of the operand.
        return range(node, start + 1, s.parenClose);
    }
    // The range does not begin with the parenthesis, so what stands before it is taken as the name
    // of a function.
    if (s.parenOpen >= 0)
        return functionCall(node, start, s);
    return parseAtom(m_parser, m_setting, node, m_text, start, end);
}

ExpressionError ExpressionCompile::binary(ExpressionNode* node, int start, int end, int position,
                                          int length, OperatorEvaluation evaluation)
{
    // An operator without a left part, such as the "*" of *3. A sign in front does not get here,
    // as scan notes it as unary.
    if (position <= start)
        return report(start, end, exprerr::SyntaxError);
    node->kind = ExpressionNode::Operator;
    node->evaluation = evaluation;
    // The left part is compiled first, so of two faulty operands the left one is reported. The
    // node pointer stays valid when the second operand is added, because the vector holds owning
    // pointers and not the nodes themselves.
    ExpressionError error = range(node->addOperands(1), start, position);
    if (error != exprerr::NoError)
        return error;
    // An empty right part stays a node of kind None and fails when evaluated (1 -).
    return range(node->addOperands(1), position + length, end);
}

ExpressionError ExpressionCompile::prefix(ExpressionNode* node, int start, int end,
                                          OperatorEvaluation evaluation)
{
    node->kind = ExpressionNode::Operator;
    node->evaluation = evaluation;
    // The operand is everything behind the operator. Binary operators have been split off before,
    // so -2*3 arrives here as -2 alone and means (-2)*3.
    return range(node->addOperands(1), start + 1, end);
}

// Resolves the left side while compiling, so an unknown or read-only property fails here and not
// at each evaluation. A null result comes with the code in error, already reported.
Property* ExpressionCompile::assignmentTarget(int start, int end, ExpressionError& error)
{
    Property* property = findProperty(m_parser.script(), m_text.mid(start, end - start), m_owner);
    if (!property)
        error = report(start, end, exprerr::UnknownName);
    else if (property->isReadOnly())
        error = report(start, end, exprerr::ReadOnlyProperty);
    else
        error = exprerr::NoError;
    return error == exprerr::NoError ? property : nullptr;
}

ExpressionError ExpressionCompile::assignment(ExpressionNode* node, int start, int end, int position)
{
    // Both sides must be there. An empty value is refused at compile time, unlike the empty right
    // part of a binary operator.
    if (position <= start || position + 1 >= end)
        return report(start, end, exprerr::SyntaxError);
    ExpressionError error = exprerr::NoError;
    Property* property = assignmentTarget(start, position, error);
    if (!property)
        return error;
    node->kind = ExpressionNode::Assignment;
    node->target = property;
    node->valueNode = std::make_unique<ExpressionNode>();
    node->valueNode->axis = node->axis;
    // In x=y=1 the first "=" is the split, so the value compiled here is y=1, an assignment of its
    // own.
    return range(node->valueNode.get(), position + 1, end);
}

ExpressionError ExpressionCompile::compoundAssignment(ExpressionNode* node, int start, int end,
                                                      int position)
{
    // x += 1 is compiled as x = x + 1.
    if (position <= start || position + 2 >= end)
        return report(start, end, exprerr::SyntaxError);
    ExpressionError error = exprerr::NoError;
    Property* property = assignmentTarget(start, position, error);
    if (!property)
        return error;
    node->kind = ExpressionNode::Assignment;
    node->target = property;
    node->valueNode = std::make_unique<ExpressionNode>();
    ExpressionNode* sum = node->valueNode.get();
    sum->kind = ExpressionNode::Operator;
    sum->evaluation = m_text.at(position) == u'+' ? evaluateAdd : evaluateSubtract;
    // The first operand reads the target itself. Its node is filled by hand, as the name has just
    // been resolved and needs no second lookup.
    ExpressionNode* current = sum->addOperands(1);
    current->kind = ExpressionNode::PropertyNode;
    current->value.setProperty(property);
    current->axis = m_setting->axis();
    // The right side is compiled whole, as if in parentheses: with x at 5, x-=2-1 gives 5-(2-1) =
    // 4, not 5-2-1 = 2.
    return range(sum->addOperands(1), position + 2, end);
}

ExpressionError ExpressionCompile::block(ExpressionNode* node, int start, int end, const Split& s)
{
    if (s.braceClose < 0)
        return report(start, end, exprerr::UnmatchedBracket);
    // Text around a block would otherwise vanish without a word: "x = {1}" assigns nothing, and
    // "{x = 1} y = 2" never runs its second half.
    if (s.braceOpen > start)
        return report(start, end, exprerr::SyntaxError);
    if (s.braceClose + 1 < end)
        return report(start, end, exprerr::MissingSemicolon);
    // The block's node becomes a sequence of its own. The nesting count is still raised by the
    // enclosing range, so blocks inside blocks count towards the limit.
    return statements(node, s.braceOpen + 1, s.braceClose);
}

ExpressionError ExpressionCompile::functionCall(ExpressionNode* node, int start,
                                                const Split& s)
{
    // The name is all the text before the parenthesis, looked up with the owner as context. An
    // unknown name is reported alone, without its arguments.
    Function* function =
        lookupQualifiedName(m_parser.script(), m_text.mid(start, s.parenOpen - start), m_owner);
    if (!function)
        return report(start, s.parenOpen, exprerr::UnknownFunction);
    node->kind = ExpressionNode::FunctionCall;
    node->function = function;

    const int open = s.parenOpen + 1;
    const int close = s.parenClose;
    // With nothing between the parentheses there are no operands at all. By contrast f(1,) gets
    // two, the second a node of kind None.
    if (open >= close)
        return exprerr::NoError;
    // One argument per "," outside quotes and nested parentheses.
    LiteralTracker literals;
    int depth = 0;
    int argumentStart = open;
    for (int i = open; i <= close; ++i) {
        // One step beyond the last argument a comma is made up in place of the closing
        // parenthesis, so the last argument is finished by the same branch as the others.
        const QChar c = i < close ? m_text.at(i) : QChar(u',');
        if (!literals.isCode(c))
            continue;
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            const ExpressionError error = range(node->addOperands(1), argumentStart, i);
            if (error != exprerr::NoError)
                return error;
            argumentStart = i + 1;
        }
    }
    return exprerr::NoError;
}

// ---- If statements ---------------------------------------------------------------------------

ExpressionCompile::Tag ExpressionCompile::tagAt(int position, int end, int* tagEnd) const
{
    // Positions outside the range simply give NoTag, which lets callers ask about i + 1 or i + 2
    // without a check.
    if (position < 0 || position >= end || m_text.at(position) != TagMark)
        return NoTag;
    // The text up to the next mark must be a keyword. Asked about the closing mark of
    // "#if#(a)x=1#else#", this reads "(a)x=1" and answers NoTag.
    const int close = int(m_text.indexOf(TagMark, position + 1));
    if (close < 0 || close >= end)
        return NoTag;
    const QStringView word = QStringView(m_text).mid(position + 1, close - position - 1);
    Tag tag = NoTag;
    if (word.compare(Keywords[0], Qt::CaseInsensitive) == 0)
        tag = IfTag;
    else if (word.compare(Keywords[1], Qt::CaseInsensitive) == 0)
        tag = ElseIfTag;
    else if (word.compare(Keywords[2], Qt::CaseInsensitive) == 0)
        tag = ElseTag;
    // The end is written only for a real tag; otherwise the caller's variable keeps its value.
    if (tag != NoTag && tagEnd)
        *tagEnd = close + 1;
    return tag;
}

bool ExpressionCompile::isElseTagAt(int position, int end) const
{
    const Tag tag = tagAt(position, end);
    return tag == ElseTag || tag == ElseIfTag;
}

// The position passed as open must be that of the opening character, which brings the depth to 1.
// In (a(b)c) the depth runs 1, 2, 1, 0 and the result is 6. Only the one kind of bracket is
// counted, and -1 means that it is never closed.
int ExpressionCompile::matchingClose(int open, int end, QChar opening, QChar closing) const
{
    LiteralTracker literals;
    int depth = 0;
    for (int i = open; i < end; ++i) {
        const QChar c = m_text.at(i);
        if (!literals.isCode(c))
            continue;
        if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// Where the body of a clause that starts at bodyStart ends, and which tag follows it. A body in
// braces ends with its closing brace, and only an else (or else if) may follow it. Any other body
// runs to the first else that belongs to this statement: an else after an inner if without its
// own else is the inner one's.
ExpressionError ExpressionCompile::clauseEnd(int bodyStart, int start, int end, ClauseEnd& result)
{
    // The caller reuses one result for several clauses; without the reset, the tag of the previous
    // clause could be taken for one behind this body.
    result = ClauseEnd();
    if (bodyStart < end && m_text.at(bodyStart) == u'{') {
        const int close = matchingClose(bodyStart, end, u'{', u'}');
        if (close < 0)
            return report(start, end, exprerr::UnmatchedBracket);
        result.bodyEnd = close + 1;
        int position = result.bodyEnd;
        // One ";" between the closing brace and an else is accepted, as in "{x = 1}; else", the
        // same form that statements keeps together.
        if (position < end && m_text.at(position) == u';' && isElseTagAt(position + 1, end))
            ++position;
        if (position >= end)
            return exprerr::NoError;
        int tagEnd = -1;
        const Tag tag = tagAt(position, end, &tagEnd);
        // Anything but an else behind the closing brace is a second statement without a separator,
        // as in "if (a) {x = 1} y = 2".
        if (tag != ElseTag && tag != ElseIfTag)
            return report(start, end, exprerr::MissingSemicolon);
        result.tag = tag;
        result.next = tagEnd;
        return exprerr::NoError;
    }

    LiteralTracker literals;
    int parens = 0;
    int braces = 0;
    // Counts inner if statements that have not met their else. In "if (a) if (b) x=1; else y=2;
    // else z=3" the inner if raises it to 1, the first else brings it back to 0, and so the body
    // ends at the ";" before the second else.
    int pendingIfs = 0;
    for (int i = bodyStart; i < end; ++i) {
        const QChar c = m_text.at(i);
        if (!literals.isCode(c))
            continue;
        if (c == u'(') {
            ++parens;
        } else if (c == u')') {
            --parens;
        } else if (c == u'{') {
            ++braces;
        } else if (c == u'}') {
            --braces;
        } else if (parens == 0 && braces == 0) {
            if (c == TagMark) {
                int tagEnd = -1;
                const Tag tag = tagAt(i, end, &tagEnd);
                if (tag == NoTag)
                    continue;
                if (tag != IfTag && pendingIfs == 0) {
                    result.bodyEnd = i;
                    result.tag = tag;
                    result.next = tagEnd;
                    return exprerr::NoError;
                }
                // An inner "else if" leaves the count as it is, because that inner statement may
                // still be followed by its final else.
                if (tag == IfTag)
                    ++pendingIfs;
                else if (tag == ElseTag)
                    --pendingIfs;
                // Goes on from the closing mark of the tag, so that this mark is not examined as
                // the beginning of another one.
                i = tagEnd - 1;
            } else if (c == u';' && pendingIfs == 0 && isElseTagAt(i + 1, end)) {
                int tagEnd = -1;
                result.bodyEnd = i;
                result.tag = tagAt(i + 1, end, &tagEnd);
                result.next = tagEnd;
                return exprerr::NoError;
            }
        }
    }
    // No else was found for this statement: the body takes the rest of the range and the tag stays
    // NoTag.
    result.bodyEnd = end;
    return exprerr::NoError;
}

ExpressionError ExpressionCompile::ifStatement(ExpressionNode* node, int start, int end)
{
    const int close = int(m_text.indexOf(TagMark, start + 1));
    if (close < 0 || close >= end)
        return report(start, end, exprerr::Invalid);
    // A statement can begin only with "if"; an else without one before it ends here.
    if (QStringView(m_text).mid(start + 1, close - start - 1).compare(Keywords[0], Qt::CaseInsensitive)
        != 0)
        return report(start, end, exprerr::UnknownFunction);

    node->kind = ExpressionNode::Operator;
    node->evaluation = evaluateIf;

    int position = close + 1;
    // Each turn handles one condition with its body and goes round again only behind an "else if".
    // For "if (a) x=1; else if (b) y=2; else z=3" the node gets three clauses: a with x=1, b with
    // y=2, and one without condition holding z=3.
    for (;;) {
        // A clause: a condition in parentheses, then its body.
        if (position >= end || m_text.at(position) != u'(') {
            // The code depends on the rest of the text: with a "(" further on the parentheses are
            // called unmatched, with none they are called missing.
            const bool anyParenthesis = m_text.mid(position, end - position).contains(u'(');
            return report(start, end, anyParenthesis ? exprerr::UnmatchedParenthesis
                                                     : exprerr::MissingParenthesis);
        }
        const int conditionEnd = matchingClose(position, end, u'(', u')');
        if (conditionEnd < 0)
            return report(start, end, exprerr::UnmatchedParenthesis);

        ExpressionNode* clause = node->addOperands(1);
        // The clause has no evaluation function of its own; it is a holder for the condition and
        // the body, which evaluateIf reads.
        clause->kind = ExpressionNode::Operator;
        ExpressionError error = range(clause->addOperands(1), position + 1, conditionEnd);
        if (error != exprerr::NoError)
            return error;

        ClauseEnd ending;
        error = clauseEnd(conditionEnd + 1, start, end, ending);
        if (error != exprerr::NoError)
            return error;
        clause->body = std::make_unique<ExpressionNode>();
        error = range(clause->body.get(), conditionEnd + 1, ending.bodyEnd);
        if (error != exprerr::NoError)
            return error;

        if (ending.tag == NoTag)
            return exprerr::NoError;
        position = ending.next;
        if (ending.tag == ElseIfTag)
            continue;

        // The else part: a clause without condition, and the statement's end.
        ExpressionNode* elsePart = node->addOperands(1);
        // Left without operands on purpose, since this is what tells the else part from a clause
        // with a condition. Nothing is added behind it, so it is the last operand, as evaluateIf
        // requires.
        elsePart->kind = ExpressionNode::Operator;
        error = clauseEnd(position, start, end, ending);
        if (error != exprerr::NoError)
            return error;
        // The else part must run to the end of the statement; a second else that belongs to the
        // same if makes the whole statement invalid.
        if (ending.tag != NoTag)
            return report(start, end, exprerr::Invalid);
        elsePart->body = std::make_unique<ExpressionNode>();
        return range(elsePart->body.get(), position, ending.bodyEnd);
    }
}

// ---- The parser ------------------------------------------------------------------------------

ExpressionParser::ExpressionParser(Script* script) : m_script(script) {}

ExpressionParser::~ExpressionParser() = default;

bool ExpressionParser::initialize()
{
    // Both tables are emptied first, so a repeated call rebuilds them from scratch.
    m_keywords.clear();
    for (const QLatin1StringView keyword : Keywords)
        m_keywords.insert(QString(keyword), 0);

    m_constants.clear();
    for (const NamedConstant& constant : MathConstants)
        m_constants.insert(QString::fromLatin1(constant.name), ExpressionValue(constant.value));
    // Stored as the integers 1 and 0, the same values that comparisons and logical operators give,
    // so "true" can be compared with their results.
    m_constants.insert(QStringLiteral("true"), ExpressionValue(qint64(1)));
    m_constants.insert(QStringLiteral("false"), ExpressionValue(qint64(0)));
    return true;
}

ExpressionError ExpressionParser::parseExpressionSetting(ExpressionSetting* setting)
{
    // Starts a new compile for report: without the reset, an error in an earlier setting would
    // silence the message for this one.
    m_reportCount = 0;
    if (!setting)
        return exprerr::NullPointer;
    ExpressionNode* root = setting->root();
    if (!root)
        return report(setting, setting->text(), exprerr::NullPointer);
    if (setting->text().isEmpty())
        return report(setting, setting->text(), exprerr::Empty);

    ExpressionCompile compile(*this, setting);
    ExpressionError error = compile.preprocess(setting->text());
    if (error != exprerr::NoError)
        return report(setting, setting->text(), error);

    // Set before the steps run, because they read the axis of the nodes they are given; clear
    // leaves it in place after a failure.
    root->axis = setting->axis();
    error = compile.statements(root, 0, int(compile.text().size()));
    // Nothing of a failed compile may run: the tree goes, the setting answers its own code.
    if (error != exprerr::NoError)
        root->clear();
    return error;
}

// Tries the table, then the placeholder names, then the colour names, so a constant hides a colour
// of the same name. The value is written only when the result is true.
bool ExpressionParser::lookupConstant(const QString& text, ExpressionValue& value) const
{
    const QString lower = text.toLower();
    const auto found = m_constants.constFind(lower);
    if (found != m_constants.constEnd()) {
        value = found.value();
        return true;
    }
    // The placeholder events stand for "no trial" and the like in comparisons with the current
    // events. Looked up at each compile, as the build creates them after the parser.
    for (const PlaceholderConstant& placeholder : PlaceholderConstants) {
        if (lower == placeholder.name) {
            // The name counts as a constant even when there is no script or no such element; the
            // value then holds a null element and the result is still true.
            value.setElement(m_script ? m_script->findElement(placeholder.family, PlaceholderName) : nullptr);
            return true;
        }
    }
    quint32 packed = 0;
    if (lookupColorName(text, packed)) {
        value.setUnsigned(packed);
        return true;
    }
    return false;
}

ExpressionError ExpressionParser::report(ExpressionSetting* setting, const QString& rangeText,
                                         ExpressionError code)
{
    // Inner errors are found first; the steps around them see the same code and stay silent.
    if (m_reportCount == 0) {
        // Both arguments are passed in one call, so a "%1" or "%2" inside the expression's own
        // text is left as it is and not replaced.
        const QString text = QStringLiteral("Expression '%1' is invalid. %2")
                                 .arg(rangeText, expressionErrorText(code));
        Element* owner = setting ? setting->owner() : nullptr;
        if (owner)
            owner->reportError(text);
        else
            notifyExecutionError(text);
    }
    // Counted for silent calls too; only the step from 0 matters, and it lasts until the next
    // compile resets it.
    ++m_reportCount;
    return code;
}

// The parser belongs to the current script, so there is none, and the result is null, while no
// script is current.
ExpressionParser* ExpressionParser::current()
{
    Script* script = Script::current();
    return script ? &script->parser() : nullptr;
}

ExpressionError parseExpressionSetting(ExpressionParser& parser, ExpressionSetting* setting)
{
    return parser.parseExpressionSetting(setting);
}

} // namespace arvella
