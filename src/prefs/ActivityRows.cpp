#include "prefs/ActivityRows.h"

#include "app/Engine.h"

#include <QSet>

namespace prefs {

namespace {

const QString kApp = QStringLiteral("APP");

// One transaction around several writes. It takes the write lock at its
// start, so that a time.db another program is writing makes it wait once,
// not once per row; when it cannot be had, nothing is written. Its commit can
// fail too (another program reading time.db): then the writes are rolled
// back, so that the connection keeps no transaction and no lock for a later
// save to commit. Either failure is told once, by Commit. When the scope ends
// without Commit (a write threw), the rows written so far are committed.
// Inside a caller's transaction it does nothing.
class WriteTransaction {
public:
    explicit WriteTransaction(Engine& engine)
        : m_engine(engine), m_db(engine.TimeDB)
    {
        if (!m_db->inTransaction()) {
            m_db->SQLExecute(QStringLiteral("BEGIN IMMEDIATE"));
            m_own = m_db->inTransaction();
            m_failed = !m_own;
        }
    }
    ~WriteTransaction()
    {
        if (m_own && !m_ended)
            end(false);
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // False when the writes cannot be made: nothing is to be written.
    bool usable() const { return !m_failed; }
    // Commits, and tells the user when the transaction failed.
    void Commit() { end(true); }

private:
    void end(bool tell)
    {
        m_ended = true;
        if (m_own) {
            m_db->SQLExecute(QStringLiteral("COMMIT"));
            if (m_db->Error()) {
                m_failed = true;
                m_db->RollbackWork(QString(), true);
            }
        }
        if (m_failed)
            m_engine.Log(kApp,
                         QStringLiteral("The activities could not be written to time.db, and time.db was not changed: ")
                             + m_db->ErrorMessage(),
                         tell);
    }

    Engine& m_engine;
    platform::db::DatabasePtr m_db;
    bool m_own = false;
    bool m_failed = false;
    bool m_ended = false;
};

bool databaseOpen(const Engine& engine)
{
    return engine.TimeDB && engine.TimeDB->isConnected();
}

} // namespace

void WriteActivityRows(Engine& engine, const QList<ActivityPtr>& activities)
{
    if (!databaseOpen(engine) || activities.isEmpty())
        return;
    WriteTransaction transaction(engine);
    if (transaction.usable()) {
        for (const ActivityPtr& a : activities)
            engine.SetActivityName(a->ID, a->Activity, a->Publish, MappingsJson(a->Mappings), 0, QString());
    }
    transaction.Commit();
}

int AddMissingActivityRows(Engine& engine)
{
    if (!databaseOpen(engine))
        return 0;
    // A setting that cannot be read adds nothing; the preferences window and
    // the activity menus say what is wrong with it.
    const auto listed = ParseActivities(engine.GetActivities(), [](const QString&) {});
    if (!listed || listed->isEmpty())
        return 0;

    auto rs = engine.TimeDB->SQLSelect(QStringLiteral("SELECT id FROM activities"));
    if (!rs || engine.TimeDB->Error()) {
        engine.Log(kApp, QStringLiteral("Could not read the activities of time.db: ") + engine.TimeDB->ErrorMessage(), false);
        return 0;
    }
    QSet<qint64> present;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        present.insert(rs->IdxField(1).toLongLong());
    rs->Close();

    // Id 0 is an entry's "no activity"; a row for it would make those
    // entries count as booked.
    QList<ActivityPtr> missing;
    for (const ActivityPtr& a : *listed) {
        if (a->ID > 0 && !present.contains(a->ID)) {
            present.insert(a->ID);
            missing << a;
        }
    }
    if (missing.isEmpty())
        return 0;
    engine.Log(kApp, QStringLiteral("time.db lacks %1 of the activities in the settings; adding %2")
                         .arg(missing.size())
                         .arg(missing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")),
               false);
    WriteActivityRows(engine, missing);
    return static_cast<int>(missing.size());
}

} // namespace prefs
