/*
 * Runs the update dialog's check against a local server and looks at what the user would see and
 * what goes out. A test stores a reply as a file under the server's folder, then makes the dialog
 * check; the dialog finds the server through AR4SERVICEHOST. The results are read from the
 * dialog's page and buttons, the simulated prompts, the launched addresses and the request the
 * server leaves beside the reply. The transport, prompts and launcher are replaced for the whole
 * process, so the fixture installs them before each test and takes them out afterwards.
 */
#include "editor/app/ARConfig.h"
#include "editor/shell/UpdaterDialog.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/web/WebTransport.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WebBackends.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTextBrowser>

#include <optional>

using arvella::platform::SimPrompts;
using namespace arvella::testing;

namespace {

// An environment variable set (or unset) for the life of the object.
class ScopedEnvironment
{
public:
    // The name is kept as a pointer, not copied, so it must outlive the object; the string
    // literals used here do.
    ScopedEnvironment(const char* name, const std::optional<QByteArray>& value) : m_name(name)
    {
        // Asked first because qgetenv gives an empty array both for an unset variable and for one
        // set to nothing. Only a variable that was set gets a saved value, so the destructor
        // unsets it again if it was absent before.
        if (qEnvironmentVariableIsSet(name))
            m_saved = qgetenv(name);
        set(value);
    }
    ~ScopedEnvironment() { set(m_saved); }
    // No value removes the variable, while an empty array leaves it set but empty. The forced
    // version test depends on that difference.
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<QByteArray> m_saved;
};

// The update service on 127.0.0.1: the test server answers the check with the reply the test
// stored.
class UpdaterDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        QString why;
        // A machine where the local server cannot be brought up gives the reason and does not run
        // the test's checks.
        if (!m_backend.setUp(why))
            ARVELLA_ENVIRONMENT_SKIP(why.toStdString());
        arvella::platform::setWebTransportForTesting(&m_backend.transport());
        arvella::platform::setPromptsForTesting(&m_prompts);
        // checkRecorded() looks for a stored key, so a key left by an earlier test would make it
        // true before any check ran.
        editortest::clearSettings();
        // Set only now because the server's address is not known until the backend is up.
        m_host.set(m_backend.http(QStringLiteral("/")).toUtf8());
        // Records the address instead of opening it, and reports success to the dialog.
        UpdaterDialog::setLauncherForTesting([this](const QUrl& url) {
            m_launched << url;
            return true;
        });
        g_sent.clear();
    }
    // The launcher captures this fixture and the prompts are its member, so both must be unhooked
    // before the fixture is destroyed.
    void TearDown() override
    {
        UpdaterDialog::setLauncherForTesting(nullptr);
        arvella::platform::setPromptsForTesting(nullptr);
        arvella::platform::setWebTransportForTesting(nullptr);
    }

    // The file lies at the same path under the server's folder as the path in the request, which
    // is how a stored reply answers the check.
    QString replyPath() const { return m_backend.filesFolder() + QStringLiteral("/download/4/checkforupdates.ashx"); }

    // Opening for writing empties the file, so a later call replaces the earlier reply. The file
    // is closed on return, so the reply is complete before a check begins. A failed assertion here
    // leaves only this helper, not the test that called it.
    void serve(const QByteArray& reply)
    {
        QDir().mkpath(QFileInfo(replyPath()).path());
        QFile file(replyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reply);
    }

    // Gives the path and query of the request as the server wrote them down, or an empty string if
    // that file cannot be opened.
    QString lastRequest() const
    {
        QFile file(replyPath() + QStringLiteral(".request"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static bool checkRecorded() { return ARConfig::createSettings()->contains(QStringLiteral("/updater/lastUpdateCheck")); }

    static QStringList buttons(const UpdaterDialog& dialog)
    {
        QStringList texts;
        // The ampersands that mark keyboard shortcuts are dropped and the texts sorted, so the
        // expected lists depend on neither the shortcuts nor the order of the buttons in the box.
        for (QAbstractButton* button : dialog.buttonBox()->buttons())
            texts << button->text().remove(QLatin1Char('&'));
        texts.sort();
        return texts;
    }

    CurlBackend m_backend;
    SimPrompts m_prompts;
    // Built with no value, so the host from outside is saved and unset at once. SetUp then fills
    // in the server's address, and the outside value returns when the fixture goes.
    ScopedEnvironment m_host{"AR4SERVICEHOST", std::nullopt};
    QList<QUrl> m_launched;
    MessageCapture m_capture;
};

TEST_F(UpdaterDialogTest, TheRequestNamesThisVersionUnlessForced)
{
    serve("false,4.0.10.0,2663,2016-12-01\n");
    const struct
    {
        // No value leaves the variable unset and the program's own version is sent. An empty value
        // still counts as forced and sends "version=" with nothing after it. The revision stays
        // 2663 in all three cases.
        std::optional<QByteArray> forced;
        const char* request;
    } cases[] = {
        {std::nullopt, "/download/4/checkforupdates.ashx?version=4.0.10.0&revision=2663&platform=linux"},
        {QByteArray("3.9"), "/download/4/checkforupdates.ashx?version=3.9&revision=2663&platform=linux"},
        {QByteArray(""), "/download/4/checkforupdates.ashx?version=&revision=2663&platform=linux"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.request);
        // Lives for one pass of the loop, so a forced version does not leak into the next case.
        ScopedEnvironment forced("AR4UPDATERFORCEVERSION", entry.forced);
        UpdaterDialog dialog(nullptr);
        dialog.checkForUpdates();
        EXPECT_EQ(lastRequest(), QString::fromLatin1(entry.request));
    }
}

TEST_F(UpdaterDialogTest, AnOfferedUpdateShowsItsPageAndDownloadsOnlyWebAddresses)
{
    // The first line holds the answer, version, revision, date and download address, separated by
    // commas; the lines after it are the notes.
    serve("true,4.1.0.0,2700,2017-03-01,http://127.0.0.1/dl\r\nFaster <b>start</b>\r\nFewer bugs\r\n");
    QWidget window;
    UpdaterDialog dialog(&window);
    EXPECT_EQ(dialog.parentWidget(), &window);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Arvella Update"));
    dialog.checkForUpdates();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.updateAvailable());
    const QString page = dialog.textBrowser()->toPlainText();
    EXPECT_TRUE(page.contains(QStringLiteral("Arvella 4.1.0.0 (2700)"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QDate(2017, 3, 1).toString(Qt::TextDate))) << page.toStdString();
    // The notes are text, their lines joined by line feeds without the carriage returns.
    EXPECT_TRUE(page.contains(QStringLiteral("Faster <b>start</b>\nFewer bugs"))) << page.toStdString();
    EXPECT_EQ(buttons(dialog), (QStringList{QStringLiteral("Download..."), QStringLiteral("Ignore")}));
    ASSERT_NE(dialog.downloadButton(), nullptr);
    EXPECT_TRUE(dialog.downloadButton()->isDefault());
    EXPECT_TRUE(m_prompts.askedBoxes().isEmpty());
    EXPECT_TRUE(checkRecorded());

    dialog.downloadButton()->click();
    EXPECT_EQ(m_launched, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/dl"))});

    // An address of any other kind is never opened.
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", "notanaddress"}) {
        SCOPED_TRACE(address);
        m_launched.clear();
        // The same dialog checks again with a new reply, so the refusal must follow the latest
        // address and not the web address accepted above.
        serve(QByteArray("true,4.1.0.0,2700,2017-03-01,") + address + "\n");
        dialog.checkForUpdates();
        // Called directly rather than through the button, so the address has to be refused by the
        // launch itself.
        dialog.launchDownload();
        EXPECT_TRUE(m_launched.isEmpty());
    }

    // Up to date: the page says so, with OK, and the download button is gone.
    serve("false,4.0.10.0,2663,2016-12-01\n");
    dialog.checkForUpdates();
    EXPECT_FALSE(dialog.updateAvailable());
    EXPECT_EQ(dialog.downloadButton(), nullptr);
    EXPECT_EQ(buttons(dialog), QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(dialog.textBrowser()->toPlainText().contains(QStringLiteral("up to date")));
    m_launched.clear();
    // With no update on offer the launch must do nothing, even when it is called without its
    // button.
    dialog.launchDownload();
    EXPECT_TRUE(m_launched.isEmpty());
}

TEST_F(UpdaterDialogTest, RevisionsAndDatesThatDoNotReadShowNothingOrDateUnknown)
{
    const struct
    {
        // A revision of 0 or "abc" is left out along with its brackets, so the version is followed
        // directly by ", released". A date that does not read is replaced by words and not quoted.
        // The last reply shows that "TRUE" in capitals is accepted and that four fields are
        // enough, the address being optional.
        const char* reply;
        const char* shown;
        const char* absent;
    } cases[] = {
        {"true,4.1.0.0,0,2017-03-01,http://x/\n", "Arvella 4.1.0.0, released", "(0)"},
        {"true,4.1.0.0,abc,2017-03-01,http://x/\n", "Arvella 4.1.0.0, released", "(abc)"},
        {"true,4.1.0.0,2700,soon,http://x/\n", "released (date unknown)", "soon"},
        {"TRUE,4.1.0.0,2700,2017-03-01\n", "Arvella 4.1.0.0 (2700)", "http"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.reply);
        serve(entry.reply);
        UpdaterDialog dialog(nullptr);
        dialog.checkForUpdates();
        const QString page = dialog.textBrowser()->toPlainText();
        EXPECT_TRUE(dialog.updateAvailable());
        EXPECT_TRUE(page.contains(QString::fromLatin1(entry.shown))) << page.toStdString();
        EXPECT_FALSE(page.contains(QString::fromLatin1(entry.absent))) << page.toStdString();
    }
}

TEST_F(UpdaterDialogTest, FailuresShowABoxOnlyWhenAskedAndBackgroundChecksShowOnlyUpdates)
{
    const struct
    {
        const char* what;
        std::optional<QByteArray> reply; // none: no reply file (404)
        bool interactive;
        int boxes;
        bool shown;
        // The time of the check is stored only when the reply could be read, whether or not it
        // offers an update. A failed check leaves no record.
        bool recorded;
    } cases[] = {
        {"three fields, asked", QByteArray("true,1,2\n"), true, 1, false, false},
        {"three fields, in the background", QByteArray("true,1,2\n"), false, 0, false, false},
        {"no reply, asked", std::nullopt, true, 1, false, false},
        {"no reply, in the background", std::nullopt, false, 0, false, false},
        {"up to date, in the background", QByteArray("false,4.0.10.0,2663,2016-12-01\n"), false, 0, false, true},
        {"an update, in the background", QByteArray("true,4.1.0.0,2700,2017-03-01,http://x/\n"), false, 0, true, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // The cases share one settings store, so a record from one case would otherwise show up in
        // the next.
        editortest::clearSettings();
        // The prompts gather boxes over the whole test; only those after this count belong to the
        // current case.
        const qsizetype before = m_prompts.askedBoxes().size();
        // Must come before serve(), or a case without a reply would be answered with the previous
        // case's file.
        QFile::remove(replyPath());
        if (entry.reply)
            serve(*entry.reply);
        UpdaterDialog dialog(nullptr);
        if (entry.interactive)
            dialog.checkForUpdates();
        else
            dialog.checkForUpdatesInBackground();
        const QList<arvella::platform::AskedMessageBox> boxes = m_prompts.askedBoxes().mid(before);
        // Stops the test on a wrong count, so first() below is not called on an empty list.
        ASSERT_EQ(boxes.size(), entry.boxes);
        if (entry.boxes > 0) {
            EXPECT_EQ(boxes.first().caption, QStringLiteral("Update Check Failed"));
            EXPECT_EQ(boxes.first().text, QStringLiteral("Unable to retrieve update information."));
            EXPECT_EQ(boxes.first().icon, arvella::platform::MessageIcon::Warning);
        }
        EXPECT_EQ(dialog.isVisible(), entry.shown);
        EXPECT_EQ(checkRecorded(), entry.recorded);
    }
}

TEST_F(UpdaterDialogTest, AServiceThatNeverAnswersEndsInTheFailureBox)
{
    // Takes connections (the system completes them) and never answers: the event loop does not
    // run while the check waits.
    QTcpServer silent;
    // No port is given, so the system picks a free one, which is read back for the address below.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Covers the fixture's host for this test and puts it back on leaving.
    ScopedEnvironment host("AR4SERVICEHOST",
                           QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()).toUtf8());
    UpdaterDialog dialog(nullptr);
    // The call has to give up waiting by itself; if it had no limit, the test would hang here
    // instead of failing.
    dialog.checkForUpdates();
    ASSERT_EQ(m_prompts.askedBoxes().size(), 1);
    EXPECT_EQ(m_prompts.askedBoxes().first().caption, QStringLiteral("Update Check Failed"));
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
