#pragma once

#include <QString>

namespace arvella::platform {

// The lock that allows one run at a time for the logged-in user: "Arvella-Runwindow-Lock", an
// exclusive flock on a file of that name in $XDG_RUNTIME_DIR, or, without a usable runtime folder,
// in a private per-user folder under the temporary folder. flock locks belong to an open file
// description, so a second lock object is refused even inside the same process, and the kernel
// lets go of the lock when its holder ends in any way, a crash included.
class RunLock
{
public:
    static constexpr const char* Name = "Arvella-Runwindow-Lock";

    enum class State
    {
        NotTried,
        Held,          // this object holds the lock
        HeldElsewhere, // another run holds it
        Failed         // the lock file could not be opened or locked; see error()
    };

    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Tries to take the lock without waiting; true when held. Trying again while held does nothing.
    bool acquire();
    // Lets go of the lock and closes the file; nothing when not held.
    void release();

    State state() const { return m_state; }
    bool isHeld() const { return m_state == State::Held; }
    // errno of the failure, 0 otherwise.
    int error() const { return m_error; }
    // The lock file used by the last acquire().
    QString path() const { return m_path; }

    // The folder of the lock file: $XDG_RUNTIME_DIR when it names an existing folder, else a
    // folder "arvella-<uid>" under the temporary folder, created private (0700) when missing.
    // Empty, with errno set, when that folder is missing and cannot be made, or is not a private
    // folder of this user (a symbolic link, someone else's, open to others).
    static QString lockFolder();

private:
    int m_fd = -1;
    State m_state = State::NotTried;
    int m_error = 0;
    QString m_path;
};

} // namespace arvella::platform
