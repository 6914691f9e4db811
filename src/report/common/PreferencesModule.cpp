#include "report/common/PreferencesModule.h"

#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "platform/Variant.h"
#include "report/common/CredentialStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QStandardPaths>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <optional>
#include <vector>

namespace PreferencesModule {
namespace {

using json = nlohmann::ordered_json;

const QString kPasswordName = QStringLiteral("ServerPassword");

struct Waiter {
    QPointer<QObject> context;
    std::function<void()> then;
};

struct State {
    QMutex lock;
    QString appName;
    std::optional<std::vector<Pref>> prefs;  // the store, from its first use on
    bool passwordRunOnly = false;
    QString setAsideFile;
    // The password's read from the credential store, started by the first use.
    quint64 run = 0;                 // a new run (tests) ignores the answers of the last
    bool passwordKnown = false;      // the read answered, or a password was set
    bool passwordSetInRun = false;   // a password set in this run wins over the read's answer
    bool passwordReadAnswered = false;       // this run's read has answered
    std::optional<QString> passwordReadSecret; // what it answered, when it found one
    bool runOnlyLogged = false;
    std::vector<Waiter> waiters;
};

State& state()
{
    static State s;
    return s;
}

// Computes the application name (lock held or not needed: the name is pure).
QString computeAppName()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return AppNameFrom(name);
}

QString appNameLocked(State& s)
{
    if (s.appName.isEmpty())
        s.appName = computeAppName();
    return s.appName;
}

// The platform's per-user application-data folder, whether or not it exists;
// empty when the platform names none.
QString platformDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Makes the folder itself, private to the user; its parent must exist. A
// failure is not reported: the caller's own work fails where it uses it.
void makeFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!QDir(info.absolutePath()).mkdir(info.fileName()))
        return;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The report engine's data folder, made when it is missing or is not a folder.
QString dataFolderLocked(State& s)
{
    const QString base = platformDataFolder();
    if (base.isEmpty())
        return QString();
    const QString folder = QDir(base).filePath(appNameLocked(s));
    if (!QFileInfo(folder).isDir())
        makeFolder(folder);
    return folder;
}

// The file's path, or empty when the platform's application-data folder is
// missing. The folder named by AppName is made when nothing of that name exists.
QString preferencesPathLocked(State& s)
{
    const QString base = platformDataFolder();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        return QString();
    const QString name = appNameLocked(s);
    const QString folder = QDir(base).filePath(name);
    if (!QFileInfo::exists(folder))
        makeFolder(folder);
    return QDir(folder).filePath(name + QStringLiteral(" Preferences.json"));
}

void showFolderMissing()
{
    platform::prompter().ErrorBox(QStringLiteral("System Error\n\nApplicationData directory is missing."), platform::MessageDialogSpec::Icon::Stop);
}

Pref* findLocked(State& s, const QString& name)
{
    for (Pref& p : *s.prefs)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void passwordKnownLocked(State& s);

void setLocked(State& s, const QString& name, const QString& type, const QVariant& value)
{
    if (Pref* p = findLocked(s, name))
        p->Value = value;
    else
        s.prefs->push_back(Pref(name, type, value));
}

QString jsonToText(const json& v)
{
    switch (v.type()) {
    case json::value_t::string: return QString::fromStdString(v.get<std::string>());
    case json::value_t::boolean: return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case json::value_t::number_integer: return QString::number(v.get<qint64>());
    case json::value_t::number_unsigned: return QString::number(v.get<quint64>());
    case json::value_t::number_float: return platform::numberToText(v.get<double>());
    case json::value_t::null: return QString();
    default: return QString::fromStdString(v.dump());
    }
}

json valueToJson(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    default: return platform::variantToText(v).toStdString();
    }
}

// Parses the file's records; nullopt when the text is no readable store.
std::optional<std::vector<Pref>> parseStore(const QByteArray& text)
{
    json root = json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (root.is_discarded())
        return std::nullopt;
    std::vector<Pref> prefs;
    if (!root.is_array())
        return prefs;  // an empty store is written as an empty object
    for (const json& e : root) {
        if (!e.is_object() || !e.contains("name") || !e.contains("type") || !e.contains("data"))
            return std::nullopt;
        Pref p(jsonToText(e["name"]), jsonToText(e["type"]), jsonToText(e["data"]));
        bool known = false;
        for (Pref& q : prefs)
            if (q.Name.compare(p.Name, Qt::CaseInsensitive) == 0) {
                q.Value = p.Value;
                known = true;
            }
        if (!known)
            prefs.push_back(std::move(p));
    }
    return prefs;
}

// Runs the callers waiting for the password, on the main thread.
void runWaiters()
{
    State& s = state();
    std::vector<Waiter> waiters;
    {
        QMutexLocker lock(&s.lock);
        if (!s.passwordKnown)
            return;
        waiters.swap(s.waiters);
    }
    for (Waiter& w : waiters)
        if (w.context)
            w.then();
}

// Marks the password known and wakes its waiters on the main thread.
void passwordKnownLocked(State& s)
{
    if (s.passwordKnown)
        return;
    s.passwordKnown = true;
    if (!s.waiters.empty())
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &runWaiters, Qt::QueuedConnection);
}

// Records the credential store's answer; says once per run when there is none.
void storeAnsweredLocked(State& s, reportcommon::CredentialStore::Result r)
{
    s.passwordRunOnly = (r != reportcommon::CredentialStore::Result::Ok &&
                         r != reportcommon::CredentialStore::Result::NotFound);
    if (s.passwordRunOnly && !s.runOnlyLogged) {
        s.runOnlyLogged = true;
        platform::DebugLog(QStringLiteral("No credential store answered: the mail-server password is kept in memory "
                                          "for this run only."));
    }
}

void startPasswordReadLocked(State& s)
{
    const quint64 run = s.run;
    const QString service = appNameLocked(s);
    reportcommon::runOnCredentialThread([run, service] {
        QString secret;
        const auto r = reportcommon::credentialStore().read(service, kPasswordName, &secret);
        State& s = state();
        QMutexLocker lock(&s.lock);
        if (s.run != run || !s.prefs)
            return;
        // The read runs before any save of this run, whose answers follow it.
        storeAnsweredLocked(s, r);
        s.passwordReadAnswered = true;
        if (r == reportcommon::CredentialStore::Result::Ok)
            s.passwordReadSecret = secret;
        if (r == reportcommon::CredentialStore::Result::Ok && !s.passwordSetInRun)
            setLocked(s, kPasswordName, QStringLiteral("String"), secret);
        passwordKnownLocked(s);
    });
}

// Creates and fills the store on its first use. Returns true when the data
// folder was missing (the caller shows the message once the lock is free).
bool ensureLoadedLocked(State& s)
{
    if (s.prefs)
        return false;
    s.prefs.emplace();
    startPasswordReadLocked(s);
    const QString path = preferencesPathLocked(s);
    if (path.isEmpty())
        return true;
    QFile f(path);
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
        const QByteArray text = f.readAll();
        f.close();
        if (std::optional<std::vector<Pref>> loaded = parseStore(text)) {
            *s.prefs = std::move(*loaded);
        } else {
            s.setAsideFile = platform::setFileAside(path);
            platform::DebugLog(QStringLiteral("The report preferences file could not be read and was kept as ") +
                               (s.setAsideFile.isEmpty() ? path : s.setAsideFile) + QStringLiteral("; starting with empty settings."));
        }
    }
    // The password never stands in the file; a stray one from elsewhere is dropped.
    s.prefs->erase(std::remove_if(s.prefs->begin(), s.prefs->end(),
                                  [](const Pref& p) { return p.Name.compare(kPasswordName, Qt::CaseInsensitive) == 0; }),
                   s.prefs->end());
    return false;
}

} // namespace

QString AppNameFrom(const QString& executableName)
{
    QString name = executableName;
    name.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
    name.remove(QStringLiteral(".debug"), Qt::CaseInsensitive);
    if (name.startsWith(QStringLiteral("Debug"), Qt::CaseInsensitive))
        name = name.mid(5);
    return name;
}

QString AppName()
{
    State& s = state();
    QMutexLocker lock(&s.lock);
    return appNameLocked(s);
}

QString AppDataDirectory()
{
    State& s = state();
    QMutexLocker lock(&s.lock);
    return dataFolderLocked(s);
}

QString AppImageDirectory()
{
    QString data;
    {
        State& s = state();
        QMutexLocker lock(&s.lock);
        data = dataFolderLocked(s);
    }
    if (data.isEmpty())
        return QString();
    const QString images = QDir(data).filePath(QStringLiteral("Images"));
    if (!QFileInfo(images).isDir())
        makeFolder(images);
    return images;
}

QString GetPreferencesFile()
{
    State& s = state();
    QString path;
    {
        QMutexLocker lock(&s.lock);
        path = preferencesPathLocked(s);
    }
    if (path.isEmpty())
        showFolderMissing();
    return path;
}

QVariant GetPref(const QString& name)
{
    State& s = state();
    bool missing = false;
    QVariant result;
    {
        QMutexLocker lock(&s.lock);
        missing = ensureLoadedLocked(s);
        if (const Pref* p = findLocked(s, name)) {
            const QString& type = p->Type;
            if (type.compare(QLatin1String("String"), Qt::CaseInsensitive) == 0 ||
                type.compare(QLatin1String("Array"), Qt::CaseInsensitive) == 0) {
                result = platform::variantToText(p->Value);
            } else if (type.compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0) {
                if (p->Value.typeId() == QMetaType::Bool)
                    result = p->Value.toBool();
                else if (platform::isNumericVariant(p->Value))
                    result = p->Value.toDouble() != 0.0;
                else
                    result = platform::variantToText(p->Value).trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
            } else if (type.compare(QLatin1String("Integer"), Qt::CaseInsensitive) == 0) {
                if (p->Value.typeId() == QMetaType::Bool)
                    result = qint64(p->Value.toBool() ? 1 : 0);
                else if (platform::isNumericVariant(p->Value))
                    result = p->Value.toLongLong();
                else
                    result = static_cast<qint64>(platform::textToNumber(platform::variantToText(p->Value)));
            }
        }
    }
    if (missing)
        showFolderMissing();
    return result;
}

void SetPref(const QString& name, const QString& type, const QVariant& value)
{
    State& s = state();
    bool missing = false;
    {
        QMutexLocker lock(&s.lock);
        missing = ensureLoadedLocked(s);
        setLocked(s, name, type, value);
        if (name.compare(kPasswordName, Qt::CaseInsensitive) == 0) {
            s.passwordSetInRun = true;
            passwordKnownLocked(s);
        }
    }
    if (missing)
        showFolderMissing();
}

bool WritePrefs()
{
    State& s = state();
    // The first use looks for the file, and so does the save itself: each
    // look that finds no application-data folder says so.
    int missing = 0;
    bool ok = false;
    {
        QMutexLocker lock(&s.lock);
        missing = ensureLoadedLocked(s) ? 1 : 0;
        const QString path = preferencesPathLocked(s);
        if (path.isEmpty()) {
            ++missing;
        } else {
            json root = json::array();
            const Pref* password = nullptr;
            for (const Pref& p : *s.prefs) {
                if (p.Name.compare(kPasswordName, Qt::CaseInsensitive) == 0) {
                    password = &p;
                    continue;
                }
                json rec = json::object();
                rec["name"] = p.Name.toStdString();
                rec["type"] = p.Type.toStdString();
                rec["data"] = valueToJson(p.Value);
                root.push_back(std::move(rec));
            }
            if (root.empty())
                root = json::object();
            const std::string text = root.dump(2);
            QString error;
            ok = platform::writeFileAtomically(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
            if (!ok)
                platform::DebugLog(QStringLiteral("The report preferences could not be saved: ") + error);
            if (password) {
                // Handed over without waiting: a store that does not answer
                // holds no one up, and the password stays in memory meanwhile.
                const quint64 run = s.run;
                const QString service = appNameLocked(s);
                const QString secret = platform::variantToText(password->Value);
                reportcommon::runOnCredentialThread([run, service, secret] {
                    const auto r = reportcommon::credentialStore().write(service, kPasswordName, secret);
                    State& s = state();
                    QMutexLocker lock(&s.lock);
                    if (s.run == run)
                        storeAnsweredLocked(s, r == reportcommon::CredentialStore::Result::NotFound
                                                   ? reportcommon::CredentialStore::Result::Unavailable
                                                   : r);
                });
            }
        }
    }
    for (int i = 0; i < missing; ++i)
        showFolderMissing();
    return ok;
}

SavedPrefs SavePrefs(const QStringList& names)
{
    State& s = state();
    bool missing = false;
    SavedPrefs saved;
    {
        QMutexLocker lock(&s.lock);
        missing = ensureLoadedLocked(s);
        for (const QString& name : names) {
            SavedPrefs::Entry e;
            e.name = name;
            if (const Pref* p = findLocked(s, name)) {
                e.stored = true;
                e.pref = *p;
            }
            saved.entries.push_back(std::move(e));
            if (name.compare(kPasswordName, Qt::CaseInsensitive) == 0) {
                saved.password = true;
                saved.passwordSetInRun = s.passwordSetInRun;
            }
        }
    }
    if (missing)
        showFolderMissing();
    return saved;
}

void RestorePrefs(const SavedPrefs& saved)
{
    State& s = state();
    bool missing = false;
    {
        QMutexLocker lock(&s.lock);
        missing = ensureLoadedLocked(s);
        for (const SavedPrefs::Entry& e : saved.entries) {
            if (e.name.compare(kPasswordName, Qt::CaseInsensitive) == 0 && !saved.passwordSetInRun)
                continue;  // below
            if (e.stored) {
                setLocked(s, e.pref.Name, e.pref.Type, e.pref.Value);
            } else {
                s.prefs->erase(std::remove_if(s.prefs->begin(), s.prefs->end(),
                                              [&](const Pref& p) { return p.Name.compare(e.name, Qt::CaseInsensitive) == 0; }),
                               s.prefs->end());
            }
        }
        if (saved.password && !saved.passwordSetInRun) {
            // No password had been set in this run: the credential store's
            // answer counts again, whether it has come or is still to come.
            s.passwordSetInRun = false;
            s.prefs->erase(std::remove_if(s.prefs->begin(), s.prefs->end(),
                                          [](const Pref& p) { return p.Name.compare(kPasswordName, Qt::CaseInsensitive) == 0; }),
                           s.prefs->end());
            if (s.passwordReadAnswered && s.passwordReadSecret)
                setLocked(s, kPasswordName, QStringLiteral("String"), *s.passwordReadSecret);
            s.passwordKnown = s.passwordReadAnswered;
        }
    }
    if (missing)
        showFolderMissing();
}

bool PasswordIsKeptForThisRunOnly()
{
    State& s = state();
    QMutexLocker lock(&s.lock);
    ensureLoadedLocked(s);
    return s.passwordRunOnly;
}

namespace {
// Whether the stored password has been read; where it has not and a waiter is
// given, the waiter is queued for the moment it is.
bool passwordKnownOrQueue(Waiter* waiter)
{
    State& s = state();
    bool missing = false;
    bool known = false;
    {
        QMutexLocker lock(&s.lock);
        missing = ensureLoadedLocked(s);
        known = s.passwordKnown;
        if (!known && waiter)
            s.waiters.push_back(std::move(*waiter));
    }
    if (missing)
        showFolderMissing();
    return known;
}
} // namespace

bool PasswordKnown()
{
    return passwordKnownOrQueue(nullptr);
}

void WhenPasswordKnown(QObject* context, std::function<void()> then)
{
    Waiter waiter{QPointer<QObject>(context), then};
    if (passwordKnownOrQueue(&waiter) && then)
        then();
}

QString SetAsideFile()
{
    State& s = state();
    QMutexLocker lock(&s.lock);
    return s.setAsideFile;
}

void ResetForTesting()
{
    State& s = state();
    QMutexLocker lock(&s.lock);
    s.appName.clear();
    s.prefs.reset();
    s.passwordRunOnly = false;
    s.setAsideFile.clear();
    ++s.run;
    s.passwordKnown = false;
    s.passwordSetInRun = false;
    s.passwordReadAnswered = false;
    s.passwordReadSecret.reset();
    s.runOnlyLogged = false;
    s.waiters.clear();
}

} // namespace PreferencesModule
