#pragma once

// What every fuzz target shares: the simulated platform, a run context that keeps the engine's
// messages (a target may look at them, nothing is printed), a fresh script per input as the run
// manager makes one, and a private temporary folder per input.
//
// A fault is what a sanitizer reports, a crash, a hang past libFuzzer's -timeout, or a property
// of the target that does not hold (fuzzCheck, which aborts with the property's text).

#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/Script.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace arvella::fuzz {

// Every target sets this up before its first input (LLVMFuzzerInitialize, or the replay program
// before its first file): the simulated platform, so that no input reaches the network, a device
// or a dialog, and Qt's own messages off.
void initialize();

// The messages of the current input, cleared by each Session.
std::vector<RuntimeMessage>& messages();

// A property of the target that must hold for every input: prints the text and the input's
// detail, then aborts, which libFuzzer and the replay both report as a fault.
[[noreturn]] void fail(const char* property, const QString& detail);

inline void check(bool holds, const char* property, const QString& detail = QString())
{
    if (!holds)
        fail(property, detail);
}

// The input's bytes as a QByteArray (a deep copy: the fuzzer's buffer is only lent).
inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// One input's script, made and built as the run manager makes it: a context whose messages are
// kept, the script current for the session's length, its built-in elements made.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Script& script() { return *m_script; }
    RunContext& context() { return m_context; }

private:
    RunContext m_context;
    std::unique_ptr<Script> m_script;
};

// A temporary folder of this input alone, removed with everything in it when it goes.
class Folder
{
public:
    Folder();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // Writes the bytes to the file name below the folder (creating its folders); true when written.
    bool write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
};

} // namespace arvella::fuzz
