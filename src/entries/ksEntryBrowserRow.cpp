#include "entries/ksEntryBrowserRow.h"
#include "entries/DurationText.h"
#include "entries/EntryBrowserHooks.h"
#include "entries/EntryDates.h"
#include "entries/ksEntryBrowserHeader.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "capture/ActivityLists.h"
#include "capture/TimeEntries.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "ui/Anchors.h"

#include <sqlite3.h>

#include <QComboBox>
#include <QFocusEvent>
#include <QLocale>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

const QString kManageActivities = QStringLiteral("Manage Activities...");

Engine& engine()
{
    return RequireEngine();
}

modScreenshots::TimeEntries& store(Engine& e)
{
    if (!e.TimeEntries)
        throw platform::NilObjectException(QStringLiteral("The time-entry store does not exist."));
    return *e.TimeEntries;
}

QLineEdit* makeField(QWidget* parent, const QString& name)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setFrame(true);
    f->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return f;
}

// The tint of a field whose text is not stored: its background a quarter of
// the way towards red, in light and dark palettes alike.
QColor unsavedTint(const QColor& base)
{
    const auto mix = [](int from, int to) { return from + (to - from) / 4; };
    return QColor(mix(base.red(), 230), mix(base.green(), 40), mix(base.blue(), 30));
}

constexpr int kDesignWidth = 856;
constexpr QRect kActivityRect(1, 2, 201, 20);
constexpr QRect kEntryRect(214, 0, 288, 22);

} // namespace

ksEntryBrowserRow::ksEntryBrowserRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ksEntryBrowserRow"));
    setFocusPolicy(Qt::NoFocus);
    resize(kDesignWidth, 26);
    m_anchors = new ui::Anchors(this);

    m_txtNavKeys = makeField(this, QStringLiteral("txtNavKeys"));
    m_anchors->place(m_txtNavKeys, QRect(76, -76, 80, 22), ui::LockLeft | ui::LockTop);

    m_popActivity = new QComboBox(this);
    m_popActivity->setObjectName(QStringLiteral("popActivity"));
    m_anchors->place(m_popActivity, kActivityRect, ui::LockLeft | ui::LockBottom);

    m_txtEntry = makeField(this, QStringLiteral("txtEntry"));
    m_anchors->place(m_txtEntry, kEntryRect, ui::LockLeft | ui::LockTop | ui::LockRight);
    // A text longer than the field shows from its start, as it reads, when
    // the row is filled (setText leaves the cursor at the end) and when the
    // field is left (below).
    connect(m_txtEntry, &QLineEdit::textChanged, this, [this] {
        if (!m_txtEntry->hasFocus())
            m_txtEntry->setCursorPosition(0);
    });

    m_txtDate = makeField(this, QStringLiteral("txtDate"));
    m_anchors->place(m_txtDate, QRect(514, 0, 107, 22), ui::LockTop | ui::LockRight);

    m_txtStartTime = makeField(this, QStringLiteral("txtStartTime"));
    // Digits for the hours and minutes, then room for an optional suffix; the
    // trimmed text of a filled-in time is exactly HH:MM.
    // Unfilled places show as blanks, not as mask characters.
    m_txtStartTime->setInputMask(QStringLiteral("99:99 nn; "));
    m_anchors->place(m_txtStartTime, QRect(633, 0, 75, 22), ui::LockTop | ui::LockRight);

    m_txtDuration = makeField(this, QStringLiteral("txtDuration"));
    m_txtDuration->setPlaceholderText(QStringLiteral("Auto"));
    m_anchors->place(m_txtDuration, QRect(720, 0, 59, 22), ui::LockTop | ui::LockRight);

    m_btnView = new QPushButton(QStringLiteral("View"), this);
    m_btnView->setObjectName(QStringLiteral("btnView"));
    m_btnView->setAutoDefault(false);
    m_btnView->setDefault(false);
    m_anchors->place(m_btnView, QRect(791, 1, 55, 20), ui::LockTop | ui::LockRight);

    setTabOrder(m_txtNavKeys, m_popActivity);
    setTabOrder(m_popActivity, m_txtEntry);
    setTabOrder(m_txtEntry, m_txtDate);
    setTabOrder(m_txtDate, m_txtStartTime);
    setTabOrder(m_txtStartTime, m_txtDuration);
    setTabOrder(m_txtDuration, m_btnView);

    for (QLineEdit* f : {m_txtEntry, m_txtStartTime, m_txtDuration, m_txtDate})
        f->installEventFilter(this);
    m_txtNavKeys->installEventFilter(this);

    connect(m_btnView, &QPushButton::clicked, this, [this] { btnView_Action(); });
    connect(m_popActivity, &QComboBox::currentIndexChanged, this, [this] { popActivity_Change(); });

    // The pop-up opens filled and registered for refills; then the row's own open.
    // A damaged activities setting leaves the pop-up with what it has; the
    // row still shows and the reason goes to the log.
    try {
        modScreenshots::ListJobs(m_popActivity);
    } catch (const platform::RuntimeException& e) {
        engine().Log(QStringLiteral("APP"), QStringLiteral("Activities could not be listed: ") + e.Message(), false);
    }
    OldActivityIdx = m_popActivity->currentIndex();
}

void ksEntryBrowserRow::resizeEvent(QResizeEvent* e)
{
    // The anchors have placed the controls for the new width; in a narrow
    // window the activity column gives up width to the entry column, as
    // the header's do.
    QWidget::resizeEvent(e);
    const int entryWidth = kEntryRect.width() + width() - kDesignWidth;
    const int given = entries::ActivityColumnGiven(entryWidth);
    m_popActivity->setGeometry(kActivityRect.x(), m_popActivity->y(), kActivityRect.width() - given, m_popActivity->height());
    m_txtEntry->setGeometry(kEntryRect.x() - given, m_txtEntry->y(), qMax(0, entryWidth + given), m_txtEntry->height());
}

ksEntryBrowserRow::~ksEntryBrowserRow()
{
    // Going away saves nothing, whichever field loses the focus meanwhile.
    UpdatingEntry = true;
    modScreenshots::JobListClosed(m_popActivity);
}

bool ksEntryBrowserRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtNavKeys) {
        if (event->type() == QEvent::KeyPress) {
            m_txtNavKeys->clear();
            DoKey(static_cast<QKeyEvent*>(event)->text());
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_txtNavKeys->setFocus(Qt::OtherFocusReason);
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusOut && !UpdatingEntry) {
        // The focus leaving the field, not the window going to the back or a
        // menu opening: a message box of the save itself must not save again.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool leaving = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        // Only new typing saves: a row the database refused is tried again by
        // the next save that can work, not at every focus move (each try
        // would wait for a lock again).
        if (leaving && hasNewTyping())
            DoSaveEntry();
        if (leaving && watched == m_txtEntry)
            m_txtEntry->setCursorPosition(0);
    }
    return QWidget::eventFilter(watched, event);
}

void ksEntryBrowserRow::SetActivityId(qint64 id)
{
    m_activityId = id;
    // Only activity rows: the manage row (no tag) is never the entry's activity.
    for (int i = 0; i < m_popActivity->count(); ++i) {
        const QVariant tag = m_popActivity->itemData(i);
        if (tag.isValid() && tag.toLongLong() == id) {
            m_popActivity->setCurrentIndex(i);
            return;
        }
    }
}

qint64 ksEntryBrowserRow::activityIdForSave() const
{
    // The selected activity; with none (or the manage row) selected, as after a
    // refill that lost the entry's activity, the activity the entry has.
    const int index = m_popActivity->currentIndex();
    if (index >= 0) {
        const QVariant tag = m_popActivity->itemData(index);
        if (tag.isValid())
            return tag.toLongLong();
    }
    return m_activityId;
}

void ksEntryBrowserRow::popActivity_Change()
{
    if (modScreenshots::RefreshingJobs)
        return;
    const int index = m_popActivity->currentIndex();
    if (index >= 0 && m_popActivity->itemText(index).compare(kManageActivities, Qt::CaseInsensitive) == 0) {
        // Back to the entry's activity (by id: a refill may have moved it), then
        // the activities; the restored selection is itself a change that saves.
        int restore = -1;
        for (int i = 0; i < m_popActivity->count(); ++i) {
            const QVariant tag = m_popActivity->itemData(i);
            if (tag.isValid() && tag.toLongLong() == m_activityId) {
                restore = i;
                break;
            }
        }
        m_popActivity->setCurrentIndex(restore);
        if (entries::Hooks().showPreferences)
            entries::Hooks().showPreferences(2);
        return;
    }
    if (index >= 0) {
        const QVariant tag = m_popActivity->itemData(index);
        if (tag.isValid())
            m_activityId = tag.toLongLong();
    }
    if (!UpdatingEntry)
        DoSaveEntry();
    OldActivityIdx = index;
}

bool ksEntryBrowserRow::DoSaveEntry()
{
    Engine& e = engine();
    bool written = WriteEntry();
    if (written && e.TimeDB && !store(e).Commit()) {
        noteFailure(true);
        written = false;
    }
    // A refused write or commit leaves no transaction behind: a plain
    // rollback never waits, and with it go the lock and the journal.
    if (!written && e.TimeDB && e.TimeDB->inTransaction())
        e.TimeDB->RollbackWork(QString(), true);
    endSave(written);
    emit SaveEnded(true);
    return !HasUnsavedEdit();
}

bool ksEntryBrowserRow::WriteEntry()
{
    Engine& e = engine();
    const qint64 activityId = activityIdForSave();
    const QString newStart = m_txtDate->text() + QLatin1Char(' ') + m_txtStartTime->text().trimmed();
    const QString oldKey = StoredKey();
    m_write = PendingWrite();
    m_write.typedDuration = m_txtDuration->text();
    const std::optional<qint64> read = entries::ReadDurationText(m_write.typedDuration);
    m_write.durationRead = read.has_value();
    m_write.duration = read.value_or(StoredDuration);
    if (!read)
        m_txtDuration->setText(StoredDuration == 0 ? QString() : entries::FormatDurationText(StoredDuration));
    const double hours = double(m_write.duration) / double(entries::kDurationScale);

    bool dbFailed = false;
    m_write.saved = true;
    m_refusal.clear();
    if (newStart.compare(storedStart(), Qt::CaseInsensitive) == 0) {
        dbFailed = !store(e).SetEntry(oldKey, activityId, m_txtEntry->text(), hours);
        if (dbFailed)
            noteFailure(true);
    } else {
        m_write.saved = moveEntry(newStart, oldKey, activityId, hours, &dbFailed);
    }
    return !dbFailed;
}

void ksEntryBrowserRow::EntryCommitted(bool dbOk)
{
    endSave(dbOk);
    emit SaveEnded(false);
}

void ksEntryBrowserRow::noteFailure(bool byStore)
{
    Engine& e = engine();
    const int code = e.TimeDB ? int(e.TimeDB->ErrorCode()) : SQLITE_CANTOPEN;
    m_failureIsLock = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
    m_failure = byStore && e.TimeEntries ? e.TimeEntries->LastFailure() : QString();
    if (m_failure.isEmpty())
        m_failure = modScreenshots::TimeEntries::FailureInUserWords(code, e.TimeDB ? e.TimeDB->ErrorMessage() : QString());
}

void ksEntryBrowserRow::endSave(bool dbOk)
{
    // What the fields show is stored now. A move that was refused stays
    // pending: leaving a field of it tries again. A save the database failed
    // keeps the fields as typed and marked, the entry keeps in time.db what
    // it has there, and the next save that can work writes the row; typing
    // more in it tries again at once.
    if (m_write.saved && dbOk) {
        StoredDuration = m_write.duration;
        for (QLineEdit* f : {m_txtEntry, m_txtDate, m_txtStartTime, m_txtDuration})
            f->setModified(false);
    } else if (!dbOk) {
        for (QLineEdit* f : {m_txtEntry, m_txtDate, m_txtStartTime, m_txtDuration})
            f->setModified(false);
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("the time database refused the change");
    }
    m_writeFailed = !dbOk;
    if (dbOk) {
        m_failure.clear();
        m_failureIsLock = false;
    }
    showUnsavedMark();
    if (!m_write.durationRead)
        platform::prompter().ErrorBox(entries::DurationRefusedMessage(m_write.typedDuration), platform::MessageDialogSpec::Icon::Caution);
}

void ksEntryBrowserRow::showUnsavedMark()
{
    if (m_marked == m_writeFailed && !m_marked)
        return;
    m_marked = m_writeFailed;
    const QString tip = m_marked ? QStringLiteral("Not saved: ") + m_failure + QLatin1Char('.') : QString();
    for (QLineEdit* f : {m_txtEntry, m_txtDate, m_txtStartTime, m_txtDuration}) {
        if (m_marked) {
            QPalette tinted;
            tinted.setColor(QPalette::Base, unsavedTint(palette().color(QPalette::Base)));
            f->setPalette(tinted);
        } else {
            f->setPalette(QPalette());
        }
        f->setToolTip(tip);
    }
    m_popActivity->setToolTip(tip);
}

void ksEntryBrowserRow::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The tint follows the palette (dark mode).
    if (m_marked && e->type() == QEvent::PaletteChange)
        showUnsavedMark();
}

QString ksEntryBrowserRow::UnsavedReason() const
{
    if (m_writeFailed)
        return m_failure;
    return HasUnsavedEdit() ? m_refusal : QString();
}

QString ksEntryBrowserRow::EntryName() const
{
    std::optional<entries::WallClock> shown =
        entries::ReadSqlWallClock(m_txtDate->text() + QLatin1Char(' ') + m_txtStartTime->text().trimmed());
    if (!shown)
        shown = entries::ReadSqlWallClock(StoredKey());
    if (!shown)
        return m_txtDate->text() + QLatin1Char(' ') + m_txtStartTime->text().trimmed();
    return QLocale::c().dayName(shown->date.dayOfWeek()) + QLatin1Char(' ') + shown->time.toString(QStringLiteral("H:mm"));
}

bool ksEntryBrowserRow::hasNewTyping() const
{
    for (const QLineEdit* f : {m_txtEntry, m_txtDate, m_txtStartTime, m_txtDuration}) {
        if (f->isModified())
            return true;
    }
    return false;
}

QString ksEntryBrowserRow::StoredKey() const
{
    return EntryKey.isEmpty() ? entries::SqlDateTime(EntryDateTime) : EntryKey;
}

QString ksEntryBrowserRow::storedStart() const
{
    const QString key = StoredKey();
    if (const auto wall = entries::ReadSqlWallClock(key))
        return entries::SqlDate(wall->date) + QLatin1Char(' ') + wall->time.toString(QStringLiteral("HH:mm"));
    return key.left(16);
}

bool ksEntryBrowserRow::IsEditField(const QWidget* w) const
{
    return w && (w == m_txtEntry || w == m_txtDate || w == m_txtStartTime || w == m_txtDuration);
}

bool ksEntryBrowserRow::HasUnsavedEdit() const
{
    // Set by the user's typing only: what the program puts in a field is
    // either stored already or saved by the code that puts it there. A save
    // the database failed is unsaved too, typed or not.
    if (m_writeFailed)
        return true;
    for (const QLineEdit* f : {m_txtEntry, m_txtDate, m_txtStartTime, m_txtDuration}) {
        if (f->isModified())
            return true;
    }
    return false;
}

bool ksEntryBrowserRow::moveEntry(const QString& newStart, const QString& oldKey, qint64 activityId, double hours, bool* dbFailed)
{
    Engine& e = engine();
    *dbFailed = false;
    const auto oldWall = entries::ReadSqlWallClock(oldKey);
    const QString seconds = oldWall ? oldWall->time.toString(QStringLiteral("ss")) : oldKey.right(2);
    const auto moved = entries::ParseSqlDateTime(newStart + QLatin1Char(':') + seconds);
    if (!moved) {
        m_refusal = QStringLiteral("its date or start time does not read");
        platform::prompter().ErrorBox(QStringLiteral("Date format incorrect, please check date and time values"),
                                      platform::MessageDialogSpec::Icon::Caution);
        return false;
    }
    const QString newKey = entries::SqlDateTime(*moved);
    if (newKey == oldKey) {
        // Another spelling of the same moment: stored in place, nothing deleted.
        *dbFailed = !store(e).SetEntry(oldKey, activityId, m_txtEntry->text(), hours);
        if (*dbFailed)
            noteFailure(true);
        return true;
    }
    if (!e.TimeDB)
        throw platform::NilObjectException(QStringLiteral("The time database is not open."));

    // The new moment must be free: an entry there would be overwritten.
    auto check = e.TimeDB->Prepare(QStringLiteral(
        "SELECT COUNT(*) FROM entries WHERE dateTime = ? AND (entry != '' OR duration != 0 OR activityId != 0)"));
    check->Bind(0, newKey, platform::db::SQLITE_TEXT_TYPE);
    const auto rs = check->SQLSelect();
    if (!rs) {
        e.Log(QStringLiteral("APP"), QStringLiteral("Error: ") + QString::number(e.TimeDB->ErrorCode()) + QStringLiteral(" - ")
                                         + e.TimeDB->ErrorMessage(), false);
        noteFailure(false);
        *dbFailed = true;
        return false;
    }
    if (rs->IdxField(1).toLongLong() > 0) {
        m_refusal = QStringLiteral("another entry is stored at ") + newKey;
        platform::prompter().ErrorBox(QStringLiteral("Another entry is already stored at ") + newKey
                                          + QStringLiteral(". Please choose another date or start time; the entry was not moved."),
                                      platform::MessageDialogSpec::Icon::Caution);
        return false;
    }

    // Stored under the new key and removed from the old one, or neither. On
    // its own the savepoint is the move's transaction: when that fails, also
    // at its commit, a plain rollback ends it, so that nothing stays open (and
    // locked) for a later save to commit.
    const platform::db::DatabasePtr db = e.TimeDB;
    const bool own = !db->inTransaction();
    const auto undo = [&] { db->RollbackWork(QStringLiteral("entry_move"), own); };
    db->SQLExecute(QStringLiteral("SAVEPOINT entry_move"));
    bool failed = db->Error();
    if (failed)
        noteFailure(false);
    if (!failed && !store(e).SetEntry(newKey, activityId, m_txtEntry->text(), hours)) {
        noteFailure(true);
        failed = true;
    }
    if (!failed && !store(e).DeleteEntry(oldKey)) {
        noteFailure(true);
        failed = true;
    }
    if (failed) {
        undo();
        *dbFailed = true;
        return false;
    }
    db->SQLExecute(QStringLiteral("RELEASE entry_move"));
    if (db->Error()) {
        e.Log(QStringLiteral("APP"), QStringLiteral("Error: ") + QString::number(db->ErrorCode()) + QStringLiteral(" - ")
                                         + db->ErrorMessage(), false);
        noteFailure(false);
        undo();
        *dbFailed = true;
        return false;
    }
    EntryDateTime = *moved;
    EntryKey = newKey;
    return true;
}

void ksEntryBrowserRow::btnView_Action()
{
    DoSaveEntry();
    bool found = false;
    if (entries::Hooks().jumpToScreenshot)
        found = entries::Hooks().jumpToScreenshot(EntryDateTime, m_txtEntry->text());
    if (!found)
        platform::prompter().MessageBox(
            QStringLiteral("The entry could not be found in your current screenshot library.\n\n"
                           "Zoruvudiror are cleaned up according to your Preferences, so the image may have been removed "
                           "already.\n\nIt may also not be possible to find an exact match if you have modified the start "
                           "date or time for this entry."));
}
