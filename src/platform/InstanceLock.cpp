#include "platform/InstanceLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

QString errnoText(const char* what, int error)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InstanceLock::~InstanceLock()
{
    unlock();
}

InstanceLock::Result InstanceLock::tryLock(const QString& path)
{
    unlock();
    m_path = path;
    m_error.clear();
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = errnoText("open", errno);
        return Result::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::HeldByAnother;
        m_error = errnoText("flock", error);
        return Result::Failed;
    }
    m_fd = fd;

    // Who holds it, for a person looking; written, never synced.
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n'
                            + QCoreApplication::applicationName().toUtf8() + '\n'
                            + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0) {
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = ::pwrite(fd, text.constData() + done, size_t(text.size() - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // a full disk: the lock holds all the same
            done += n;
        }
    }
    return Result::Acquired;
}

void InstanceLock::unlock()
{
    if (m_fd < 0)
        return;
    // Closing the handle ends the lock. The file stays: removing it could
    // let a copy that opened it just before lock a file nobody else sees.
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
