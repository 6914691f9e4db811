#include "bundles/ksBundle.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundleActivities.h"
#include "bundles/ksBundleDevice.h"
#include "bundles/ksBundleIter.h"
#include "bundles/ksBundleScript.h"
#include "bundles/ksHookGuard.h"
#include "bundles/ksHttps.h"
#include "platform/DebugLog.h"
#include "platform/Prompter.h"
#include "platform/Variant.h"
#include "plist/plist.h"
#include "ui/FolderItemHelpers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

const QString kAPP = QStringLiteral("APP");

void logLine(const QString& line, bool show)
{
    Kestrome* app = App();
    if (!app || !app->Engine) {
        platform::DebugLog(line);
        return;
    }
    app->Engine->Log(kAPP, line, show);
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

// True on the thread that runs the event loop.
bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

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
        DeclaredSettings = copyValues(root->child(QStringLiteral("settings")));
        Hooks = copyValues(root->child(QStringLiteral("hooks")));
    }
    Loaded = !Name.isEmpty();
}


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

// The script text as it is compiled. Plain text replacements, without regard
// to case and blind to the script language (they reach string literals,
// comments and parts of longer words alike):
// - "#declare NAME VALUE" lines define macros: the line becomes a comment and
//   every NAME in the text becomes VALUE (a declaration without a value
//   removes the name; one without a name is left alone);
// - then kAny -> -1, kNoError -> 0, kSilentError -> -1, kError -> 1.
QString ksBundle::PrepareScript(const QString& scriptFile) const
{
    if (scriptFile.isEmpty())
        return QString();
    QString source = FolderItemHelpers::Text(scriptFile);
    const QStringList lines = source.split(EOL_());
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = trimmed.split(QLatin1Char(' '));
        if (parts.size() < 2 || parts.at(0).toLower() != QLatin1String("#declare") || parts.at(1).isEmpty())
            continue;
        const QString name = parts.at(1);
        const QString value = trimmed.mid(name.size() + 10);
        const qsizetype at = source.indexOf(trimmed, 0, Qt::CaseInsensitive);
        if (at >= 0)
            source.replace(at, trimmed.size(), QStringLiteral("// ") + trimmed);
        source.replace(name, value, Qt::CaseInsensitive);
    }
    source.replace(QStringLiteral("kAny"), QStringLiteral("-1"), Qt::CaseInsensitive);
    source.replace(QStringLiteral("kNoError"), QStringLiteral("0"), Qt::CaseInsensitive);
    source.replace(QStringLiteral("kSilentError"), QStringLiteral("-1"), Qt::CaseInsensitive);
    source.replace(QStringLiteral("kError"), QStringLiteral("1"), Qt::CaseInsensitive);
    return source;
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
// - a run that brings settings makes them the bundle's once it has the
//   running mark, before anything else; a refused run leaves Settings alone.
QString ksBundle::RunHook(const QString& hook, bool useCache, const QString& params)
{
    return runHook(hook, useCache, params, nullptr, nullptr);
}

QString ksBundle::RunHookWith(const platform::Dictionary& settings, const QString& hook, bool useCache,
                              const QString& params, RunOutcome* outcome)
{
    return runHook(hook, useCache, params, &settings, outcome);
}

QString ksBundle::runHook(const QString& hook, bool useCache, const QString& params,
                          const platform::Dictionary* settings, RunOutcome* outcome)
{
    if (outcome)
        *outcome = RunOutcome();
    bool taken = false;
    {
        QMutexLocker lock(&m_runMutex);
        bool expected = false;
        taken = m_running.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
        if (taken && settings)
            Settings = *settings;
    }
    if (!taken) {
        if (outcome)
            outcome->refused = true;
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
    Log(Name + QLatin1Char('[') + hook + QStringLiteral("] BEGIN"));
    ExitCode = 1;
    m_runMsgBox = false;
    ActiveScript->setResult(QString());
    ActiveScript->setBundleName(Name);
    ActiveScript->setScriptError(false);
    ActiveScript->setContext(this);
    ActiveScript->setSource(source);
    // On the main thread a hook must not hold the event loop: it runs with a
    // step and a time budget, and so does a worker that runs a hook in the
    // main thread's place. Another hook thread keeps no budget; quitting
    // stops them all.
    const bool mainThread = onMainThread() || ksHookGuard::KeepsMainThreadBudgets();
    const qint64 budget = mainThread ? ksHookGuard::MainThreadStepBudget() : 0;
    const qint64 timeBudget = mainThread ? ksHookGuard::MainThreadTimeBudget() : 0;
    if (ActiveScript->limits().maxSteps != budget || ActiveScript->limits().maxMilliseconds != timeBudget) {
        platform::XojoScript::Limits limits = ActiveScript->limits();
        limits.maxSteps = budget;
        limits.maxMilliseconds = timeBudget;
        ActiveScript->setLimits(limits);
    }
    ActiveScript->ClearInterrupt();
    {
        ksHookGuard::Running guard(*ActiveScript);
        ActiveScript->Run();
    }
    if (ActiveScript->State() == platform::XojoScript::States::Aborted) {
        // The engine ends a stopped run without an error event; for the user
        // and the caller it is a failed run all the same.
        const bool quitting = ksHookGuard::Stopping() || ActiveScript->isInterrupted();
        ActiveScript->setScriptError(true);
        if (!quitting && ActiveScript->StopReason() == platform::XojoScript::StopReasons::TimeBudget)
            LogApp(ksBundleScript::StoppedAfterTimeText(hook, timeBudget, onMainThread()));
        else
            LogApp(ksBundleScript::StoppedText(hook, quitting ? 0 : budget, onMainThread()));
    }

    if (outcome) {
        outcome->scriptRan = true;
        outcome->scriptError = ActiveScript->ScriptError();
        outcome->exitCode = ExitCode;
        outcome->msgBoxShown = m_runMsgBox;
    }
    const QString result = ActiveScript->Result();
    if (useCache) {
        QMutexLocker lock(&m_mutex);
        m_hookCache.insert(key, result);
    }
    if (ActiveScript->ScriptError())
        Status(QStringLiteral("[ScriptError] There were one or more errors running a script from bundle ") + Name
               + QStringLiteral(" for hook ") + hook + QStringLiteral(".\n\nSee application log for details on the error."));
    Status2(hook + QStringLiteral(" done"), QVariant());
    Log(Name + QLatin1Char('[') + hook + QStringLiteral("] END"));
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
    MsgBoxShown = true;
    m_runMsgBox = true;
    // The prompter shows it on the main thread, also for a hook thread, and
    // marks the time the user reads it as not the hook's.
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

void ksBundle::LogApp(const QString& line, bool show)
{
    logLine(line, show);
}

const platform::ScriptBinding& ksBundle::scriptBinding()
{
    using B = ksBundle;
    static const platform::ScriptBinding b =
        platform::ScriptClass<ksBundle>(QStringLiteral("ksBundle"))
            .method("Base64", &B::Base64)
            .method("Base64Decode", &B::Base64Decode)
            .method("Base64_2", &B::Base64_2)
            .method("Close", &B::Close)
            .method("DictGetDict", &B::DictGetDict)
            .method("DictGetDictAt", &B::DictGetDictAt)
            .method("DictGetStr", &B::DictGetStr)
            .method("DictionaryClose", &B::DictionaryClose)
            .method("DictionaryCount", &B::DictionaryCount)
            .method("DictionaryCreate", static_cast<qint64 (B::*)(qint64)>(&B::DictionaryCreate))
            .method("DictionaryGetDictionary", &B::DictionaryGetDictionary)
            .method("DictionaryGetDictionaryAt", &B::DictionaryGetDictionaryAt)
            .method("DictionaryGetString", &B::DictionaryGetString)
            .method("DictionaryRemoveAt", &B::DictionaryRemoveAt)
            .method("DictionarySetDictionary", &B::DictionarySetDictionary)
            .method("DictionarySetString", &B::DictionarySetString)
            .method("DictionaryToJson", &B::DictionaryToJson)
            .method("DictRemoveAt", &B::DictRemoveAt)
            .method("DictSetDict", &B::DictSetDict)
            .method("DictSetStr", &B::DictSetStr)
            .method("EOF", &B::EOF_)
            .method("EOL", &B::EOL)
            .method("FieldValue", &B::FieldValue)
            .method("FirstRecord", &B::FirstRecord)
            .method("GetActivity", &B::GetActivity)
            .method("GetActivityEx", &B::GetActivityEx)
            .method("GetHookCache", &B::GetHookCache)
            .method("HasHook", &B::HasHook)
            .method("HttpClose", &B::HttpClose)
            .method("HttpCreateFromSetting", &B::HttpCreateFromSetting)
            .method("HttpDoGetRequest", &B::HttpDoGetRequest)
            .method("HttpDoPostRequest", &B::HttpDoPostRequest)
            .method("HttpSetRequestHeader", &B::HttpSetRequestHeader)
            .method("Input", &B::Input)
            .method("IterClose", &B::IterClose)
            .method("IterCreateOverJson", &B::IterCreateOverJson)
            .method("IterGetDictionary", &B::IterGetDictionary)
            .method("IterGetKey", &B::IterGetKey)
            .method("IterNext", &B::IterNext)
            .method("JsonClose", &B::JsonClose)
            .method("JsonCount", &B::JsonCount)
            .method("JsonCreate", static_cast<qint64 (B::*)(qint64)>(&B::JsonCreate))
            .method("JsonGetDictionary", &B::JsonGetDictionary)
            .method("JsonGetElement", &B::JsonGetElement)
            .method("JsonGetElementAt", &B::JsonGetElementAt)
            .method("JsonGetNumber", &B::JsonGetNumber)
            .method("JsonGetString", &B::JsonGetString)
            .method("JsonIsArray", &B::JsonIsArray)
            .method("JsonParse", &B::JsonParse)
            .method("JsonSetNumber", &B::JsonSetNumber)
            .method("JsonSetString", &B::JsonSetString)
            .method("JsonToDictionary", &B::JsonToDictionary)
            .method("JsonToString", &B::JsonToString)
            .method("JsonType", &B::JsonType)
            .method("JsonTypeAt", &B::JsonTypeAt)
            .method("Log", &B::Log)
            .method("MsgBox", &B::MsgBox)
            .method("MsgBox2", &B::MsgBox2)
            .method("NextHandle", &B::NextHandle)
            .method("NextRecord", &B::NextRecord)
            .method("Open", &B::Open)
            .method("Param", &B::Param)
            .method("Param2", &B::Param2)
            .method("PrintLn", &B::PrintLn)
            .method("RecordCount", &B::RecordCount)
            .method("RunHook", &B::RunHook)
            .method("ScriptComplete", &B::ScriptComplete)
            .method("Setting", &B::Setting)
            .method("Setting2", &B::Setting2)
            .method("Status", &B::Status)
            .method("Status2", &B::Status2)
            .method("TimeAdd", &B::TimeAdd)
            .method("TimeAddOverflowed", &B::TimeAddOverflowed)
            .method("TranslateJob", &B::TranslateJob)
            .method("WriteLn", &B::WriteLn)
            .build();
    return b;
}
