#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

namespace platform {

// The one way a file that replaces another is written. The data goes to a
// temporary file beside the target, which takes the target's place only
// once every byte of it is on disk; until then the old file stays as it was.
//
// QSaveFile alone does not give that: its write() only fills a buffer, and
// when the real write fails inside commit() (a full disk) it still puts the
// short temporary file in place of the target and reports success. Here
// every write goes straight to the file and is checked, the file is synced
// to disk and the sync checked, and only then is it committed; commit's own
// result and error state are checked as well. After any failure nothing
// more is written, the temporary file is removed and the target is left
// alone; error() and errorString() tell the first failure.
//
// A file neither committed nor cancelled is dropped when the object goes.
class SafeSaveFile {
public:
    explicit SafeSaveFile(const QString& path);
    ~SafeSaveFile();
    SafeSaveFile(const SafeSaveFile&) = delete;
    SafeSaveFile& operator=(const SafeSaveFile&) = delete;

    // Creates the temporary file. Without permissions it takes the old
    // file's, or the usual ones of a new file; with them it has exactly
    // those, already while the data is written.
    bool open();
    bool open(QFileDevice::Permissions permissions);

    // Appends data; false when it did not all reach the file (or an earlier
    // step failed).
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }

    // Syncs the data to disk and puts the file in place of the target.
    // False, with the target untouched, when anything failed.
    bool commit();
    // Drops the temporary file; the target stays as it was.
    void cancel();

    bool failed() const { return m_error != QFileDevice::NoError; }
    QFileDevice::FileError error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    QString fileName() const { return m_path; }

private:
    void fail(QFileDevice::FileError error, const QString& why);

    QString m_path;
    QSaveFile m_file;
    bool m_open = false;
    bool m_permissionsGiven = false;
    QFileDevice::Permissions m_permissions;
    QFileDevice::FileError m_error = QFileDevice::NoError;
    QString m_errorString;
};

// Writes a whole file through SafeSaveFile, so a crash or a full disk never
// leaves half a file. The file ends up with the given permissions (private to
// the user by default). Returns false, with a reason in *error, when the file
// could not be written; the old file is then as it was.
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
