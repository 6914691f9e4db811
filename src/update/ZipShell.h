#pragma once
#include <QObject>
#include <QString>

namespace Tembra {

// Unpacks the downloaded update archive (zip, through libzip) and reports the
// outcome through its events. Entries with absolute paths, "..", links or
// special files are refused, as are archives past the size and entry caps;
// an archive that is refused leaves nothing it began to write outside the
// destination. A downloaded program file is never started.
class ZipShell : public QObject {
    Q_OBJECT
public:
    enum class Operation : qint64 { None = 0, Compressing = 1, Decompressing = 2 };

    explicit ZipShell(QObject* parent = nullptr);

    // 0: synchronous (a success raises no event), 1: asynchronous.
    int Mode = 1;
    qint64 MaxTotalBytes = qint64(4) * 1024 * 1024 * 1024;
    qint64 MaxEntries = 100000;

    // Unpacks into destination (the archive's folder when empty). The events
    // have been raised when it returns.
    void Decompress(const QString& archive, const QString& destination = QString());
    Operation CurrentOperation() const { return mCurrentOperation; }
    bool IsRunning() const { return false; }
    void Close() {}
    // Why the last unpack failed, for the log.
    QString LastError() const { return m_lastError; }

    // Unpacks an archive without events; false with the reason on failure.
    static bool Unzip(const QString& archive, const QString& destination, qint64 maxTotalBytes, qint64 maxEntries, QString* error);

Q_SIGNALS:
    void DecompressCompleted(const QString& archive, const QString& destination);
    void Error();

private:
    Operation mCurrentOperation = Operation::None;
    QString ResultFolderItem;
    QString ZipFile;
    QString m_lastError;
};

} // namespace Tembra
