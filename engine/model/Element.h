#pragma once

#include "engine/host/RuntimeMessage.h"
#include "engine/language/ElementSchema.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/PropertyBag.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace arvella {

class Selector;
class ValueSource;
struct SubjectGroups;
// The element families of the script's name maps (Script.h).
enum class ElementFamily;

// Base of every script element. It names the element and registers it with the current script;
// cuts the element's body out of the script text and splits it into attribute commands; applies
// them in the build step (the type's applied-first attributes, then the rest in script order) by
// handing each to the class's setAttribute; records when the element starts during a run; and
// attributes every problem it reports to the right element and attribute, collecting the messages
// while the script is built and sending them at once while it runs.
//
// An element's script properties are registered by whoever creates it, once the object is whole:
// makeElement (or Script::createElement) constructs and then calls registerProperties, which in a
// constructor would run the base class's version only.
class Element : public PropertyBag
{
public:
    // How an element that another element (or the system) creates for itself is named.
    enum CreationKind : int {
        Unnamed = 0,         // no name is set
        NamedAfterOwner = 1, // "ownertype_ownername_text", "ownerbase_text", or the text alone
        HexNumbered = 2,     // the script's first name counter in hexadecimal ("   a"): pages
        Generated = 3,       // setGeneratedName(text): internal objects
        Numbered = 4,        // the script's second name counter in decimal: expts; not implicit
        NumberedThird = 5,   // the script's third name counter in decimal; not implicit
    };

    // An element the script declares. The base text, when not empty, is the stem for the names of
    // objects created inside this one (else the name is).
    Element(const QString& name, const QString& baseText, ElementTypeCode type);
    // An element that owner (null for the system) creates for itself; implicit except for the
    // numbered kinds.
    Element(Element* owner, const QString& text, int creationKind, ElementTypeCode type);
    ~Element() override;

    // ---- PropertyBag
    // name (151) and typename (267), as quoted strings.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    QString name() const override { return m_name; }
    QString qualifiedName() const override { return m_qualifiedName; }
    QString baseName() const override { return m_baseName; }
    QString typeName() const override { return m_typeName; }
    ElementTypeCode elementType() const override { return m_type; }
    bool isImplicit() const override { return m_implicit; }
    bool isElement() const override { return true; }
    bool isNamed() const override { return m_named; }
    // Element's own: name and typename, read-only; no default property. Classes that add
    // properties override it and call their base class's first.
    void registerProperties() override;
    // Kind ScriptError through report().
    void reportError(const QString& text) override;
    // Kind ScriptWarning through report().
    void reportWarning(const QString& text) override;

    // ---- Element's operations, overridden by the element classes
    // Adds the counters and lists this element selects with; Element adds none.
    virtual void collectSelectors(QList<Selector*>& selectors);
    // Adds the stimuli this element presents; Element adds none.
    virtual void collectStimuli(QList<Element*>& stimuli);
    // The selector whose selected value the element's bare name stands for in an expression: a
    // counter's or list's own selector. The selector class implements ValueSource (see there).
    // Null, Element's answer: the bare name then means nothing (the qualified name counter.c1 is
    // an element reference either way).
    virtual ValueSource* selector();
    // The selector with which a stimulus picks its items: the stimulus's bare name in an
    // expression stands for the item selected now. Null, Element's answer: the bare name means
    // nothing.
    virtual ValueSource* itemSelector();
    // The between-subjects groups the element is restricted to (an expt's or a batch's), or null
    // for an element that takes no /subjects: Element's answer.
    virtual SubjectGroups* subjectGroups();
    // The first step of every build, before the element's own attributes.
    virtual void applyDefaults();
    // applyDefaults; then, for a defined element, clearApplied, applyAttributes and validate.
    virtual void build();
    // The applied-first attributes in schema order (reporting absent required ones), then every
    // command not yet applied in script order; then one step of the run context's message pump.
    virtual bool applyAttributes();
    virtual void clearApplied();
    virtual bool isStimulus() const;
    virtual bool isTrial() const;
    virtual bool isBlock() const;
    // Cuts the body between position (just behind the open tag) and the element's close tag and
    // splits it into commands. Reports "<%1 %2> missing close tag." when there is no close tag or
    // another element starts first. Returns the close tag's position.
    virtual int parseDefinition(const QString& text, int position);
    // Splits a body into attribute commands (appended in script order); returns the last position
    // reached.
    virtual int parseAttributes(const QString& body);
    // Records the start time (ms since the run began, on the run context's run clock; 0 without
    // one) and, when the script's data element audits, appends "qualifiedname starttime" to its
    // audit list. Trials and blocks call it as they begin.
    virtual void markStarted();
    virtual bool isDefined() const;
    // Runs the commands of an event attribute (97 onblockbegin, 98 onblockend, 99 onexptbegin,
    // 100 onexptend, 103 ontrialbegin, 104 ontrialend); Element does nothing.
    virtual void fireEvent(AttributeCode eventCode);
    // Hands the first command of the code (applied or not) to setAttribute and marks it applied;
    // false for a code out of range or without a command.
    virtual bool applyAttribute(AttributeCode code);
    // Applies one command. Each class handles the codes it knows and passes the rest to its base;
    // here, at the end of the chain, every command is an error.
    virtual bool setAttribute(AttributeCommand& command);
    // Checks settings that depend on each other once all attributes are applied.
    virtual void validate();
    // Names the element "prefix.n" with a process-wide counter that is never reset.
    virtual void setGeneratedName(const QString& prefix);
    // Sets the name (the type keyword and not named when empty) and checks it: reserved
    // characters are an error; a selection-mode or response-mode keyword draws a warning, except
    // for an implicit element (a name the system chose).
    virtual void setName(const QString& name);

    // ---- Reporting. Each message is attributed to the outermost owner element, with its type,
    // name and current attribute. Placeholders are filled in one pass, integers in decimal.
    void formatSettingError(const QString& format, const QString& text);
    void reportTwoArgumentError(const QString& format, const QString& text1, const QString& text2);
    void reportIntegerError(const QString& format, qint64 number);
    void reportTextIntegerError(const QString& format, const QString& text, qint64 number);
    void reportTwoIntegerError(const QString& format, qint64 number1, qint64 number2);
    void reportRangeError(const QString& format, qint64 number1, qint64 number2, qint64 number3);
    void reportTextWarning(const QString& format, const QString& text);
    // The common path: collected while the script is built; at run time sent at once, a script
    // error as an execution error counted against the script.
    void report(const QString& text, RuntimeMessageKind kind);
    // Sends what was collected under a header line "<type name>"; returns the number of errors
    // sent. Elements with an owner and elements never defined send nothing and return 0.
    int reportCollectedMessages();

    // ---- State
    // The element's own property under the simple name (any case), registering it first when the
    // element provides it on demand (propertyOnDemand); null when it has none.
    Property* findProperty(const QString& name);
    // A property that the element registers only when it is first named (the plain elements'
    // schema properties, which most scripts never name); null, Element's answer, for none.
    virtual Property* propertyOnDemand(const QString& name);
    // The element's own function under the simple name, registering it first when the element
    // provides it on demand (functionOnDemand); null when it has none.
    Function* findFunction(const QString& name);
    // A function that the element registers only when it is first named; null, Element's answer,
    // for none.
    virtual Function* functionOnDemand(const QString& name);
    // Adds an element that this element's expressions name, once.
    void addToList(Element* element);
    const QList<Element*>& referencedElements() const { return m_referencedElements; }
    // The selectors this element selects with beyond its own attributes: the anonymous counters of
    // the inline selectors in its expressions (noreplace(1, 2, 3)), which a trial returns to the
    // pool in the correct and error modes. Observed; each is added once.
    void addSelector(Selector* selector);
    void removeSelector(Selector* selector);
    const QList<Selector*>& selectors() const { return m_selectors; }
    const QList<RuntimeMessage>& collectedMessages() const { return m_collectedMessages; }
    const std::vector<AttributeCommand>& attributeCommands() const { return m_commands; }
    // The attribute (or property) that reported messages carry; empty between attributes.
    const QString& currentAttribute() const { return m_currentAttribute; }
    void setCurrentAttribute(const QString& attribute) { m_currentAttribute = attribute; }
    Element* owner() const { return m_owner; }
    // The outermost element of the owner chain (this element when it has no owner).
    Element* outermostOwner();
    // Run time in ms of the last markStarted; 0 until then.
    qint64 startTime() const { return m_startTime; }
    // The last start record, "qualifiedname starttime".
    const QString& auditText() const { return m_auditText; }
    PropertyCode defaultPropertyCode() const { return m_defaultPropertyCode; }
    int appliedFirstCount() const { return m_appliedFirstCount; }

    // The lower-cased attribute name behind a "/" at position: blanks skipped, up to the next
    // attribute-name delimiter. Returns the delimiter's position (or the end).
    static int readAttributeName(const QString& body, int position, QString& name);
    // Where the value of the next attribute command starts at or after from (behind its "=", or
    // behind the ">" of a "/type>"), -1 when no "/" is left. slashPosition gets the command's "/",
    // name the name read last. When the last "/name" runs to the end of the body, returns a
    // position at or past the end with slashPosition 0.
    int findAttributeStart(const QString& body, int from, int& slashPosition, QString& name) const;
    // Where the value that starts at valueStart ends: the "/" of the next "/name =" of this type
    // (the position before a "/type>"), the end of the body, or -1 when no "/" follows.
    int findAttributeEnd(const QString& body, int valueStart) const;

protected:
    void setDefaultPropertyCode(PropertyCode code) { m_defaultPropertyCode = code; }
    void setBaseName(const QString& baseName) { m_baseName = baseName; }
    void setImplicit(bool implicit) { m_implicit = implicit; }
    void setDefined(bool defined) { m_defined = defined; }
    std::vector<AttributeCommand>& attributeCommandList() { return m_commands; }
    QList<Selector*>& selectorList() { return m_selectors; }

private:
    // Starts the element's life in the current script: its family and qualified-name maps and its
    // applied-first list. Its properties come later, from its creator (makeElement).
    void registerInScript();
    void nameForCreationKind(const QString& text, int creationKind);

    QList<Element*> m_referencedElements;
    QList<RuntimeMessage> m_collectedMessages;
    ElementTypeCode m_type = -1;
    QString m_name;
    QString m_qualifiedName;
    QString m_baseName;
    QString m_typeName;
    QList<Selector*> m_selectors;
    bool m_named = false;
    std::vector<AttributeCommand> m_commands;
    QString m_auditText;
    qint64 m_startTime = 0;
    bool m_defined = false;
    QString m_currentAttribute;
    bool m_implicit = false;
    Element* m_owner = nullptr;
    const AttributeInfo* const* m_appliedFirst = nullptr;
    int m_appliedFirstCount = 0;
    PropertyCode m_defaultPropertyCode = -1;

public:
    // Attribute text scanning: readers and checks shared by every attribute parser. Each returns a
    // position in the value text: its length when nothing followed the value, a position inside it
    // after a "Setting has invalid text" warning, or -1 after reporting an error through this
    // element. Out values are left unchanged on an error.

    // One quoted string with "~" escapes: from the first unescaped double quote at or after start
    // to the next one (embedded "<% %>" expressions are skipped while looking for the first).
    // Returns the position behind the closing quote; "Missing double quotes." and -1 when either
    // quote is missing.
    int readQuotedText(const QString& text, int start, QString& out);
    // The text from the first double quote at or after start to the next one, taken literally: no
    // "~" escapes and no skipping of embedded expressions. Otherwise as readQuotedText.
    int readLiteralQuotedText(const QString& text, int start, QString& out);
    // A whole value that is one quoted string, taken literally up to the next double quote (a "~"
    // does not protect it); then checkAttributeEnd.
    int parseQuotedString(const QString& text, QString& out);
    // parseQuotedString for a trial's trialcode.
    int parseTrialCode(const QString& text, QString& trialCode);
    // A whole value that is one quoted string with escapes (readQuotedText from 0); then
    // checkAttributeEnd.
    int parseCaption(const QString& text, QString& caption);
    // Checks what follows a parsed value: blanks, the value's own closing bracket or parenthesis at
    // closer (0 or less when it has none), and then nothing but the end. Stray text draws "Setting
    // has invalid text '%1'.", an unknown "/name" "/%1 is not a known attribute." (the name becomes
    // the current attribute). -1 when given -1.
    int checkAttributeEnd(const QString& text, int position, int closer);
    // readInteger and readNumber that refuse a number too large for its type with "'%1' is not a
    // valid setting." (the number as written) and -1; value is then left unchanged.
    int readIntegerSetting(const QString& text, int start, int& value);
    int readNumberSetting(const QString& text, int start, double& value);
    // "'%1' is not a valid setting." with a refused number as written: from start, blanks skipped,
    // to end.
    void reportInvalidNumber(const QString& text, int start, int end);
    // Position of the first delimiter outside double quotes at or after start, or "Missing '%1'"
    // (the delimiter) and -1. A start of -1 finds nothing, so a failed earlier reader chains.
    int findDelimiter(const QString& text, int start, QChar delimiter);
    // The "(" outside double quotes at or after start and the first ")" behind it, each by
    // findDelimiter. False after reporting the missing one; open and close are then not to be used.
    bool findParentheses(const QString& text, int start, int& open, int& close);
    // The first "[" of text and the first "]" behind it, by plain search (quotes do not hide
    // them). False after reporting the missing one as findDelimiter does.
    bool findBrackets(const QString& text, int& open, int& close);

    // Element tags
    // Position of the "<" of this element's close tag "</type" (any case) at or after start, or -1
    // with found cleared. Blanks before the ">" and other characters in its place are accepted with
    // a warning. A type of -1 or a start at the end returns start and leaves found alone. Also
    // warns when the tags behind start are hidden by a double quote that is never closed.
    int findCloseTag(const QString& text, int start, ElementTypeCode type, bool& found);

    // Keywords, switches and numbers
    // Scalar attribute values: a word of a sorted keyword table (engine/attributes/KeywordAttributes.h), a
    // switch, a whole number within limits, and the small parsers built on them. Every error is
    // reported through this element; an out value keeps what was stored before the error.

    // The word at start looked up in the table (any case); index gets its code or -1. Returns the
    // position behind the word, or -1 after "'%1' is not a valid setting.".
    int parseKeyword(const QString& text, int start, const char* const* table, int count, int& index);
    template <int N>
    int parseKeyword(const QString& text, int start, const char* const (&table)[N], int& index)
    {
        return parseKeyword(text, start, table, N, index);
    }
    // false or true; flag is true only for true. Returns the end check.
    int parseBoolean(const QString& text, bool& flag);
    // A decimal integer at start, stored at once (also when refused; no digit stores -1); start -1
    // judges value as it stands. Returns the position behind the number, or -1 after a range error.
    int parseIntegerInRange(const QString& text, int start, int minimum, int maximum, int& value);
    // The whole text as one integer in base; "'%1' is not a valid setting." when it is no number
    // or lies outside 0 to maximum. Returns the converted value in every case (0 for no number).
    int parseIntegerInBase(const QString& text, int base, int maximum);
    // One quoted string of binary digits; mask gets the low 8 bits. Returns the end check.
    int parseBitMask(const QString& text, quint8& mask);
    // A decimal number at start (-1.0 when there is none). Returns the position behind it, or -1.
    int parseNumberAt(const QString& text, int start, double& value);
    // The whole text evaluated once as an expression; value gets its integer. Returns the text's
    // length (no end check).
    int parseIntegerSetting(const QString& text, int& value);
    // comma, fixed, free or tab: formatCode gets the code (DataFormat), delimiter its character.
    int parseDataFormat(const QString& text, QString& delimiter, int& formatCode);
    // false, true or true("password"): mode -1, 0 or 1; password the default or the given text.
    int parseEncrypt(const QString& text, int& mode, QString& password);
    // kind(numbers): the monkey's latency distribution (engine/responses/LatencyDistribution.h).
    int parseMonkeySetting(const QString& text, struct LatencyDistribution& distribution);
    // A legacy condition "(operand operator number)" as expression text "operand op number" with
    // the number in fixed notation, six decimals and always a "." as decimal point. Returns the
    // position behind the number, -1, or the position behind ")" after a bad operator.
    int parseCondition(const QString& text, QString& expression);
    // The scalar attribute of this element's type named by code, parsed by the rule that
    // findScalarAttributeRule gives (engine/attributes/KeywordAttributes.h) into value. Returns the parser's
    // result; -2 when the type has no scalar rule for the attribute (nothing reported).
    int parseScalarAttribute(AttributeCode code, const QString& text, struct ScalarAttributeValue& value);

    // Variable groups
    // "(name = value, ...)" of the variables element's /default: the pairs go into a new list,
    // names lower-cased, a repeated name keeping its last value. The list becomes defaultValues,
    // unless a list is already there: that one stays and "The default group is specified more
    // than once." is reported. Returns the end check, or -1 after an error (nothing is stored).
    int parseGroupNames(const QString& text, std::unique_ptr<class VariableList>& defaultValues);

    // Colour and font attributes
    // A colour at start: a colour name (any case), or "(red, green, blue)" whose channels are one
    // word each (a number or a one-word expression such as values.red), evaluated when the colour
    // is used; "(name)" is a name as well. Text before the "(" is not read, so rgb(255, 0, 0)
    // reads as (255, 0, 0). A name sets the constants and drops every channel setting; channels
    // set their settings' texts (new settings belong to the colour's owner) and alpha the integer
    // 255. Returns the position behind the name or ")", or -1 after "'%1' is not a valid
    // setting." or "Missing '%1'"; the colour then keeps what it had.
    int parseColor(const QString& text, int start, class ColorSetting& color);
    // parseColor from 0, then the end check.
    int parseColorInto(const QString& text, class ColorSetting& color);
    // A new opaque black colour of this element replaces whatever color held, then parseColorInto.
    // The new colour stays when the value is refused.
    int parseNewColor(const QString& text, std::unique_ptr<class ColorSetting>& color);
    // false, true, true(colour) or a colour: eraseFlag 0 or 1; with an eraseColor (visual stimuli)
    // a colour behind true, or the whole value when it does not start with a switch, is read into
    // it. Returns the end check.
    int parseEraseColor(const QString& text, qint32& eraseFlag, class ColorSetting* eraseColor);
    // ("face" [, height [, bold [, italic [, underline [, strikeout [, quality [, charset]]]]]]]):
    // the font is made for this element when there is none. The height is a length (12pt, 5%,
    // 20) or a one-word expression evaluated whenever the font is used; bold gives weight 700 or
    // 400; the quality is checked (0 to 5) but belongs to the element's /fontquality, not the
    // font. Fields that are read mark the font changed. A refused field ends the parse: the
    // result is the text's length (-1 for the character set); else the end check.
    int parseFontStyle(const QString& text, std::unique_ptr<class ARFont>& font);
    // The legacy ("face", height, weight, charset, pitch and family): the height in pixels, the
    // integers 0 or more (stored also when refused). All five are required: each one missing reads
    // as -1 and is reported, and so is every one behind it. Returns the end check or -1.
    int parseFont(const QString& text, std::unique_ptr<class ARFont>& font);

    // Event commands and branches
    // Event commands and flow clauses become expression settings of this element, compiled on
    // first use: a bracketed statement list is kept as written, and the legacy parenthesised
    // clauses of /branch, /stop, /correcttarget and /latencytarget are rewritten into expression
    // text (numbers in fixed notation with six decimals and always "." as decimal point). Errors
    // inside the expression text show only when it is compiled. A refused value appends nothing.

    // The text from behind the first "[" to the first "]" that no "~" escapes (double quotes do
    // not protect a "]") as a new setting of this element in setting, unchanged. Returns the end
    // check from behind the "]", or -1 after "Missing '['" or "Missing ']'".
    int parseExpressionList(const QString& text, std::unique_ptr<class ExpressionSetting>& setting);
    // parseExpressionList; the setting is appended to commands.
    int parseExpressionAttribute(const QString& text,
                                 std::vector<std::unique_ptr<class ExpressionSetting>>& commands);
    // A value whose first non-blank character is "(" is a legacy clause (parseLegacyBranch,
    // parseLegacyStop); any other is an expression list appended to the list.
    int parseBranch(const QString& text, std::vector<std::unique_ptr<class ExpressionSetting>>& branches);
    int parseStop(const QString& text, std::vector<std::unique_ptr<class ExpressionSetting>>& stops);
    // "(operand op number target)" appends "if (condition) target": the qualified name of the
    // block (block, survey), expt (expt) or trial (the trial kinds, surveypage) that the word
    // names, else noblock, noexpt or notrial; other element types get no target. Returns the end
    // check from behind ")", or -1.
    int parseLegacyBranch(const QString& text, std::vector<std::unique_ptr<class ExpressionSetting>>& branches);
    // "(operand op number)" appends the condition text itself.
    int parseLegacyStop(const QString& text, std::vector<std::unique_ptr<class ExpressionSetting>>& stops);
    // A block's /correcttarget or /latencytarget (code) "(operand value maximum)": appends
    // "if ( totalcount >= maximum ) noblock" unless the maximum is 0, then "if ( operand < value )
    // block.name" (">" for latencytarget). Returns the end check from behind ")", or -1.
    int parsePerformanceTarget(AttributeCode code, const QString& text,
                               std::vector<std::unique_ptr<class ExpressionSetting>>& branches);
    // "(page page ...)": each name (lower-cased) looked up among the script's pages and appended;
    // an unknown one is "Could not locate page '%2'." and -1, the pages before it staying.
    int parseInstructionPages(const QString& text, QList<Element*>& pages);
    // The attribute of code parsed into its list of lists (engine/attributes/EventCommandLists.h): the
    // on... events, skip, quit, iscorrectresponse, isvalidresponse, undodraw, branch, stop,
    // correcttarget, latencytarget, preinstructions and postinstructions. Returns the parser's
    // result; -2 (nothing reported) for any other code.
    int parseEventCommand(AttributeCode code, const QString& text, class EventCommandLists& lists);
    // Response attributes
    // Response values, response modes and windows, quit commands and text masks. The parsers cut
    // a value into its parts; each single response value is interpreted by the value set for the
    // input device (an InputDeviceType code, engine/devices/InputDevice.h). Values accepted before an
    // error stay in their set. Element names are looked up in the current script.

    // "(" values ")": quoted strings (with "~" escapes) and words, separated by separators, each
    // handed to values.addTextValue for the device. Returns the end check with ")" as closer, or
    // -1 after "Missing '%1'", "Missing double quotes." or "Invalid syntax '%1'." (the whole
    // value).
    int parseResponseValues(const QString& text, class ResponseValues& values, int inputDevice);
    // Makes correct the fallback of valid (when given), then parseResponseValues into correct.
    int parseCorrectResponses(const QString& text, class ValidResponseValues* valid,
                              class CorrectResponseValues& correct, int inputDevice);
    // "(" response "," trial ")": the response (a literal quoted string or a word) into the rule's
    // values, the trial looked up among the script's trials. The rule keeps no trial after an
    // error ("Could not locate trial '%2'.").
    int parseResponseTrial(const QString& text, class ResponseTrialRule& rule, int inputDevice);
    // "(" response "," stimulus "," duration ")": the response into the record's values, the
    // stimulus looked up among the script's stimuli, the duration (0 or more) rounded to a whole
    // number of display frames of frameInterval ms (0: not rounded).
    int parseResponseMessage(const QString& text, class ResponseFeedback& feedback, int inputDevice,
                             double frameInterval);
    // A response mode (anykey and anyresponse 1, correct 2, free 3, noresponse 4, timeout(ms) 5,
    // window(centre width stimulus) 6) stored in response, or the name of a response element,
    // which then replaces response. On success the caller hands response->responseMode() to its
    // setResponseMode. "'%1' is not a valid setting." for an unknown name; "Invalid setting.
    // Window width must not be greater than twice the window center." for a window too wide.
    int parseResponse(const QString& text, class Response*& response);
    // One stimulus name into field (the window, hit or miss stimulus of a response window).
    int parseResponseWindowStimulus(const QString& text, Element*& field);
    // "[" { "(" percentage "," offset ")" } "]": conditions appended to the list at head in script
    // order; a percentage outside 0..100 is "'%1' is not a valid setting." with the whole value.
    int parseConditionList(const QString& text, std::unique_ptr<struct ResponseWindowCondition>& head);
    // "(" parts joined by "+" ")": alt, ctrl, shift, win, a quoted character ("q" or 'q') or a
    // key code 1..255. The command is created on first use; flags set before a refused part stay.
    int parseQuitCommand(const QString& text, std::unique_ptr<struct QuitCommand>& command);
    // A mask name (engine/attributes/InputMask.h) appended to masks, then the end check; any other first word
    // makes the whole value a regular expression (compileRegularExpression).
    int parseMask(const QString& text, class InputMaskList& masks);
    // The trimmed text compiled as a case-sensitive regular expression and appended to masks.
    // Returns the text's length (no end check), or -1 after "Invalid regular expression: %1.".
    int compileRegularExpression(const QString& text, class InputMaskList& masks);

    // Size, position, aspect ratio, block feedback, input devices and ports
    // Two-part layout values become a pair of expression settings (horizontal first, vertical
    // second) that the layout measures along the right axis; an existing setting is reused with
    // its text replaced, a missing one is made for this element. The separating comma and the
    // closing parenthesis are found outside nested parentheses and double quotes, so each part may
    // be any expression: (max(1,2), 3) reads max(1,2) and 3. A refused value sets neither part.

    // "(" width "," height ")", or "(" width height ")" without a comma; new settings take
    // defaultUnit (an ARExtent unit). Returns the end check from the ")", or -1 after "Missing
    // '%1'" with "(", ")" or ",".
    int parseSize(const QString& text, std::unique_ptr<class ExpressionSetting>& width,
                  std::unique_ptr<class ExpressionSetting>& height, qint32 defaultUnit);
    // "(" x "," y ")": as parseSize, the comma required; new settings start as 0 pct.
    int parsePosition(const QString& text, std::unique_ptr<class ExpressionSetting>& x,
                      std::unique_ptr<class ExpressionSetting>& y);
    // "(" number separators number ")": two plain numbers. "Invalid syntax '%1'." with the whole
    // value when either is missing; the outs are then unchanged.
    int parseAspectRatio(const QString& text, double& width, double& height);
    // "(" word { separators word } ")": latency or meanlatency, medianlatency, correct and window
    // (any case) each set their flag (flags are never cleared here); another word is "'%1' is not
    // a valid setting." and -1, the flags before it staying set.
    int parseBlockFeedback(const QString& text, struct BlockFeedback& flags);
    // An input device: comN or com("name"), xid, xidN or xid("name"), lptN, lptdataN,
    // tcpiplistener.name, or a keyword of InputDeviceKeywords; setting takes the kind, port and
    // name, and the run-wide device needs (joystick, speech, voice key). Port words are read by
    // readPortWord: lpt and lptdata register the port with parallelPort (when given) as a used
    // port, which looks its address up now, while the script is built.
    int parseInputDevice(const QString& text, struct InputDeviceSetting& setting,
                         class ParallelPort* parallelPort = nullptr);
    // "(" lptN "=" hexaddress { separators ... } ")": each address handed to
    // parallelPort->setPortAddress (none is entered when parallelPort is null).
    int parseLptAddresses(const QString& text, class ParallelPort* parallelPort);
    // "(" comN "=" rate { separators ... } ")": rates[N - 1] for COM1 to COMn of a table of n
    // entries; a port outside the table is "'%1' is not a valid setting." with the port word.
    int parseBaudRates(const QString& text, std::vector<qint32>& rates);

    // Ports, signals, drawing and trial data (engine/attributes/PortAttributes.cpp, value types in
    // engine/attributes/PortSetting.h). A port word names the kind by prefix, in any case: comN,
    // com("name"), xidN, xid("name") or xid with neither, lptN, lptdataN (N decimal digits); com
    // and xid with a number other than 0 are named COMN. lpt and lptdata register the port with
    // parallelPort (when given; ParallelPort::registerPort, used when lookUpAddress is set: a
    // stimulus or input port rather than a signal), which looks its address up while the script
    // is built. Kind and number stay set when a later step fails.

    // A port word at start, with its quoted name in parentheses (com and xid without a number) sought
    // from nameStart (-1: behind the word). tableEntry: a port of a defaults table, where com and
    // xid need a number from 1 and a word without one is "'%1' is not a valid setting.". Returns
    // the position behind the word or behind the name's ")" (then also in nameClose, else -1), or
    // -1 after "'%1' is not a valid setting." with the word, or "Missing '%1'".
    int readPortWord(const QString& text, int start, struct PortSetting& setting, bool lookUpAddress,
                     class ParallelPort* parallelPort, bool tableEntry, int nameStart, int& nameClose,
                     int& wordEnd);
    // /port: a port word, or a word beginning with eyetracker (kind eyetracker only). Any other
    // word is "'%1' is not a valid setting." with the word. Returns the end check.
    int parsePort(const QString& text, struct PortSetting& setting, bool lookUpAddress,
                  class ParallelPort* parallelPort = nullptr);
    // /pretrialsignal, /posttrialsignal: "(" port "," value ")"; port is keyboard (number 0) or a
    // port word (no address look-up). A missing word or value is "'%1' is not a valid setting."
    // with the whole value; a value above 255 for a serial or parallel port is refused with the
    // range message, as the port sends one byte. Returns the end check with ")" as closer.
    int parseSignal(const QString& text, struct PortSignal& signal,
                    class ParallelPort* parallelPort = nullptr);
    // /draw: false (nothing changes), true (the trial's own brush shape) or the name of a clock,
    // html, picture, shape or text stimulus. Another stimulus draws the fixed brush message, no
    // stimulus of the name "Could not locate stimulus '%1'.". Returns the end check.
    int parseDraw(const QString& text, struct DrawBrush& brush);
    // /trialdata: "[" items "]", each a quoted literal text or the name of a stimulus, appended as
    // written. Returns the end check with "]" as closer, or -1 (columns before the error stay).
    int parseTrialData(const QString& text, QStringList& columns);

    // Item lists, labels and file names (engine/attributes/ItemAttributes.cpp)
    // Lists of quoted texts or names and single quoted values: the items of stimuli and item
    // elements, the bytes of port and xid stimuli, rating-scale labels, data columns, the labels
    // of instruction pages and the files of include and batch elements. Lists keep the entries
    // appended before an error; a single value keeps its previous text after one.

    // "(" quoted texts (with "~" escapes) ")" appended to items.texts; without any "(" the first
    // word names an item element (variables substituted) that becomes items.source, else "Could
    // not locate item '%2'." and -1. The ")" is found outside quotes and embedded expressions.
    int parseStimulusItems(const QString& text, struct StimulusItemList& items);
    // The items of a port or xid stimulus (any other type: "'%1' is not a valid setting." with
    // the whole value): an item element's name as in parseStimulusItems; decimal numbers 0 to
    // 255, one byte each (the format becomes Decimal); or quoted bit strings of exactly 8 characters, else
    // "Item values must specificy exactly 8 bits: '%1'." and -1.
    int parseItems(const QString& text, struct StimulusItemList& items);
    // The erase value of a port or xid stimulus: false (eraseFlag 0), or [true] "(" value ")" or
    // a value (eraseFlag 1), the value a decimal number or a quoted 8-bit string into eraseValue.
    int parseItemBits(const QString& text, qint32& eraseFlag, qint32& eraseValue);
    // /items of an item element: the trials named (in "(" ")" or bare) fill its list; each is
    // appended to list.trials, an unknown one is "Could not locate trial '%2'." and -1.
    int parseItemSource(const QString& text, struct ItemElementList& list);
    // One numbered attribute of an item element: a quoted text (with "~" escapes) appended to
    // list.items.
    int parseItemStrings(const QString& text, struct ItemElementList& list);
    // "[" { number [=] "label" separators } "]" of a likert: each label taken literally under its
    // number (readInteger: -1 when no number is written).
    int parseAnchors(const QString& text, QMap<int, QString>& anchors);
    // The same numbered labels in script order, a number given twice kept twice.
    int parseScalePoints(const QString& text, QList<std::pair<int, QString>>& points);
    int parseButtonValues(const QString& text, QMap<int, QString>& values);
    // "[" { column separators } "]" of a data element: words or quoted texts (taken literally)
    // appended to columns; a delimiter where a column belongs is "Invalid syntax '%1'." and is
    // passed over.
    int parseColumns(const QString& text, QStringList& columns);
    // A literal quoted label; a parenthesised part behind it is passed over. "Missing double
    // quotes." and -1 leave label as it was.
    int parseQuotedLabel(const QString& text, QString& label);
    // /file of an include: one literal quoted string handed to include.addFile (before the end
    // check).
    int parseIncludeFile(const QString& text, class Include& include);
    // /file and /directory of a batch element: the quoted text, trimmed, resolved against folder
    // (Path::resolve) and appended to paths.
    int parseBatchPath(const QString& text, const QString& folder, QStringList& paths);

    // Event lists: the numbered entries of an event's trials, blocks, pages, questions or frames
    // "[" numbers "=" selection { ";" numbers "=" selection } "]". numbers: n, "n, m" or "n-m" in
    // any mix; selection: a name, several names (in sequence), a mode with names in parentheses
    // (noreplace or random, noreplacenorepeat, replace, replacenorepeat, sequence or serial), or
    // list.name (the list chooses). Names are looked up, after variable substitution, in family;
    // each entry is one set of list (EventList::createSet) stored at each of its numbers
    // (EventList::setEntry), its elements taken as members (EventList::addMember). Numbers and
    // ranges beyond MaximumRangeItems are "'%1' is not a valid setting." with the whole value.
    // Returns 0 for an empty text, the end check from behind "]", or -1 after an error; entries
    // stored before it stay.
    int parseEventList(class EventList& list, const QString& text, ElementFamily family);

    // Ranges, options, feedback, background stimuli, areas, monkey responses and subjects
    // (engine/attributes/OptionAttributes.cpp, FeedbackAttributes.cpp, AreaAttributes.cpp,
    // SubjectAttributes.cpp and ListAttributes.cpp). Messages are errors of this element; what was
    // stored before an error stays.

    // "(" minimum separators maximum ")": one word each (a number, a name or a dotted property
    // reference), each becoming a new setting of this element with no axis and no unit that
    // replaces what minimum and maximum held. Returns the end check from behind the maximum.
    int parseRange(const QString& text, std::unique_ptr<class ExpressionSetting>& minimum,
                   std::unique_ptr<class ExpressionSetting>& maximum);
    // "(" quoted { separators quoted } ")": each string (escapes resolved) appended to labels;
    // unquoted text between the strings is passed over. "Missing double quotes before '%1'." when
    // the first string is unquoted. Returns the end check with ")" as closer.
    int parseLabelList(const QString& text, QStringList& labels);
    // /other of an option item: the name of an existing textbox item (option text "other"), or a
    // quoted caption for a new textbox that this element makes for itself (option text the
    // caption). The text is appended to options and option.index is its index.
    int parseOtherOption(const QString& text, struct OtherOption& option, QStringList& options);
    // false, or [true] "(" stimulus "," duration ")": the kind, the stimulus (one of the script's
    // stimuli; none when not found) and the duration rounded to whole display frames of
    // frameInterval ms (0: not rounded), such as Defaults::frameDuration gives.
    int parseFeedbackMessage(const QString& text, class ResponseFeedback& feedback, double frameInterval);
    // "(" stimulus { separators stimulus } ")": each of the script's stimuli appended to stimuli.
    int parseBackgroundStimuli(const QString& text, QList<Element*>& stimuli);
    // "(" width separators height ")": one word each, new settings of this element (horizontal and
    // vertical, default unit px) replacing what width and height held.
    int parseArea(const QString& text, std::unique_ptr<class ExpressionSetting>& width,
                  std::unique_ptr<class ExpressionSetting>& height);
    // /monkeyresponse: a new list named "monkeyResponse" that this element makes for itself (owned
    // by the current script, mode replace) replaces monkeyResponse (the earlier list is not
    // deleted); its items are read by parseListItems.
    int parseMonkeyResponse(const QString& text, class List*& monkeyResponse);
    // "(" subject { separators subject } "of" count ")" (any case): the subjects (each above 0)
    // appended to subjects, the count (above 0) stored; "Invalid syntax '%1'." with the whole
    // value otherwise.
    int parseSubjectList(const QString& text, QList<qint32>& subjects, qint32& count);

    // Selection: how counters, lists and stimuli select their items
    // (engine/attributes/CounterAttributes.cpp and ListAttributes.cpp). Messages of the counter
    // parsers go through the selector (a stimulus's own counter attributes them to the stimulus).

    // /select of a counter, or of a stimulus (selector its own item counter, itemSelector its
    // item-selector field, null for a counter): a selection-mode keyword (with its value list,
    // exclusions or linked name), a number (a constant), another selector or stimulus (for a
    // stimulus), else an expression word.
    int parseSelect(class Selector* selector, class Selector** itemSelector, const QString& text);
    // /selectionmode of a list: random or sequence, else the whole text as the index expression.
    int parseSelectionMode(class List* list, const QString& text);
    // /itemprobabilities of a list: normal, uniform, or a list of probabilities.
    int parseItemProbabilities(class List* list, const QString& text);
    // A list's items: "(" items ")" or "[" item ";" ... "]"; with evaluate, each item is evaluated
    // at once and appended as a probability. In the bracketed form every item ends with its ";":
    // text behind the last one is dropped with "Setting has invalid text '%1'." unless blank.
    int parseListItems(class List* list, const QString& text, bool evaluate);
    // The parenthesised form of parseListItems on the trimmed text.
    int parseListItem(class List* list, const QString& text, bool evaluate);
    // One item text into the list's item settings: an integer range "a-b" expands to constant
    // items, anything else is one expression setting.
    void parseListItemProperty(class List* list, const QString& itemText);
    // /not of a list: each item an exclusion expression.
    int parseExcludedItems(class List* list, const QString& text);
    // /items of a counter: each item evaluated at once and appended.
    int parseCounterItems(class Counter* counter, const QString& text);
    // /not of a counter (and the exclusions behind not, noreplacenot, replacenot in /select): the
    // counters and stimuli named from start on.
    int parseCounterExclusions(class Counter* counter, const QString& text, int start);
    // The value list behind a selection mode in /select: numbers and integer ranges in "(" ")".
    int parseSelectValue(class Selector* selector, const QString& text, int start);
};

// Creates an element of class T and registers its properties (registerProperties, T's own
// override included): the way every element is made. An element the script should own goes
// through Script::createElement instead.
template <class T, class... Args>
std::unique_ptr<T> makeElement(Args&&... args)
{
    auto element = std::make_unique<T>(std::forward<Args>(args)...);
    element->registerProperties();
    return element;
}

} // namespace arvella
