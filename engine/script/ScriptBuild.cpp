// The script's build: its built-in elements, the element factory, include files, the extraction
// of elements from the script text, the build driver and the lookups by name.

#include "engine/script/Script.h"
#include "engine/devices/Joystick.h"
#include "engine/devices/Mouse.h"

#include "engine/data/AuditTrail.h"
#include "engine/data/DataManager.h"
#include "engine/data/SummaryData.h"
#include "engine/expressions/ExpressionParser.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionsElement.h"
#include "engine/expressions/ValuesElement.h"
#include "engine/flow/Block.h"
#include "engine/flow/Expt.h"
#include "engine/flow/Instruct.h"
#include "engine/flow/Trial.h"
#include "engine/flow/TrialCodeIndex.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/ElementTags.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/PlainElement.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/model/FunctionRegistry.h"
#include "engine/responses/Response.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/IncludeElement.h"
#include "engine/script/VariablesElement.h"
#include "engine/selection/Counter.h"
#include "engine/selection/List.h"
#include "engine/stimuli/Stimulus.h"
#include "engine/survey/Likert.h"
#include "engine/survey/OpenEnded.h"

#include <QDateTime>

namespace arvella {

namespace {

// Turns script text into built elements and answers lookups by name. A build makes the built-in
// elements if they don't exist yet, leaves a batch script to extractBatch, and otherwise expands
// includes, creates elements from the tags it finds, builds them family by family and compiles the
// expressions last. Creating and building are separate passes, so a build step can meet elements
// declared further down in the text. The passes share the element maps and m_errorCount, which is
// reset at the start and decides the result. Property and function lookups try registered entries
// first, then the owning element, then the caller's context.
const QLatin1String DuplicateElement{"<%1 %2> is defined more than once."};
const QLatin1String BuildingHeading{"Building Experiment...\n"};
const QLatin1String ExtractingHeading{"Extracting elements from %1...\n"};
const QLatin1String ParsingHeading{"Parsing elements...\n"};
const QLatin1String ResultsHeading{"Results...\n"};

// The placeholder trial, block and expt: events of the reserved name that stand for "no trial" and
// the like. Implicit, so that the run passes them over; the expt has an empty base name.
class PlaceholderEvent : public PlainElement
{
public:
    explicit PlaceholderEvent(ElementTypeCode type)
        : PlainElement(QString(PlaceholderElementName), QString(), type)
    {
        setImplicit(true);
        if (type == element::expt)
            setBaseName(QString());
    }
};

// The heading belongs to no element, hence the type code -1 and the empty strings.
void sendHeading(const QString& text)
{
    notify(RuntimeMessageKind::ScriptBold, text, -1, QString(), QString());
}

// Whether the data element records data (its recorddata setting).
bool recordsData(const Element* data)
{
    // m_data is a plain Element because an object registered beforehand may serve as the data
    // element. If it is null or no DataManager, the cast gives null and the answer is false.
    const auto* manager = dynamic_cast<const DataManager*>(data);
    return manager != nullptr && manager->recordsData();
}

} // namespace

QString currentDateTimeText(const QString& format)
{
    return QDateTime::currentDateTime().toString(format);
}

// Resolves a name as scripts write it. With a script given, its variables are substituted first
// and the result is lower-cased afterwards, because the maps are keyed in lower case and a
// substituted value may bring capitals. With a null script, or one without variables yet, just the
// case is changed. An unknown name gives null.
Element* findElement(const ElementMap& map, const Script* script, const QString& name)
{
    if (map.isEmpty())
        return nullptr;
    QString lookup = name;
    if (script) {
        if (const VariableManager* variables = script->variables())
            lookup = variables->substituteName(name);
    }
    return map.value(lookup.toLower(), nullptr);
}

// ---- Built-in elements -------------------------------------------------------------------------

VariableManager* Script::variables() const
{
    // Until createBuiltInElements has set the member, an object registered under the keyword
    // serves instead, so that name substitution in findElement can already use it.
    if (m_variables)
        return m_variables;
    return dynamic_cast<VariableManager*>(m_lookupMap.value(QStringLiteral("variables"), nullptr));
}

// Fills each built-in member that is still null: an element registered under the keyword is taken,
// and failing that a new one is created. Mouse and joystick have no such lookup and are created
// directly. Members set beforehand stay, so a caller can supply its own objects by setting them
// before this runs.
void Script::createBuiltInElements()
{
    // The two texts are in local time, with a 24-hour clock and a date such as 030524 for 5 March
    // 2024. The time point below is UTC, so it must not be compared with them without conversion.
    m_startTimeText = currentDateTimeText(QStringLiteral("hh:mm:ss"));
    m_startDateText = currentDateTimeText(QStringLiteral("MMddyy"));
    m_startDateTime = QDateTime::currentDateTimeUtc();

    // An object of the type made before (a test or a tool that declared its own) is taken as the
    // built-in rather than shadowed by a second one.
    const auto existing = [this](const char* keyword) {
        return m_lookupMap.value(QLatin1String(keyword), nullptr);
    };
    if (!m_data && !(m_data = existing("data")))
        m_data = createElement<DataManager>();
    // The data element keeps the audit list of the elements that start.
    if (auto* trail = dynamic_cast<AuditTrail*>(m_data); trail != nullptr && m_auditTrail == nullptr)
        m_auditTrail = trail;
    // An object registered under the keyword but of another class fails the cast; the member then
    // stays null and a new element is created.
    if (!m_defaults && !(m_defaults = dynamic_cast<Defaults*>(existing("defaults"))))
        m_defaults = createElement<Defaults>();
    if (!m_systemBeep && !(m_systemBeep = existing("systembeep")))
        m_systemBeep = createGenericElement(element::systembeep, QString());
    if (!m_variables && !(m_variables = dynamic_cast<VariableManager*>(existing("variables"))))
        m_variables = createElement<VariableManager>();
    if (!m_instruct && !(m_instruct = existing("instruct")))
        m_instruct = createElement<Instruct>();
    // The run manager makes its own monkey (with the responder) before this; others get a plain one.
    if (!m_monkey && !(m_monkey = existing("monkey")))
        m_monkey = createGenericElement(element::monkey, QString());
    if (!m_expressions && !(m_expressions = dynamic_cast<Expressions*>(existing("expressions"))))
        m_expressions = createElement<Expressions>();
    if (!m_values && !(m_values = dynamic_cast<Values*>(existing("values"))))
        m_values = createElement<Values>();
    // The raw pointer is what the script uses, and the owning pointer is filled just when the
    // device is made here. A device set beforehand therefore stays the property of whoever
    // supplied it.
    if (!m_mouse) {
        m_ownedMouse = std::make_unique<Mouse>();
        m_mouse = m_ownedMouse.get();
    }
    if (!m_joystick) {
        m_ownedJoystick = std::make_unique<Joystick>();
        m_joystick = m_ownedJoystick.get();
    }

    const ElementTypeCode placeholders[] = {element::trial, element::block, element::expt};
    for (ElementTypeCode type : placeholders) {
        ElementFamily familyCode;
        elementFamilyOfType(type, familyCode);
        // A placeholder already in its family is kept, so the reserved name is not adopted a
        // second time.
        if (!findElement(familyCode, QString(PlaceholderElementName))) {
            auto created = makeElement<PlaceholderEvent>(type);
            adoptElement(std::move(created));
        }
    }

    if (!m_parser)
        m_parser = std::make_unique<ExpressionParser>(this);
    // Registration comes last, when the built-in elements, the devices, the placeholders and the
    // parser are in place.
    m_builtInsCreated = true;
    registerProperties();
}

// Picks the class from the type code. Types without a case become plain elements, and that
// includes counter and list: createElement makes those itself, so they must not be sent through
// here.
Element* Script::createGenericElement(ElementTypeCode type, const QString& name)
{
    switch (type) {
    case element::trial:
        return createElement<Trial>(name, QString());
    case element::block:
        return createElement<Block>(name, QString());
    case element::expt:
        return createElement<Expt>(name, QString());
    case element::likert:
        return createElement<Likert>(name, QString());
    case element::openended:
        return createElement<OpenEnded>(name, QString());
    case element::summarydata:
        return createElement<SummaryData>(name);
    default:
        return adoptElement(createPlainElement(type, name));
    }
}

// Lets a built-in be declared once. The first call for a flag marks it and returns the built-in;
// later calls return null, which createElement reads as a duplicate. With two <data> tags, the
// first definition is parsed into m_data and the second is reported as an error.
Element* Script::declareBuiltIn(DeclaredElement flag, Element* builtIn)
{
    bool& declared = m_declared[std::size_t(flag)];
    if (declared)
        return nullptr;
    declared = true;
    return builtIn;
}

// Searches from the back because the element to drop has usually just been added. Erasing the
// entry gives up the script's ownership, so the caller must not use the pointer afterwards. An
// element that is not in the list changes nothing.
void Script::discardElement(Element* element)
{
    for (auto it = m_elements.end(); it != m_elements.begin();) {
        --it;
        if (it->get() == element) {
            m_elements.erase(it);
            return;
        }
    }
}

// ---- The element factory -----------------------------------------------------------------------

Element* Script::createElement(const QString& text, int position, ElementTypeCode type,
                               const QString& name)
{
    // The type must be a valid code before it is used to look up the keyword and the family.
    if (type < 0 || type >= ElementTypeCount)
        return nullptr;
    // Has to come before the switch, which hands out built-in members such as m_data and checks
    // families that hold the placeholders.
    if (!m_builtInsCreated)
        createBuiltInElements();

    const QString keyword = elementTypeKeyword(type);
    Element* created = nullptr;
    bool duplicate = false;
    QString reportedName = name;

    switch (type) {
    case element::batch:
    case element::include:
    case element::computer:
    case element::display:
    case element::arvella:
    case element::joystick:
    case element::mouse:
    case element::script:
        // These tags create no element and raise no error here; their definitions are not parsed
        // by this method.
        return nullptr;
    case element::data:
        created = declareBuiltIn(DeclaredData, m_data);
        duplicate = !created;
        break;
    case element::defaults:
        created = declareBuiltIn(DeclaredDefaults, m_defaults);
        duplicate = !created;
        break;
    case element::instruct:
        created = declareBuiltIn(DeclaredInstruct, m_instruct);
        duplicate = !created;
        break;
    case element::monkey:
        created = declareBuiltIn(DeclaredMonkey, m_monkey);
        duplicate = !created;
        break;
    case element::variables:
        created = declareBuiltIn(DeclaredVariables, m_variables);
        duplicate = !created;
        break;
    case element::expressions:
        // Expressions, values and systembeep carry no declared flag: they may appear several
        // times, and each definition is parsed into the same object.
        created = m_expressions;
        break;
    case element::values:
        created = m_values;
        break;
    case element::systembeep:
        created = m_systemBeep;
        break;
    case element::eyetracker:
        // TODO(eyetracking): the eye-tracker engine, once it has a class of its own.
        if (m_eyeTracker)
            duplicate = true;
        else
            created = m_eyeTracker = createGenericElement(type, name);
        break;
    case element::expt:
        if (!name.isEmpty()) {
            // This lookup substitutes variables in the name, so two differently written names that
            // resolve to the same expt count as duplicates.
            duplicate = findElement(ElementFamily::Expts, name) != nullptr;
            if (!duplicate)
                created = createGenericElement(type, name);
            break;
        }
        // An expt without a name takes the next generated one; a declared expt of that name
        // makes it a duplicate.
        created = adoptElement(makeElement<Expt>(nullptr, QString(), int(Element::Numbered)));
        // The family map tells who holds the generated name. If the entry is not the new expt, a
        // declared one had the name first and the new one has to go.
        if (family(ElementFamily::Expts).value(created->name().toLower(), nullptr) != created) {
            // The name is copied before the discard, since the error message below still needs it
            // when the element is gone.
            reportedName = created->name();
            discardElement(created);
            created = nullptr;
            duplicate = true;
        }
        break;
    case element::counter:
    case element::list:
        // Counters and lists are looked up in one family, so a list named like an existing counter
        // is a duplicate too.
        duplicate = findElement(ElementFamily::Selectors, name) != nullptr;
        if (!duplicate) {
            created = type == element::counter
                          ? static_cast<Element*>(createElement<Counter>(name, QString()))
                          : static_cast<Element*>(createElement<List>(name, QString()));
        }
        break;
    default: {
        ElementFamily familyCode;
        if (!elementFamilyOfType(type, familyCode))
            return nullptr;
        // Uniqueness holds per family, not per type: a trial type and a likert of the same name
        // clash if both belong to the Trials family.
        duplicate = findElement(familyCode, name) != nullptr;
        if (duplicate)
            break;
        created = createGenericElement(type, name);
        // Set just for a naming trial that was really created; a duplicate has left the switch
        // before this.
        if (type == element::namingtrial)
            m_speechRequested = true;
        break;
    }
    }

    if (duplicate) {
        // Both values go into one arg call, so a name that itself contains %1 or %2 is not
        // substituted again.
        reportError(QString(DuplicateElement).arg(keyword, reportedName));
        return nullptr;
    }
    // The definition is read after the element has been created and entered, with position just
    // behind the opening tag. A duplicate never gets here, so its text cannot alter the element
    // declared first.
    if (created)
        created->parseDefinition(text, position);
    return created;
}

// ---- The build ---------------------------------------------------------------------------------

bool Script::buildScript(const QString& path, const QString& text)
{
    // Reset before anything can report: extractBatch skips placing the participant once the count
    // is not zero, and the return value depends on it.
    m_errorCount = 0;
    m_building = true;
    // The defaults of this script alone: what an earlier script's <defaults> set does not carry over.
    setDefaultResetInterval(NoDefaultResetInterval);
    if (!m_builtInsCreated)
        createBuiltInElements();

    m_context->reportCapabilities();
    sendHeading(QString(BuildingHeading));
    // The path is set before extractBatch, whose message about nested batches quotes it.
    setScriptPath(path);
    m_parser->initialize();

    // A batch script builds its batches only; the scripts they name run later.
    if (!extractBatch(text, m_groupId, m_subjectId)) {
        expandIncludes(m_scriptPath.isEmpty() ? path : m_scriptPath, text);
        extractElements();
        sendHeading(QString(ParsingHeading));

        // The order matters: single settings elements come first, then the families from selectors
        // and stimuli up through trials and blocks to expts. A build step can thus rely on the
        // groups above it being built, while those below are merely created and parsed.
        buildElement(m_expressions);
        buildElement(m_values);
        buildElement(m_defaults);
        buildElement(m_variables);
        buildElement(m_data);
        buildFamily(ElementFamily::Selectors);
        buildFamily(ElementFamily::Items);
        buildFamily(ElementFamily::Stimuli);
        buildFamily(ElementFamily::TcpIpListeners);
        buildFamily(ElementFamily::Responses);
        buildFamily(ElementFamily::Trials);
        buildFamily(ElementFamily::Blocks);
        buildFamily(ElementFamily::SurveyItems);
        buildFamily(ElementFamily::Expts);
        buildFamily(ElementFamily::Pages);
        buildElement(m_instruct);
        buildElement(m_eyeTracker);
        buildElement(m_monkey);
        buildFamily(ElementFamily::SummaryData);

        // Every expression is compiled once all elements exist, so that names declared further
        // down resolve.
        compileScriptSettings(this);
        // Needs the expts built, as it reads their subject groups. The result is ignored because
        // gaps are reported as warnings and do not stop the build.
        checkGroupAssignments();
        reportCollectedMessages();
        if (recordsData(m_data))
            sendHeading(QString(ResultsHeading));
    }

    m_building = false;
    m_trialCodes.reset();
    // A batch script ends here as well: extractBatch returning true means that batches were found,
    // not that they are free of errors, so the count decides in both cases.
    return m_errorCount == 0;
}

// The null check serves members that may be unset, such as m_eyeTracker, which exists only once a
// script declares an eyetracker.
void Script::buildElement(Element* element)
{
    if (element)
        element->build();
}

void Script::buildFamily(ElementFamily familyCode)
{
    // A copy: a build step may create elements (a trial's own shapes and sets).
    const ElementMap elements = m_families[std::size_t(familyCode)];
    for (Element* element : elements) {
        // The system beep is a stimulus that is built with the others; an element that an earlier
        // build step destroyed is passed over.
        if (m_families[std::size_t(familyCode)].contains(element->name().toLower()))
            element->build();
    }
}

void Script::expandIncludes(const QString& path, const QString& text)
{
    if (!m_includeExpander)
        m_includeExpander = std::make_unique<IncludeExpander>();
    // Saved and put back, so that whatever the expansion does to the base folder does not outlast
    // it.
    const QString folder = m_baseFolder;
    m_includeExpander->expand(path, text);
    m_baseFolder = folder;
}

bool Script::isIncluded(const QString& path) const
{
    // False as long as no includes have been expanded.
    return m_includeExpander && m_includeExpander->isIncluded(path);
}

QStringList Script::scriptFiles() const
{
    return m_includeExpander ? m_includeExpander->scriptFiles() : QStringList();
}

void Script::extractElements()
{
    if (m_includeExpander) {
        for (const std::unique_ptr<IncludeFile>& file : m_includeExpander->files()) {
            const QString& text = file->text();
            if (text.isEmpty())
                continue;
            sendHeading(QString(ExtractingHeading).arg(file->path()));
            // Set for each file before its tags are read, so that definitions are parsed with the
            // folder of the file they stand in.
            setBaseFolder(file->path());
            ElementTypeCode type = -1;
            QString name;
            int position = findElementTag(text, 0, type, name);
            while (position != -1) {
                // The result is not needed: a duplicate or a tag without an element must not end
                // the extraction. Since position is passed by value, the next search starts right
                // behind this opening tag, not behind the element's closing tag.
                createElement(text, position, type, name);
                m_context->pumpMessage();
                position = findElementTag(text, position, type, name);
            }
        }
        // Cleared after the loop, because text refers to a string held by the file.
        m_includeExpander->clearFiles();
    }
    // Back to the main script's folder for the build steps that follow.
    setBaseFolder(m_scriptPath);
}

// ---- Lookups -----------------------------------------------------------------------------------

Element* Script::findStimulus(const QString& name) const
{
    // The qualifier is required: inside Script, the member findElement hides the free function of
    // that name.
    return arvella::findElement(family(ElementFamily::Stimuli), this, name);
}

Property* Script::findProperty(const QString& qualifiedName, Element* context) const
{
    const QString lower = qualifiedName.toLower();
    if (Property* property = m_properties.find(lower))
        return property;

    // trial.x.latency also names the latency of x when x is a likert or another trial type.
    static const QString TrialPrefix = QStringLiteral("trial.");
    // Example: in trial.q1.latency the prefix is 6 characters long and the second dot is at 8, so
    // the name is q1. If q1 is a likert, the lookup continues with likert.q1.latency. The test
    // against the prefix size rejects trial.latency, which has no second dot (-1), and
    // trial..latency, whose name is empty (6).
    if (lower.startsWith(TrialPrefix)) {
        const qsizetype second = lower.indexOf(u'.', TrialPrefix.size());
        if (second > TrialPrefix.size()) {
            const QString name = lower.mid(TrialPrefix.size(), second - TrialPrefix.size());
            if (Element* element = arvella::findElement(family(ElementFamily::Trials), this, name)) {
                // Rebuilt from the element's own name, not the written one, since the lookup may
                // have substituted variables.
                const QString rebuilt = elementTypeKeyword(element->elementType()).toLower()
                                        + QLatin1Char('.') + element->name().toLower()
                                        + lower.mid(second);
                if (Property* property = m_properties.find(rebuilt))
                    return property;
                if (Property* property = propertyOnDemand(rebuilt))
                    return property;
            }
        }
    }
    if (Property* property = propertyOnDemand(lower))
        return property;
    // Tried last, so a script-wide property takes precedence over one of the context with the same
    // name.
    return context ? context->findProperty(lower) : nullptr;
}

Property* Script::propertyOnDemand(const QString& qualifiedName) const
{
    // "type.name.property" or "type.property": the element's qualified name before the last dot.
    const qsizetype dot = qualifiedName.lastIndexOf(u'.');
    // Rejects a name without a dot (-1) and one that starts with its only dot (0); neither names
    // an owner.
    if (dot <= 0)
        return nullptr;
    // For trial.x.latency the key is trial.x and the rest is latency. There is no case change or
    // substitution here, so callers pass the name in lower case.
    Element* owner = m_lookupMap.value(qualifiedName.left(dot), nullptr);
    return owner ? owner->propertyOnDemand(qualifiedName.mid(dot + 1)) : nullptr;
}

// Finds functions in the same order as findProperty finds properties, but without the detour for
// the trial prefix: a function of a likert must be named through its own type.
Function* Script::lookupQualifiedName(const QString& qualifiedName, Element* context) const
{
    const QString lower = qualifiedName.toLower();
    if (lower.isEmpty())
        return nullptr;
    if (Function* function = m_functions.find(lower))
        return function;
    if (Function* function = functionOnDemand(lower))
        return function;
    return context ? context->findFunction(lower) : nullptr;
}

Function* Script::functionOnDemand(const QString& qualifiedName) const
{
    const qsizetype dot = qualifiedName.lastIndexOf(u'.');
    if (dot <= 0)
        return nullptr;
    // Splits at the last dot like propertyOnDemand and expects lower case too. An unknown owner
    // gives null, which lets lookupQualifiedName go on to the context.
    Element* owner = m_lookupMap.value(qualifiedName.left(dot), nullptr);
    return owner ? owner->functionOnDemand(qualifiedName.mid(dot + 1)) : nullptr;
}

} // namespace arvella
