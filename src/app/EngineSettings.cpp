#include "app/Carbon.h"
#include "app/Engine.h"
#include "app/NamedStrings.h"
#include "app/modScreenshots.h"
#include "platform/AppData.h"
#include "platform/AtomicFile.h"
#include "platform/Prompter.h"
#include "platform/Variant.h"

#include <QApplication>
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace {
const QString kAPP = QStringLiteral("APP");

QString withoutLineEnds(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

qint64 clampTo(qint64 v, qint64 lo, qint64 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

// ------------------------------------------------------------------ settings step

void Engine::InitSettings()
{
    m_appDataFolder = platform::applicationDataFolder();
    PrefsFile = QDir(m_appDataFolder).filePath(QStringLiteral("Kestrome.preferences"));

    bool firstStart = false;
    bool replaced = false; // a damaged file was set aside: defaults, but no first start
    if (QFileInfo::exists(PrefsFile)) {
        // Private to the user, also when an earlier run or another program
        // left it more open.
        if (QFileInfo(PrefsFile).isFile())
            QFile::setPermissions(PrefsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Prefs = std::make_unique<NamedStrings>();
        Prefs->Read(PrefsFile);
        if (Prefs->ReadDamaged()) {
            const QString aside = platform::setFileAside(PrefsFile);
            if (aside.isEmpty()) {
                m_prefsWritable = false;
                Log(kAPP, QStringLiteral("The settings file ") + QDir::toNativeSeparators(PrefsFile)
                              + QStringLiteral(" is damaged and could not be renamed; the program runs with default settings and will not save over that file in this run"),
                    false);
            } else {
                Log(kAPP, QStringLiteral("The settings file ") + QDir::toNativeSeparators(PrefsFile)
                              + QStringLiteral(" is damaged and was kept as ") + QDir::toNativeSeparators(aside)
                              + QStringLiteral("; the program starts with default settings"),
                    false);
                Prefs.reset();
                replaced = true;
            }
        } else if (Prefs->ReadFailed()) {
            m_prefsWritable = false;
            Log(kAPP, QStringLiteral("Could not read the settings file ") + QDir::toNativeSeparators(PrefsFile)
                          + QStringLiteral("; the program runs with default settings and will not save over that file in this run"),
                false);
        } else if (Prefs->LinesWithoutTab() > 0) {
            Log(kAPP, QStringLiteral("The settings file has %1 line(s) without a tab; they hold no setting and are dropped when the settings are saved")
                          .arg(Prefs->LinesWithoutTab()),
                false);
        }
        // A settings file was there: whatever it held, this is no first start.
        if (!m_prefsWritable)
            FirstRun = 0;
    }
    if (!Prefs) {
        firstStart = !replaced;
        Prefs = std::make_unique<NamedStrings>();
        Prefs->Set(QStringLiteral("interval"), 60.0);
        Prefs->Set(QStringLiteral("cleanupDays"), 45.0);
        Prefs->Set(QStringLiteral("quality"), 70.0);
        Prefs->Set(QStringLiteral("weekStart"), 1.0);
        Prefs->Set(QStringLiteral("lastActivityID"), 100.0);
        Prefs->Set(QStringLiteral("EntryRoundTo"), 15.0);
        Prefs->Set(QStringLiteral("checkForUpdates"), 1.0);
        Prefs->Set(QStringLiteral("firstRun"), replaced ? 0.0 : 1.0);
        Prefs->Set(QStringLiteral("appAnalyticsEnabled"), 1.0);
        savePrefs();
    }

    if (firstStart && GA) {
        GA->AddEvent(QStringLiteral("Startup:First Start"), QStringLiteral("App"), QStringLiteral("1"), QStringLiteral("Startup"));
        // The macOS system version; this is not macOS.
        GA->AddEvent(QStringLiteral("Startup:MacOS"), QStringLiteral("App"), QString::number(Carbon::SystemVersionAsInt()), QStringLiteral("Startup"));
    }

    Prefs->Get(QStringLiteral("interval"), Interval);
    Prefs->Get(QStringLiteral("cleanupDays"), CleanupDays);
    Prefs->Get(QStringLiteral("quality"), Quality);
    {
        QMutexLocker lock(&m_textMutex);
        Prefs->Get(QStringLiteral("publishTargets"), PublishTargetsData);
        Prefs->Get(QStringLiteral("activities"), ActivitiesData);
    }
    Prefs->Get(QStringLiteral("weekStart"), WeekStart);
    Prefs->Get(QStringLiteral("lastActivityID"), LastActivityID);
    Prefs->Get(QStringLiteral("entryRoundTo"), EntryRoundTo);
    if (EntryRoundTo == 0)
        Prefs->Get(QStringLiteral("timsheetRoundTo"), EntryRoundTo);
    Prefs->Get(QStringLiteral("checkForUpdates"), CheckForUpdates);
    Prefs->Get(QStringLiteral("firstRun"), FirstRun);
    Prefs->Get(QStringLiteral("appAnalyticsEnabled"), AppAnalyticsEnabled);
    if (AppAnalyticsEnabled == 0)
        AppAnalyticsEnabled = 1;

    if (GA)
        GA->AddEvent(QStringLiteral("Startup"), QStringLiteral("App"), QStringLiteral("1"), QStringLiteral("Startup"));

    if (WeekStart == 0)
        SetWeekStart(1);
    if (EntryRoundTo == 0)
        SetEntryRoundTo(15);
    if (LastActivityID == 0)
        SetLastActivityId(100);
    if (CheckForUpdates == 0)
        SetCheckForUpdates(true);

    applySettingLimits();
    checkActivityIdCounter();
}

void Engine::applySettingLimits()
{
    // A damaged or hand-edited file must never make the capture timer spin or
    // the clean-up delete every screenshot: out-of-range values fall back to
    // the nearest allowed one for this run.
    auto limit = [this](const QString& key, qint64& member, qint64 lo, qint64 hi) {
        const qint64 fixed = clampTo(member, lo, hi);
        if (fixed != member) {
            Log(kAPP, QStringLiteral("Setting %1 is out of range (%2), using %3").arg(key).arg(member).arg(fixed), false);
            member = fixed;
        }
    };
    limit(QStringLiteral("interval"), Interval, 2, 999);
    limit(QStringLiteral("cleanupDays"), CleanupDays, 2, 999);
    limit(QStringLiteral("quality"), Quality, 25, 100);
    limit(QStringLiteral("weekStart"), WeekStart, 1, 7);
    // The activities list hands out the counter's next value as a new id;
    // below 1 it could hand out 0 or a negative id. Below 1 the counter
    // starts afresh from its default.
    if (LastActivityID < 1) {
        Log(kAPP, QStringLiteral("Setting lastActivityID is out of range (%1), using 100").arg(LastActivityID), false);
        LastActivityID = 100;
    }

    static const qint64 steps[] = {10, 15, 30, 60, 120};
    qint64 best = steps[0];
    for (qint64 s : steps)
        if (std::llabs(EntryRoundTo - s) < std::llabs(EntryRoundTo - best))
            best = s;
    if (best != EntryRoundTo) {
        Log(kAPP, QStringLiteral("Setting EntryRoundTo is not one of 10, 15, 30, 60 or 120 (%1), using %2").arg(EntryRoundTo).arg(best), false);
        EntryRoundTo = best;
    }
}

void Engine::checkActivityIdCounter()
{
    const QString activities = GetActivities();
    if (activities.isEmpty())
        return;
    try {
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(activities.toStdString());
        for (size_t i = 0; i < json.size(); ++i) {
            const auto& element = json.at(i);
            if (!element.is_object())
                throw std::runtime_error("not an object");
            const auto& idNode = element.at("id");
            if (!idNode.is_number())
                throw std::runtime_error("id is not a number");
            const qint64 id = idNode.get<qint64>();
            if (LastActivityID < id) {
                Log(kAPP, QStringLiteral("Warning: LastActivityID currently set to ") + QString::number(LastActivityID)
                              + QStringLiteral(" but found an activity with ID ") + QString::number(id)
                              + QStringLiteral(", value will be increased to this number"),
                    false);
                SetLastActivityId(id);
            }
        }
    } catch (const std::exception&) {
        Log(kAPP, QStringLiteral("Error trying to validate LastActivityID -- the stored activities value doesn't appear to be valid JSON"), true);
    }
}

// ------------------------------------------------------------------ getters

QString Engine::GetActivities() const
{
    QMutexLocker lock(&m_textMutex);
    return ActivitiesData;
}

QString Engine::GetPublishTargets() const
{
    QMutexLocker lock(&m_textMutex);
    return PublishTargetsData;
}

// ------------------------------------------------------------------ setters

bool Engine::savePrefs()
{
    if (!Prefs || PrefsFile.isEmpty())
        return true;
    if (!m_prefsWritable) {
        if (!m_prefsSaveRefusalLogged) {
            m_prefsSaveRefusalLogged = true;
            Log(kAPP, QStringLiteral("Settings are not saved in this run, so the unreadable settings file is kept as it is"), false);
        }
        return true;
    }
    // The engine tells the user itself, once while the fault lasts.
    Prefs->ReportsSaveFailures = false;
    if (Prefs->Save(PrefsFile)) {
        if (m_prefsBehind)
            Log(kAPP, QStringLiteral("The settings file is written again"), false);
        m_prefsBehind = false;
        m_prefsFailureTold = false;
        return true;
    }
    m_prefsBehind = true;
    const QString why = FileFailureInUserWords(Prefs->LastSaveFailure());
    Log(kAPP, QStringLiteral("Can't create the text file \"") + QFileInfo(PrefsFile).absoluteFilePath()
                  + QStringLiteral("\": ") + Prefs->LastSaveFailure(),
        false);
    if (!m_prefsFailureTold && !SystemShuttingDown) {
        m_prefsFailureTold = true;
        QApplication::beep();
        platform::prompter().ErrorBox(QStringLiteral("The settings could not be saved: ") + why
                                          + QStringLiteral(".\n\nThey stay in use and are saved as soon as the settings file can be written again, at the latest when you exit."),
                                      platform::MessageDialogSpec::Icon::Caution);
    }
    return false;
}

bool Engine::SaveSettingsIfBehind()
{
    return !m_prefsBehind || savePrefs();
}

void Engine::SaveSettingsAtQuit()
{
    if (!m_prefsBehind || savePrefs())
        return;
    const QString why = FileFailureInUserWords(Prefs->LastSaveFailure());
    Log(kAPP, QStringLiteral("The settings changed in this run could not be saved at exit (") + why
                  + QStringLiteral("); ") + QDir::toNativeSeparators(PrefsFile) + QStringLiteral(" keeps the settings it held"),
        false);
    if (!SystemShuttingDown)
        platform::prompter().ErrorBox(QStringLiteral("The settings changed since the program started could not be saved: ") + why
                                          + QStringLiteral(".\n\nAt the next start the earlier settings are in use."),
                                      platform::MessageDialogSpec::Icon::Caution);
}

QString Engine::FileFailureInUserWords(const QString& systemText)
{
    const auto is = [&systemText](int code) {
        return systemText.contains(QString::fromLocal8Bit(std::strerror(code)), Qt::CaseInsensitive);
    };
    if (is(ENOSPC) || is(EDQUOT))
        return QStringLiteral("the disk is full");
    if (is(EROFS))
        return QStringLiteral("the disk is read-only");
    if (is(EACCES) || is(EPERM))
        return QStringLiteral("its folder may not be written");
    if (is(ENOENT) || is(ENOTDIR))
        return QStringLiteral("its folder is missing");
    if (is(EIO))
        return QStringLiteral("the disk could not be written");
    return systemText.isEmpty() ? QStringLiteral("the file could not be written") : systemText;
}

void Engine::setNumberSetting(const QString& key, qint64 value)
{
    Prefs->Set(key, static_cast<double>(value));
    savePrefs();
}

void Engine::SetActivities(const QString& json)
{
    const QString v = withoutLineEnds(json);
    {
        QMutexLocker lock(&m_textMutex);
        if (v == ActivitiesData) {
            lock.unlock();
            SaveSettingsIfBehind();
            return;
        }
    }
    Log(kAPP, QStringLiteral("Set new activities settings: ") + QString::number(v.size()) + QStringLiteral(" chars"), false);
    {
        QMutexLocker lock(&m_textMutex);
        ActivitiesData = v;
    }
    Prefs->Set(QStringLiteral("activities"), v);
    savePrefs();
    if (hooks.refreshActivityLists)
        hooks.refreshActivityLists();
}

void Engine::SetPublishTargets(const QString& json)
{
    const QString v = withoutLineEnds(json);
    {
        QMutexLocker lock(&m_textMutex);
        if (v == PublishTargetsData) {
            lock.unlock();
            SaveSettingsIfBehind();
            return;
        }
    }
    Log(kAPP, QStringLiteral("Set new publish target settings: ") + QString::number(v.size()) + QStringLiteral(" chars"), false);
    {
        QMutexLocker lock(&m_textMutex);
        PublishTargetsData = v;
    }
    Prefs->Set(QStringLiteral("publishTargets"), v);
    savePrefs();
}

QString Engine::GetScreenCastToken() const
{
    QString token;
    if (Prefs)
        Prefs->Get(QStringLiteral("screenCastRestoreToken"), token);
    return token;
}

void Engine::SetScreenCastToken(const QString& token)
{
    const QString v = withoutLineEnds(token);
    if (!Prefs)
        return;
    if (v == GetScreenCastToken()) {
        SaveSettingsIfBehind();
        return;
    }
    Log(kAPP, QStringLiteral("Screen recording permission kept for the next start"), false);
    Prefs->Set(QStringLiteral("screenCastRestoreToken"), v);
    savePrefs();
}

void Engine::SetAppAnalyticsEnabled(bool on)
{
    Log(kAPP, QStringLiteral("Set new AppAnalyticsEnabled ") + (on ? QStringLiteral("true") : QStringLiteral("false")), false);
    AppAnalyticsEnabled = on ? 1 : -1;
    setNumberSetting(QStringLiteral("appAnalyticsEnabled"), AppAnalyticsEnabled);
}

void Engine::SetCheckForUpdates(bool on)
{
    Log(kAPP, QStringLiteral("Set new CheckForUpdates ") + (on ? QStringLiteral("true") : QStringLiteral("false")), false);
    CheckForUpdates = on ? 1 : -1;
    setNumberSetting(QStringLiteral("checkForUpdates"), CheckForUpdates);
}

void Engine::SetCleanupDays(qint64 days)
{
    if (days == CleanupDays) {
        SaveSettingsIfBehind();
        return;
    }
    Log(kAPP, QStringLiteral("Set new cleanup setting ") + QString::number(days) + QStringLiteral(" days"), false);
    CleanupDays = days;
    setNumberSetting(QStringLiteral("cleanupDays"), days);
}

void Engine::SetEntryRoundTo(qint64 minutes)
{
    if (minutes == EntryRoundTo) {
        SaveSettingsIfBehind();
        return;
    }
    Log(kAPP, QStringLiteral("Set entry rounding to ") + QString::number(minutes) + QStringLiteral(" minute increments"), false);
    EntryRoundTo = minutes;
    setNumberSetting(QStringLiteral("EntryRoundTo"), minutes);
}

void Engine::SetInterval(qint64 seconds)
{
    if (seconds == Interval) {
        SaveSettingsIfBehind();
        return;
    }
    Log(kAPP, QStringLiteral("Set new interval ") + QString::number(seconds) + QStringLiteral(" seconds"), false);
    std::atomic_ref(Interval).store(seconds, std::memory_order_relaxed);
    if (ServiceTimer)
        ServiceTimer->setInterval(static_cast<int>(seconds * 1000));
    setNumberSetting(QStringLiteral("interval"), seconds);
}

void Engine::SetLastActivityId(qint64 id)
{
    if (id == LastActivityID) {
        SaveSettingsIfBehind();
        return;
    }
    if (id < LastActivityID) {
        Log(kAPP,
            QStringLiteral("An error occured\n\nTried to rollback LastActivityID to ") + QString::number(id)
                + QStringLiteral(" from ") + QString::number(LastActivityID)
                + QStringLiteral(", but this counter is only allowed to increment."),
            true);
        return;
    }
    Log(kAPP, QStringLiteral("Set new LastActivityId ") + QString::number(id), false);
    LastActivityID = id;
    setNumberSetting(QStringLiteral("lastActivityId"), id);
}

qint64 Engine::TakeNewActivityId(qint64 above)
{
    qint64 highest = std::max(LastActivityID, above);
    if (TimeDB && TimeDB->isConnected()) {
        const auto rs = TimeDB->SQLSelect(QStringLiteral(
            "SELECT MAX(m) FROM (SELECT MAX(id) AS m FROM activities UNION ALL SELECT MAX(activityId) FROM entries)"));
        if (rs && !TimeDB->Error())
            highest = std::max(highest, rs->IdxField(1).toLongLong());
        else
            Log(kAPP, QStringLiteral("Could not read the activity ids in use: ") + TimeDB->ErrorMessage(), false);
    }
    if (highest > LastActivityID)
        Log(kAPP, QStringLiteral("Warning: LastActivityID currently set to ") + QString::number(LastActivityID)
                      + QStringLiteral(" but activity ID ") + QString::number(highest)
                      + QStringLiteral(" is in use, the new activity gets the next ID above it"),
            false);
    SetLastActivityId(highest + 1);
    return LastActivityID;
}

void Engine::SetQuality(qint64 percent)
{
    if (percent == Quality) {
        SaveSettingsIfBehind();
        return;
    }
    Log(kAPP, QStringLiteral("Set new quality ") + QString::number(percent) + QStringLiteral("%"), false);
    std::atomic_ref(Quality).store(percent, std::memory_order_relaxed);
    setNumberSetting(QStringLiteral("quality"), percent);
}

void Engine::SetWeekStart(qint64 day)
{
    if (day == WeekStart) {
        SaveSettingsIfBehind();
        return;
    }
    Log(kAPP, QStringLiteral("Set new week start ") + QString::number(day), false);
    WeekStart = day;
    setNumberSetting(QStringLiteral("weekStart"), day);
}

bool Engine::SetActivityName(qint64 id, const QString& name, bool publish, const QString& mappings, qint64 tag, const QString& meta)
{
    Q_UNUSED(tag);
    Q_UNUSED(meta);
    const int pub = publish ? 1 : 0;
    auto ps = modScreenshots::CreateQueryKSW(
        TimeDB,
        QStringLiteral("INSERT INTO activities (id, name, publish, mappings) VALUES (?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET name = ?, publish = ?, mappings = ?"),
        {1, 3, 1, 3, 3, 1, 3}, {id, name, pub, mappings, name, pub, mappings});
    ps->SQLExecute();
    if (!TimeDB->Error())
        return true;
    Log(kAPP, QStringLiteral("Activity Set Error: ") + QString::number(TimeDB->ErrorCode()) + QStringLiteral(" - ") + TimeDB->ErrorMessage(), false);
    Log(kAPP, QStringLiteral("Reporting may be incorrect or fail to work"), false);
    return false;
}
