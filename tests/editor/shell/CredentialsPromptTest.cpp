#include "editor/shell/CredentialsDialog.h"
#include "engine/files/Path.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/web/WebTransport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/WatchingPrompts.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WebBackends.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using arvella::platform::DialogAnswer;
using arvella::platform::SimPrompts;
using namespace arvella;
using namespace arvella::testing;

namespace {

constexpr const char* ScreenshotFolderVariable = "ARVELLA_TEST_SCREENSHOTS";

// What a credentials dialog showed when it was run.
struct ShownCredentials
{
    QString server;
    QString realm;
    QString user;
};

DialogAnswer typed(const QString& user, const QString& password, const QString& button)
{
    return DialogAnswer{{}, {}, {{"userEdit", user}, {"passwordEdit", password}}, button};
}

TEST(CredentialsDialog, ShowsTheServerAndRealmAndMasksThePassword)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    const struct
    {
        const char* url;
        const char* server;
    } cases[] = {
        {"http://127.0.0.1:8080/auth/a.txt?x=1", "http://127.0.0.1:8080"},
        {"https://someone:pass@example.org/a/b", "https://example.org"},
        {"not an address", "not an address"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.url);
        EXPECT_EQ(CredentialsDialog::serverOf(QString::fromLatin1(entry.url)), QString::fromLatin1(entry.server));
    }

    CredentialsDialog dialog(QStringLiteral("http://127.0.0.1:8080/auth/a.txt"), QStringLiteral("Lab <b>files</b>"),
                             nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Authentication Required"));
    const auto* server = dialog.findChild<QLabel*>(QStringLiteral("serverLabel"));
    const auto* realm = dialog.findChild<QLabel*>(QStringLiteral("realmLabel"));
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
    ASSERT_TRUE(server && realm && password);
    EXPECT_EQ(server->text(), QStringLiteral("http://127.0.0.1:8080"));
    // The realm comes from the server: shown as it is, never as markup.
    EXPECT_EQ(realm->textFormat(), Qt::PlainText);
    EXPECT_EQ(realm->text(), QStringLiteral("Lab <b>files</b>"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    dialog.setUser(QStringLiteral("ann"));
    EXPECT_EQ(dialog.user(), QStringLiteral("ann"));
}

// The engine's web reads through libcurl against the basic-auth server on 127.0.0.1, with the
// shell's prompt installed and SimPrompts answering its dialog.
class CredentialsPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        QString why;
        if (!m_backend.setUp(why))
            ARVELLA_ENVIRONMENT_SKIP(why.toStdString());
        m_savedSettings = platform::webSettings();
        platform::setWebSettings(testWebSettings());
        platform::setWebTransportForTesting(&m_backend.transport());
        platform::setCredentialsPrompt(&m_prompt);
        SetUpInspection();
        platform::setPromptsForTesting(&m_prompts);
        Path::forgetCredentials();
        g_sent.clear();
    }
    void TearDown() override
    {
        platform::setPromptsForTesting(nullptr);
        platform::setCredentialsPrompt(nullptr);
        platform::setWebTransportForTesting(nullptr);
        platform::setWebSettings(m_savedSettings);
        Path::forgetCredentials();
    }

    QStringList sentTexts() const
    {
        QStringList result;
        for (const RuntimeMessage& message : g_sent)
            result << message.text();
        return result;
    }

    CurlBackend m_backend;
    platform::WebSettings m_savedSettings;
    DialogCredentialsPrompt m_prompt;
    // Notes what each credentials dialog shows, then lets SimPrompts answer it.
    void SetUpInspection()
    {
        m_prompts.onDialog = [this](QDialog& dialog) {
            const auto text = [&](const char* name) {
                const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
                return label ? label->text() : QString();
            };
            const auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("userEdit"));
            m_shown.append({text("serverLabel"), text("realmLabel"), user ? user->text() : QString()});
        };
    }

    SimPrompts m_answers;
    arvella::testsupport::WatchingPrompts m_prompts{m_answers};
    QList<ShownCredentials> m_shown;
    MessageCapture m_capture;
};

TEST_F(CredentialsPromptTest, TheRightAnswerOpensTheAddressAndIsKeptForTheServer)
{
    const QString guarded = m_backend.http(QStringLiteral("/auth/a.txt"));
    arvella::testsupport::StderrCapture stderrCapture;
    m_answers.queueDialogAnswer(typed(QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("okButton")));
    EXPECT_TRUE(Path::exists(guarded));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_shown.first().server, CredentialsDialog::serverOf(guarded));
    EXPECT_TRUE(m_shown.first().server.startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_EQ(m_shown.first().realm, QStringLiteral("tests"));
    ASSERT_EQ(m_answers.askedDialogs().size(), 1);
    EXPECT_EQ(m_answers.askedDialogs().first().objectName, QStringLiteral("CredentialsDialog"));
    EXPECT_EQ(m_answers.askedDialogs().first().result, int(QDialog::Accepted));

    // The next request to that server asks nothing.
    EXPECT_TRUE(Path::exists(guarded));
    QByteArray bytes;
    EXPECT_TRUE(Path::fetch(bytes, guarded));
    EXPECT_EQ(bytes, fixtureText());
    EXPECT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_answers.askedDialogs().size(), 1);

    // A wrong password is asked again with the user name kept.
    Path::forgetCredentials();
    m_answers.queueDialogAnswer(typed(QStringLiteral("user"), QStringLiteral("wrong"), QStringLiteral("okButton")));
    m_answers.queueDialogAnswer(typed(QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("okButton")));
    EXPECT_TRUE(Path::exists(guarded));
    ASSERT_EQ(m_shown.size(), 3);
    EXPECT_EQ(m_shown.at(2).user, QStringLiteral("user"));

    const QByteArray errors = stderrCapture.finish();
    EXPECT_FALSE(errors.contains("secret")) << errors.constData();
    EXPECT_FALSE(errors.contains("wrong")) << errors.constData();
    for (const QString& text : sentTexts())
        EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
}

TEST_F(CredentialsPromptTest, CancelLeavesTheAddressClosedAndSimulatedRunsNeverAsk)
{
    const QString guarded = m_backend.http(QStringLiteral("/auth/a.txt"));
    m_answers.queueDialogAnswer(typed(QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("cancelButton")));
    EXPECT_FALSE(Path::exists(guarded));
    EXPECT_EQ(m_shown.size(), 1);
    EXPECT_EQ(sentTexts(), QStringList{QStringLiteral("Could not load file %1. Unauthorized").arg(guarded)});

    // A monkey run never asks, even with an answer waiting.
    g_sent.clear();
    m_answers.queueDialogAnswer(typed(QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("okButton")));
    m_capture.context.setSimulatedRunQuery([] { return true; });
    EXPECT_FALSE(Path::exists(guarded));
    EXPECT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_answers.queuedDialogAnswerCount(), 1);
}

// The dialog as an X server shows it, for a look at its layout; the picture is kept in the
// folder ScreenshotFolderVariable names.
TEST(CredentialsDialogPicture, Screenshot)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    CredentialsDialog dialog(QStringLiteral("http://127.0.0.1:8080/auth/a.txt"), QStringLiteral("tests"), nullptr);
    dialog.setUser(QStringLiteral("user"));
    dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("secret"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(50);
    const QImage image = QGuiApplication::platformName() == QLatin1String("xcb")
                             ? dialog.screen()->grabWindow(dialog.winId()).toImage()
                             : dialog.grab().toImage();
    ASSERT_FALSE(image.isNull());
    QString folder = qEnvironmentVariable(ScreenshotFolderVariable);
    if (folder.isEmpty())
        folder = QDir(QString::fromStdString(::testing::TempDir())).filePath(QStringLiteral("arvella-credentials"));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral(".")));
    ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("CredentialsDialog.png"))));
}

TEST(CredentialsDialogOnX11, TheDialogOnAnXServer)
{
    if (!arvella::testsupport::XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    arvella::testsupport::XvfbServer server;
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QString shots = qEnvironmentVariable(ScreenshotFolderVariable);
    if (shots.isEmpty())
        shots = runtime.filePath(QStringLiteral("screenshots"));
    const QByteArray lsanOptions = arvella::testsupport::lsanOptionsForX11Child(runtime.path());
    ASSERT_FALSE(lsanOptions.isEmpty());
    const auto child = arvella::testsupport::runTestInChild(
        QStringLiteral("CredentialsDialogPicture.*"), {{"QT_QPA_PLATFORM", "xcb"},
                                                      {"DISPLAY", server.display()},
                                                      {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
                                                      {"LSAN_OPTIONS", lsanOptions},
                                                      {ScreenshotFolderVariable, QFile::encodeName(shots)}});
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0);
    const QImage image(QDir(shots).filePath(QStringLiteral("CredentialsDialog.png")));
    ASSERT_FALSE(image.isNull());
    // Drawn by the server: more than one colour.
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3) {
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != first;
    }
    EXPECT_TRUE(varied);
}

} // namespace
