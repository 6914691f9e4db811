#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace Tembra {

// Unpacks the downloaded update archive (zip, through libzip) and reports the
// outcome through its events. Entries with absolute paths, "..", links or
// special files are refused, as are archives past the size and entry caps.
// The caps count the bytes actually written, and no entry may grow past the
// size the archive declares for it; an unpack that fails or is stopped
// removes everything it wrote. A downloaded program file is never started.
//
// In mode 0 Decompress unpacks before it returns; in mode 1 (the update
// window's) it unpacks on a worker thread and the events come later, on the
// thread that owns the shell, with DecompressProgress on the way.
class ZipShell : public QObject {
    Q_OBJECT
public:
    enum class Operation : qint64 { None = 0, Compressing = 1, Decompressing = 2 };

    explicit ZipShell(QObject* parent = nullptr);
    ~ZipShell() override;

    // 0: synchronous (a success raises no event), 1: asynchronous.
    int Mode = 1;
    qint64 MaxTotalBytes = qint64(4) * 1024 * 1024 * 1024;
    qint64 MaxEntries = 100000;

    // Unpacks into destination (the archive's folder when empty). In mode 0
    // the events have been raised when it returns.
    void Decompress(const QString& archive, const QString& destination = QString());
    Operation CurrentOperation() const { return mCurrentOperation; }
    // Whether an unpack is running on the worker.
    bool IsRunning() const { return m_worker.joinable(); }
    // Stops a running unpack: what it wrote is removed and no event follows.
    // Returns once the worker has ended.
    void Close();
    // Why the last unpack failed, for the log.
    QString LastError() const { return m_lastError; }

    // Unpacks an archive without events; false with the reason on failure,
    // and then nothing that it wrote is left. stop (when given) ends it
    // early, as a failure; progress is told the bytes written so far and the
    // total that the archive declares.
    static bool Unzip(const QString& archive, const QString& destination, qint64 maxTotalBytes, qint64 maxEntries, QString* error,
                      const std::atomic<bool>* stop = nullptr, const std::function<void(qint64 written, qint64 total)>& progress = {});

Q_SIGNALS:
    void DecompressCompleted(const QString& archive, const QString& destination);
    void DecompressProgress(qint64 written, qint64 total);
    void Error();

private:
    void finish(bool ok, const QString& why);
    void joinWorker();

    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_stop;
    quint64 m_generation = 0;

    Operation mCurrentOperation = Operation::None;
    QString ResultFolderItem;
    QString ZipFile;
    QString m_lastError;
};

} // namespace Tembra
