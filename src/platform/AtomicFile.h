#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

// Writes a whole file through a temporary file that replaces the target only
// once everything is on disk, so a crash or a full disk never leaves half a file.
// The file ends up with the given permissions (private to the user by default).
// Returns false, with a reason in *error, when the file could not be written.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr,
                         QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

// Makes a folder (and its parents) and restricts it to the user (0700).
bool makePrivateFolder(const QString& path, QString* error = nullptr);

// Keeps a file that could not be read under a new name beside it,
// "<name>.unreadable-<yyyyMMdd-hhmmss>" (a number appended when that name is
// taken), so that the next save does not overwrite what it held. Returns the
// new path, or the empty text when the file could not be renamed.
QString setFileAside(const QString& path);

} // namespace platform
