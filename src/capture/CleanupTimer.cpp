#include "capture/CleanupTimer.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "capture/JpegFile.h"
#include "capture/ScreenshotStore.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace capture {

namespace {

struct Entry {
    std::string name; // as the file system has it
    bool isDir = false; // a real folder, not a link to one
    ino_t inode = 0;
};

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// An open folder. Everything below the root is reached relative to its
// parent's descriptor and opened with O_NOFOLLOW, so a folder swapped for a
// link while the walk runs is never entered.
class Folder {
public:
    Folder() = default;
    explicit Folder(int fd) : m_fd(fd) {}
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }

    static Folder openRoot(const QString& path)
    {
        return Folder(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    Folder child(const std::string& name) const
    {
        return Folder(::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // The entries in the order the file system lists them, "." and ".." left
    // out; false (errno set) when the folder cannot be read.
    bool list(std::vector<Entry>* out) const
    {
        const int copy = ::dup(m_fd);
        if (copy < 0)
            return false;
        DIR* dir = ::fdopendir(copy);
        if (!dir) {
            const int e = errno;
            ::close(copy);
            errno = e;
            return false;
        }
        ::rewinddir(dir);
        while (dirent* d = ::readdir(dir)) {
            if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0)))
                continue;
            Entry e;
            e.name = d->d_name;
            e.inode = d->d_ino;
            if (d->d_type == DT_UNKNOWN) {
                struct stat st;
                e.isDir = ::fstatat(m_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            } else {
                e.isDir = d->d_type == DT_DIR;
            }
            out->push_back(std::move(e));
        }
        ::closedir(dir);
        return true;
    }
    bool isEmpty() const
    {
        std::vector<Entry> entries;
        return list(&entries) && entries.empty();
    }

private:
    int m_fd = -1;
};

// A day folder's date from its three names: digits only, a valid calendar day.
QDate dayFolderDate(const QString& year, const QString& month, const QString& day)
{
    auto number = [](const QString& text, int maxDigits) {
        if (text.isEmpty() || text.size() > maxDigits)
            return -1;
        for (QChar c : text)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
        return text.toInt();
    };
    const int y = number(year, 4), m = number(month, 2), d = number(day, 2);
    if (y < 1 || m < 1 || d < 1)
        return QDate();
    const QDate date(y, m, d);
    return date.isValid() ? date : QDate();
}

class Walk {
public:
    Walk(const QDateTime& cutoff, const std::function<void(const QString&)>& log, const CleanupOptions& options)
        : m_cutoff(cutoff.toSecsSinceEpoch()), m_log(log), m_options(options)
    {
        if (m_options.sliceEntries < 1)
            m_options.sliceEntries = 1;
    }

    void root(const QString& rootPath)
    {
        const Folder root = Folder::openRoot(rootPath);
        std::vector<Entry> years;
        if (!list(root, rootPath, &years))
            return;
        for (const Entry& year : years) {
            if (!step())
                return;
            if (!year.isDir)
                continue; // plain files and links at the top are left alone
            const QString yearPath = rootPath + QLatin1Char('/') + QFile::decodeName(year.name.c_str());
            const Folder folder = root.child(year.name);
            if (!yearFolder(folder, yearPath, year.name))
                return;
            if (!m_options.leftoversOnly && folder.isOpen() && folder.isEmpty() && !isTickFolder(year.name, nullptr))
                remove(root, year, yearPath);
        }
    }

    CleanupResult result;

private:
    // One entry handled: false when the walk is to end. Every slice of
    // entries the thread gives way to others.
    bool step()
    {
        if (m_options.stop && m_options.stop->load(std::memory_order_relaxed)) {
            result.stopped = true;
            return false;
        }
        if (++m_inSlice >= m_options.sliceEntries) {
            m_inSlice = 0;
            QThread::yieldCurrentThread();
        }
        return true;
    }

    bool list(const Folder& folder, const QString& path, std::vector<Entry>* out)
    {
        if (folder.isOpen() && folder.list(out))
            return true;
        fail(QStringLiteral("Cleanup: could not list folder ") + path + QStringLiteral(": ") + errorText(errno));
        return false;
    }

    void fail(const QString& message)
    {
        ++result.failures;
        m_log(message);
    }

    bool remove(const Folder& parent, const Entry& e, const QString& path)
    {
        if (::unlinkat(parent.fd(), e.name.c_str(), e.isDir ? AT_REMOVEDIR : 0) != 0) {
            fail(QStringLiteral("Cleanup: could not delete ") + path + QStringLiteral(": ") + errorText(errno));
            return false;
        }
        ++result.entriesDeleted;
        return true;
    }

    // The year folder (month empty) or month folder of the day being
    // written, by the day the walk started on or the day it is now.
    bool isTickFolder(const std::string& year, const std::string* month) const
    {
        auto matches = [&](const QDate& d) {
            return d.isValid() && year == std::to_string(d.year()) && (!month || *month == std::to_string(d.month()));
        };
        if (matches(m_options.today))
            return true;
        return m_options.currentDate && matches(m_options.currentDate());
    }

    bool isTickDay(const QDate& date) const
    {
        if (m_options.today.isValid() && date >= m_options.today)
            return true;
        if (m_options.currentDate) {
            const QDate now = m_options.currentDate();
            if (now.isValid() && date >= now)
                return true;
        }
        return false;
    }

    bool yearFolder(const Folder& year, const QString& yearPath, const std::string& yearRaw)
    {
        std::vector<Entry> months;
        if (!list(year, yearPath, &months))
            return true;
        const QString yearName = QFile::decodeName(yearRaw.c_str());
        for (const Entry& month : months) {
            if (!step())
                return false;
            const QString monthPath = yearPath + QLatin1Char('/') + QFile::decodeName(month.name.c_str());
            if (!month.isDir) {
                if (!m_options.leftoversOnly)
                    remove(year, month, monthPath);
                continue;
            }
            const Folder folder = year.child(month.name);
            if (!monthFolder(folder, monthPath, yearName, QFile::decodeName(month.name.c_str())))
                return false;
            if (!m_options.leftoversOnly && folder.isOpen() && folder.isEmpty() && !isTickFolder(yearRaw, &month.name))
                remove(year, month, monthPath);
        }
        return true;
    }

    bool monthFolder(const Folder& month, const QString& monthPath, const QString& yearName, const QString& monthName)
    {
        std::vector<Entry> days;
        if (!list(month, monthPath, &days))
            return true;
        for (const Entry& day : days) {
            if (!step())
                return false;
            const QString dayName = QFile::decodeName(day.name.c_str());
            const QString dayPath = monthPath + QLatin1Char('/') + dayName;
            if (!day.isDir) {
                if (!m_options.leftoversOnly)
                    remove(month, day, dayPath);
                continue;
            }
            const QDate date = dayFolderDate(yearName, monthName, dayName);
            if (m_options.leftoversOnly) {
                if (date.isValid() && !leftovers(month.child(day.name), dayPath))
                    return false;
                continue;
            }
            if (date.isValid() && QDateTime(date, QTime(0, 0)).toSecsSinceEpoch() < m_cutoff && !isTickDay(date)) {
                m_log(QStringLiteral("Cleanup: ** delete folder ") + QDir::toNativeSeparators(dayPath));
                result.expiredDayDeleted = true;
                const Folder folder = month.child(day.name);
                std::vector<Entry> files;
                if (list(folder, dayPath, &files)) {
                    // Every file of the day goes; in the order of their
                    // inodes the file system does it with the least seeking.
                    std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.inode < b.inode; });
                    for (const Entry& f : files) {
                        if (!step())
                            return false;
                        // A folder inside a day goes only when empty.
                        remove(folder, f, dayPath + QLatin1Char('/') + QFile::decodeName(f.name.c_str()));
                    }
                }
                remove(month, day, dayPath);
            } else {
                m_log(QStringLiteral("Do not delete folder ") + QDir::toNativeSeparators(dayPath));
                // Only a folder of ours (named by a date) is looked into.
                if (date.isValid() && !leftovers(month.child(day.name), dayPath))
                    return false;
            }
        }
        return true;
    }

    // Deletes the temporary files of screenshot writes that never ended from
    // a day folder that stays: plain files of the writer's own temporary
    // names that no write of this process uses now. False when the walk is
    // to end.
    bool leftovers(const Folder& day, const QString& dayPath)
    {
        std::vector<Entry> files;
        if (!list(day, dayPath, &files))
            return true;
        qint64 removed = 0;
        for (const Entry& f : files) {
            if (!step())
                return false;
            // A day holds tens of thousands of pictures: only names with the
            // writer's temporary ending are decoded and looked at.
            if (f.isDir || !f.name.ends_with(kTempSuffix))
                continue;
            const QString name = QFile::decodeName(f.name.c_str());
            if (!isScreenshotTempName(name))
                continue;
            struct stat st;
            if (::fstatat(day.fd(), f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            int code = 0;
            if (!ifTempNameUnused(name, [&] { code = ::unlinkat(day.fd(), f.name.c_str(), 0) == 0 ? 0 : errno; }))
                continue;
            if (code == ENOENT)
                continue; // gone meanwhile
            if (code != 0) {
                fail(QStringLiteral("Cleanup: could not delete ") + dayPath + QLatin1Char('/') + name + QStringLiteral(": ")
                     + errorText(code));
                continue;
            }
            ++removed;
            ++result.entriesDeleted;
            ++result.leftoversRemoved;
        }
        if (removed > 0)
            m_log(QStringLiteral("Cleanup: deleted ") + QString::number(removed)
                  + (removed == 1 ? QStringLiteral(" unfinished screenshot file") : QStringLiteral(" unfinished screenshot files"))
                  + QStringLiteral(" of writes that were cut off in ") + QDir::toNativeSeparators(dayPath));
        return true;
    }

    qint64 m_cutoff;
    const std::function<void(const QString&)>& m_log;
    CleanupOptions m_options;
    int m_inSlice = 0;
};

std::function<void()>& refreshHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

CleanupResult cleanScreenshotTree(const QString& root, const QDateTime& cutoff,
                                  const std::function<void(const QString&)>& log, const CleanupOptions& options)
{
    Walk walk(cutoff, log, options);
    walk.root(root);
    return walk.result;
}

} // namespace capture

CleanupTimer::CleanupTimer(QObject* parent) : QTimer(parent)
{
    setTimerType(Qt::VeryCoarseTimer);
    connect(this, &QTimer::timeout, this, &CleanupTimer::Event_Action);
    // Quitting ends a walk at its next entry; the destructor waits for it.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_stop)
                m_stop->store(true);
        });
}

CleanupTimer::~CleanupTimer()
{
    stopPass();
}

void CleanupTimer::setRefreshDateListsHook(std::function<void()> hook)
{
    capture::refreshHook() = std::move(hook);
}

bool CleanupTimer::passRunning() const
{
    return m_worker && !m_worker->isFinished();
}

bool CleanupTimer::waitForPass(int timeoutMs)
{
    if (!m_worker)
        return true;
    return m_worker->wait(QDeadlineTimer(timeoutMs));
}

void CleanupTimer::stopPass()
{
    if (!m_worker)
        return;
    m_stop->store(true);
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_stop.reset();
}

void CleanupTimer::Event_Action()
{
    Kestrome* app = App();
    if (!app || !app->Engine) {
        platform::DebugLog(QStringLiteral("CleanupTimer Action without an engine"));
        return;
    }
    Engine* engine = app->Engine.get();
    engine->Log(QStringLiteral("APP"), QStringLiteral("CleanupTimer Action"), false);
    if (passRunning())
        return; // the walk still going covers this run too
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }

    const QDateTime now = platform::clock().now();
    const QDateTime cutoff = now.addDays(-engine->GetCleanupDays());
    const QString root = capture::screenshotRootFolder();
    const bool browserOpen = engine->WindowIsOpen(QStringLiteral("ksBrowser"));
    capture::CleanupOptions options;
    options.today = now.date();
    startWalk(engine, root, cutoff, options, browserOpen);
}

void CleanupTimer::RemoveLeftovers(Engine& engine)
{
    if (passRunning())
        return;
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    capture::CleanupOptions options;
    options.today = platform::clock().now().date();
    options.leftoversOnly = true;
    startWalk(&engine, capture::screenshotRootFolder(), QDateTime(), options, false);
}

void CleanupTimer::startWalk(Engine* engine, const QString& root, const QDateTime& cutoff, capture::CleanupOptions options,
                             bool browserOpen)
{
    // The store itself may be a link to a folder elsewhere; nothing below it is followed.
    struct stat st;
    if (::stat(QFile::encodeName(root).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;

    m_stop = std::make_shared<std::atomic<bool>>(false);
    options.currentDate = [] { return platform::clock().now().date(); };
    options.stop = m_stop.get();

    m_worker = QThread::create([this, engine, root, cutoff, options, browserOpen, stop = m_stop] {
        const auto log = [engine](const QString& line) { engine->Log(QStringLiteral("APP"), line, false); };
        capture::CleanupResult result;
        try {
            result = capture::cleanScreenshotTree(root, cutoff, log, options);
        } catch (const std::exception& e) {
            log(QStringLiteral("Cleanup: ") + QString::fromLocal8Bit(e.what()));
            result.stopped = true;
        }
        if (stop->load())
            return; // quitting: no refresh, nothing more on the main thread
        const bool refresh = browserOpen && result.expiredDayDeleted;
        QMetaObject::invokeMethod(this, [this, result, refresh] { finishPass(result, refresh); }, Qt::QueuedConnection);
    });
    m_worker->setObjectName(QStringLiteral("CleanupTimer"));
    m_worker->start(QThread::LowPriority);
}

void CleanupTimer::finishPass(const capture::CleanupResult& result, bool refresh)
{
    if (refresh && capture::refreshHook())
        capture::refreshHook()();
    emit passFinished(result);
}
