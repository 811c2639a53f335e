#pragma once

#include "engine/expressions/ScriptSettingList.h"
#include "engine/model/Element.h"
#include "engine/model/FunctionRegistry.h"
#include "engine/model/PropertyBag.h"
#include "engine/model/PropertyRegistry.h"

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
class Counter;
class Element;
class ExpressionParser;
class RunContext;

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
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    QString name() const override;
    QString qualifiedName() const override;
    QString baseName() const override;
    QString typeName() const override;
    ElementTypeCode elementType() const override;
    bool isNamed() const override;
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
    // those whose groups include the participant to the run context's batch list. True when the
    // text holds a batch element: such a script builds nothing else.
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
};

} // namespace arvella
