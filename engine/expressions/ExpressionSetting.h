#pragma once

#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionValue.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace arvella {

class Element;
class ExpressionNode;
class Script;

// One attribute value that may be a constant or an expression (a size, a duration, a text, a
// colour channel, an event command). It holds the value as text, constants included, compiles the
// text once into a tree of ExpressionNodes (by the script's build once every element is built, or
// else at its first evaluation) and runs the tree afresh at every evaluation, so an expression that
// reads properties or counters gives the value of the moment.
//
// Ownership: whoever creates a setting owns it (a member or a std::unique_ptr of the element, the
// embedded-expression cache, a Value). The script current at its creation only keeps it on its
// list of settings (Script::settings), so that its build can compile them all; a setting leaves
// that list when it is destroyed, and a script that goes away first detaches the settings left on
// it (they forget the script and their compiled trees). A setting made with no script (editor
// validation, tools) is on no list until it compiles while a script exists, which takes it onto
// that script's list; with no script at all it compiles with a parser of its own that knows no
// names.
class ExpressionSetting
{
public:
    // Axis values: which screen axis evaluateInteger measures an extent along.
    static constexpr qint32 NoAxis = -1;
    static constexpr qint32 Horizontal = 0;
    static constexpr qint32 Vertical = 1;

    // A constant double (text as setDouble); no axis, no default unit.
    ExpressionSetting(Element* owner, double number);
    // A constant value (text as setValue); no axis, no default unit.
    ExpressionSetting(Element* owner, const ExpressionValue& value);
    // A constant extent: the number in the given unit (text as setExtent), with that axis and that
    // unit as default unit.
    ExpressionSetting(Element* owner, double number, qint32 axis, qint32 unit);
    // An expression text (as setText) with an axis and a default unit.
    ExpressionSetting(Element* owner, const QString& text, qint32 axis = NoAxis,
                      qint32 unit = ARExtent::NoUnit);
    // A copy of other's text and axis for a new owner; no default unit, not compiled.
    ExpressionSetting(Element* owner, const ExpressionSetting& other);
    ~ExpressionSetting();
    ExpressionSetting(const ExpressionSetting&) = delete;
    ExpressionSetting& operator=(const ExpressionSetting&) = delete;

    // ---- Evaluation
    // Compiles on first use, then evaluates the tree into out. On failure "Error evaluating '%1':
    // %2" (the text and the code's text) goes to the owner's reportIssue (an error while the script
    // is built, a warning afterwards) or, without owner, is sent as a ScriptWarning without element;
    // out then holds what the failed evaluation left. A text that failed to compile is not run
    // again: later evaluations fail with code 5 until the text changes.
    bool evaluate(ExpressionValue& out);
    // The code of the last evaluate (0 after a success).
    ExpressionError lastError() const { return m_lastError; }
    // Evaluates into the cached value and returns it as text, one pair of quotes stripped from a
    // string (the stripped text is stored back into the cache).
    QString toString();
    // Evaluates into the cached value. Without axis its toInteger; with an axis the pixels of the
    // value along that axis, the default unit applying to a number without unit (through the
    // display's converter, or the px rule without a display).
    qint64 evaluateInteger();

    // Runs the compiled tree into out without compiling and without reporting (event commands);
    // code 1 when the text is not compiled successfully.
    ExpressionError runCompiled(ExpressionValue& out);

    // Compiles the text now unless it is compiled already: marks the setting compiled, replaces
    // the tree by a new empty root and runs the parser: its script's; a setting on no script's
    // list first joins the current script's; with no script at all a parser made for this compile,
    // which knows literals, constants and colour names but no names (code 24). 0 on success or when
    // already compiled successfully; the compile's code on failure (reported by the parser), code
    // 5 when an earlier compile of the same text failed.
    ExpressionError compile();

    // ---- Changing the text. Each returns true.
    // Nothing changes when the current text is not empty and equal to text (case-sensitively);
    // otherwise the text becomes text trimmed and the setting must compile again.
    bool setText(const QString& text);
    // The value as a literal that compiles back into the same value: references are resolved; an
    // integer as its digits; a double with the shortest digits that read back exactly (always with
    // a decimal point, so it stays a double); an extent as number and unit; an element reference
    // as its qualified name; a string (one pair of surrounding quotes stripped) in double quotes
    // with "~" written "~~" and '"' written '~"', so that whatever text is assigned (a
    // participant's answer included) is a string and never runs as an expression. The cached
    // value is left alone: the constant becomes the value at the next evaluation.
    bool setValue(const ExpressionValue& value);
    bool setDouble(double number);
    // The number with the unit's name ("12.5pct"); the default unit stays as it is.
    bool setExtent(const ARExtent& extent);
    // Deletes the tree and creates a new empty root. A tree that is running now (the setting
    // changed its own text while evaluating) is kept alive until that evaluation returns.
    void resetRoot();

    // ---- State
    Element* owner() const { return m_owner; }
    void setOwner(Element* owner) { m_owner = owner; }
    const QString& text() const { return m_text; }
    qint32 axis() const { return m_axis; }
    void setAxis(qint32 axis) { m_axis = axis; }
    qint32 defaultUnit() const { return m_defaultUnit; }
    void setDefaultUnit(qint32 unit) { m_defaultUnit = unit; }
    // The cached value: where toString, evaluateInteger and most callers let the setting evaluate.
    const ExpressionValue& value() const { return m_value; }
    ExpressionValue& value() { return m_value; }
    // Set once a compile of the current text was tried, successfully or not.
    bool isCompiled() const { return m_compiled; }
    // Set when the compile of the current text failed.
    bool compileFailed() const { return m_compileFailed; }
    // The compiled tree; null before the first compile. The parser fills it.
    ExpressionNode* root() const { return m_root.get(); }
    // The script on whose list the setting stands; null when it was made without a script or its
    // script has gone.
    Script* script() const { return m_script; }

    // The literal text setValue stores for a value (see there).
    static QString literalText(const ExpressionValue& value);
    // The text with '"' and "~" escaped by "~" and put between double quotes.
    static QString quotedLiteral(const QString& text);

private:
    friend class ScriptSettingList;

    void enterScriptList();
    void leaveScriptList();
    // Called by the list of a script that goes away: no script, no compiled tree.
    void forgetScript();
    void reportEvaluationError(ExpressionError code);

    Element* m_owner = nullptr;
    QString m_text;
    qint32 m_axis = NoAxis;
    qint32 m_defaultUnit = ARExtent::NoUnit;
    ExpressionValue m_value;
    bool m_compiled = false;
    bool m_compileFailed = false;
    ExpressionError m_lastError = exprerr::NoError;
    std::unique_ptr<ExpressionNode> m_root;
    // Trees replaced while they were running; freed when the outermost evaluation returns.
    std::vector<std::unique_ptr<ExpressionNode>> m_retiredRoots;
    int m_running = 0;

    // The script's list of settings (ScriptSettingList) links the settings themselves.
    Script* m_script = nullptr;
    ExpressionSetting* m_previous = nullptr;
    ExpressionSetting* m_next = nullptr;
};

// Free form of ExpressionSetting::evaluateInteger.
qint64 evaluateInteger(ExpressionSetting& setting);

// An element's list of event commands (run when a trial begins or ends and the like).
using ExpressionSettingList = std::vector<std::unique_ptr<ExpressionSetting>>;

// Runs each compiled setting of the list in order, discarding values and codes; settings never
// compiled are skipped and nothing is reported (errors of event commands are silent). A null list
// does nothing.
void runCommands(const ExpressionSettingList* commands);
void runCommands(const QList<ExpressionSetting*>* commands);

// The script build's last step: compiles, in creation order, every setting on the script's list
// (made while it existed and still alive) that is not compiled yet, with the script's parser.
// Settings of no script or of another script are left alone. The codes are not used: the parser
// reports what fails. A null script does nothing.
void compileScriptSettings(const Script* script);
// The settings of the script's list, in creation order (observing); empty for null.
QList<ExpressionSetting*> scriptSettings(const Script* script);

// ---- Pixels ---------------------------------------------------------------------------------
// The display converts extents to pixels; it installs itself in the run context it was given
// (RunContext::setExtentConverter) for its lifetime. Without one (no script or no display yet,
// editor validation, tools) every extent counts by the px rule: its number rounded half up,
// whatever its unit.
class ExtentConverter
{
public:
    virtual ~ExtentConverter();
    // Pixels of the value (turned into an extent; the default unit applies when it has none)
    // along the vertical axis or the horizontal one.
    virtual qint32 extentToPixels(const ExpressionValue& value, bool vertical, qint32 defaultUnit) = 0;
};
// Pixels of the value through the current script's extent converter, or by the px rule without
// one.
qint32 extentToPixelsInRun(const ExpressionValue& value, bool vertical, qint32 defaultUnit);
// The px rule: roundHalfUp of the value's extent number, clamped to 32 bits.
qint32 extentToPixelsByPxRule(const ExpressionValue& value);

} // namespace arvella
