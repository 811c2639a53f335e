/*
 * Runs one blocking update check and turns the comma-separated reply into an HTML page. Both check
 * slots end in check(), which fetches the address from requestUrl() under ShortWebLimits, stores
 * the offer in m_updateAvailable and m_downloadUrl, and then calls showAnswer(). That method reads
 * both members to choose the template and the buttons, so they have to be set first;
 * launchDownload() later uses the same two. The time of the check is saved once an answer has been
 * read and, where a page is due, shown.
 */
#include "editor/shell/UpdaterDialog.h"

#include "editor/app/ARConfig.h"
#include "engine/files/Path.h"
#include "platform/prompts/Prompts.h"
#include "platform/web/WebRequest.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QTimer>
#include <QUrlQuery>
#include <QtDebug>

namespace {

const QString LastCheckKey = QStringLiteral("/updater/lastUpdateCheck");
const QString ServicePath = QStringLiteral("download/4/checkforupdates.ashx");
const QString ThisVersion = QStringLiteral("4.0.10.0");
const QString ThisRevision = QStringLiteral("2663");
const QString ThisPlatform = QStringLiteral("linux");

// Holds the test replacement in a function-local static; while it is empty, launchDownload() goes
// to QDesktopServices.
UpdaterDialog::Launcher& launcher()
{
    static UpdaterDialog::Launcher installed;
    return installed;
}

// The engine's web limits, shortened while the check waits for the service.
class ShortWebLimits
{
public:
    // The current settings are copied to m_saved before anything changes, and the destructor puts
    // that copy back, so check() restores the old limits on each way out of its block, the early
    // return included.
    ShortWebLimits() : m_saved(arvella::platform::webSettings())
    {
        arvella::platform::WebSettings settings = m_saved;
        settings.connectTimeoutMs = UpdaterDialog::connectTimeoutMs();
        settings.stallTimeoutMs = UpdaterDialog::stallTimeoutMs();
        // The connect limit plus two stall limits: 5000 + 2 * 5000 = 15000 ms.
        settings.transferTimeoutMs = UpdaterDialog::connectTimeoutMs() + 2 * UpdaterDialog::stallTimeoutMs();
        settings.maxBodyBytes = 1 << 20;
        arvella::platform::setWebSettings(settings);
    }
    ~ShortWebLimits() { arvella::platform::setWebSettings(m_saved); }
    ShortWebLimits(const ShortWebLimits&) = delete;
    ShortWebLimits& operator=(const ShortWebLimits&) = delete;

private:
    arvella::platform::WebSettings m_saved;
};

} // namespace

UpdaterDialog::UpdaterDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdaterDialog"));
    resize(500, 180);
    setWindowTitle(tr("Arvella Update"));
    auto* layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    layout->setContentsMargins(12, 12, 12, layout->contentsMargins().bottom());
    layout->setVerticalSpacing(6);
    m_textBrowser = new QTextBrowser(this);
    m_textBrowser->setObjectName(QStringLiteral("textBrowser"));
    m_textBrowser->setOpenExternalLinks(true);
    m_textBrowser->setStyleSheet(QStringLiteral("background: transparent"));
    layout->addWidget(m_textBrowser, 0, 0);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setCenterButtons(false);
    layout->addWidget(m_buttonBox, 1, 0);
    // Ok and Ignore carry the accept role, and the YesRole of the download button also raises
    // accepted(), so each button showAnswer() puts in the box closes the dialog.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Kept for a schedule of background checks, which nothing sets up.
    m_timer = new QTimer(this);
    const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
    if (settings->contains(LastCheckKey))
        (void)settings->value(LastCheckKey).toDateTime();
}

QUrl UpdaterDialog::requestUrl()
{
    QUrl url = arvella::serviceHostUrl(ServicePath);
    QUrlQuery query;
    const QString version = qEnvironmentVariableIsSet("AR4UPDATERFORCEVERSION")
                                ? qEnvironmentVariable("AR4UPDATERFORCEVERSION")
                                : ThisVersion;
    query.addQueryItem(QStringLiteral("version"), version);
    query.addQueryItem(QStringLiteral("revision"), ThisRevision);
    query.addQueryItem(QStringLiteral("platform"), ThisPlatform);
    url.setQuery(query);
    return url;
}

void UpdaterDialog::setLauncherForTesting(Launcher launcherFunction)
{
    launcher() = std::move(launcherFunction);
}

qint32 UpdaterDialog::connectTimeoutMs()
{
    return 5000;
}

qint32 UpdaterDialog::stallTimeoutMs()
{
    return 5000;
}

void UpdaterDialog::checkForUpdates()
{
    check(true);
}

void UpdaterDialog::checkForUpdatesInBackground()
{
    check(false);
}

void UpdaterDialog::launchDownload()
{
    if (!m_updateAvailable || !m_downloadUrl.isValid())
        return;
    // The address comes from the network: only a web page is opened, never a local file or
    // another program's scheme.
    const QString scheme = m_downloadUrl.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    if (launcher())
        launcher()(m_downloadUrl);
    else
        QDesktopServices::openUrl(m_downloadUrl);
}

// A failed fetch or a first line with fewer than four fields leaves m_updateAvailable and
// m_downloadUrl as the previous check set them, since both are assigned only after that test.
void UpdaterDialog::check(bool interactive)
{
    const QString address = requestUrl().toString(QUrl::FullyEncoded);
    QByteArray reply;
    bool read = false;
    {
        // The block ends before the message box or the page appears, so whatever runs in the
        // message box's event loop already sees the restored limits.
        const ShortWebLimits limits;
        // A background check first asks whether the address exists and gives up silently if not;
        // an interactive one goes straight to the fetch, so that its failure reaches the message
        // box.
        if (!interactive && !arvella::Path::exists(address))
            return;
        read = arvella::Path::fetch(reply, address);
    }
    QStringList lines = QString::fromUtf8(reply).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // With CRLF line ends a carriage return would otherwise stay on the last field of the
        // answer.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    const QStringList fields = lines.isEmpty() ? QStringList() : lines.first().split(QLatin1Char(','));
    if (!read || fields.size() < 4) {
        if (interactive) {
            arvella::platform::prompts().messageBox(tr("Unable to retrieve update information."),
                                                    tr("Update Check Failed"), arvella::platform::MessageButtons::Ok,
                                                    arvella::platform::MessageIcon::Warning);
        }
        return;
    }
    m_updateAvailable = fields.at(0).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    // The fifth field is optional: without it the address is an invalid QUrl, and launchDownload()
    // does nothing.
    m_downloadUrl = QUrl(fields.size() > 4 ? fields.at(4) : QString());
    const QString notes = lines.mid(1).join(QLatin1Char('\n'));

    // A background check that finds nothing new shows no page but still records its time; a
    // template that cannot be read leaves the recorded time unchanged.
    if (m_updateAvailable || interactive) {
        if (!showAnswer(fields.at(1), fields.at(2), fields.at(3), notes))
            return;
    }
    ARConfig::createSettings()->setValue(LastCheckKey, QDateTime::currentDateTime());
}

bool UpdaterDialog::showAnswer(const QString& version, const QString& revision, const QString& date,
                               const QString& notes)
{
    const QString name = m_updateAvailable ? QStringLiteral(":/html/updater_available.html")
                                           : QStringLiteral(":/html/updater_uptodate.html");
    QFile page(name);
    if (!page.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("Failed to open '") + name + QStringLiteral("': ") + page.errorString();
        return false;
    }
    QString html = QString::fromUtf8(page.readAll());
    bool numbered = false;
    const qint64 revisionNumber = revision.toLongLong(&numbered);
    const QDate released = QDate::fromString(date, Qt::ISODate);
    html.replace(QStringLiteral("%%APPLICATIONNAME%%"), QStringLiteral("Arvella"));
    // Texts from the network are shown as text, never as markup.
    html.replace(QStringLiteral("%%VERSION%%"), version.toHtmlEscaped());
    // A revision that is 0 or not a number leaves nothing here; "2700" becomes " (2700)".
    html.replace(QStringLiteral("%%REVISION%%"),
                 numbered && revisionNumber != 0 ? QStringLiteral(" (%1)").arg(revisionNumber) : QString());
    html.replace(QStringLiteral("%%RELEASEDATE%%"),
                 released.isValid() ? released.toString(Qt::TextDate) : QStringLiteral("(date unknown)"));
    html.replace(QStringLiteral("%%UPDATEURL%%"), m_downloadUrl.toString().toHtmlEscaped());
    // Replaced last, so a placeholder name inside the notes stays as it is.
    html.replace(QStringLiteral("%%UPDATENOTES%%"), notes.toHtmlEscaped());
    m_textBrowser->setHtml(html);

    if (m_updateAvailable) {
        // This rebuilds only the standard buttons. A download button from an earlier check stays
        // in the box, and the null test keeps a second one from being added.
        m_buttonBox->setStandardButtons(QDialogButtonBox::Ignore);
        if (m_downloadButton == nullptr) {
            m_downloadButton = m_buttonBox->addButton(tr("Download..."), QDialogButtonBox::YesRole);
            m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
            connect(m_downloadButton, &QPushButton::clicked, this, &UpdaterDialog::launchDownload);
        }
        m_downloadButton->setDefault(true);
    } else {
        m_buttonBox->setStandardButtons(QDialogButtonBox::Ok);
        if (m_downloadButton != nullptr) {
            // removeButton() takes the button out without deleting it, so it is deleted here; the
            // cleared pointer lets the next offered update add a new one.
            m_buttonBox->removeButton(m_downloadButton);
            delete m_downloadButton;
            m_downloadButton = nullptr;
        }
    }
    show();
    activateWindow();
    return true;
}
