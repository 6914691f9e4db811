#include "bundles/ksBundle.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundleScript.h"
#include "platform/DebugLog.h"
#include "platform/Prompter.h"
#include "platform/Variant.h"
#include "plist/plist.h"
#include "ui/FolderItemHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kAPP = QStringLiteral("APP");

void logLine(const QString& line, bool show)
{
    Kestrome* app = App();
    if (app && app->Engine)
        app->Engine->Log(kAPP, line, show);
    else
        platform::DebugLog(line);
}

// A copy of a node's value table that does not share the parser's table.
platform::Dictionary copyValues(const plistDict* node)
{
    platform::Dictionary out;
    if (!node)
        return out;
    const platform::Dictionary& values = node->values;
    for (qint64 i = 0; i < values.Count(); ++i)
        out.setValue(values.Key(i), values.ValueAt(i));
    return out;
}

// Clears the running mark when a run ends, also by an exception.
class RunningMark {
public:
    explicit RunningMark(std::atomic<bool>& flag) : m_flag(flag) {}
    ~RunningMark() { m_flag.store(false, std::memory_order_release); }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    std::atomic<bool>& m_flag;
};

} // namespace

ksBundle::ksBundle(const QString& infoPlist)
{
    BundleItem = QFileInfo(infoPlist).absolutePath();
    plist description(infoPlist);
    plistDict* root = description.root.get();
    if (root) {
        Name = root->GetString(QStringLiteral("name"), QString());
        UUID = root->GetString(QStringLiteral("uuid"), QString());
        Settings = copyValues(root->child(QStringLiteral("settings")));
        Hooks = copyValues(root->child(QStringLiteral("hooks")));
    }
    Loaded = !Name.isEmpty();
}

ksBundle::~ksBundle() = default;

bool ksBundle::HasHook(const QString& hook) const
{
    return Hooks.HasKey(hook);
}

QString ksBundle::HookCacheKey(const QString& hook, const QString& params)
{
    return hook + QLatin1Char('=')
           + QString::fromLatin1(QCryptographicHash::hash(params.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString ksBundle::GetHookCache(const QString& hook, bool useCache, const QString& params) const
{
    if (!useCache || !HasHook(hook))
        return QString();
    QMutexLocker lock(&m_mutex);
    return m_hookCache.value(HookCacheKey(hook, params));
}

QString ksBundle::FileInside(const QString& folder, const QString& relative)
{
    const QString file = FolderItemHelpers::ChildFromPath(folder, relative);
    if (file.isEmpty())
        return QString();
    // A link inside the folder must not lead out of it either.
    const QFileInfo info(file);
    if (info.exists()) {
        const QString base = QFileInfo(folder).canonicalFilePath();
        if (base.isEmpty() || !info.canonicalFilePath().startsWith(base + QLatin1Char('/')))
            return QString();
    }
    return file;
}

QString ksBundle::HookScriptFile(const QString& hook) const
{
    if (!HasHook(hook))
        return QString();
    return FileInside(BundleItem, platform::variantToText(Hooks.Value(hook)));
}

QString ksBundle::PrepareScript(const QString& scriptFile) const
{
    if (scriptFile.isEmpty())
        return QString();
    return FolderItemHelpers::Text(scriptFile);
}

// One hook run:
// - refused (logged and shown, result empty) while this bundle already runs a
//   hook, also on another thread;
// - a hook the bundle lacks hands params back unchanged, so a chain of
//   bundles passes the text on; an empty script path gives the empty text;
// - with useCache a cached result for the hook and params is answered
//   without running, and the new result is stored;
// - script errors add the "[ScriptError]" status line; every run that ran
//   its script ends with the status line "<hook> done".
QString ksBundle::RunHook(const QString& hook, bool useCache, const QString& params)
{
    bool expected = false;
    if (!m_running.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
        logLine(QStringLiteral("Error: Script is already running for bundle '") + Name
                    + QStringLiteral("', cannot run another one until complete."),
                true);
        return QString();
    }
    RunningMark mark(m_running);

    if (!HasHook(hook))
        return params;
    const QString relative = platform::variantToText(Hooks.Value(hook));
    const QString key = HookCacheKey(hook, params);
    if (useCache) {
        QMutexLocker lock(&m_mutex);
        const auto it = m_hookCache.constFind(key);
        if (it != m_hookCache.constEnd())
            return it.value();
    }
    if (relative.isEmpty())
        return QString();

    LastResult = params;
    const QString source = PrepareScript(HookScriptFile(hook));
    if (!ActiveScript)
        ActiveScript = std::make_unique<ksBundleScript>();
    ActiveScript->setResult(QString());
    ActiveScript->setBundleName(Name);
    ActiveScript->setScriptError(false);
    ActiveScript->setContext(this);
    ActiveScript->setSource(source);
    ActiveScript->Run();

    const QString result = ActiveScript->Result();
    if (useCache) {
        QMutexLocker lock(&m_mutex);
        m_hookCache.insert(key, result);
    }
    if (ActiveScript->ScriptError())
        Status(QStringLiteral("[ScriptError] There were one or more errors running a script from bundle ") + Name
               + QStringLiteral(" for hook ") + hook + QStringLiteral(".\n\nSee application log for details on the error."));
    Status2(hook + QStringLiteral(" done"), QVariant());
    return result;
}

void ksBundle::appendStatusLine(const QString& line)
{
    QMutexLocker lock(&m_mutex);
    m_statusLines.append(line);
}

QStringList ksBundle::StatusLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_statusLines;
}

qint64 ksBundle::StatusLineCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_statusLines.size();
}

QString ksBundle::StatusLine(qint64 index) const
{
    QMutexLocker lock(&m_mutex);
    return index >= 0 && index < m_statusLines.size() ? m_statusLines.at(index) : QString();
}

void ksBundle::PrintLn(const QString& text)
{
    if (ActiveScript)
        ActiveScript->appendResult(text);
}

void ksBundle::Status(const QString& text)
{
    const QString line = QStringLiteral("[Script] ") + text;
    logLine(line, false);
    appendStatusLine(line);
}

void ksBundle::Status2(const QString& key, const QVariant& value)
{
    const QString line = value.isValid() ? key + QStringLiteral(" = ") + platform::variantToText(value) : key;
    logLine(line, false);
    appendStatusLine(line);
}

void ksBundle::Log(const QString& text)
{
    logLine(QStringLiteral("[Script] ") + text, false);
}

void ksBundle::MsgBox(const QString& text)
{
    Status(text);
    // The prompter shows it on the main thread, also for a hook thread.
    platform::prompter().MessageBox(text);
}

QString ksBundle::Setting(const QString& key) const
{
    return platform::variantToText(Settings.Lookup(key, QString()));
}

QString ksBundle::Setting2(const QString& key, const QString& defaultValue) const
{
    const QString value = Setting(key);
    return value.isEmpty() ? defaultValue : value;
}

void ksBundle::LogApp(const QString& line)
{
    logLine(line, false);
}

const platform::ScriptBinding& ksBundle::scriptBinding()
{
    static const platform::ScriptBinding b = platform::ScriptClass<ksBundle>(QStringLiteral("ksBundle"))
                                                 .method("Log", &ksBundle::Log)
                                                 .method("MsgBox", &ksBundle::MsgBox)
                                                 .method("PrintLn", &ksBundle::PrintLn)
                                                 .method("Setting", &ksBundle::Setting)
                                                 .method("Setting2", &ksBundle::Setting2)
                                                 .method("Status", &ksBundle::Status)
                                                 .method("Status2", &ksBundle::Status2)
                                                 .build();
    return b;
}
