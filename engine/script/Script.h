#pragma once

#include "engine/expressions/ScriptSettingList.h"
#include "engine/model/Element.h"
#include "engine/model/FunctionRegistry.h"
#include "engine/model/PropertyBag.h"
#include "engine/model/PropertyRegistry.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace arvella {

class ARSet;
class AuditTrail;
class ColorSetting;
class Counter;
class Defaults;
class Element;
class ExpressionParser;
class Expressions;
class Function;
class IncludeExpander;
class Property;
class RunContext;
class Script;
class TrialCodeIndex;
class Values;
class VariableManager;
class WaveCache;

// The groups of element types that share one name space: a trial and a text may share a name, a
// trial and a likert may not. Each family maps lower-cased element names to elements in key order,
// the order in which the build and the run visit them.
enum class ElementFamily
{
    Blocks,         // block, survey
    Items,          // item
    Selectors,      // counter, list
    Pages,          // page, htmlpage
    Expts,          // expt (named ones only)
    Stimuli,        // clock, html, picture, port, shape, sound, systembeep, text, video, xid
    Trials,         // trial, namingtrial, likert, openended, surveypage
    Responses,      // response
    SurveyItems,    // caption, checkboxes, dropdown, image, listbox, radiobuttons, slider, textbox
    Includes,       // include
    SummaryData,    // summarydata
    TcpIpListeners, // tcpiplistener
};
inline constexpr int ElementFamilyCount = 12;

// Lower-cased name to element, in key order. Observing only.
using ElementMap = QMap<QString, Element*>;

// The family map a type enters, or false for types that enter none.
bool elementFamilyOfType(ElementTypeCode type, ElementFamily& family);

// The reserved name of the script's placeholder trial, block and expt, which stand for "no trial"
// and the like; no script can declare an element of this name.
inline constexpr QLatin1StringView PlaceholderElementName{"774b20cfb65944ab9584b2746da09439"};

// The element of the map under the name (any case). With a script whose variables element has
// selected a set of values, a name that set defines is replaced by its value first. Null when
// nothing is found.
Element* findElement(const ElementMap& map, const Script* script, const QString& name);

// The current local date and time in the format (a Qt date-time format such as "hh:mm:ss").
QString currentDateTimeText(const QString& format);

// The parsed experiment: it owns the elements of the script, finds them by name and, while it is
// being built, collects the problems its elements find. It also holds what belongs to one script:
// the registries of script properties and functions, the expression parser, and the list of
// settings its build compiles. Only one exists at a time (create refuses a second); it is the
// current script for its lifetime. To scripts it is the object named "script". Loading, building
// and running live with the build pipeline.
//
// The script holds the run's context (RunContext): the engine reaches the run's host through
// Script::current()->runContext(), never through process-wide hooks.
class Script : public PropertyBag
{
public:
    // The three counters of generated element names, each starting at 1.
    enum NameCounter : int {
        PageCounter = 0,  // hexadecimal names of pages
        ExptCounter = 1,  // decimal names of unnamed expts
        ThirdCounter = 2, // decimal names of the third creation kind
    };

    // A new script, now the current one, with registries that hold its built-in functions
    // (registerBuiltInFunctions, in their fixed order) and in which the objects that outlive scripts
    // (the computer, the display) have registered again. It reaches its host through
    // context (observed; it outlives the script), or, with null, through an empty context of its
    // own. While another script lives none is made: the execution error "A script is already
    // loaded: a second one cannot be created." is sent and the result is null; the living script
    // goes on unchanged.
    static std::unique_ptr<Script> create(RunContext* context = nullptr);
    // Empties the registries (the owners of the entries forget them), destroys the sets and then
    // the elements, last created first, and detaches the settings still on its list (see
    // ScriptSettingList).
    ~Script() override;

    // The current script, or null between runs. Observing only.
    static Script* current();

    // ---- Built-in elements
    // Takes the start date and time, creates each built-in object the script does not hold yet
    // (data, defaults, the system beep, variables, instruct, the monkey, expressions and values),
    // the placeholder trial, block and expt (implicit, reserved name) and registers the script's
    // properties. Called once, right after create, by whoever runs or builds the script; create
    // alone leaves the script empty, so that tests and tools can declare what they need.
    void createBuiltInElements();

    // The built-in objects; null until createBuiltInElements. Observing: the script owns them.
    // data, instruct and the monkey are plain elements of their type until their classes exist.
    Element* dataElement() const { return m_data; }
    Defaults* defaults() const { return m_defaults; }
    Element* systemBeep() const { return m_systemBeep; }
    // The built-in variables element, or else the one registered under "variables".
    VariableManager* variables() const;
    Element* instruct() const { return m_instruct; }
    Element* monkey() const { return m_monkey; }
    Expressions* expressions() const { return m_expressions; }
    Values* values() const { return m_values; }
    // The eye tracker the script declares, or null.
    Element* eyeTracker() const { return m_eyeTracker; }
    // The script objects "mouse" and "joystick", made with the built-in elements.
    PropertyBag* mouse() const { return m_mouse; }
    PropertyBag* joystick() const { return m_joystick; }

    // The elements of script text that a script may declare once, with a flag each.
    enum DeclaredElement : int {
        DeclaredData = 0,
        DeclaredDefaults = 1,
        DeclaredMonkey = 2,
        DeclaredVariables = 3,
        DeclaredInstruct = 4,
    };
    bool isDeclared(DeclaredElement element) const { return m_declared[std::size_t(element)]; }

    // Taken once by createBuiltInElements: the local date "MMddyy", the local time "hh:mm:ss" and
    // the date-time itself in UTC (data files name themselves with it).
    const QString& startDateText() const { return m_startDateText; }
    const QString& startTimeText() const { return m_startTimeText; }
    const QDateTime& startDateTime() const { return m_startDateTime; }

    // What the run's devices must open as the run starts, set while the script is built: speech
    // recognition for a namingtrial and the input devices speech and voice, the voice key for
    // voicekey and voicerecord, the game controller for joystick.
    bool speechRequested() const { return m_speechRequested; }
    void setSpeechRequested(bool requested) { m_speechRequested = requested; }
    bool voiceKeyRequested() const { return m_voiceKeyRequested; }
    void setVoiceKeyRequested(bool requested) { m_voiceKeyRequested = requested; }
    bool joystickRequested() const { return m_joystickRequested; }
    void setJoystickRequested(bool requested) { m_joystickRequested = requested; }
    // Set when the script makes a sound stimulus: the run opens the sound player.
    bool soundRequested() const { return m_soundRequested; }
    void setSoundRequested(bool requested) { m_soundRequested = requested; }
    // The sound files the script's stimuli read, each once; the script's own, so that every run
    // reads its files anew.
    WaveCache& waveCache();

    // ---- Building
    // The element factory: the element of the type and name that an open tag at position of text
    // declares, made (or, for the built-ins, found), with its definition parsed from position. A
    // name already in use in the type's family map (or a second data, defaults, instruct, monkey,
    // variables or eyetracker element) is the collected error "<type name> is defined more than
    // once." and gives null, leaving the first element as it was. Null without a message for
    // batch and include (extracted on their own) and for the script objects that cannot be
    // declared (computer, display, arvella, joystick, mouse, script) and unknown types. The
    // built-in elements are made first when they do not exist yet (as buildScript does).
    Element* createElement(const QString& text, int position, ElementTypeCode type, const QString& name);

    // Builds the script text read from path: the capabilities report, "Building Experiment...",
    // batch scripts, include files, the elements of every file, then each element's build step in
    // a fixed order, the compile of every expression, the group check and the collected messages.
    // True when no error was counted. It does not stop at the first error.
    bool buildScript(const QString& path, const QString& text);
    // Takes the file into the script, unless taken before, and expands each enabled include of its
    // text (found as "<include" in any case) depth-first, relative names resolving against the
    // file's folder. Nested includes are limited in depth (Include::MaxDepth).
    void expandIncludes(const QString& path, const QString& text);
    // True when the file the path reaches was taken in already.
    bool isIncluded(const QString& path) const;
    // Creates the elements of every file taken in, the script's own text first, with one step of
    // the message pump per element; then lets go of the texts. The base folder follows the file.
    void extractElements();
    // The script and every file it included, each once, in the order taken in.
    QStringList scriptFiles() const;
    // The media files and addresses the stimuli name (pictures, sounds...), each once (compared
    // exactly), in the order they were first named.
    const QStringList& referencedPaths() const { return m_referencedPaths; }
    // Lists the path unless it is listed already.
    void addReferencedPath(const QString& path)
    {
        if (!m_referencedPaths.contains(path))
            m_referencedPaths.append(path);
    }

    // ---- Lookups by name
    // The stimulus under the name (variables substituted), or null.
    Element* findStimulus(const QString& name) const;
    // The script property under the qualified name (any case): the registry; then, for
    // "trial.x.p", the property of the trial-family element x under its own type keyword
    // (likert.x.p); then the context element's own property of that simple name. Null when none.
    Property* findProperty(const QString& qualifiedName, Element* context) const;
    // The function under the qualified name (any case) in the registry, else the context
    // element's own function of that simple name; null when none.
    Function* lookupQualifiedName(const QString& qualifiedName, Element* context) const;

    // ---- Run state the flow sets
    // The events running now; null before (and while none runs). Observing.
    Element* currentExpt() const { return m_currentExpt; }
    Element* currentBlock() const { return m_currentBlock; }
    Element* currentTrial() const { return m_currentTrial; }
    void setCurrentExpt(Element* expt) { m_currentExpt = expt; }
    void setCurrentBlock(Element* block) { m_currentBlock = block; }
    void setCurrentTrial(Element* trial) { m_currentTrial = trial; }
    // The colour the screen is cleared and stimuli erased with now: the running block's screen
    // colour, else the defaults' (null without defaults). Observed.
    ColorSetting* currentScreenColor() const;
    void setCurrentScreenColor(ColorSetting* color) { m_currentScreenColor = color; }

    // ---- What belongs to this script
    // Its script properties and functions, by lower-cased qualified name. PropertyBag registers
    // here while the script is current.
    PropertyRegistry& properties() { return m_properties; }
    const PropertyRegistry& properties() const { return m_properties; }
    FunctionRegistry& functions() { return m_functions; }
    const FunctionRegistry& functions() const { return m_functions; }
    // The parser its settings compile with; it resolves names in this script.
    ExpressionParser& parser() const { return *m_parser; }
    // The settings made while this script is current, which its build compiles
    // (compileScriptSettings).
    ScriptSettingList& settings() { return m_settings; }
    const ScriptSettingList& settings() const { return m_settings; }

    // True while the script's elements are built; problems found then are script errors that the
    // build collects, at run time they are reported at once.
    bool isBuilding() const { return m_building; }
    void setBuilding(bool building) { m_building = building; }

    // ---- PropertyBag. The object is "script" by every name and no element.
    // currenttime, currenttrialnumber, currentblocknumber, startdate, starttime, elapsedtime,
    // groupid, subjectid, filename, fullpath, applicationmode, groupassignmentcode, currentexpt,
    // currentblock, currenttrial, trialcount.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // groupassignmentcode only (the value read as an integer); false for every other code.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // The result is the integer 0 first. debugbreak shows the host's debug window (through the
    // run context) and answers 0; every other code answers 3, not supported.
    qint32 callFunction(FunctionCode code, const ExpressionValueList& arguments,
                        ExpressionValue& result) override;
    QString name() const override;
    QString qualifiedName() const override;
    QString baseName() const override;
    QString typeName() const override;
    ElementTypeCode elementType() const override;
    bool isNamed() const override;
    // The sixteen script properties in order (groupassignmentcode the only writable one), then
    // the built-in functions, which are registered once per script (create registers them
    // already, so that expressions made before the built-in elements find them).
    void registerProperties() override;
    // Collect " text\n" for reportCollectedMessages; nothing is sent here.
    void reportError(const QString& text) override;
    void reportWarning(const QString& text) override;

    const QStringList& errorTexts() const { return m_errorTexts; }
    const QStringList& warningTexts() const { return m_warningTexts; }

    // Script errors and execution errors reported for this script.
    int errorCount() const { return m_errorCount; }
    void setErrorCount(int count) { m_errorCount = count; }
    void addErrors(int count) { m_errorCount += count; }

    // ---- Elements
    // Takes ownership of an element (the factory's and the built-ins'), made by makeElement so
    // that its properties are registered; returns it.
    Element* adoptElement(std::unique_ptr<Element> element);
    // Makes an element of class T with the arguments, registers its properties (makeElement) and
    // adopts it; returns it, owned by the script.
    template <class T, class... Args>
    T* createElement(Args&&... args)
    {
        std::unique_ptr<T> element = makeElement<T>(std::forward<Args>(args)...);
        T* created = element.get();
        adoptElement(std::move(element));
        return created;
    }
    // Takes ownership of a set (an event-list entry or a trial frame); returns it. Whoever makes a
    // set hands it over at once; the script destroys its sets before its elements, which the sets
    // observe.
    ARSet* adoptSet(std::unique_ptr<ARSet> set);
    // The sets in the order adopted.
    const std::vector<std::unique_ptr<ARSet>>& sets() const { return m_sets; }
    // Takes ownership of the anonymous counter of an inline selector (noreplace(1, 2, 3)) until
    // the script ends; its call site only observes it, so a setting that compiles again leaves no
    // dangling counter behind. Returns it.
    Counter* adoptInlineSelector(std::unique_ptr<Counter> counter);
    int inlineSelectorCount() const { return int(m_inlineSelectors.size()); }

    // Enters the element in its family map under its lower-cased name and in both qualified-name
    // maps; a key in use keeps its first element. Element::registerInScript calls it.
    void registerElement(Element* element);
    // Takes the element out of every map that refers to it; an element going away calls it.
    void unregisterElement(Element* element);

    const ElementMap& family(ElementFamily family) const;
    // Lookups by lower-cased qualified name ("trial.t1").
    const ElementMap& elementsByQualifiedName() const { return m_lookupMap; }
    // The same entries, in the order of the build's per-element message report.
    const ElementMap& reportOrder() const { return m_reportMap; }
    // The survey elements in creation order.
    const QList<Element*>& surveys() const { return m_surveys; }
    // The element of the family under the name (any case), or null.
    Element* findElement(ElementFamily family, const QString& name) const;
    // The trials by the code they are known by in the data, which each trial's validation asks
    // for the others that share its code. While the script is built it is made once and kept
    // until the build ends or the trials family changes; out of a build it is made afresh at
    // every call.
    TrialCodeIndex& trialCodes();
    // The element under the qualified name (any case), or null.
    Element* findElementByQualifiedName(const QString& qualifiedName) const;

    // The counter's value, which is then incremented.
    int takeNameNumber(NameCounter counter);

    // ---- Reports of the build
    // Sends the collected error texts (each counted) and warning texts without element, then each
    // element's collected messages in qualified-name order, adding their errors to the count.
    void reportCollectedMessages();

    // ---- Neighbours
    // The data element's audit list; null until the data element exists. Observing.
    AuditTrail* auditTrail() const { return m_auditTrail; }
    void setAuditTrail(AuditTrail* trail) { m_auditTrail = trail; }

    // The run's participant: the group id and subject id texts as the host gave them. Group
    // assignment reads them as numbers.
    const QString& groupId() const { return m_groupId; }
    const QString& subjectId() const { return m_subjectId; }
    void setGroupId(const QString& groupId) { m_groupId = groupId; }
    void setSubjectId(const QString& subjectId) { m_subjectId = subjectId; }

    // The number every group assignment of this script places the participant with (1 to 32768),
    // -1 until it is drawn or the script sets it (groupassignmentcode).
    qint32 groupAssignmentCode() const { return m_groupAssignmentCode; }
    void setGroupAssignmentCode(qint32 code) { m_groupAssignmentCode = code; }

    // ---- Where the script was read from
    // Script path := the path resolved (absolute); file name := its last component; base folder :=
    // its folder. False when the path cannot be resolved or has no folder part.
    bool setScriptPath(const QString& path);
    // Base folder := the folder of the path, resolved. Relative file names in the script resolve
    // against it; it follows the file being read while includes are expanded and extracted.
    bool setBaseFolder(const QString& path);
    const QString& scriptPath() const { return m_scriptPath; }
    const QString& fileName() const { return m_fileName; }
    const QString& baseFolder() const { return m_baseFolder; }

    // ---- Between-subjects groups and batch scripts (ScriptBatch.cpp)
    // The number group assignment places the participant with: the group-assignment code, drawn
    // the first time (1 to 32768) from a generator seeded by the seed generator.
    qint32 groupAssignmentNumber();
    // Finds the batch elements of the script text, builds them and appends the script files of
    // those whose groups include the participant to the run context's batch list (BatchRun),
    // which a build outside a running batch empties first. True when the text holds a batch
    // element: such a script builds nothing else. While a batch runs, a script with a batch
    // element is refused: "Nested batch scripts are not supported: '%1'.", an error of the build.
    bool extractBatch(const QString& text, const QString& groupId, const QString& subjectId);
    // Warns " /subjects: Between-subjects group %2 is unassigned." for each group that no expt
    // covers; true when every group is covered.
    bool checkGroupAssignments();

    // ---- Run progress, which counters and lists follow
    // Trials run (and survey pages shown; a block stepping back a trial takes one off) and blocks
    // run by an experiment (a skipped block does not count). The experiment flow advances them.
    int trialCount() const { return m_trialCount; }
    void setTrialCount(int count) { m_trialCount = count; }
    int blockCount() const { return m_blockCount; }
    void setBlockCount(int count) { m_blockCount = count; }
    // Steps the flow still has to take before the next trial; no counter selects anew meanwhile.
    int pendingStepCount() const { return m_pendingStepCount; }
    void setPendingStepCount(int count) { m_pendingStepCount = count; }
    // True while the data recorder writes a row; no counter or list selects anew meanwhile.
    bool recordingInProgress() const { return m_recordingInProgress; }
    void setRecordingInProgress(bool recording) { m_recordingInProgress = recording; }

    // The run's context: the host's, or the script's own.
    RunContext& runContext() const { return *m_context; }

private:
    // Makes this the current script; only create calls it.
    explicit Script(RunContext* context);

    // The property of an element that registers it when first named (Element::propertyOnDemand),
    // by the lower-cased qualified name; null when no element provides it.
    Property* propertyOnDemand(const QString& qualifiedName) const;
    // The same for an element's function (Element::functionOnDemand).
    Function* functionOnDemand(const QString& qualifiedName) const;
    // The built-in functions, once per script.
    void registerFunctionsOnce();
    // The built-in element of a declared-once type, its flag set; null (a duplicate) when the flag
    // was set already.
    Element* declareBuiltIn(DeclaredElement flag, Element* builtIn);
    // Constructs the element of a type that has no class of its own yet (a plain element, a
    // stimulus or a response), owned by the script.
    Element* createGenericElement(ElementTypeCode type, const QString& name);
    // The build step of every element of the family, in key order.
    void buildFamily(ElementFamily family);
    // The build step of one element when it exists.
    static void buildElement(Element* element);
    // Destroys an element the script owns that the factory refused.
    void discardElement(Element* element);

    // The host first, so that it outlives everything the script destroys.
    std::unique_ptr<RunContext> m_ownContext;
    RunContext* m_context;
    // Before everything that registers in the registries or stands on the list, so that these
    // are destroyed last.
    PropertyRegistry m_properties;
    FunctionRegistry m_functions;
    ScriptSettingList m_settings;
    std::unique_ptr<ExpressionParser> m_parser;
    QStringList m_errorTexts;
    QStringList m_warningTexts;
    QStringList m_referencedPaths;
    ElementMap m_lookupMap;
    ElementMap m_reportMap;
    std::array<ElementMap, ElementFamilyCount> m_families;
    QList<Element*> m_surveys;
    std::vector<std::unique_ptr<Element>> m_elements;
    // The destructor empties it before the elements: the sets observe elements.
    std::vector<std::unique_ptr<ARSet>> m_sets;
    // Destroyed after the elements, whose settings' call sites observe them.
    std::vector<std::unique_ptr<Counter>> m_inlineSelectors;
    AuditTrail* m_auditTrail = nullptr;
    int m_errorCount = 0;
    bool m_building = false;
    QString m_groupId;
    QString m_subjectId;
    int m_trialCount = 0;
    int m_blockCount = 0;
    int m_pendingStepCount = 0;
    bool m_recordingInProgress = false;
    std::array<int, 3> m_nameCounters{1, 1, 1};
    qint32 m_groupAssignmentCode = -1;
    QString m_scriptPath;
    QString m_fileName;
    QString m_baseFolder;

    // The built-ins, owned with the other elements (m_elements).
    Element* m_data = nullptr;
    Defaults* m_defaults = nullptr;
    Element* m_systemBeep = nullptr;
    VariableManager* m_variables = nullptr;
    Element* m_instruct = nullptr;
    Element* m_monkey = nullptr;
    Expressions* m_expressions = nullptr;
    Values* m_values = nullptr;
    Element* m_eyeTracker = nullptr;
    // Script objects of the devices, which do not exist yet.
    PropertyBag* m_mouse = nullptr;
    PropertyBag* m_joystick = nullptr;
    std::unique_ptr<PropertyBag> m_ownedMouse;
    std::unique_ptr<PropertyBag> m_ownedJoystick;
    std::array<bool, 5> m_declared{};
    QString m_startDateText;
    QString m_startTimeText;
    QDateTime m_startDateTime;
    bool m_speechRequested = false;
    bool m_voiceKeyRequested = false;
    bool m_joystickRequested = false;
    bool m_soundRequested = false;
    std::unique_ptr<WaveCache> m_waveCache;
    bool m_functionsRegistered = false;
    bool m_builtInsCreated = false;
    Element* m_currentExpt = nullptr;
    Element* m_currentBlock = nullptr;
    Element* m_currentTrial = nullptr;
    ColorSetting* m_currentScreenColor = nullptr;
    // The include files of the build: made by the first expandIncludes, kept for the script files.
    std::unique_ptr<IncludeExpander> m_includeExpander;
    // The trials by code while the script is built (trialCodes); observes the trials.
    std::unique_ptr<TrialCodeIndex> m_trialCodes;
};

} // namespace arvella
