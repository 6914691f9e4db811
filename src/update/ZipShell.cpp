#include "update/ZipShell.h"
#include "update/Tembra.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include "platform/LazyLibrary.h"

#include <zip.h>

#include <sys/stat.h>

namespace Tembra {

namespace {
// libzip (and the libcrypto it needs) is opened when an update is unpacked,
// not mapped at every start of the program.
struct Zip {
    decltype(&::zip_open) open = nullptr;
    decltype(&::zip_error_init_with_code) errorInitWithCode = nullptr;
    decltype(&::zip_error_strerror) errorStrerror = nullptr;
    decltype(&::zip_error_fini) errorFini = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_get_num_entries) getNumEntries = nullptr;
    decltype(&::zip_stat_init) statInit = nullptr;
    decltype(&::zip_stat_index) statIndex = nullptr;
    decltype(&::zip_file_get_external_attributes) getExternalAttributes = nullptr;
    decltype(&::zip_fopen_index) fopenIndex = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    bool ok = false;
    std::string error;
};

const Zip& zipApi()
{
    static const Zip api = [] {
        static platform::LazyLibrary lib{KS_LIBZIP_SONAME, "libzip.so"};
        Zip z;
#define KS_ZIP_FN(field, name) z.field = lib.resolve<decltype(z.field)>(#name)
        KS_ZIP_FN(open, zip_open);
        KS_ZIP_FN(errorInitWithCode, zip_error_init_with_code);
        KS_ZIP_FN(errorStrerror, zip_error_strerror);
        KS_ZIP_FN(errorFini, zip_error_fini);
        KS_ZIP_FN(discard, zip_discard);
        KS_ZIP_FN(getNumEntries, zip_get_num_entries);
        KS_ZIP_FN(statInit, zip_stat_init);
        KS_ZIP_FN(statIndex, zip_stat_index);
        KS_ZIP_FN(getExternalAttributes, zip_file_get_external_attributes);
        KS_ZIP_FN(fopenIndex, zip_fopen_index);
        KS_ZIP_FN(fread, zip_fread);
        KS_ZIP_FN(fclose, zip_fclose);
#undef KS_ZIP_FN
        z.ok = z.open && z.errorInitWithCode && z.errorStrerror && z.errorFini && z.discard && z.getNumEntries && z.statInit &&
               z.statIndex && z.getExternalAttributes && z.fopenIndex && z.fread && z.fclose;
        z.error = lib.handle() ? std::string("an entry point is missing") : lib.errorString();
        return z;
    }();
    return api;
}

// The Unix file type bits of an entry, when the archive was made on Unix.
bool unixMode(zip_t* z, zip_uint64_t index, mode_t* mode)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zipApi().getExternalAttributes(z, index, 0, &opsys, &attributes) != 0)
        return false;
    if (opsys != ZIP_OPSYS_UNIX)
        return false;
    *mode = mode_t(attributes >> 16);
    return true;
}

// A relative path of plain components, or empty when the name is refused.
QString safeRelativePath(const QByteArray& raw, bool* isFolder)
{
    QString name = QString::fromUtf8(raw);
    *isFolder = name.endsWith(QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return QString();
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return QString(); // a drive letter
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
        for (const QChar c : part)
            if (c.unicode() < 0x20)
                return QString();
    }
    return parts.join(QLatin1Char('/'));
}
} // namespace

ZipShell::ZipShell(QObject* parent) : QObject(parent) {}

ZipShell::~ZipShell()
{
    Close();
}

namespace {
// What an unpack made, so that a failed or stopped one can take it back.
struct Written {
    QStringList files;
    QStringList folders; // in the order they were made

    // Makes the folder and its missing parents, noting each one it makes.
    bool makeFolder(const QString& path)
    {
        QStringList missing;
        for (QString at = QDir::cleanPath(path); !at.isEmpty() && !QFileInfo::exists(at);) {
            missing.prepend(at);
            const QString up = QFileInfo(at).path();
            if (up == at)
                break;
            at = up;
        }
        for (const QString& folder : missing) {
            if (!QDir().mkdir(folder))
                return false;
            folders << folder;
        }
        return true;
    }

    void rollback()
    {
        for (auto it = files.crbegin(); it != files.crend(); ++it)
            QFile::remove(*it);
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            QDir(*it).removeRecursively();
        files.clear();
        folders.clear();
    }
};
} // namespace

bool ZipShell::Unzip(const QString& archive, const QString& destination, qint64 maxTotalBytes, qint64 maxEntries, QString* error,
                     const std::atomic<bool>* stop, const std::function<void(qint64, qint64)>& progress)
{
    Written written;
    auto fail = [&](const QString& why) {
        written.rollback();
        if (error)
            *error = why;
        return false;
    };
    if (!zipApi().ok)
        return fail(QStringLiteral("The archive cannot be opened: libzip could not be loaded (") +
                    QString::fromLocal8Bit(zipApi().error.c_str()) + QLatin1Char(')'));
    int code = 0;
    zip_t* z = zipApi().open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) {
        zip_error_t e;
        zipApi().errorInitWithCode(&e, code);
        const QString why = QString::fromUtf8(zipApi().errorStrerror(&e));
        zipApi().errorFini(&e);
        return fail(QStringLiteral("The archive cannot be opened: ") + why);
    }
    struct Closer {
        zip_t* z;
        ~Closer() { zipApi().discard(z); }
    } closer{z};

    const zip_int64_t count = zipApi().getNumEntries(z, 0);
    if (count < 0 || count > maxEntries)
        return fail(QStringLiteral("The archive holds too many entries"));

    // Every entry is checked before anything is written.
    struct Entry {
        zip_uint64_t index;
        QString path;
        bool folder;
        bool executable;
        qint64 size;
    };
    std::vector<Entry> entries;
    qint64 declaredTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zipApi().statInit(&st);
        if (zipApi().statIndex(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return fail(QStringLiteral("An entry of the archive cannot be read"));
        bool folder = false;
        const QString path = safeRelativePath(QByteArray(st.name), &folder);
        if (path.isEmpty())
            return fail(QStringLiteral("The archive holds an entry with an unsafe name: ") + QString::fromUtf8(st.name));
        bool executable = false;
        mode_t mode = 0;
        if (unixMode(z, zip_uint64_t(i), &mode) && (mode & S_IFMT) != 0) {
            const mode_t type = mode & S_IFMT;
            if (type == S_IFDIR)
                folder = true;
            else if (type != S_IFREG)
                return fail(QStringLiteral("The archive holds a link or special file: ") + path);
            executable = (mode & 0111) != 0;
        }
        qint64 size = 0;
        if (!folder) {
            if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(maxTotalBytes))
                return fail(st.valid & ZIP_STAT_SIZE ? QStringLiteral("The archive is larger than allowed")
                                                     : QStringLiteral("An entry of the archive has no size"));
            size = qint64(st.size);
            declaredTotal += size;
            if (declaredTotal > maxTotalBytes)
                return fail(QStringLiteral("The archive is larger than allowed"));
        }
        entries.push_back({zip_uint64_t(i), path, folder, executable, size});
    }

    if (!written.makeFolder(destination))
        return fail(QStringLiteral("The destination folder cannot be made"));
    const QString root = QFileInfo(destination).canonicalFilePath();
    // The declared sizes are the archive's word only: the bytes that come out
    // are counted, per entry and in all.
    qint64 total = 0;
    qint64 reported = 0;
    auto report = [&](bool always) {
        if (progress && (always || total - reported >= 1024 * 1024)) {
            reported = total;
            progress(total, declaredTotal);
        }
    };
    report(true);
    for (const Entry& e : entries) {
        if (stop && stop->load())
            return fail(QStringLiteral("The unpacking was stopped"));
        const QString target = root + QLatin1Char('/') + e.path;
        const QString parent = e.folder ? target : QFileInfo(target).path();
        if (!written.makeFolder(parent))
            return fail(QStringLiteral("A folder cannot be made: ") + e.path);
        // Folders made so far are our own, but check that nothing leads out.
        const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
        if (canonicalParent != root && !canonicalParent.startsWith(root + QLatin1Char('/')))
            return fail(QStringLiteral("The archive leads out of its folder: ") + e.path);
        if (e.folder)
            continue;
        if (QFileInfo(target).isSymLink() || QFileInfo::exists(target))
            QFile::remove(target);
        zip_file_t* zf = zipApi().fopenIndex(z, e.index, 0);
        if (!zf)
            return fail(QStringLiteral("An entry cannot be unpacked: ") + e.path);
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            zipApi().fclose(zf);
            return fail(QStringLiteral("A file cannot be written: ") + e.path);
        }
        written.files << target;
        char buffer[65536];
        QString why;
        qint64 entryBytes = 0;
        for (;;) {
            if (stop && stop->load()) {
                why = QStringLiteral("The unpacking was stopped");
                break;
            }
            const zip_int64_t n = zipApi().fread(zf, buffer, sizeof buffer);
            if (n < 0) {
                why = QStringLiteral("An entry cannot be unpacked: ") + e.path;
                break;
            }
            if (n == 0)
                break;
            if (entryBytes + n > e.size) {
                why = QStringLiteral("An entry holds more than the archive declares for it: ") + e.path;
                break;
            }
            if (total + n > maxTotalBytes) {
                why = QStringLiteral("The archive is larger than allowed");
                break;
            }
            if (out.write(buffer, n) != n) {
                why = QStringLiteral("A file cannot be written: ") + e.path + QStringLiteral(" (") + out.errorString() + QLatin1Char(')');
                break;
            }
            entryBytes += n;
            total += n;
            report(false);
        }
        zipApi().fclose(zf);
        out.close();
        if (why.isEmpty() && entryBytes != e.size)
            why = QStringLiteral("An entry holds less than the archive declares for it: ") + e.path;
        if (!why.isEmpty())
            return fail(why);
        QFile::setPermissions(target, e.executable ? QFileDevice::Permissions(0x7755) : QFileDevice::Permissions(0x6644));
    }
    report(true);
    return true;
}

void ZipShell::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void ZipShell::Close()
{
    if (!m_worker.joinable())
        return;
    ++m_generation; // what the worker still reports is dropped
    if (m_stop)
        m_stop->store(true);
    joinWorker();
}

void ZipShell::Decompress(const QString& archive, const QString& destination)
{
    Close();
    const QString dest = destination.isEmpty() ? QFileInfo(archive).absolutePath() : destination;
    ResultFolderItem = dest;
    ZipFile = archive;
    if (Mode != 0)
        mCurrentOperation = Operation::Decompressing;
    m_lastError.clear();
    if (QFileInfo(archive).suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0) {
        // A downloaded program is never started from here.
        m_lastError = QStringLiteral("A program file is not unpacked or run: ") + QFileInfo(archive).fileName();
        Log(QStringLiteral("ZipShell: ") + m_lastError);
        Q_EMIT Error();
        return;
    }
    if (Mode == 0) {
        QString why;
        const bool ok = Unzip(archive, dest, MaxTotalBytes, MaxEntries, &why);
        finish(ok, why);
        return;
    }
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;
    const quint64 generation = ++m_generation;
    const qint64 maxTotal = MaxTotalBytes;
    const qint64 maxEntries = MaxEntries;
    m_worker = std::thread([this, archive, dest, maxTotal, maxEntries, stop, generation] {
        QString why;
        const bool ok = Unzip(archive, dest, maxTotal, maxEntries, &why, stop.get(), [this, generation](qint64 done, qint64 total) {
            QMetaObject::invokeMethod(this, [this, generation, done, total] {
                if (generation == m_generation)
                    Q_EMIT DecompressProgress(done, total);
            }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(this, [this, generation, ok, why] {
            if (generation != m_generation)
                return;
            joinWorker();
            finish(ok, why);
        }, Qt::QueuedConnection);
    });
}

void ZipShell::finish(bool ok, const QString& why)
{
    if (!ok) {
        m_lastError = why;
        Log(QStringLiteral("ZipShell: ") + why);
        Q_EMIT Error();
        return;
    }
    const Operation op = mCurrentOperation;
    const QString zipFile = ZipFile;
    const QString result = ResultFolderItem;
    ResultFolderItem.clear();
    ZipFile.clear();
    mCurrentOperation = Operation::None;
    if (op == Operation::Decompressing) {
        try {
            Q_EMIT DecompressCompleted(zipFile, result);
        } catch (...) {
            Q_EMIT Error();
        }
    }
}

} // namespace Tembra
