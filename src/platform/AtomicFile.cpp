#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {

SafeSaveFile::SafeSaveFile(const QString& path)
    : m_path(path)
    , m_file(path)
{
}

SafeSaveFile::~SafeSaveFile()
{
    cancel();
}

void SafeSaveFile::fail(QFileDevice::FileError error, const QString& why)
{
    if (m_error != QFileDevice::NoError)
        return; // the first failure is the one to tell
    m_error = error == QFileDevice::NoError ? QFileDevice::WriteError : error;
    m_errorString = why.isEmpty() ? QStringLiteral("The file could not be written") : why;
}

bool SafeSaveFile::open()
{
    if (m_open || failed())
        return false;
    if (m_path.isEmpty()) {
        fail(QFileDevice::OpenError, QStringLiteral("No file name was given"));
        return false;
    }
    // Unbuffered: each write reaches the file at once, so its failure is
    // seen by the write and not first inside commit().
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(m_file.error() == QFileDevice::NoError ? QFileDevice::OpenError : m_file.error(), m_file.errorString());
        return false;
    }
    m_open = true;
    if (m_permissionsGiven && !m_file.setPermissions(m_permissions)) {
        fail(QFileDevice::PermissionsError, m_file.errorString());
        cancel();
        return false;
    }
    return true;
}

bool SafeSaveFile::open(QFileDevice::Permissions permissions)
{
    // The temporary file gets the final permissions before any data goes in:
    // QSaveFile would otherwise give it the old file's mode or the umask's.
    m_permissionsGiven = true;
    m_permissions = permissions;
    return open();
}

bool SafeSaveFile::write(const char* data, qint64 size)
{
    if (!m_open || failed())
        return false;
    if (size <= 0)
        return true;
    if (m_file.write(data, size) != size || !m_file.flush()) {
        fail(m_file.error(), m_file.errorString());
        cancel();
        return false;
    }
    return true;
}

bool SafeSaveFile::commit()
{
    if (!m_open) {
        fail(QFileDevice::WriteError, QStringLiteral("The file was not open for writing"));
        return false;
    }
    if (failed()) {
        cancel();
        return false;
    }
    if (!m_file.flush()) {
        fail(m_file.error(), m_file.errorString());
        cancel();
        return false;
    }
    // On disk before it replaces the old file: a disk that fills up while
    // the system writes the data out fails here, not after the rename.
    if (::fsync(m_file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        fail(QFileDevice::WriteError, QString::fromLocal8Bit(std::strerror(errno)));
        cancel();
        return false;
    }
    if (m_file.error() != QFileDevice::NoError) {
        fail(m_file.error(), m_file.errorString());
        cancel();
        return false;
    }
    m_open = false;
    if (!m_file.commit()) {
        fail(m_file.error(), m_file.errorString());
        return false;
    }
    if (m_file.error() != QFileDevice::NoError) {
        fail(m_file.error(), m_file.errorString());
        return false;
    }
    if (m_permissionsGiven)
        QFile::setPermissions(m_path, m_permissions);
    return true;
}

void SafeSaveFile::cancel()
{
    if (!m_open)
        return;
    m_open = false;
    // A commit after cancelWriting() removes the temporary file at once.
    m_file.cancelWriting();
    m_file.commit();
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error,
                         QFileDevice::Permissions permissions)
{
    SafeSaveFile file(path);
    if (file.open(permissions) && file.write(data) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool makePrivateFolder(const QString& path, QString* error)
{
    QDir dir(path);
    if (!dir.exists() && !QDir().mkpath(path)) {
        if (error)
            *error = QStringLiteral("Could not create the folder %1").arg(path);
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QString setFileAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    if (!QFile::rename(path, target))
        return QString();
    return target;
}

} // namespace platform
