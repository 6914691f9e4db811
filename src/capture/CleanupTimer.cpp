#include "capture/CleanupTimer.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "capture/ScreenshotStore.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace capture {

namespace {

const QString kAPP = QStringLiteral("APP");

struct Entry {
    QString name;
    QString path;
    bool isDir = false; // a real folder, not a link to one
};

// The entries of a folder in the order the file system lists them, "." and
// ".." left out. False when the folder cannot be read.
bool listFolder(const QString& folder, std::vector<Entry>* out, QString* error)
{
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    while (dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        Entry e;
        e.name = QFile::decodeName(d->d_name);
        e.path = folder + QLatin1Char('/') + e.name;
        struct stat st;
        const QByteArray child = native + '/' + d->d_name;
        e.isDir = ::lstat(child.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        out->push_back(std::move(e));
    }
    ::closedir(dir);
    return true;
}

bool isEmptyFolder(const QString& folder)
{
    std::vector<Entry> entries;
    QString error;
    return listFolder(folder, &entries, &error) && entries.empty();
}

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
    Walk(const QDateTime& cutoff, const std::function<void(const QString&)>& log) : m_cutoff(cutoff.toSecsSinceEpoch()), m_log(log) {}

    void root(const QString& root)
    {
        std::vector<Entry> years;
        if (!list(root, &years))
            return;
        for (const Entry& year : years) {
            if (!year.isDir)
                continue; // plain files and links at the top are left alone
            yearFolder(year);
            if (isEmptyFolder(year.path))
                remove(year);
        }
    }

    CleanupResult result;

private:
    bool list(const QString& folder, std::vector<Entry>* out)
    {
        QString error;
        if (listFolder(folder, out, &error))
            return true;
        fail(QStringLiteral("Cleanup: could not list folder ") + folder + QStringLiteral(": ") + error);
        return false;
    }

    void fail(const QString& message)
    {
        ++result.failures;
        m_log(message);
    }

    bool remove(const Entry& e)
    {
        const QByteArray native = QFile::encodeName(e.path);
        const int rc = e.isDir ? ::rmdir(native.constData()) : ::unlink(native.constData());
        if (rc != 0) {
            fail(QStringLiteral("Cleanup: could not delete ") + e.path + QStringLiteral(": ")
                 + QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        ++result.entriesDeleted;
        return true;
    }

    void yearFolder(const Entry& year)
    {
        std::vector<Entry> months;
        if (!list(year.path, &months))
            return;
        for (const Entry& month : months) {
            if (!month.isDir) {
                remove(month);
                continue;
            }
            monthFolder(year, month);
            if (isEmptyFolder(month.path))
                remove(month);
        }
    }

    void monthFolder(const Entry& year, const Entry& month)
    {
        std::vector<Entry> days;
        if (!list(month.path, &days))
            return;
        for (const Entry& day : days) {
            if (!day.isDir) {
                remove(day);
                continue;
            }
            const QDate date = dayFolderDate(year.name, month.name, day.name);
            if (date.isValid() && QDateTime(date, QTime(0, 0)).toSecsSinceEpoch() < m_cutoff) {
                m_log(QStringLiteral("Cleanup: ** delete folder ") + QDir::toNativeSeparators(day.path));
                result.expiredDayDeleted = true;
                std::vector<Entry> files;
                if (list(day.path, &files)) {
                    for (const Entry& f : files)
                        remove(f); // a folder inside a day goes only when empty
                }
                remove(day);
            } else {
                m_log(QStringLiteral("Do not delete folder ") + QDir::toNativeSeparators(day.path));
            }
        }
    }

    qint64 m_cutoff;
    const std::function<void(const QString&)>& m_log;
};

std::function<void()>& refreshHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

CleanupResult cleanScreenshotTree(const QString& root, const QDateTime& cutoff, const std::function<void(const QString&)>& log)
{
    Walk walk(cutoff, log);
    walk.root(root);
    return walk.result;
}

} // namespace capture

CleanupTimer::CleanupTimer(QObject* parent) : QTimer(parent)
{
    setTimerType(Qt::VeryCoarseTimer);
    connect(this, &QTimer::timeout, this, &CleanupTimer::Event_Action);
}

void CleanupTimer::setRefreshDateListsHook(std::function<void()> hook)
{
    capture::refreshHook() = std::move(hook);
}

void CleanupTimer::Event_Action()
{
    Kestrome* app = App();
    if (!app || !app->Engine) {
        platform::DebugLog(QStringLiteral("CleanupTimer Action without an engine"));
        return;
    }
    Engine& engine = *app->Engine;
    engine.Log(QStringLiteral("APP"), QStringLiteral("CleanupTimer Action"), false);

    const QDateTime cutoff = platform::clock().now().addDays(-engine.GetCleanupDays());
    const QString root = capture::screenshotRootFolder();
    const bool browserOpen = engine.WindowIsOpen(QStringLiteral("ksBrowser"));

    // The store itself may be a link to a folder elsewhere; nothing below it is followed.
    struct stat st;
    if (::stat(QFile::encodeName(root).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;

    const auto log = [&engine](const QString& line) { engine.Log(QStringLiteral("APP"), line, false); };
    const capture::CleanupResult result = capture::cleanScreenshotTree(root, cutoff, log);
    if (browserOpen && result.expiredDayDeleted && capture::refreshHook())
        capture::refreshHook()();
}
