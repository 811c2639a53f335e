/*
 * Turns the columns chosen for a data element into one line of text per recorded trial, and hands
 * header, rows and audit entries to DataFile objects that store them. Attributes fill the settings
 * first; build() then settles the base name and creates the data file, so a setting changed later
 * no longer reaches that file's construction. The first recorded trial opens the element, which
 * adds the audit file, the default columns and the header, and close() stores both files. Header
 * and rows walk the same column list with fresh counters and add exactly one cell per column,
 * which keeps each label above its values.
 */
#include "engine/data/DataManager.h"

#include "engine/data/DataFile.h"
#include "engine/data/TrialRunFacts.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/files/Path.h"
#include "engine/flow/Event.h"
#include "engine/flow/Trial.h"
#include "engine/host/ComputerBase.h"
#include "engine/host/EngineReports.h"
#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Property.h"
#include "engine/responses/Response.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Stimulus.h"

#include <QUrl>

#include <algorithm>
#include <cstring>
#include <exception>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String ObsoleteCommand{"This command is obsolete and will be ignored."};
const QLatin1String UnusableLocation{"Unable to access the data file at \"%1\". Verify this is a valid path."};
const QLatin1String UserIdRequired{"Must specify /userid for data location '%1'."};
const QLatin1String InvalidExpression{"Invalid expression '%1'"};
// Relative to the service host. It serves as the location of a hosted run in two places: as the
// default at construction, and in place of a relative location when the file is prepared.
const QLatin1String UploadServicePath{"data/upload4.ashx"};

// The codes of the built-in columns (DataManager::BuiltInColumns).
enum Column : int {
    // Each code is the position of its name in BuiltInColumns, so latency is 8 in both. A new
    // column goes in at the same place in both lists, or every later column writes another one's
    // value.
    BlockCode = 0,
    BlockNum,
    BlockTimeout,
    Build,
    Correct,
    Date,
    Group,
    InWindow,
    Latency,
    Memory,
    PostTrialPause,
    PreTrialPause,
    ResponseColumn,
    StimulusColumn,
    StimulusHPos,
    StimulusItem,
    StimulusNumber,
    StimulusOnset,
    StimulusVPos,
    StringColumn,
    Subject,
    Time,
    TrialCode,
    TrialData,
    TrialDuration,
    TrialNum,
    TrialTimeout,
    WindowCenter,
};

// The running counters of the column families that take consecutive entries of a list:
// stimulus and stimulusitem share one.
struct FamilyCounters
{
    // Every counter starts at 0 for each header and each row. The header raises it before use and
    // numbers labels from 1, while a row uses it before raising it and indexes entries from 0.
    int stimulus = 0;
    int horizontal = 0;
    int number = 0;
    int onset = 0;
    int vertical = 0;
    int trialData = 0;

    // The counter of the column's family, or null for a column of no family.
    int* of(int column)
    {
        switch (column) {
        // With the columns stimulus, stimulusitem and stimulusnumber, the first two take stimulus
        // 0 and stimulus 1 because they share a counter, and stimulusnumber starts again at
        // stimulus 0. The labels are stimulus1, stimulusitem2 and stimulusnumber1.
        case StimulusColumn:
        case StimulusItem:
            return &stimulus;
        case StimulusHPos:
            return &horizontal;
        case StimulusNumber:
            return &number;
        case StimulusOnset:
            return &onset;
        case StimulusVPos:
            return &vertical;
        case TrialData:
            return &trialData;
        // Also reached with -1, the code of a column that is no built-in one, so callers may pass
        // the result of builtInColumn unchecked.
        default:
            return nullptr;
        }
    }
};

Script* currentScript()
{
    return Script::current();
}

// A run of the engine for another host than the desktop (a web page or a player).
bool isHostedRun()
{
    return webIdentity().applicationMode != 0;
}

// Every trial class of the script's trial family (the placeholder is none).
QList<Trial*> scriptTrials()
{
    QList<Trial*> trials;
    if (const Script* script = currentScript()) {
        for (Element* element : script->family(ElementFamily::Trials)) {
            if (auto* trial = dynamic_cast<Trial*>(element))
                trials.append(trial);
        }
    }
    return trials;
}

// A missing setting counts as 0, so the column still gets a cell.
qint64 evaluatedOrZero(ExpressionSetting* setting)
{
    return setting != nullptr ? setting->evaluateInteger() : 0;
}

} // namespace

bool DataManager::isDecimalInteger(const QString& text)
{
    // Without this test the empty text would pass, since all_of is true for an empty range. Only
    // the digits 0 to 9 count: a sign, a space or a digit of another script makes the text no
    // integer.
    if (text.isEmpty())
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Must stay in ascending strcmp order, because builtInColumn searches it by halves; a name out of
// order could be missed. Its order is also that of the Column codes.
const char* const DataManager::BuiltInColumns[] = {
    "blockcode",      "blocknum",       "blocktimeout",  "build",         "correct",       "date",
    "group",          "inwindow",       "latency",       "memory",        "posttrialpause", "pretrialpause",
    "response",       "stimulus",       "stimulushpos",  "stimulusitem",  "stimulusnumber", "stimulusonset",
    "stimulusvpos",   "string",         "subject",       "time",          "trialcode",     "trialdata",
    "trialduration",  "trialnum",       "trialtimeout",  "windowcenter",
};

// Gives the Column code of the name, or -1 when it is none. The match is exact and case-sensitive,
// so "Latency" is not the built-in column and is looked up as a property instead.
int DataManager::builtInColumn(const QString& text)
{
    // The names are lower-case: a text that does not start with a lower-case letter is none.
    if (text.isEmpty() || text.front() < u'a' || text.front() > u'z')
        return -1;
    // Characters outside Latin-1 are lost in this conversion, which is why the original text is
    // compared once more after the search.
    const QByteArray key = text.toLatin1();
    const auto* const begin = std::begin(BuiltInColumns);
    const auto* const end = std::end(BuiltInColumns);
    const auto* found = std::lower_bound(begin, end, key, [](const char* name, const QByteArray& wanted) {
        return std::strcmp(name, wanted.constData()) < 0;
    });
    // The search gives the first name not below the key, which need not be equal: "dat" lands on
    // "date" and is refused here. The comparison of the byte arrays also refuses a key with an
    // embedded NUL, where strcmp would stop early.
    if (found == end || key != QByteArray(*found) || text != QLatin1String(*found))
        return -1;
    return int(found - begin);
}

// ---- Construction ------------------------------------------------------------------------------

DataManager::DataManager() : Element(QString(), QString(), element::data)
{
    initialize();
}

DataManager::DataManager(const QString& name, ElementTypeCode type) : Element(name, QString(), type)
{
    initialize();
}

void DataManager::initialize()
{
    // A tab separates the cells until the format attribute sets another separator.
    m_separator = QStringLiteral("\t");
    // A run for a web or player host sends its data to the service unless the script says
    // otherwise.
    if (isHostedRun())
        m_location = serviceHostUrl(QString(UploadServicePath)).toString(QUrl::FullyEncoded);
}

DataManager::~DataManager()
{
    // Stores the rows of a run that nobody closed. It has to happen while this object is still
    // whole, because the files keep a pointer to it as their owner.
    if (m_opened)
        close();
    // The script would otherwise keep a pointer to a destroyed element. Another element's audit
    // trail is left alone.
    if (Script* script = currentScript(); script != nullptr && script->auditTrail() == this)
        script->setAuditTrail(nullptr);
}

// ---- Properties --------------------------------------------------------------------------------

void DataManager::registerProperties()
{
    Element::registerProperties();
    // The three properties registered with false, recorddata, userid and password, are the ones
    // setProperty accepts; the two lists have to change together.
    const PropertyCode defaultCode = defaultPropertyCode();
    addProperty(prop::encrypt, true, -1, defaultCode);
    addProperty(prop::encryptionkey, true, -1, defaultCode);
    addProperty(prop::file, true, -1, defaultCode);
    addProperty(prop::filename, true, -1, defaultCode);
    addProperty(prop::fullpath, true, -1, defaultCode);
    addProperty(prop::recorddata, false, -1, defaultCode);
    addProperty(prop::userid, false, -1, defaultCode);
    addProperty(prop::password, false, -1, defaultCode);
}

bool DataManager::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::encrypt:
        // Encryption is on only when the stored value is exactly 1, the same test that the
        // extension and the file's construction use.
        value.setInt(m_encrypt == 1 ? 1 : 0);
        return true;
    case prop::encryptionkey:
        value.setQuotedString(m_encryptionKey);
        return true;
    case prop::file:
        value.setQuotedString(m_location);
        return true;
    case prop::filename:
        value.setQuotedString(m_baseName);
        return true;
    case prop::fullpath:
        // Empty until prepareDataFile has created the data file.
        value.setQuotedString(dataFilePath());
        return true;
    case prop::recorddata:
        value.setInt(m_recordData ? 1 : 0);
        return true;
    case prop::userid:
        value.setQuotedString(m_userId);
        return true;
    case prop::password:
        value.setQuotedString(m_password);
        return true;
    default:
        return Element::getProperty(property, value);
    }
}

bool DataManager::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::recorddata:
        // Takes effect with the next trial, since shouldRecord looks at the flag for every row.
        // Setting it to false leaves an opened file open, and close() still stores the rows
        // written so far.
        m_recordData = value.resolved().isTrue();
        return true;
    case prop::userid:
        m_userId = valueToString(value.resolved());
        return true;
    case prop::password:
        m_password = valueToString(value.resolved());
        return true;
    default:
        return false;
    }
}

// ---- Attributes and the build ------------------------------------------------------------------

bool DataManager::setAttribute(AttributeCommand& command)
{
    // Messages reported while the value is parsed name this attribute. A code of -1 has no keyword
    // to look up, so the name from the command is used.
    setCurrentAttribute(command.code == -1 ? command.name : attributeKeyword(command.code));
    try {
        const QString& text = command.value;
        switch (command.code) {
        case attr::audit:
            return parseBoolean(text, m_audit) >= 0;
        case attr::columns:
            // A second columns attribute replaces the first rather than adding to it. The flag is
            // set before parsing, so even an empty list counts as given and the default columns
            // stay out.
            m_columns.clear();
            m_columnsGiven = true;
            return parseColumns(text, m_columns) >= 0;
        case attr::encrypt: {
            int mode = -1;
            // Mode and key are parsed into locals, so a value that cannot be parsed leaves the
            // present encryption settings as they were.
            QString key = m_encryptionKey;
            if (parseEncrypt(text, mode, key) < 0)
                return false;
            m_encrypt = mode == SwitchTrue ? 1 : 0;
            // true alone encrypts with the default file password, which is kept as the empty key
            // (the files' own rule for it), so that it never shows in the encryptionkey property.
            if (mode != SwitchTrue || !text.contains(QLatin1Char('(')))
                m_encryptionKey.clear();
            else
                m_encryptionKey = key;
            return true;
        }
        case attr::file:
            return parseQuotedString(text, m_location) >= 0;
        case attr::format:
            return parseDataFormat(text, m_separator, m_format) >= 0;
        case attr::header:
            reportWarning(ObsoleteCommand);
            // Accepted with a warning, so that a script still using the attribute is not rejected
            // for it.
            return true;
        case attr::labels:
            return parseBoolean(text, m_labels) >= 0;
        case attr::password:
            return parseQuotedString(text, m_password) >= 0;
        case attr::separatefiles: {
            // The member is a number rather than a bool, so the value is parsed into a local
            // first; a failed parse leaves the member unchanged.
            bool separate = false;
            const int end = parseBoolean(text, separate);
            if (end < 0)
                return false;
            m_separateFiles = separate ? 1 : 0;
            return true;
        }
        case attr::userid:
            return parseQuotedString(text, m_userId) >= 0;
        default:
            return Element::setAttribute(command);
        }
    } catch (const std::exception&) {
        // An exception from a parser ends here as an ordinary error on the current attribute, and
        // the false result reads like any other failed parse.
        reportError(UnableToParse);
        return false;
    }
}

void DataManager::build()
{
    Element::build();
    // Runs once the attributes are in, because the location, the encryption and the separate files
    // setting all go into the file when it is created.
    prepareDataFile();
}

// Follows the lookup trialCells makes for a column that is not built in: the parent's property
// first, then the script's. No block is running yet, so the block schema stands for the parent.
bool DataManager::isKnownColumn(const QString& column) const
{
    const int code = lookupKeyword(column.toLower(), PropertyKeywords, PropertyCount);
    if (code >= 0 && elementSchema(element::block).hasProperty(code))
        return true;
    const Script* script = currentScript();
    return script != nullptr && script->findProperty(column, nullptr) != nullptr;
}

void DataManager::validate()
{
    for (const QString& column : std::as_const(m_columns)) {
        if (column.isEmpty() || builtInColumn(column) >= 0 || isKnownColumn(column))
            continue;
        // Only an indexed property ("values.list.2") must name something now; any other column
        // that names nothing is reported in each row it leaves empty.
        const qsizetype dot = column.lastIndexOf(QLatin1Char('.'));
        // For "values.list.2" the last dot is at 11, "2" is an integer and "values.list" is looked
        // up; if that names nothing the column is reported. A column such as "block.score" ends in
        // no integer and passes here.
        if (dot < 0 || !isDecimalInteger(column.mid(dot + 1)) || isKnownColumn(column.left(dot)))
            continue;
        setCurrentAttribute(attributeKeyword(attr::columns));
        formatSettingError(QString(parserMessage::InvalidSetting), column);
    }
    validateUserId();
    setCurrentAttribute(QString());
}

void DataManager::validateUserId()
{
    // The id tested is that of the run, from the web identity, and not the userid attribute. Only
    // a location on the maker's own site needs it.
    if (isSiteLocation() && webIdentity().runUserId.isEmpty()) {
        setCurrentAttribute(attributeKeyword(attr::file));
        reportError(QString(UserIdRequired).arg(m_location));
    }
}

// ---- The data file -----------------------------------------------------------------------------

QString DataManager::defaultBaseName() const
{
    const Script* script = currentScript();
    return script != nullptr ? Path::completeBaseName(script->scriptPath()) : QString();
}

// Has to give the same endings as DataFileBase::extension for a data file: prepareDataFile cuts
// this ending off the location to find the base name, and the file forms its name with its own.
QString DataManager::extension() const
{
    const Script* script = currentScript();
    if (script != nullptr && isLegacyFile(script->scriptPath()))
        return m_encrypt == 1 ? QStringLiteral("arv") : QStringLiteral("dat");
    return m_encrypt == 1 ? QStringLiteral("ardatc") : QStringLiteral("ardat");
}

// The base name by the location:
// - none given: the default base name, and the location is that name with the extension, beside
//   the script;
// - absolute with a file name: that name's complete base name (for mail and http(s) addresses the
//   default base name);
// - absolute without a file name: the default base name;
// - relative: the location's last part without the extension (a folder's last name for "out/"):
//   "out/x.ardat" is x, written as out/x.ardat. A hosted run then sends to the service.
bool DataManager::prepareDataFile()
{
    // The file is created once. Later calls, from open() or for a companion file, keep it and the
    // names settled then.
    if (m_dataFile)
        return true;
    const QString extension = this->extension();
    if (m_location.isEmpty()) {
        m_baseName = defaultBaseName();
        // The location is filled in here and then takes the relative branch below. For a base name
        // "stroop" it becomes "stroop.ardat", and cutting the ending gives "stroop" again.
        Path::combine(m_location, QString(), m_baseName, extension);
    }

    bool absolute = false;
    const PathKind kind = Path::kind(m_location, &absolute);
    if (absolute) {
        // The last part of an address names a recipient or a page of a service, not the data. From
        // the upload address, the base name would come out as "upload4".
        const bool address = kind == PathKind::Mailto || kind == PathKind::Http || kind == PathKind::Https;
        m_baseName = Path::hasFileName(m_location) && !address ? Path::completeBaseName(m_location) : defaultBaseName();
    } else {
        QString base = m_location;
        const QString ending = QLatin1Char('.') + extension;
        // The case of the ending is ignored, so "out/x.ARDAT" also gives x. Any other ending is
        // kept as part of the name: "out/x.txt" gives x.txt.
        if (base.endsWith(ending, Qt::CaseInsensitive))
            base.chop(ending.size());
        while (base.endsWith(QLatin1Char('\\')) || base.endsWith(QLatin1Char('/')))
            base.chop(1);
        // Either kind of slash may separate the parts. In "out/x" the last one is at 3 and the
        // name starts at 4; with none the result is -1 and the name starts at 0, which takes the
        // whole text.
        const qsizetype separator = qMax(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
        m_baseName = base.mid(separator + 1);
        // Replaces the location only after the base name has been taken from it, so the name the
        // script gave still reaches the service.
        if (isHostedRun())
            m_location = serviceHostUrl(QString(UploadServicePath)).toString(QUrl::FullyEncoded);
    }

    m_dataFile = std::make_unique<DataFile>(this, m_encrypt == 1, m_encryptionKey, m_separateFiles == 1, false);
    // A location that cannot be used is reported here, but the file object stays and the result is
    // still true. Callers can therefore use m_dataFile after this call without a test of their
    // own.
    if (!m_dataFile->openLocation(m_location, m_baseName)) {
        setCurrentAttribute(attributeKeyword(attr::file));
        reportError(QString(UnusableLocation).arg(m_location));
        setCurrentAttribute(QString());
    }
    return true;
}

QString DataManager::dataFileName() const
{
    return m_dataFile ? m_dataFile->fileName() : QString();
}

QString DataManager::dataFileBaseName() const
{
    return m_dataFile ? m_dataFile->baseName() : QString();
}

QString DataManager::dataFilePath() const
{
    return m_dataFile ? m_dataFile->filePath() : QString();
}

bool DataManager::isSiteLocation() const
{
    // A relative path such as "out/x.ardat" has no host and is never a site location.
    const QString host = QUrl(m_location).host();
    return !host.isEmpty() && host.endsWith(makerDomain());
}

bool DataManager::companionFilePath(QString& out, const QString& subfolder, const QString& extension)
{
    // May be called before the data are opened; the file then has to exist first, since the
    // companion's path is formed from its folder and base name.
    prepareDataFile();
    return m_dataFile->companionFilePath(out, subfolder, extension);
}

// ---- Opening and closing -----------------------------------------------------------------------

bool DataManager::open()
{
    // True also when recording is off and nothing was opened, so the result alone does not show
    // that there is a file to write to.
    if (m_opened || !m_recordData)
        return true;
    prepareDataFile();
    if (!m_dataFile)
        return false;
    if (m_audit && !m_auditFile) {
        // Its own file per run beside the data, "base_subject_start.log"; when its location
        // cannot be used, its writes report that.
        m_auditFile = std::make_unique<DataFile>(this, false, QString(), true, true);
        // Uses the location and base name as prepareDataFile left them, so it must come after that
        // call. The file is created without encryption, even when the data file is encrypted.
        m_auditFile->openLocation(m_location, m_baseName);
    }
    // The header is formed from the column list, so the defaults have to be in place before it is
    // written.
    if (!m_columnsGiven)
        fillDefaultColumns();
    writeHeader();
    m_opened = true;
    return true;
}

bool DataManager::close()
{
    if (!m_opened)
        return true;
    // What started after the last row (the instructions that end the run) still goes to the audit
    // file.
    if (m_audit && !m_auditQueue.isEmpty())
        writeAuditQueue();
    // Each file is stored on its own: a data file that could not be stored does not keep the
    // audit file from being stored.
    bool stored = !m_dataFile || m_dataFile->close();
    if (m_audit && m_auditFile && !m_auditFile->close())
        stored = false;
    // Cleared even when storing failed, so that a later close(), such as the destructor's, does
    // not try to store the same run again.
    m_opened = false;
    return stored;
}

bool DataManager::wasWritten() const
{
    return m_dataFile && m_dataFile->hasRecords();
}

void DataManager::fillDefaultColumns()
{
    m_columns = {
        QStringLiteral("date"),          QStringLiteral("time"),           QStringLiteral("group"),
        QStringLiteral("subject"),       QStringLiteral("build"),          QStringLiteral("blocknum"),
        QStringLiteral("trialnum"),      QStringLiteral("blockcode"),      QStringLiteral("trialcode"),
        QStringLiteral("pretrialpause"), QStringLiteral("posttrialpause"), QStringLiteral("windowcenter"),
        QStringLiteral("trialduration"), QStringLiteral("trialtimeout"),   QStringLiteral("blocktimeout"),
        QStringLiteral("response"),      QStringLiteral("correct"),        QStringLiteral("latency"),
        QStringLiteral("inwindow"),
    };
    // The widest trial decides. With trials showing 2, 5 and 3 stimuli, five groups of five
    // columns follow the 19 fixed ones, 44 in all. Trials with fewer stimuli write 0 in the groups
    // left over.
    qsizetype stimuli = 0;
    for (Trial* trial : scriptTrials()) {
        QList<Element*> shown;
        trial->gatherStimuli(shown, Trial::GatherFrames);
        stimuli = std::max(stimuli, shown.size());
    }
    // Each group names every family once, so all five counters move together and group i describes
    // stimulus i.
    for (qsizetype i = 0; i < stimuli; ++i) {
        m_columns << QStringLiteral("stimulusnumber") << QStringLiteral("stimulusitem")
                  << QStringLiteral("stimulusvpos") << QStringLiteral("stimulushpos")
                  << QStringLiteral("stimulusonset");
    }
    // The list now counts as given, so opening again keeps it and the layout stays the same.
    m_columnsGiven = true;
}

void DataManager::writeHeader()
{
    // Without labels the existing file is not compared with a header here either.
    if (!m_dataFile || !m_recordData || !m_labels)
        return;
    FamilyCounters counters;
    QStringList labels;
    for (const QString& column : std::as_const(m_columns)) {
        if (int* counter = counters.of(builtInColumn(column))) {
            // Two stimulusitem columns become stimulusitem1 and stimulusitem2, and trialCells
            // fills them from entries 0 and 1. Only built-in names get here, so the chained arg
            // calls meet no percent sign in the column.
            ++*counter;
            appendCell(labels, QStringLiteral("%1%2").arg(column).arg(*counter));
        } else {
            appendCell(labels, column);
        }
    }
    // An existing file goes on under its header, when that is this run's header: a file of
    // another layout (the columns changed since) is moved aside and a new one started.
    const QString header = joinCells(labels);
    // A size other than 0 means that the file already begins with this header. Files sent or
    // written whole at the end give 0, so they get the header too.
    if (m_dataFile->existingSize(header) != 0)
        return;
    m_dataFile->write(header, false);
}

// ---- Rows --------------------------------------------------------------------------------------

DataManager::RecordingScope::RecordingScope()
{
    // The flag is cleared on every way out of the scope, early returns included. It does not
    // count, so an inner scope would clear it while an outer one still runs.
    if (Script* script = currentScript())
        script->setRecordingInProgress(true);
}

DataManager::RecordingScope::~RecordingScope()
{
    if (Script* script = currentScript())
        script->setRecordingInProgress(false);
}

bool DataManager::shouldRecord(const Element* trial) const
{
    if (!m_recordData)
        return false;
    const auto* event = dynamic_cast<const Event*>(trial);
    // Looks at the trial and at most two parents above it. One of them with recording off is
    // enough to drop the row; a chain that ends sooner counts as allowing it.
    for (int level = 0; event != nullptr && level < 3; ++level, event = event->parent()) {
        if (!event->recordData())
            return false;
    }
    return true;
}

void DataManager::recordTrial(Trial& trial)
{
    if (!shouldRecord(&trial))
        return;
    const RecordingScope recording;
    if (!open()) {
        reports::reportEngineError(__LINE__, Source);
        return;
    }
    // The cells are evaluated before the audit queue is written, so an entry queued during the
    // evaluation still goes out ahead of this row.
    const QStringList cells = trialCells(trial);
    if (m_audit)
        writeAuditQueue();
    m_dataFile->write(joinCells(cells), true);
}

// Every path through the switch appends exactly one cell, whether the value exists or not. A case
// that appended none would shift all later values under the wrong labels.
QStringList DataManager::trialCells(Trial& trial)
{
    Script* script = currentScript();
    Event* parent = trial.parent();
    const TrialRunFacts facts = trialRunFacts(trial);
    // The stimuli are gathered when the first column asks for one, then reused for the rest of the
    // row. A column list without stimulus columns never gathers them.
    bool stimuliGathered = false;
    QList<Element*> stimuli;
    // The k-th stimulus of the recording list, or null past its end.
    const auto stimulusAt = [&](int k) -> Stimulus* {
        if (!stimuliGathered) {
            stimuli = recordedStimuli(trial);
            stimuliGathered = true;
        }
        return k < stimuli.size() ? Stimulus::fromElement(stimuli.at(k)) : nullptr;
    };

    FamilyCounters counters;
    QStringList cells;
    for (const QString& column : std::as_const(m_columns)) {
        const int code = builtInColumn(column);
        int k = 0;
        // The counter moves on before the value is looked up, so a missing entry does not make the
        // next column of its family repeat an index.
        if (int* counter = counters.of(code))
            k = (*counter)++;
        switch (code) {
        case BlockCode:
            appendCell(cells, parent != nullptr ? parent->name() : QString());
            break;
        case BlockNum:
            appendCell(cells, facts.blockNumber);
            break;
        case BlockTimeout:
        case TrialTimeout:
            appendCell(cells, evaluatedOrZero(trial.timeout()));
            break;
        case Build:
            appendCell(cells, webIdentity().versionText);
            break;
        case Correct:
            appendCell(cells, trial.correct() ? 1 : 0);
            break;
        case Date:
            appendCell(cells, script != nullptr ? script->startDateText() : QString());
            break;
        case Group:
            appendCell(cells, script != nullptr ? script->groupId() : QString());
            break;
        case InWindow:
            appendCell(cells, trial.inWindow() ? 1 : 0);
            break;
        case Latency:
            appendCell(cells, trial.latency());
            break;
        case Memory: {
            qint64 load = 0;
            if (ComputerBase* computer = ComputerBase::current()) {
                // The load is read after a refresh, so each row shows the state at recording.
                // Without a computer object the cell is 0.
                computer->updateMemoryStatus();
                load = computer->memoryLoad();
            }
            appendCell(cells, load);
            break;
        }
        case PostTrialPause:
            appendCell(cells, facts.postTrialPause);
            break;
        case PreTrialPause:
            appendCell(cells, facts.preTrialPause);
            break;
        case ResponseColumn:
            appendCell(cells, trial.response());
            break;
        case StimulusColumn:
        case StimulusItem: {
            QString text;
            Stimulus* stimulus = stimulusAt(k);
            // The two gaps look different in the data: 0 where the trial has no such stimulus, and
            // an empty cell where there is one but it gives no item text.
            if (stimulus == nullptr)
                appendCell(cells, QStringLiteral("0"));
            else
                appendCell(cells, stimulus->currentItemText(text) ? text : QString());
            break;
        }
        case StimulusHPos:
        case StimulusVPos: {
            Stimulus* stimulus = stimulusAt(k);
            if (stimulus == nullptr) {
                appendCell(cells, QStringLiteral("0"));
                break;
            }
            ExpressionSetting& setting =
                code == StimulusHPos ? stimulus->horizontalPosition() : stimulus->verticalPosition();
            ExpressionValue value;
            // The position is evaluated while the row is formed, so an expression gives its value
            // at recording time.
            setting.evaluate(value);
            appendValueCell(cells, value);
            break;
        }
        case StimulusNumber: {
            Stimulus* stimulus = stimulusAt(k);
            appendCell(cells, stimulus != nullptr ? qint64(stimulus->currentItemNumber()) : 0);
            break;
        }
        case StimulusOnset: {
            Stimulus* stimulus = stimulusAt(k);
            appendCell(cells, stimulus != nullptr ? stimulus->onsetAt(0) : 0);
            break;
        }
        case StringColumn:
            appendCell(cells, column);
            break;
        case Subject:
            appendCell(cells, script != nullptr ? script->subjectId() : QString());
            break;
        case Time:
            appendCell(cells, script != nullptr ? script->startTimeText() : QString());
            break;
        case TrialCode:
            appendCell(cells, trial.trialCode());
            break;
        case TrialData: {
            const QStringList& entries = trial.trialData();
            if (k >= entries.size()) {
                appendCell(cells, QStringLiteral("0"));
                break;
            }
            const QString& entry = entries.at(k);
            // An entry that names a stimulus is replaced by the number of its current item; any
            // other is written as it stands. With the entries "face" and "7", and the stimulus
            // face at item 3, the cells are 3 and 7.
            Element* named = script != nullptr ? script->findStimulus(entry.toLower()) : nullptr;
            if (Stimulus* stimulus = Stimulus::fromElement(named))
                appendCell(cells, qint64(stimulus->currentItemNumber()));
            else
                appendCell(cells, entry);
            break;
        }
        case TrialDuration:
            appendCell(cells, facts.trialDuration);
            break;
        case TrialNum:
            appendCell(cells, facts.trialNumber);
            break;
        case WindowCenter: {
            Response* response = trial.responseSetting();
            appendCell(cells, response != nullptr ? response->window().center() : 0);
            break;
        }
        default: {
            // A property of the parent hides one of the same name that the script would find.
            Property* property = parent != nullptr ? parent->findProperty(column) : nullptr;
            if (property == nullptr && script != nullptr)
                property = script->findProperty(column, nullptr);
            if (property != nullptr) {
                appendValueCell(cells, property->value());
            } else {
                // The warning comes with each row the column fails in, and the empty cell keeps
                // the columns after it in place.
                setCurrentAttribute(attributeKeyword(attr::columns));
                reportTextWarning(QString(InvalidExpression), column);
                setCurrentAttribute(QString());
                appendCell(cells, QString());
            }
            break;
        }
        }
    }
    return cells;
}

void DataManager::appendAuditEntry(const QString& entry)
{
    // The entry only waits in memory here; it reaches the audit file with the next recorded trial
    // or at close().
    m_auditQueue.append(entry);
}

void DataManager::writeAuditQueue()
{
    // With no audit file to take them the entries are dropped, so the queue does not carry over.
    if (!m_auditFile) {
        m_auditQueue.clear();
        return;
    }
    for (const QString& entry : std::as_const(m_auditQueue))
        m_auditFile->write(entry + QStringLiteral("\r\n"), true);
    m_auditQueue.clear();
}

// ---- Cells -------------------------------------------------------------------------------------

void DataManager::appendCell(QStringList& cells, const QString& text) const
{
    QString cell = text;
    // The pair goes first so that it becomes one space; replaced singly, its two characters would
    // leave two. A line break left in a cell would split the row.
    cell.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
    cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // A separator inside a value would start a new cell and shift the rest of the row, so it
    // becomes a space. An empty separator is skipped, because replacing empty text inserts a space
    // around every character.
    if (!m_separator.isEmpty())
        cell.replace(m_separator, QStringLiteral(" "));
    cells.append(cell);
}

void DataManager::appendCell(QStringList& cells, qint64 number) const
{
    appendCell(cells, QString::number(number));
}

void DataManager::appendValueCell(QStringList& cells, const ExpressionValue& value) const
{
    appendCell(cells, valueToString(value));
}

QString DataManager::joinCells(const QStringList& cells) const
{
    // The line break belongs to the row. The header needs it as well, since existingSize compares
    // the start of the file with the whole line, break included.
    return cells.join(m_separator) + QStringLiteral("\r\n");
}

} // namespace arvella
