#pragma once

// What the port-tool tests share: the messages the tools send (through a stand-in context, as no
// script exists while a tool runs), prompts that answer everything, a clean settings store, and a
// wait for what the tools' threads deliver.

#include "editor/app/ARConfig.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileOpenEvent>
#include <QMutex>
#include <QSettings>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>

// Readable failure messages.
static inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace porttooltest {

// A text as a message carries it: the engine flattens line breaks into spaces.
inline QString asMessage(const QString& text)
{
    return arvella::RuntimeMessage(arvella::RuntimeMessageKind::Text, text, -1, QString(), QString()).text();
}

// The child of a dialog with the object name, failing the test when there is none.
template<typename T>
T* namedChild(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Every message sent while it exists, from any thread.
class ToolMessages
{
public:
    ToolMessages() : m_previous(arvella::RunContext::standIn())
    {
        {
            QMutexLocker lock(&mutex());
            sent().clear();
        }
        m_context.setNotifyCallback(&record);
        arvella::RunContext::setStandIn(&m_context);
    }
    ~ToolMessages() { arvella::RunContext::setStandIn(m_previous); }

    // "Kind: text" per message, in order.
    static QStringList lines()
    {
        QMutexLocker lock(&mutex());
        return sent();
    }
    // All lines, for failure messages.
    static std::string dump() { return lines().join(QLatin1Char('|')).toStdString(); }
    static QStringList linesOfKind(arvella::RuntimeMessageKind kind)
    {
        const QString prefix = arvella::runtimeMessageKindName(kind) + QStringLiteral(": ");
        QStringList result;
        for (const QString& line : lines()) {
            if (line.startsWith(prefix))
                result << line.mid(prefix.size());
        }
        return result;
    }

private:
    static QMutex& mutex()
    {
        static QMutex instance;
        return instance;
    }
    static QStringList& sent()
    {
        static QStringList instance;
        return instance;
    }
    static void record(const arvella::RuntimeMessage& message)
    {
        QMutexLocker lock(&mutex());
        sent() << message.kindName() + QStringLiteral(": ") + message.text();
    }

    arvella::RunContext m_context;
    arvella::RunContext* m_previous;
};

// SimPrompts, where a test may also run a dialog itself (to use it while it is open).
class ToolPrompts final : public arvella::platform::IPrompts
{
public:
    using DialogRunner = std::function<int(QDialog& dialog)>;

    int messageBox(const QString& text, const QString& caption, arvella::platform::MessageButtons buttons,
                   arvella::platform::MessageIcon icon) override
    {
        return sim.messageBox(text, caption, buttons, icon);
    }
    std::unique_ptr<arvella::platform::IProgressWindow> createProgressWindow(const QString& title,
                                                                             const QString& line) override
    {
        return sim.createProgressWindow(title, line);
    }
    int execDialog(QDialog& dialog) override { return runner ? runner(dialog) : sim.execDialog(dialog); }
    arvella::platform::SaveFileAnswer askSaveFileName(const arvella::platform::SaveFileQuestion& question) override
    {
        return sim.askSaveFileName(question);
    }
    QStringList askOpenFileNames(const arvella::platform::FileDialogQuestion& question) override
    {
        return sim.askOpenFileNames(question);
    }
    QString askSaveFileNameFromList(const arvella::platform::FileDialogQuestion& question) override
    {
        return sim.askSaveFileNameFromList(question);
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto& box : sim.askedBoxes())
            texts << box.text;
        return texts;
    }

    arvella::platform::SimPrompts sim;
    DialogRunner runner;
};

// The files posted to the application to be opened, while it exists.
class FileOpenEvents : public QObject
{
public:
    FileOpenEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~FileOpenEvents() override { QCoreApplication::instance()->removeEventFilter(this); }

    QStringList files;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::FileOpen) {
            files << static_cast<QFileOpenEvent*>(event)->file();
            return true;
        }
        return false;
    }
};

// The base of the tool tests: a widget application, the prompts and the messages, and an empty
// settings store.
class PortToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        arvella::platform::setPromptsForTesting(&prompts);
        const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
        settings->clear();
        settings->sync();
    }
    void TearDown() override { arvella::platform::setPromptsForTesting(nullptr); }

    // Lets queued signals of the tools' threads arrive until done holds; false when it never
    // does (a generous bound, no timing is asserted).
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

    ToolPrompts prompts;
    ToolMessages messages;
};

} // namespace porttooltest
