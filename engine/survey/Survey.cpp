/*
 * Runs a survey as a block whose trials are survey pages, and writes the answers of a completed
 * run as one line to a data file of its own. validate opens that file, which writeData needs.
 * runPages calls begin to reset answers and history, then walks the page list through nextTrial,
 * which numbers the pages and records them in m_history. When a page is left with Back, move
 * replays the history until its last page is left forwards, and selection then goes on from there.
 * m_entryIndex, m_currentPageNumber and m_history are shared by these methods and have to stay in
 * step.
 */
#include "engine/survey/Survey.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/data/DataFile.h"
#include "engine/data/DataManager.h"
#include "engine/display/ARFont.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/files/Path.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/selection/ARSet.h"
#include "engine/survey/SurveyPage.h"

#include <exception>
#include <initializer_list>

namespace arvella {

namespace {

const QString Source = QStringLiteral("survey\\Survey");

// The lines that the engine errors of a survey name.
constexpr qint32 BeginFailedLine = 315;
constexpr qint32 PageFailedLine = 337;
constexpr qint32 MovedPageFailedLine = 434;

// A page whose response code equals this one was left backwards: runPages then hands over to move,
// and move steps to the page before.
constexpr qint32 BackCode = 5006;

const QLatin1String NotAPage{"Error running trial '%1'. A trial can not be run from within a survey."};
const QLatin1String UnusableLocation{"Unable to access the data file at \"%1\". Verify this is a valid path."};
const QLatin1String NameConflict{"The survey data file name '%1.%2' conflicts with the master data file name."};
const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String SurveySuffix{"_survey"};

DataManager* dataElement()
{
    // Null without a current script, or when its data element is of another type; the callers test
    // for that.
    Script* script = Script::current();
    return script != nullptr ? dynamic_cast<DataManager*>(script->dataElement()) : nullptr;
}

RunContext* runContext()
{
    Script* script = Script::current();
    return script != nullptr ? &script->runContext() : nullptr;
}

// The first font of the chain that is set, or null.
ARFont* firstSetFont(std::initializer_list<ARFont*> chain)
{
    for (ARFont* font : chain) {
        if (font != nullptr)
            return font;
    }
    return nullptr;
}

// The height of the first font of the chain that is set, else of the script's default font.
bool fontHeight(std::initializer_list<ARFont*> chain, ExpressionValue& value)
{
    ARFont* font = firstSetFont(chain);
    if (font == nullptr) {
        const Script* script = Script::current();
        font = script != nullptr && script->defaults() != nullptr ? script->defaults()->font() : nullptr;
    }
    if (font == nullptr)
        return false;
    value.setExtent(font->height());
    return true;
}

} // namespace

Survey::Survey(const QString& name)
    : Block(name, QString(), element::survey)
{
    initializeSurvey();
}

Survey::~Survey()
{
    // Lines of a run that was not stored at its end are not lost with the script.
    if (m_dataFile != nullptr && m_dataFile->hasRecords())
        m_dataFile->close();
}

void Survey::initializeSurvey()
{
    // The survey fires onblockbegin and onblockend itself, once each per run.
    setFiresBlockEvents(false);
    // The filter lets only survey pages pass. addMember makes the same test for the survey's own
    // members, which resetData, finish and writeData go through.
    trialList().memberFilter = [](const Element& member) { return member.elementType() == element::surveypage; };
    m_settings.leftMargin = std::make_unique<ExpressionSetting>(this, 10.0, ExpressionSetting::Horizontal, ARExtent::Pct);
    m_settings.rightMargin = std::make_unique<ExpressionSetting>(this, 10.0, ExpressionSetting::Horizontal, ARExtent::Pct);
    m_settings.topMargin = std::make_unique<ExpressionSetting>(this, 8.0, ExpressionSetting::Vertical, ARExtent::Pct);
    m_settings.itemSpacing = std::make_unique<ExpressionSetting>(this, 5.0, ExpressionSetting::Vertical, ARExtent::Pct);
}

// ---- Attributes --------------------------------------------------------------------------------

bool Survey::setAttribute(AttributeCommand& command)
{
    const QString& text = command.value;
    // These codes are refused first because the default case of the second switch would otherwise
    // pass them on to Block::setAttribute.
    switch (command.code) {
    // What a block has and a survey does not.
    case attr::bgstim:
    case attr::blockfeedback:
    case attr::correctmessage:
    case attr::correcttarget:
    case attr::errormessage:
    case attr::latencytarget:
    case attr::postinstructions:
    case attr::preinstructions:
    case attr::stop:
    case attr::trials:
        return refuseAttribute(*this, command.code);
    default:
        break;
    }
    setCurrentAttribute(attributeKeyword(command.code));
    try {
        switch (command.code) {
        case attr::pages: {
            // The entries are counted first, since the list is resized to that count before
            // parseEventList fills it. A count below 1 is accepted and leaves the page list as it
            // is.
            const qint64 count = measureEventList(text, command.code, this);
            if (count < 1)
                return true;
            if (!resizeEventList(trialList(), count)) {
                formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
                return false;
            }
            const int result = parseEventList(trialList(), text, ElementFamily::Trials);
            // The members are registered whatever the parse result was; addMember turns away null
            // and anything that is not a survey page.
            for (Element* member : trialList().members())
                addMember(member);
            return result >= 0;
        }
        case attr::encrypt: {
            int mode = -1;
            QString key;
            if (parseEncrypt(text, mode, key) < 0)
                return false;
            // Once this is 0 or 1 the survey decides for itself, and the data element's switch and
            // key are no longer used. A key is kept only when encryption is on and the text has a
            // parenthesis; otherwise one set earlier is dropped.
            m_encrypt = mode == SwitchTrue ? 1 : 0;
            m_encryptionKey = mode == SwitchTrue && text.contains(QLatin1Char('(')) ? key : QString();
            return true;
        }
        case attr::file:
            return parseQuotedString(text, m_file) >= 0;
        case attr::password:
            return parseQuotedString(text, m_password) >= 0;
        case attr::userid:
            return parseQuotedString(text, m_userId) >= 0;
        case attr::separatefiles: {
            bool separate = false;
            if (parseBoolean(text, separate) < 0)
                return false;
            m_separateFiles = separate ? 1 : 0;
            return true;
        }
        default: {
            // -2 means that the code is no survey setting. The settings are asked before Block, so
            // they win for a code that both know.
            const int result = m_settings.apply(*this, command);
            if (result != -2)
                return result >= 0;
            return Block::setAttribute(command);
        }
        }
    } catch (const std::exception&) {
        reportError(QString(UnableToParse));
        return false;
    }
}

bool Survey::addMember(Element* member)
{
    if (member == nullptr || member->elementType() != element::surveypage)
        return false;
    return Block::addMember(member);
}

void Survey::validate()
{
    // The file is opened once: a later validate finds m_dataFile set and keeps it.
    openDataFile();
    Block::validate();
}

// ---- The data file -----------------------------------------------------------------------------

bool Survey::encrypts() const
{
    // -1 is the unset state, in which the data element decides. A survey that switches encryption
    // off stays unencrypted even when the data element encrypts.
    if (m_encrypt != -1)
        return m_encrypt == 1;
    const DataManager* data = dataElement();
    return data != nullptr && data->encrypt() == 1;
}

QString Survey::dataFileName() const
{
    const DataManager* data = dataElement();
    // The main file's base name is needed only for the comparison below. When the data element
    // gives none, it is taken from its file name.
    QString mainBase = data != nullptr ? data->fileBaseName() : QString();
    if (mainBase.isEmpty() && data != nullptr)
        mainBase = Path::completeBaseName(data->dataFileName());
    QString base = name();
    // A survey named Demo beside a main file demo gets the name Demo_survey. Case is ignored
    // because Windows treats names that differ only in case as the same file.
    if (base.compare(mainBase, Qt::CaseInsensitive) == 0)
        base += SurveySuffix;
    return base;
}

QString Survey::dataFileExtension() const
{
    const Script* script = Script::current();
    const bool encrypted = encrypts();
    // The script file's kind selects the pair of extensions, and encryption selects one of the
    // two.
    if (script != nullptr && isLegacyFile(script->scriptPath()))
        return encrypted ? QStringLiteral("arv") : QStringLiteral("dat");
    return encrypted ? QStringLiteral("ardatc") : QStringLiteral("ardat");
}

void Survey::openDataFile()
{
    if (m_dataFile)
        return;
    // The data element prepares its file first, because its names, path and location are read
    // further down to place the survey's file and to detect a conflict.
    DataManager* data = dataElement();
    if (data != nullptr)
        data->prepareDataFile();
    const QString extension = dataFileExtension();

    QString file = m_file;
    bool absolute = false;
    const PathKind kind = Path::kind(file, &absolute);
    if (!file.isEmpty() && absolute) {
        m_location = file;
        // An absolute path with a file name is used as it stands, and the base name stays empty
        // unless the path is a mail or web address. An absolute path without a file name gets the
        // survey's own file name as base name.
        if (Path::hasFileName(file)) {
            const bool address = kind == PathKind::Mailto || kind == PathKind::Http || kind == PathKind::Https;
            m_baseName = address ? dataFileName() : QString();
        } else {
            m_baseName = dataFileName();
            // For https the location is completed to a full target here. With the extension ardat
            // and a survey named demo, a location ending in /data becomes one ending in
            // /data/demo.ardat.
            if (kind == PathKind::Https) {
                Path::ensureTrailingSeparator(m_location);
                m_location += m_baseName + QLatin1Char('.') + extension;
            }
        }
    } else {
        // Beside the main data file, under the survey's own name or the name /file gives.
        m_baseName = file.isEmpty() ? dataFileName() : Path::completeBaseName(file);
        if (data != nullptr && !data->dataFilePath().isEmpty())
            m_location = data->dataFilePath();
        else
            m_location = data != nullptr ? data->location() : QString();
    }

    const bool encrypted = encrypts();
    // The survey's own key when it sets /encrypt; else the data element's.
    const QString key = m_encrypt != -1 ? m_encryptionKey : (data != nullptr ? data->encryptionKey() : QString());
    // Same rule as for encryption: the survey's own value, else the data element's, else false.
    const bool separate = m_separateFiles != -1 ? m_separateFiles == 1 : data != nullptr && data->separateFiles() == 1;
    // The object is kept even when openLocation fails below, so writeData still has a file to hand
    // its lines to, and openDataFile does not start over.
    m_dataFile = std::make_unique<DataFile>(this, encrypted, key, separate, false);
    setCurrentAttribute(attributeKeyword(attr::file));
    if (!m_dataFile->openLocation(m_location, m_baseName)) {
        reportError(QString(UnusableLocation).arg(m_location));
    } else if (data != nullptr && m_dataFile->filePath() == data->dataFilePath()
               && m_dataFile->baseName() == data->dataFileBaseName()) {
        // Path and base name both equal mean that the survey would share the main data file.
        // dataFileName avoids this with its suffix, but a name taken from /file does not pass
        // through it.
        reportError(QString(NameConflict).arg(m_dataFile->baseName(), extension));
    }
    setCurrentAttribute(QString());
}

void Survey::resetData()
{
    const Script* script = Script::current();
    // The values are read anew at each begin. Without a script they are empty, but the columns
    // stay, so the layout of the line does not change.
    m_fixedColumns = {
        {QStringLiteral("date"), script != nullptr ? script->startDateText() : QString()},
        {QStringLiteral("time"), script != nullptr ? script->startTimeText() : QString()},
        {QStringLiteral("group"), script != nullptr ? script->groupId() : QString()},
        {QStringLiteral("subject"), script != nullptr ? script->subjectId() : QString()},
        {QStringLiteral("build"), webIdentity().versionText},
    };
    // writeData collects from these same pages, whether or not they were shown in the run, so
    // answers left from an earlier run would end up in the new line.
    for (SurveyPage* page : pagesInColumnOrder())
        page->resetAnswers();
}

QList<SurveyPage*> Survey::pagesInColumnOrder() const
{
    // The order follows the members and not the path a participant took, so that the columns do
    // not depend on branching or Back. A page is followed by its child pages, and a page met twice
    // keeps its first place: members A and B, where A has the children C and B, give A, C, B.
    QList<SurveyPage*> pages;
    const auto add = [&pages](SurveyPage* page) {
        if (page != nullptr && !pages.contains(page))
            pages.append(page);
    };
    for (Element* member : members()) {
        auto* page = dynamic_cast<SurveyPage*>(member);
        add(page);
        if (page != nullptr) {
            for (SurveyPage* child : page->childPages())
                add(child);
        }
    }
    return pages;
}

QString Survey::cell(const QString& text)
{
    QString cell = text;
    // The pair of carriage return and line feed goes first, so that it becomes one space; replaced
    // singly it would become two. Tabs go as well, since they separate the columns.
    cell.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
    cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
    cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return cell;
}

bool Survey::writeData()
{
    const DataManager* data = dataElement();
    // With recording switched off there is nothing to write, which counts as success.
    if (data == nullptr || !data->recordsData() || !recordData())
        return true;
    if (!m_dataFile)
        return false;

    // Both lines are filled in the same loops, which keeps a value under its column name. A tab
    // follows each cell, the last one included.
    QString header;
    QString values;
    for (const auto& [column, value] : m_fixedColumns) {
        header += cell(column) + QLatin1Char('\t');
        values += cell(value) + QLatin1Char('\t');
    }
    for (SurveyPage* page : pagesInColumnOrder()) {
        for (const auto& [column, value] : page->answerList()) {
            header += cell(column) + QLatin1Char('\t');
            values += cell(value) + QLatin1Char('\t');
        }
    }
    header += QStringLiteral("\r\n");
    // The condition below calls existingSize last, and only while labels are on and the file has
    // no records yet. The order matters because that call can move a file aside.
    values += QStringLiteral("\r\n");

    // A file of another layout is moved aside by existingSize, and a new one started.
    if (data->labels() && !m_dataFile->hasRecords() && m_dataFile->existingSize(header) == 0
        && !m_dataFile->write(header, false))
        return false;
    return m_dataFile->write(values, true);
}

bool Survey::dataFileWasWritten() const
{
    return m_dataFile != nullptr && m_dataFile->hasRecords();
}

bool Survey::closeDataFile()
{
    return m_dataFile == nullptr || m_dataFile->close();
}

// ---- Run ---------------------------------------------------------------------------------------

bool Survey::run(qint32 blockNumber, qint32)
{
    startRun(blockNumber);
    return runPages();
}

bool Survey::begin()
{
    // A survey already begun keeps its answers and history. The mark is set at the very end, so a
    // failing Block::begin leaves the data untouched.
    if (isBegun())
        return true;
    if (!Block::begin())
        return false;
    resetData();
    m_history.clear();
    setBegun(true);
    return true;
}

void Survey::finish()
{
    // runPages calls this on the way out even when begin failed; the test then skips the work
    // below.
    if (!isBegun())
        return;
    Block::finish();
    for (Element* member : members()) {
        if (auto* page = dynamic_cast<SurveyPage*>(member))
            page->finish();
    }
    m_questionCounter = 0;
    setBegun(false);
}

Trial* Survey::nextTrial(Trial* trial)
{
    // The page is numbered and recorded as soon as it is selected, before anyone knows whether it
    // will run. A caller that does not run it has to undo both, as runPages does for a skipped
    // page.
    Trial* next = Block::nextTrial(trial);
    if (next == nullptr)
        return nullptr;
    auto* page = dynamic_cast<SurveyPage*>(next);
    if (page == nullptr) {
        // A branch or a list can still name a trial of another kind.
        reportError(QString(NotAPage).arg(next->baseName()));
        // Null ends the chain of the current list entry, and runPages goes on with the next entry.
        return nullptr;
    }
    ++m_currentPageNumber;
    HistoryEntry entry;
    entry.page = page;
    entry.listPosition = listPosition();
    // The position and member of the set are saved with the list position, because
    // restoreSelection needs all three to put the selection back as it was for this page.
    if (ARSet* set = currentEntry()) {
        entry.memberPosition = set->position();
        entry.member = set->currentMember();
    }
    m_history.push_back(entry);
    return page;
}

void Survey::restoreSelection(const HistoryEntry& entry)
{
    setListPosition(entry.listPosition);
    // m_entryIndex is the loop counter of runPages. Setting it here makes that loop go on from the
    // entry of the restored page.
    m_entryIndex = entry.listPosition;
    if (ARSet* set = currentEntry())
        set->restoreSelection(entry.memberPosition, entry.member);
}

bool Survey::runPage(SurveyPage* page, qint32 failureLine)
{
    m_currentPage = page;
    page->setRunPosition(qint32(m_entryIndex));
    if (page->run(blockNumber(), m_currentPageNumber))
        return true;
    reports::reportEngineError(failureLine, Source);
    return false;
}

bool Survey::move(qsizetype position, bool forward)
{
    // position is the index, from 0, of the page just left, and the history must not be empty. The
    // history itself is not changed here. Back on the third of 3 pages runs index 1; left
    // forwards, index 2 runs again; left forwards once more, the target 3 lies past the end and
    // move returns.
    Script* script = Script::current();
    for (;;) {
        // Back on the first page stays at index 0, so that page runs again.
        const qsizetype target = forward ? position + 1 : qMax<qsizetype>(position - 1, 0);
        if (target >= qsizetype(m_history.size())) {
            // Past the last page run: selection goes on from where it stopped.
            const HistoryEntry& last = m_history.back();
            restoreSelection(last);
            m_currentPage = last.page;
            return true;
        }
        const HistoryEntry& entry = m_history[std::size_t(target)];
        // Selection and numbering are put back before the page runs. When going back to a page
        // whose first question is number 4, the counter is set to 3, so that its numbering starts
        // at 4 again. Going forward leaves the counter as the page before left it.
        restoreSelection(entry);
        if (!forward)
            m_questionCounter = entry.page->firstQuestionNumber() - 1;
        // -1 for a step back, 1 for a step forward, and 0 when Back was chosen on the first page.
        // The trial counts of survey and script follow by the same amount and do not fall below 0.
        const qint32 step = qint32(target - position);
        m_currentPageNumber = qint32(target) + 1;
        setTrialCount(qMax(trialCount() + step, 0));
        if (script != nullptr)
            script->setTrialCount(qMax(script->trialCount() + step, 0));
        if (!runPage(entry.page, MovedPageFailedLine))
            return false;
        // An abort is no failure: true is returned and the caller tests isAborted itself. False
        // means that a page could not be run.
        if (isAborted())
            return true;
        position = target;
        forward = entry.page->responseCode() != BackCode;
    }
}

bool Survey::runPages()
{
    // The request is cleared first, so that one left from an earlier block does not carry over
    // into this survey.
    RunContext* context = runContext();
    if (context != nullptr)
        context->stopFlags().skipBlockRequested = false;
    if (shouldSkip())
        return true;

    Script* script = Script::current();
    // The colour is passed as a pointer into this survey, so the exits after this point set it
    // back to null.
    if (script != nullptr)
        setCurrentScreenColor(&screenColor());
    clearAndPresent();
    fireEvent(attr::onblockbegin);
    // The event can abort the run. begin has not been called at this point, so no finish is
    // needed.
    if (isAborted()) {
        setCurrentScreenColor(nullptr);
        return true;
    }

    bool result = true;
    if (!begin()) {
        reports::reportEngineError(BeginFailedLine, Source);
        result = false;
    } else {
        drawBackground();
        m_currentPage = nullptr;
        m_currentPageNumber = 0;
        bool completed = true;
        // The counter starts at 1 and is a member because restoreSelection, called from move, sets
        // it too.
        for (m_entryIndex = 1; completed && m_entryIndex <= trialList().size(); ++m_entryIndex) {
            setListPosition(m_entryIndex);
            // Null asks for the first page of this entry; further down, nextTrial(page) asks for
            // what follows a page, and null as its result ends the entry.
            Trial* trial = nextTrial(nullptr);
            while (trial != nullptr) {
                // The cast holds because nextTrial returns survey pages or null.
                auto* page = static_cast<SurveyPage*>(trial);
                if (isAborted()) {
                    completed = false;
                    break;
                }
                if (page->shouldSkip()) {
                    // A page skipped is no page of the history.
                    m_history.pop_back();
                    // Undoes what nextTrial counted. After 2 pages run, a skipped third one takes
                    // the number from 3 back to 2, and the next page becomes number 3.
                    --m_currentPageNumber;
                    trial = nextTrial(page);
                    continue;
                }
                if (!runPage(page, PageFailedLine)) {
                    result = false;
                    completed = false;
                    break;
                }
                if (page->responseCode() == BackCode) {
                    // The page just run is the last entry of the history, so the way back starts
                    // from its index.
                    if (!move(qsizetype(m_history.size()) - 1, false)) {
                        result = false;
                        completed = false;
                        break;
                    }
                    if (isAborted()) {
                        completed = false;
                        break;
                    }
                    // move has returned because the last page of the history was left forwards, so
                    // selection continues from that page.
                    page = m_history.back().page;
                }
                trial = nextTrial(page);
            }
        }
        // An aborted or failed run fires no onblockend and writes no line here. In a completed one
        // the event comes first, then the line, and finish last.
        if (completed) {
            fireEvent(attr::onblockend);
            // A line the file did not take stays in the run's text for the backup save, which
            // the file reports.
            writeData();
        }
    }

    // These steps are shared by completed, aborted and failed runs, including one whose begin
    // failed.
    finish();
    m_currentPage = nullptr;
    setCurrentScreenColor(nullptr);
    clearAndPresent();
    return result;
}

QString Survey::response()
{
    // runPages sets the page to null before the first page and at the end, so outside a run the
    // response is empty.
    return m_currentPage != nullptr ? m_currentPage->response() : QString();
}

// ---- Properties --------------------------------------------------------------------------------

bool Survey::providesProperty(PropertyCode code, bool& readOnly) const
{
    switch (code) {
    case prop::currentpagenumber:
    case prop::currentquestionnumber:
    case prop::encrypt:
    case prop::encryptionkey:
    case prop::file:
    case prop::fullpath:
    case prop::filename:
        readOnly = true;
        return true;
    case prop::pagefontheight:
    case prop::userid:
    case prop::password:
        readOnly = false;
        return true;
    default:
        // Set before the test because isSettingProperty gets no readOnly to fill in. Block is
        // asked only when the code is no setting, and receives the variable to set.
        readOnly = false;
        return SurveySettings::isSettingProperty(code) || Block::providesProperty(code, readOnly);
    }
}

bool Survey::getProperty(Property& property, ExpressionValue& value)
{
    const SurveySettings& s = m_settings;
    const auto pixels = [&value](ExpressionSetting* setting) {
        // A setting that is null reads as the text undefined and not as 0, and the read still
        // succeeds.
        if (setting == nullptr)
            value.setString(QStringLiteral("undefined"));
        else
            value.setInt64(setting->evaluateInteger());
        return true;
    };
    switch (property.code()) {
    case prop::backlabel:
        value.setQuotedString(s.backLabel);
        return true;
    case prop::nextlabel:
        value.setQuotedString(s.nextLabel);
        return true;
    case prop::finishlabel:
        value.setQuotedString(s.finishLabel);
        return true;
    case prop::currentpagenumber:
        value.setInt(m_currentPageNumber);
        return true;
    case prop::currentquestionnumber:
        value.setInt(m_questionCounter);
        return true;
    case prop::encrypt:
        value.setBool(encrypts());
        return true;
    case prop::encryptionkey:
        value.setQuotedString(m_encryptionKey);
        return true;
    case prop::password:
        value.setQuotedString(m_password);
        return true;
    case prop::userid:
        value.setQuotedString(m_userId);
        return true;
    case prop::file:
        value.setQuotedString(m_file);
        return true;
    case prop::filename:
        // Before the data file is opened, the name worked out so far is given.
        value.setQuotedString(m_dataFile ? m_dataFile->baseName() : m_baseName);
        return true;
    case prop::fullpath:
        value.setQuotedString(m_dataFile ? m_dataFile->filePath() : QString());
        return true;
    case prop::fontheight:
        // The font chains below run from the most specific to the most general. With only a page
        // font set, the item font height reads that font; with none set, fontHeight turns to the
        // script's default font.
        return fontHeight({s.font.get()}, value);
    case prop::pagefontheight:
        return fontHeight({s.pageFont.get(), s.font.get()}, value);
    case prop::itemfontheight:
        return fontHeight({s.itemFont.get(), s.pageFont.get(), s.font.get()}, value);
    case prop::responsefontheight:
        return fontHeight({s.responseFont.get(), s.itemFont.get(), s.pageFont.get(), s.font.get()}, value);
    case prop::subcaptionfontheight:
        return fontHeight({s.subcaptionFont.get(), s.itemFont.get(), s.pageFont.get(), s.font.get()}, value);
    case prop::leftmargin:
        return pixels(s.leftMargin.get());
    case prop::rightmargin:
        return pixels(s.rightMargin.get());
    case prop::topmargin:
        return pixels(s.topMargin.get());
    case prop::itemspacing:
        return pixels(s.itemSpacing.get());
    case prop::navigationbuttonwidth:
        return pixels(s.buttonWidth.get());
    case prop::navigationbuttonheight:
        return pixels(s.buttonHeight.get());
    case prop::showbackbutton:
        // Anything but 0 reads as true, so -1 does as well.
        value.setBool(s.showBackButton != 0);
        return true;
    case prop::showquestionnumbers:
        value.setBool(s.showQuestionNumbers != 0);
        return true;
    case prop::showpagenumbers:
        // Here -1 and 1 read as true, and other values as false.
        value.setBool(s.showPageNumbers == -1 || s.showPageNumbers == 1);
        return true;
    default:
        return Block::getProperty(property, value);
    }
}

bool Survey::setProperty(Property& property, const ExpressionValue& value)
{
    bool result = true;
    // The return value tells whether the settings took the property, and result whether the write
    // succeeded. The font heights are left to the switch below.
    if (m_settings.setProperty(*this, property.code(), value, result))
        return result;
    SurveySettings& s = m_settings;
    switch (property.code()) {
    case prop::fontheight:
        return SurveySettings::setFontHeight(*this, s.font, s.font.get(), value);
    case prop::pagefontheight:
        // The setter gets the font slot of this level and the first set font of the chain that
        // getProperty reads. With no page font set, the survey font goes along as the second.
        return SurveySettings::setFontHeight(*this, s.pageFont, firstSetFont({s.pageFont.get(), s.font.get()}), value);
    case prop::itemfontheight:
        return SurveySettings::setFontHeight(*this, s.itemFont,
                                             firstSetFont({s.itemFont.get(), s.pageFont.get(), s.font.get()}), value);
    case prop::responsefontheight:
        return SurveySettings::setFontHeight(
            *this, s.responseFont, firstSetFont({s.responseFont.get(), s.itemFont.get(), s.pageFont.get(), s.font.get()}),
            value);
    case prop::subcaptionfontheight:
        return SurveySettings::setFontHeight(
            *this, s.subcaptionFont,
            firstSetFont({s.subcaptionFont.get(), s.itemFont.get(), s.pageFont.get(), s.font.get()}), value);
    case prop::password:
        m_password = valueToString(value.resolved());
        return true;
    case prop::userid:
        m_userId = valueToString(value.resolved());
        return true;
    default:
        return Block::setProperty(property, value);
    }
}

} // namespace arvella
