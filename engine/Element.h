#pragma once

#include "engine/AttributeCommand.h"
#include "engine/ElementSchema.h"
#include "engine/PropertyBag.h"
#include "engine/RuntimeMessage.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace arvella {

class Selector;

// Base of every script element. It names the element and registers it with the current script;
// cuts the element's body out of the script text and splits it into attribute commands; applies
// them in the build step (the type's applied-first attributes, then the rest in script order) by
// handing each to the class's setAttribute; records when the element starts during a run; and
// attributes every problem it reports to the right element and attribute, collecting the messages
// while the script is built and sending them at once while it runs.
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
    // Element's own: name and typename, read-only; no default property.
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
    // The first step of every build, before the element's own attributes.
    virtual void applyDefaults();
    // applyDefaults; then, for a defined element, clearApplied, applyAttributes and validate.
    virtual void build();
    // The applied-first attributes in schema order (reporting absent required ones), then every
    // command not yet applied in script order; then one step of the message pump.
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
    // Records the start time (ms since the run began) and, when the script's data element audits,
    // appends "qualifiedname starttime" to its audit list. Trials and blocks call it as they begin.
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
    // Sets the name (the type keyword and not named when empty) and checks it.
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
    // The element's own property under the simple name (any case), or null.
    Property* findProperty(const QString& name) const;
    // Adds an element that this element's expressions name, once.
    void addToList(Element* element);
    const QList<Element*>& referencedElements() const { return m_referencedElements; }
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
    // Starts the element's life in the current script: its family and qualified-name maps, its
    // applied-first list and Element's properties.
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

    // Element tags
    // Position of the "<" of this element's close tag "</type" (any case) at or after start, or -1
    // with found cleared. Blanks before the ">" and other characters in its place are accepted with
    // a warning. A type of -1 or a start at the end returns start and leaves found alone. Also
    // warns when the tags behind start are hidden by a double quote that is never closed.
    int findCloseTag(const QString& text, int start, ElementTypeCode type, bool& found);
};

} // namespace arvella
