#include "engine/script/Script.h"

#include "engine/devices/WaveCache.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionsElement.h"
#include "engine/expressions/ValuesElement.h"
#include "engine/expressions/ExpressionParser.h"
#include "engine/files/Path.h"
#include "engine/flow/TrialCodeIndex.h"
#include "engine/host/ComputerBase.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/IncludeElement.h"
#include "engine/script/VariablesElement.h"
#include "engine/selection/ARSet.h"
#include "engine/selection/Counter.h"

namespace arvella {

namespace {

Script* g_currentScript = nullptr;

const QString ScriptObjectName = QStringLiteral("script");

const QLatin1String SecondScriptError{"A script is already loaded: a second one cannot be created."};

// Enters the element under the key unless the key is in use (the first element keeps it); true
// when entered. One search: the insertion takes the position the search found.
bool insertFirst(ElementMap& map, const QString& key, Element* element)
{
    const auto at = map.lowerBound(key);
    if (at != map.end() && at.key() == key)
        return false;
    map.insert(at, key, element);
    return true;
}

// Removes the element's entry under the key, where it registered; an entry of another element
// under the key stays.
void eraseElement(ElementMap& map, const QString& key, const Element* element)
{
    const auto it = map.find(key);
    if (it != map.end() && it.value() == element)
        map.erase(it);
}

} // namespace

bool elementFamilyOfType(ElementTypeCode type, ElementFamily& family)
{
    switch (type) {
    case element::block:
    case element::survey:
        family = ElementFamily::Blocks;
        return true;
    case element::item:
        family = ElementFamily::Items;
        return true;
    case element::counter:
    case element::list:
        family = ElementFamily::Selectors;
        return true;
    case element::page:
    case element::htmlpage:
        family = ElementFamily::Pages;
        return true;
    case element::expt:
        family = ElementFamily::Expts;
        return true;
    case element::clock:
    case element::html:
    case element::picture:
    case element::port:
    case element::shape:
    case element::sound:
    case element::systembeep:
    case element::text:
    case element::video:
    case element::xid:
        family = ElementFamily::Stimuli;
        return true;
    case element::trial:
    case element::namingtrial:
    case element::likert:
    case element::openended:
    case element::surveypage:
        family = ElementFamily::Trials;
        return true;
    case element::response:
        family = ElementFamily::Responses;
        return true;
    case element::caption:
    case element::checkboxes:
    case element::dropdown:
    case element::image:
    case element::listbox:
    case element::radiobuttons:
    case element::slider:
    case element::textbox:
        family = ElementFamily::SurveyItems;
        return true;
    case element::include:
        family = ElementFamily::Includes;
        return true;
    case element::summarydata:
        family = ElementFamily::SummaryData;
        return true;
    case element::tcpiplistener:
        family = ElementFamily::TcpIpListeners;
        return true;
    default:
        return false;
    }
}

std::unique_ptr<Script> Script::create(RunContext* context)
{
    if (g_currentScript) {
        notifyExecutionError(QString(SecondScriptError));
        return nullptr;
    }
    std::unique_ptr<Script> script(new Script(context));
    // The built-in functions of the expression language; the script's properties come with its
    // built-in elements (createBuiltInElements).
    script->registerFunctionsOnce();
    // Every script starts with empty registries; the objects that outlive scripts register their
    // properties again for this one.
    if (ComputerBase* computer = ComputerBase::current())
        computer->registerProperties();
    if (GraphicsBase* display = GraphicsBase::current())
        display->registerProperties();
    return script;
}

Script::Script(RunContext* context)
    : m_ownContext(context == nullptr ? std::make_unique<RunContext>() : nullptr),
      m_context(context != nullptr ? context : m_ownContext.get()),
      m_parser(std::make_unique<ExpressionParser>(this))
{
    g_currentScript = this;
    m_parser->initialize();
}

WaveCache& Script::waveCache()
{
    if (!m_waveCache)
        m_waveCache = std::make_unique<WaveCache>();
    return *m_waveCache;
}

Script::~Script()
{
    m_trialCodes.reset();
    // The maps only observe; emptying them first spares every element's own unregistering.
    m_lookupMap.clear();
    m_reportMap.clear();
    for (ElementMap& map : m_families)
        map.clear();
    m_surveys.clear();
    m_currentExpt = m_currentBlock = m_currentTrial = nullptr;
    // Emptied while every owner still lives: each forgets its entries, so neither the elements
    // below nor the bags that outlive the script (the computer) keep one.
    m_properties.clear();
    m_functions.clear();
    // The sets observe elements: they go first.
    while (!m_sets.empty())
        m_sets.pop_back();
    // The built-ins, then every other element, last created first, so that an element never
    // outlives what was created after it; then the expression parser, which a setting going away
    // might still reach. The script is still current meanwhile: elements and their settings leave
    // its maps and its list.
    Element* const builtIns[] = {m_data, m_variables, m_defaults, m_expressions, m_eyeTracker,
                                 m_instruct, m_monkey, m_values};
    m_data = m_systemBeep = m_instruct = m_monkey = m_eyeTracker = nullptr;
    m_defaults = nullptr;
    m_variables = nullptr;
    m_expressions = nullptr;
    m_values = nullptr;
    for (Element* builtIn : builtIns) {
        if (builtIn)
            discardElement(builtIn);
    }
    while (!m_elements.empty())
        m_elements.pop_back();
    m_inlineSelectors.clear();
    m_parser.reset();
    m_includeExpander.reset();
    // Settings that outlive the script (their owners are not its elements) must not keep it.
    m_settings.detachAll();
    if (g_currentScript == this)
        g_currentScript = nullptr;
}

Script* Script::current()
{
    return g_currentScript;
}

// ---- PropertyBag -------------------------------------------------------------------------------

QString Script::name() const
{
    return ScriptObjectName;
}

QString Script::qualifiedName() const
{
    return ScriptObjectName;
}

QString Script::baseName() const
{
    return ScriptObjectName;
}

QString Script::typeName() const
{
    return ScriptObjectName;
}

ElementTypeCode Script::elementType() const
{
    return -1;
}

bool Script::isNamed() const
{
    return false;
}

void Script::reportError(const QString& text)
{
    m_errorTexts.append(QStringLiteral(" %1\n").arg(text));
}

void Script::reportWarning(const QString& text)
{
    m_warningTexts.append(QStringLiteral(" %1\n").arg(text));
}

// ---- Elements ----------------------------------------------------------------------------------

Element* Script::adoptElement(std::unique_ptr<Element> element)
{
    if (!element)
        return nullptr;
    m_elements.push_back(std::move(element));
    return m_elements.back().get();
}

ARSet* Script::adoptSet(std::unique_ptr<ARSet> set)
{
    if (!set)
        return nullptr;
    m_sets.push_back(std::move(set));
    return m_sets.back().get();
}

Counter* Script::adoptInlineSelector(std::unique_ptr<Counter> counter)
{
    if (!counter)
        return nullptr;
    m_inlineSelectors.push_back(std::move(counter));
    return m_inlineSelectors.back().get();
}

void Script::registerElement(Element* element)
{
    ElementFamily familyCode;
    const ElementTypeCode type = element->elementType();
    // An expt without a name of its own enters no family: the factory names unnamed expts.
    if (elementFamilyOfType(type, familyCode)
        && (familyCode != ElementFamily::Expts || element->isNamed())) {
        if (insertFirst(m_families[std::size_t(familyCode)], element->name().toLower(), element)
            && familyCode == ElementFamily::Trials)
            m_trialCodes.reset();
    }
    if (type == element::survey)
        m_surveys.append(element);

    const QString key = element->qualifiedName().toLower();
    insertFirst(m_lookupMap, key, element);
    insertFirst(m_reportMap, key, element);
}

void Script::unregisterElement(Element* element)
{
    if (m_trialCodes && m_trialCodes->contains(element))
        m_trialCodes.reset();
    // Under the keys registerElement used (an element's names are set before it registers and
    // never change), so that each removal costs a lookup, not a walk over every element.
    const QString key = element->qualifiedName().toLower();
    eraseElement(m_lookupMap, key, element);
    eraseElement(m_reportMap, key, element);
    ElementFamily familyCode;
    if (elementFamilyOfType(element->elementType(), familyCode))
        eraseElement(m_families[std::size_t(familyCode)], element->name().toLower(), element);
    if (element->elementType() == element::survey)
        m_surveys.removeAll(element);
}

const ElementMap& Script::family(ElementFamily family) const
{
    return m_families[std::size_t(family)];
}

Element* Script::findElement(ElementFamily family, const QString& name) const
{
    return m_families[std::size_t(family)].value(name.toLower(), nullptr);
}

TrialCodeIndex& Script::trialCodes()
{
    // Out of a build a trial's code may change at any time (its trialcode property).
    if (!m_trialCodes || !m_building)
        m_trialCodes = std::make_unique<TrialCodeIndex>(family(ElementFamily::Trials));
    return *m_trialCodes;
}

Element* Script::findElementByQualifiedName(const QString& qualifiedName) const
{
    return m_lookupMap.value(qualifiedName.toLower(), nullptr);
}

int Script::takeNameNumber(NameCounter counter)
{
    return m_nameCounters[std::size_t(counter)]++;
}

// ---- Where the script was read from -------------------------------------------------------------

bool Script::setScriptPath(const QString& path)
{
    QString resolved;
    if (!Path::resolve(path, QString(), resolved))
        return false;
    m_scriptPath = resolved;
    const QString forward = Path::toForwardSlashes(resolved);
    m_fileName = forward.mid(forward.lastIndexOf(QLatin1Char('/')) + 1);
    QString folder;
    if (!Path::folder(resolved, folder))
        return false;
    m_baseFolder = folder;
    return true;
}

bool Script::setBaseFolder(const QString& path)
{
    QString resolved;
    QString folder;
    if (!Path::resolve(path, QString(), resolved) || !Path::folder(resolved, folder))
        return false;
    m_baseFolder = folder;
    return true;
}

// ---- Reports of the build ----------------------------------------------------------------------

void Script::reportCollectedMessages()
{
    for (const QString& text : std::as_const(m_errorTexts)) {
        notify(RuntimeMessageKind::ScriptError, text, -1, QString(), QString());
        ++m_errorCount;
    }
    for (const QString& text : std::as_const(m_warningTexts))
        notify(RuntimeMessageKind::ScriptWarning, text, -1, QString(), QString());
    // A copy: an element's report may register further elements.
    const ElementMap elements = m_reportMap;
    for (Element* element : elements)
        m_errorCount += element->reportCollectedMessages();
}

ColorSetting* Script::currentScreenColor() const
{
    if (m_currentScreenColor)
        return m_currentScreenColor;
    return m_defaults ? &m_defaults->screenColor() : nullptr;
}

} // namespace arvella
