#include "prefs/ActivityRows.h"

#include "app/Engine.h"

#include <QSet>

namespace prefs {

namespace {

const QString kApp = QStringLiteral("APP");

// One transaction around several writes, committed when the scope ends (also
// when a write throws): the rows written so far are kept. Inside a caller's
// transaction it does nothing.
class WriteTransaction {
public:
    explicit WriteTransaction(platform::db::DatabasePtr db)
        : m_db(std::move(db))
    {
        if (!m_db->inTransaction()) {
            m_db->SQLExecute(QStringLiteral("BEGIN"));
            m_own = m_db->inTransaction();
        }
    }
    ~WriteTransaction()
    {
        if (m_own && m_db->inTransaction())
            m_db->SQLExecute(QStringLiteral("COMMIT"));
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

private:
    platform::db::DatabasePtr m_db;
    bool m_own = false;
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
    WriteTransaction transaction(engine.TimeDB);
    for (const ActivityPtr& a : activities)
        engine.SetActivityName(a->ID, a->Activity, a->Publish, MappingsJson(a->Mappings), 0, QString());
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
