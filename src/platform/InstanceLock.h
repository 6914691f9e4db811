#pragma once
#include <QString>

namespace platform {

// The lock that keeps a program to one running copy: an advisory lock
// (flock) on a file that stays open for the holder's whole run. The kernel
// drops it with the holder's last open handle, so a copy that was killed
// leaves no lock behind, only the file, which the next start takes over.
//
// The file holds the holder's process id, program and host name (one a
// line, as Qt's QLockFile writes them, so that copies that lock with
// QLockFile and copies that lock here see each other). Those lines are for
// people reading the file; the lock is the open handle, so nothing is ever
// flushed to disk. A failed attempt changes nothing in the file.
class InstanceLock {
public:
    enum class Result {
        Acquired,
        HeldByAnother, // another open handle (this process or another) holds it
        Failed,        // the file cannot be opened or locked; see errorText()
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting. The file is made (0600) when missing.
    Result tryLock(const QString& path);
    // Lets the lock go; the file stays.
    void unlock();

    bool isLocked() const { return m_fd >= 0; }
    QString fileName() const { return m_path; }
    QString errorText() const { return m_error; }

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};

} // namespace platform
