/*
 * Implements the common behaviour of script elements: naming and registration, cutting a body into
 * attribute commands, applying them and reporting messages. parseDefinition fills m_commands;
 * build later sets defaults, passes the commands to setAttribute and validates, and it applies
 * attributes only once m_defined is set, so parsing has to come first. The applied flag of a
 * command links the applied-first pass with the pass in script order. Messages run through report,
 * which files them with the outermost owner; while the script is building they wait there for
 * reportCollectedMessages, and otherwise they go out at once.
 */
#include "engine/model/Element.h"

#include "engine/data/AuditTrail.h"
#include "engine/host/RunClock.h"
#include "engine/host/RunContext.h"
#include "engine/language/ElementTags.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Property.h"
#include "engine/model/SubjectGroups.h"
#include "engine/script/Script.h"

#include <iterator>

namespace arvella {

namespace {

// Names an element may carry only with a warning: the selection modes and the response modes.
constexpr const char* const SelectionModeKeywords[] = {
    "constant",          "current",        "expression",     "linked",
    "next",              "noreplace",      "noreplacecorrect", "noreplaceerror",
    "noreplacenorepeat", "noreplacenot",   "not",            "random",
    "replace",           "replacenorepeat", "replacenot",    "sequence",
    "serial",
};
constexpr const char* const ResponseModeKeywords[] = {
    "anykey", "anyresponse", "correct", "free", "noresponse", "timeout", "window",
};

bool isModeKeyword(const QString& name)
{
    return lookupKeyword(name, SelectionModeKeywords, int(std::size(SelectionModeKeywords))) >= 0
           || lookupKeyword(name, ResponseModeKeywords, int(std::size(ResponseModeKeywords))) >= 0;
}

// The body text between two positions, each clamped to the body: a name at the very end of a body
// yields an empty value instead of a read past it.
QString bodyText(const QString& body, int from, int to)
{
    // Both ends are forced into the body, and to is kept from lying before from. A crossed pair
    // such as from 4 and to 3, which arises when a closing tag directly follows the "=", therefore
    // gives an empty text.
    const int size = int(body.size());
    from = qBound(0, from, size);
    to = qBound(from, to, size);
    return body.mid(from, to - from);
}

bool charAt(const QString& text, int position, QChar c)
{
    // The range test lets callers pass the result of skipBlanks as it is, although that equals the
    // size when only blanks follow.
    return position >= 0 && position < text.size() && text.at(position) == c;
}

// Counter of generated names ("prefix.n"); process-wide and never reset.
int g_generatedNameCounter = 1;

// Messages appended to an element after the build are kept only up to this many; the build report
// never sees them and a long run must not grow without bound.
constexpr qsizetype MaxRunTimeCollectedMessages = 1000;

} // namespace

// The type name must be in place before setName runs, since it is part of the qualified name and
// stands in for an empty name. Registration comes last, so the script receives an element that
// already has its name.
Element::Element(const QString& name, const QString& baseText, ElementTypeCode type)
    : m_type(type), m_typeName(elementTypeKeyword(type))
{
    setName(name);
    m_baseName = baseText.isEmpty() ? m_name : baseText;
    registerInScript();
}

// Creates an element that belongs to another one. m_implicit and m_owner are set before the name
// is made because setName depends on both: the first suppresses the keyword warning, and the
// second decides where a message is filed.
Element::Element(Element* owner, const QString& text, int creationKind, ElementTypeCode type)
    : m_type(type), m_typeName(elementTypeKeyword(type)), m_implicit(true), m_owner(owner)
{
    nameForCreationKind(text, creationKind);
    m_baseName = m_name;
    registerInScript();
}

Element::~Element()
{
    // There may be no current script any more when an element is destroyed; then there is nothing
    // to unregister from.
    if (Script* script = Script::current())
        script->unregisterElement(this);
}

// If the owner has the type name trial and the name a, the text x gives trial_a_x; an unnamed
// owner contributes only its base name. The numbered kinds draw on counters of the current script,
// and without a script they do not call setName at all.
void Element::nameForCreationKind(const QString& text, int creationKind)
{
    Script* script = Script::current();
    switch (creationKind) {
    case NamedAfterOwner:
        if (!m_owner)
            setName(text);
        else if (m_owner->isNamed())
            setName(QStringLiteral("%1_%2_%3").arg(m_owner->typeName(), m_owner->name(), text));
        else
            setName(QStringLiteral("%1_%2").arg(m_owner->baseName(), text));
        break;
    case HexNumbered:
        // Lower-case hexadecimal, filled up on the left with spaces to four characters: 26 becomes
        // two spaces and 1a.
        if (script)
            setName(QStringLiteral("%1").arg(script->takeNameNumber(Script::PageCounter), 4, 16,
                                             QChar(u' ')));
        break;
    case Generated:
        setGeneratedName(text);
        break;
    case Numbered:
        // The constructor has set this flag. It is cleared before setName reads it, and the
        // element counts as not implicit from here on.
        m_implicit = false;
        if (script)
            setName(QString::number(script->takeNameNumber(Script::ExptCounter)));
        break;
    case NumberedThird:
        m_implicit = false;
        if (script)
            setName(QString::number(script->takeNameNumber(Script::ThirdCounter)));
        break;
    default:
        break;
    }
}

// An element starts out undefined and becomes defined in parseDefinition. The type is checked
// before the schema is looked up, so an element without a valid type is registered too but gets no
// applied-first list here.
void Element::registerInScript()
{
    m_startTime = 0;
    m_defined = false;
    if (Script* script = Script::current())
        script->registerElement(this);
    if (m_type >= 0 && m_type < ElementTypeCount) {
        const ElementSchema& schema = elementSchema(m_type);
        m_appliedFirst = schema.appliedFirst;
        m_appliedFirstCount = schema.appliedFirstCount();
    }
}

// ---- PropertyBag -------------------------------------------------------------------------------

bool Element::getProperty(Property& property, ExpressionValue& value)
{
    // False tells the caller that the property is not answered here; value is then untouched.
    switch (property.code()) {
    case prop::name:
        value.setQuotedString(m_name);
        return true;
    case prop::typename_:
        value.setQuotedString(m_typeName);
        return true;
    default:
        return false;
    }
}

// The base accepts no assignment, so the name and the type name stay read-only unless an override
// handles them.
bool Element::setProperty(Property&, const ExpressionValue&)
{
    return false;
}

void Element::registerProperties()
{
    // Neither is the default property, whatever default a derived class chose in its constructor.
    addProperty(prop::name, true, -1, -1);
    addProperty(prop::typename_, true, -1, -1);
}

void Element::reportError(const QString& text)
{
    report(text, RuntimeMessageKind::ScriptError);
}

void Element::reportWarning(const QString& text)
{
    report(text, RuntimeMessageKind::ScriptWarning);
}

// ---- Element's operations ----------------------------------------------------------------------

void Element::collectSelectors(QList<Selector*>&) {}

void Element::collectStimuli(QList<Element*>&) {}

// The base has no selector, so a caller must be ready for null from this method and from the two
// that follow.
ValueSource* Element::selector()
{
    return nullptr;
}

ValueSource* Element::itemSelector()
{
    return nullptr;
}

SubjectGroups* Element::subjectGroups()
{
    return nullptr;
}

void Element::applyDefaults() {}

// Defaults come first so that attributes from the script can replace them, and validate comes last
// so that it sees the finished settings. Clearing the flags lets the same commands run again in a
// repeated build. An undefined element gets its defaults only.
void Element::build()
{
    applyDefaults();
    if (m_defined) {
        clearApplied();
        applyAttributes();
        validate();
    }
}

// Makes two passes over m_commands: the first follows the type's applied-first list, the second
// takes what is left in script order. If an applied-first attribute is written twice, the first
// one runs in the first pass and the duplicate in the second, so the duplicate has the last word.
bool Element::applyAttributes()
{
    for (int i = 0; i < m_appliedFirstCount; ++i) {
        const AttributeInfo* entry = m_appliedFirst[i];
        // applyAttribute tells whether the attribute is present, not whether its value was
        // accepted, so a bad value does not draw this error as well.
        if (!applyAttribute(entry->code) && entry->required)
            reportError(QStringLiteral("Mandatory attribute is not defined."));
    }
    // By index, in script order; commands already applied (applied-first ones) are skipped.
    for (std::size_t i = 0; i < m_commands.size(); ++i) {
        if (m_commands[i].applied)
            continue;
        // An unknown name has no keyword to look up, so the name from the script is used in
        // messages.
        m_currentAttribute = m_commands[i].code == -1 ? m_commands[i].name
                                                      : attributeKeyword(m_commands[i].code);
        setAttribute(m_commands[i]);
        m_commands[i].applied = true;
    }
    // Later messages must not be tied to the last attribute applied.
    m_currentAttribute.clear();
    // A large script keeps the program responsive while it is built.
    if (const RunContext* context = RunContext::current())
        context->pumpMessage();
    return true;
}

void Element::clearApplied()
{
    for (AttributeCommand& command : m_commands)
        command.applied = false;
}

bool Element::isStimulus() const
{
    return false;
}

bool Element::isTrial() const
{
    return false;
}

bool Element::isBlock() const
{
    return false;
}

int Element::parseDefinition(const QString& text, int position)
{
    // Set before anything can fail: reportCollectedMessages passes over undefined elements, and
    // the missing close tag message would be lost with them.
    m_defined = true;
    ElementTypeCode nextType = -1;
    QString nextName;
    const int nextTag = findElementTag(text, position, nextType, nextName);
    bool found = false;
    const int closeTag = findCloseTag(text, position, m_type, found);
    // Another element tag at or before the close tag means that this element was not closed before
    // the next one began. The body is then not parsed, and no commands are added.
    if (!found || closeTag == -1 || (nextTag != -1 && nextTag <= closeTag)) {
        reportError(QStringLiteral("<%1 %2> missing close tag.").arg(m_typeName, m_name));
        return closeTag;
    }
    parseAttributes(bodyText(text, position, closeTag));
    return closeTag;
}

int Element::readAttributeName(const QString& body, int position, QString& name)
{
    return readAttributeNameAt(body, position, name);
}

// Looks for the next slash that begins an attribute: a valid name of this type followed by "=", or
// the type's own name followed by ">". The result is the position behind that sign. Other slashes,
// such as those in a path, are passed over, and -1 means that no slash is left.
int Element::findAttributeStart(const QString& body, int from, int& slashPosition,
                                QString& name) const
{
    const int size = int(body.size());
    int position = from;
    while (true) {
        // A negative start would make indexOf count from the end of the text, so it is ruled out
        // first.
        const int slash = position < 0 || position > size ? -1 : int(body.indexOf(u'/', position));
        if (slash < 0) {
            slashPosition = 0;
            return -1;
        }
        const int nameEnd = readAttributeName(body, slash + 1, name);

        if (name == m_typeName) {
            const int next = skipBlanks(body, nameEnd);
            if (charAt(body, next, u'>')) {
                slashPosition = slash;
                return next + 1;
            }
        }
        if (m_type != -1 && isValidAttributeName(m_type, name)) {
            const int next = skipBlanks(body, nameEnd);
            if (charAt(body, next, u'=')) {
                slashPosition = slash;
                return next + 1;
            }
        }

        // A "/name" that runs to the end of the body (or stops one short of it) ends the scan
        // past the body with the name read: it becomes a command with an empty value.
        if (nameEnd + 1 >= size) {
            slashPosition = 0;
            return nameEnd + 1;
        }
        // Go on from the end of the name, not from behind the blanks after it or one character
        // further: the "/" of a following attribute ("/timeout /trialduration = 2", "/x/timeout =
        // 1") must not be passed over.
        position = nameEnd;
    }
}

// A value stops at the slash of the next valid "/name =" or in front of the element's own closing
// tag. An unknown "/name =" does not stop it and reaches setAttribute as part of the value. The
// result is -1 when no further slash is found, so the value takes the rest of the body.
int Element::findAttributeEnd(const QString& body, int valueStart) const
{
    const int size = int(body.size());
    int position = valueStart;
    while (true) {
        const int slash = position < 0 || position > size ? -1 : int(body.indexOf(u'/', position));
        if (slash < 0)
            return -1;
        QString name;
        position = readAttributeName(body, slash + 1, name);

        if (elementTypeCode(name) == m_type && m_type != -1) {
            position = skipBlanks(body, position);
            // One less than the slash also leaves out the "<" of a closing tag.
            if (charAt(body, position, u'>'))
                return slash - 1;
        }
        if (isValidAttributeName(m_type, name)) {
            position = skipBlanks(body, position);
            if (charAt(body, position, u'='))
                return slash;
        }
        // The name just read ran to the end of the body, so the result is the body's size, which
        // parseAttributes takes as the end.
        if (position >= size)
            return position;
    }
}

// If a and b are valid names, "/a = 1 /b = 2" gives the first value a start of 4 and an end of 7,
// so a gets " 1 " with its blanks. The scan resumes at 7, finds b with a start of 11 and no end,
// and b gets " 2".
int Element::parseAttributes(const QString& body)
{
    int position = 0;
    bool first = true;
    while (true) {
        int slash = 0;
        QString name;
        const int valueStart = findAttributeStart(body, position, slash, name);
        if (valueStart == -1)
            break;
        const int valueEnd = findAttributeEnd(body, valueStart);

        if (first) {
            first = false;
            // Checked for the first attribute only, since later text belongs to the value before
            // it. In "abc /a = 1" the first character is at 0 and the slash at 4, so the warning
            // quotes "abc " with its blank.
            const int firstCharacter = skipBlanks(body, 0);
            if (firstCharacter < slash)
                reportWarning(
                    QString(parserMessage::InvalidText).arg(bodyText(body, firstCharacter, slash)));
        }

        AttributeCommand command;
        // A body of just "/" yields an empty name. The command is stored all the same, with code
        // -1 and an empty value, and is later treated as an unknown attribute.
        if (!name.isEmpty()) {
            command.name = name;
            command.code = attributeCode(m_type, name);
            for (int i = 0; i < m_appliedFirstCount; ++i) {
                if (m_appliedFirst[i]->code == command.code) {
                    command.required = m_appliedFirst[i]->required;
                    break;
                }
            }
            command.value =
                bodyText(body, valueStart, valueEnd == -1 ? int(body.size()) : valueEnd);
        }
        m_commands.push_back(command);

        // Every command starts behind the "/" of the one before, so the scan always moves on; a
        // value that runs to the end of the body ends it.
        if (valueEnd == -1 || valueEnd >= body.size())
            return valueEnd;
        position = valueEnd;
    }
    return position;
}

// The clock is read once, so the start time and the audit entry agree; without a script or a clock
// the time is 0. For the type name trial, the name a and 1200 ms the entry reads "trial.a 1200".
void Element::markStarted()
{
    const Script* script = Script::current();
    RunClock* clock = script ? script->runContext().runClock() : nullptr;
    m_startTime = clock ? clock->elapsedMs() : 0;
    AuditTrail* trail = script ? script->auditTrail() : nullptr;
    if (trail && trail->isAuditing()) {
        m_auditText =
            QStringLiteral("%1 %2").arg(m_qualifiedName, QString::number(m_startTime));
        trail->appendAuditEntry(m_auditText);
    }
}

bool Element::isDefined() const
{
    return m_defined;
}

void Element::fireEvent(AttributeCode) {}

bool Element::applyAttribute(AttributeCode code)
{
    // Commands with unknown names carry the code -1, so without this test a -1 would match the
    // first of them.
    if (code < 0 || code >= AttributeCount)
        return false;
    m_currentAttribute = attributeKeyword(code);
    for (std::size_t i = 0; i < m_commands.size(); ++i) {
        if (m_commands[i].code == code) {
            setAttribute(m_commands[i]);
            // Set whatever setAttribute returned, so a refused value is not tried again in the
            // second pass of applyAttributes.
            m_commands[i].applied = true;
            return true;
        }
    }
    return false;
}

// The fallback for attributes that no override handles. The second text names no attribute because
// report passes the current one along separately. Both callers in this class ignore the result.
bool Element::setAttribute(AttributeCommand& command)
{
    if (command.code == -1)
        reportError(QString(parserMessage::UnknownAttribute).arg(command.name));
    else
        reportError(QStringLiteral("is not a valid attribute."));
    return false;
}

void Element::validate() {}

void Element::setGeneratedName(const QString& prefix)
{
    // With the prefix x and the counter at 7 the name is x.7, and the next generated name ends in
    // 8.
    const QString name = QStringLiteral("%1.%2").arg(prefix, QString::number(g_generatedNameCounter));
    ++g_generatedNameCounter;
    setName(name);
}

// An empty name is replaced by the type name, and m_named remembers the difference. The name is
// stored before it is checked, so the messages can show it, and a name with invalid characters is
// reported but kept.
void Element::setName(const QString& name)
{
    if (!name.isEmpty()) {
        m_named = true;
        m_name = name;
        m_qualifiedName = QStringLiteral("%1.%2").arg(m_typeName, name);
    } else {
        m_named = false;
        m_name = m_typeName;
        m_qualifiedName = m_typeName;
    }

    if (!hasNoReservedCharacters(name)) {
        reportError(QStringLiteral("<%1 %2> element name contains invalid characters.")
                        .arg(m_typeName, m_name));
    } else if (!m_implicit && isModeKeyword(name)) {
        // Only a name an author chose draws the warning: the system names the anonymous counter of
        // an inline selector after its keyword (noreplace).
        reportWarning(
            QStringLiteral("<%1 %2> element name is an Arvella keyword.").arg(m_typeName, m_name));
    }
}

// ---- Reporting ---------------------------------------------------------------------------------

void Element::formatSettingError(const QString& format, const QString& text)
{
    report(format.arg(text), RuntimeMessageKind::ScriptError);
}

void Element::reportTwoArgumentError(const QString& format, const QString& text1,
                                     const QString& text2)
{
    // Both texts go into a single arg call, so a "%2" inside text1 stays as written; chained calls
    // would replace it.
    report(format.arg(text1, text2), RuntimeMessageKind::ScriptError);
}

void Element::reportIntegerError(const QString& format, qint64 number)
{
    report(format.arg(QString::number(number)), RuntimeMessageKind::ScriptError);
}

void Element::reportTextIntegerError(const QString& format, const QString& text, qint64 number)
{
    report(format.arg(text, QString::number(number)), RuntimeMessageKind::ScriptError);
}

void Element::reportTwoIntegerError(const QString& format, qint64 number1, qint64 number2)
{
    report(format.arg(QString::number(number1), QString::number(number2)),
           RuntimeMessageKind::ScriptError);
}

void Element::reportRangeError(const QString& format, qint64 number1, qint64 number2,
                               qint64 number3)
{
    report(format.arg(QString::number(number1), QString::number(number2),
                      QString::number(number3)),
           RuntimeMessageKind::ScriptError);
}

void Element::reportTextWarning(const QString& format, const QString& text)
{
    report(format.arg(text), RuntimeMessageKind::ScriptWarning);
}

// An element without an owner returns itself. The owner links must not form a ring, or the loop
// would not end.
Element* Element::outermostOwner()
{
    Element* element = this;
    while (element->m_owner)
        element = element->m_owner;
    return element;
}

// The message carries the type, name and current attribute of the outermost owner, not those of
// the owned element that raised it, because reportCollectedMessages sends nothing for an owned
// element.
void Element::report(const QString& text, RuntimeMessageKind kind)
{
    Element* target = outermostOwner();
    const RuntimeMessage message(kind, text, target->m_type,
                                 target->m_named ? target->m_name : QString(),
                                 target->m_currentAttribute);

    Script* script = Script::current();
    const bool building = script && script->isBuilding();
    // The limit concerns the stored copy only; beyond it, messages at run time are still
    // dispatched below.
    if (building || target->m_collectedMessages.size() < MaxRunTimeCollectedMessages)
        target->m_collectedMessages.append(message);
    if (building)
        return; // sent after the element's build step

    // At run time a script error is the run's failure, not the script's text: it goes out as an
    // execution error and counts against the script.
    if (kind == RuntimeMessageKind::ScriptError || kind == RuntimeMessageKind::ExecutionError) {
        // Only the copy that is sent changes its kind; the stored message keeps the original one.
        RuntimeMessage sent = message;
        sent.setKind(RuntimeMessageKind::ExecutionError);
        dispatchMessage(sent);
        if (script)
            script->addErrors(1);
    } else {
        dispatchMessage(message);
    }
}

// Sends a header and then the collected messages, and returns how many of those sent were errors.
// An owned element returns 0 because its messages are in the list of its outermost owner. The list
// is not emptied here, so a second call would send it again.
int Element::reportCollectedMessages()
{
    if (m_owner || !m_defined)
        return 0;

    QString header;
    if (m_named && !m_name.isEmpty()) {
        header = QStringLiteral("<%1 %2>\n").arg(m_typeName, m_name);
    } else if (!m_named) {
        header = QStringLiteral("<%1>\n").arg(m_typeName);
    } else {
        header = QStringLiteral("<%1 ?>\n").arg(m_typeName);
        reportError(QStringLiteral("Name of element is missing."));
    }
    notify(RuntimeMessageKind::Text, header, -1, QString(), QString());

    int errors = 0;
    for (qsizetype i = 0; i < m_collectedMessages.size(); ++i) {
        const RuntimeMessage& message = m_collectedMessages.at(i);
        if (i > 0) {
            const RuntimeMessage& previous = m_collectedMessages.at(i - 1);
            // Only a direct repeat is dropped, and it does not count as an error: A, A, B, A is
            // sent as A, B, A. Letter case is ignored, and the kind of message is not compared.
            if (message.elementType() == previous.elementType()
                && message.attribute().compare(previous.attribute(), Qt::CaseInsensitive) == 0
                && message.text().compare(previous.text(), Qt::CaseInsensitive) == 0)
                continue;
        }
        if (message.kind() == RuntimeMessageKind::ScriptError
            || message.kind() == RuntimeMessageKind::ExecutionError)
            ++errors;
        dispatchMessage(message);
    }
    return errors;
}

// ---- State -------------------------------------------------------------------------------------

Property* Element::findProperty(const QString& name)
{
    // The element's own properties take precedence; propertyOnDemand is asked only when none
    // matches, and the base version finds nothing.
    if (Property* property = ownProperty(name))
        return property;
    return propertyOnDemand(name);
}

Property* Element::propertyOnDemand(const QString&)
{
    return nullptr;
}

Function* Element::findFunction(const QString& name)
{
    // Follows the same order as findProperty: own functions first, then the hook for overrides.
    if (Function* function = ownFunction(name))
        return function;
    return functionOnDemand(name);
}

Function* Element::functionOnDemand(const QString&)
{
    return nullptr;
}

void Element::addToList(Element* element)
{
    // Each element is held once, in the order in which it was first added.
    if (!m_referencedElements.contains(element))
        m_referencedElements.append(element);
}

void Element::addSelector(Selector* selector)
{
    // Null and repeated selectors are ignored, so a single removeSelector undoes any number of
    // additions.
    if (selector && !m_selectors.contains(selector))
        m_selectors.append(selector);
}

void Element::removeSelector(Selector* selector)
{
    // Removing a selector that is not in the list has no effect.
    m_selectors.removeAll(selector);
}

} // namespace arvella
