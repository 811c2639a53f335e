#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace arvella::fuzz {
namespace {

std::vector<RuntimeMessage> g_messages;

void keepMessage(const RuntimeMessage& message)
{
    // A pathological input may send a message per character: keep the first ones only, which is
    // all a target ever looks at.
    if (g_messages.size() < 1000)
        g_messages.push_back(message);
}

void quietQt(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

void initialize()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ::setenv("ARVELLA_PLATFORM", "sim", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Nothing of a run may outlive the input in a file the next input would read.
    ::unsetenv("ARVELLA_FRAMELOG");
    qInstallMessageHandler(quietQt);
}

std::vector<RuntimeMessage>& messages()
{
    return g_messages;
}

void fail(const char* property, const QString& detail)
{
    std::fprintf(stderr, "FUZZ PROPERTY FAILED: %s\n%s\n", property, qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

Session::Session()
{
    g_messages.clear();
    m_context.setNotifyCallback(&keepMessage);
    m_script = Script::create(&m_context);
    check(m_script != nullptr, "a script can be made for each input (the last one was destroyed)");
    m_script->createBuiltInElements();
}

Session::~Session()
{
    m_script.reset();
}

Folder::Folder() : m_dir(QDir::tempPath() + QStringLiteral("/arvella-fuzz-XXXXXX")) {}

bool Folder::write(const QString& name, const QByteArray& bytes) const
{
    const QString target = filePath(name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace arvella::fuzz

// libFuzzer calls this once before the first input; the replay program does too.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    arvella::fuzz::initialize();
    return 0;
}
