#pragma once

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

namespace arvella::testsupport {

// Sends everything written to descriptor 2 into a temporary file until finish() (or destruction)
// puts the real stderr back. Used to check what the platform layer reports on stderr.
class StderrCapture
{
public:
    StderrCapture() : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = dup(2);
        if (m_file != nullptr)
            dup2(fileno(m_file), 2);
    }

    ~StderrCapture()
    {
        finish();
        if (m_file != nullptr)
            std::fclose(m_file);
    }

    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Restores stderr and returns everything written since construction.
    QByteArray finish()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
            if (m_file != nullptr) {
                std::rewind(m_file);
                char buffer[4096];
                size_t got = 0;
                while ((got = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
                    m_captured.append(buffer, qsizetype(got));
            }
        }
        return m_captured;
    }

private:
    std::FILE* m_file;
    int m_saved = -1;
    QByteArray m_captured;
};

} // namespace arvella::testsupport
