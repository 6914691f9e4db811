#pragma once
#include <QDateTime>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
namespace ui { class Anchors; }

// One editable line of the entry browser: the activity, text, date, start
// time and duration of one stored time entry. Every edit is written back at
// once (on focus loss, on a choice of activity and on "View").
class ksEntryBrowserRow : public QWidget {
    Q_OBJECT
public:
    explicit ksEntryBrowserRow(QWidget* parent = nullptr);
    ~ksEntryBrowserRow() override;

    // The date-time under which the entry is stored.
    QDateTime EntryDateTime;
    // The stored key text the entry was read under, as time.db holds it: a
    // save that leaves date and start time as shown writes under it (also
    // when the local zone has no such time). Empty: the SQL text of
    // EntryDateTime is the key.
    QString EntryKey;
    // The pop-up index of the last accepted activity choice.
    qint64 OldActivityIdx = -1;
    // The top at which the week grid placed the row (its scrolling reads it).
    qint64 OriginalTop = 0;
    // Set while code fills the controls: focus losses and activity changes do
    // not save meanwhile.
    bool UpdatingEntry = false;
    // The duration stored for the entry, in ten-thousandths of an hour: what a
    // save keeps when the duration field does not read.
    qint64 StoredDuration = 0;

    // The entry's activity: remembered by id and selected in the pop-up when
    // the pop-up has a row with that id (otherwise the selection stays).
    void SetActivityId(qint64 id);
    qint64 ActivityId() const { return m_activityId; }

    // Writes activity, text and duration under the shown date and start time
    // and commits. A changed date or start time moves the entry: stored under
    // the new date-time (with the old seconds) and removed from the old one,
    // in one transaction; a time another entry holds is refused. A duration
    // that does not read (or is over 24 hours) is refused: the stored one is
    // kept and shown again, and the user is told. A write or commit the
    // database refuses is rolled back (no transaction, lock or journal stays)
    // and leaves the row marked as not saved, its fields as typed. True when
    // the row shows what time.db holds afterwards.
    bool DoSaveEntry();
    // The writing half of DoSaveEntry, for a caller that saves several rows
    // in one transaction of its own: sends no COMMIT and leaves the fields'
    // marks. False when the database failed; the caller then rolls the row's
    // writes back. EntryCommitted finishes the save once the caller's
    // transaction ended: with dbOk the fields count as saved; without, the
    // row is left as a failed DoSaveEntry leaves it (its text kept and
    // marked, its save still to be made).
    bool WriteEntry();
    void EntryCommitted(bool dbOk);
    // True when the user changed a field since the row was filled or last
    // saved, or the row's last save failed in the database. Leaving a field
    // with nothing changed writes nothing.
    bool HasUnsavedEdit() const;
    // True when the row's last save failed in the database: what it shows is
    // not in time.db, and the row is marked so.
    bool SaveFailed() const { return m_writeFailed; }
    // Why the row is not saved, in the user's words ("the disk is full"):
    // the database's refusal of its last save, or the refusal of a moved
    // date or start time. Empty when nothing was refused.
    QString UnsavedReason() const;
    // True when the last save failed because another program holds time.db:
    // a further try now would wait for it again.
    bool SaveFailedOnALock() const { return m_writeFailed && m_failureIsLock; }
    // The entry as the user finds it in the window: the weekday and start
    // time the row shows ("Tuesday 9:30"), else the stored ones.
    QString EntryName() const;
    // True when the widget is one of the fields whose focus loss saves.
    bool IsEditField(const QWidget* w) const;
    bool DoKey(const QString& key) { return false; }
    // The key the entry is stored under (EntryKey, or the SQL text of
    // EntryDateTime).
    QString StoredKey() const;

    QLineEdit* txtEntry() const { return m_txtEntry; }
    QLineEdit* txtStartTime() const { return m_txtStartTime; }
    QLineEdit* txtNavKeys() const { return m_txtNavKeys; }
    QLineEdit* txtDuration() const { return m_txtDuration; }
    QLineEdit* txtDate() const { return m_txtDate; }
    QPushButton* btnView() const { return m_btnView; }
    QComboBox* popActivity() const { return m_popActivity; }

    // Handlers, public so that tests can raise them as the controls do.
    void btnView_Action();
    void popActivity_Change();

signals:
    // A save of the row ended, stored or not. alone: a save of its own
    // (DoSaveEntry); else one that a caller's transaction held.
    void SaveEnded(bool alone);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // False when the entry could not be moved (and stays where it was).
    // dbFailed tells a refusal (the user was told) from a database failure.
    bool moveEntry(const QString& newStart, const QString& oldKey, qint64 activityId, double hours, bool* dbFailed);
    // Notes why the database refused the save: the store's words when it
    // gave them, else the connection's error in the user's words.
    void noteFailure(bool byStore);
    void endSave(bool dbOk);
    // Shows in the fields whether what they show is stored.
    void showUnsavedMark();
    // True when the user typed in a field since the last try to save.
    bool hasNewTyping() const;
    // The date and start time ("YYYY-MM-DD HH:MM") the fields show for the
    // stored key.
    QString storedStart() const;
    qint64 activityIdForSave() const;

    QLineEdit* m_txtNavKeys = nullptr;
    QComboBox* m_popActivity = nullptr;
    QLineEdit* m_txtEntry = nullptr;
    QLineEdit* m_txtDate = nullptr;
    QLineEdit* m_txtStartTime = nullptr;
    QLineEdit* m_txtDuration = nullptr;
    QPushButton* m_btnView = nullptr;
    ui::Anchors* m_anchors = nullptr;
    qint64 m_activityId = 0;
    // What the last WriteEntry did, for EntryCommitted.
    struct PendingWrite {
        bool saved = false;
        bool durationRead = true;
        qint64 duration = 0;
        QString typedDuration;
    };
    PendingWrite m_write;
    // The last save failed in the database: what the fields show is not stored.
    bool m_writeFailed = false;
    bool m_failureIsLock = false;
    QString m_failure;
    // Why a move was refused (the user was told), while the move is pending.
    QString m_refusal;
    bool m_marked = false;
};
