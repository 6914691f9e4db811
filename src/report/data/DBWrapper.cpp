#include "report/data/DBWrapper.h"

#include "report/data/DataTexts.h"
#include "report/data/JsonUtil.h"
#include "report/data/SchemaNotice.h"
#include "report/texts/TextConstants.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace OXB_DatabaseKit {

namespace {
bool isType(const QString& type, const char* name)
{
    return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}
} // namespace

DBWrapper::DBWrapper(const QString& type) : oDBInfo(std::make_shared<DBInfo>()), Type(type)
{
    oDBInfo->Message = [this](DBInfo& s, const QString& m) { MessagesForDesigner(s, m); };
    oDBInfo->OkayToAddTableView = [this](DBInfo& s, const QString& n) { return AskDesignerOkayToAddTable(s, n); };
    oDBInfo->OkayToAddField = [this](DBInfo& s, const QString& t, const QString& f) {
        return AskDesignerOkayToAddField(s, t, f);
    };
    if (isType(Type, "sqlite")) {
        auto database = platform::db::Database::create();
        database->ReadOnly = true; // report data sources only read
        setDb(database);
    } else {
        SchemaNotice(texts::Database_type_not_suppor());
    }
}

DBWrapper::~DBWrapper()
{
    oDBInfo->Message = nullptr;
    oDBInfo->OkayToAddTableView = nullptr;
    oDBInfo->OkayToAddField = nullptr;
}

void DBWrapper::setDb(const platform::db::DatabasePtr& database)
{
    m_db = database;
    if (oDBInfo)
        oDBInfo->SetDatabase(database);
}

void DBWrapper::requireDb() const
{
    if (!m_db)
        throw platform::NilObjectException();
}

bool DBWrapper::Connect()
{
    requireDb();
    if (m_encrypted) {
        m_db->restoreErrorState({true, 26, texts::Encrypted_database_not_supported(), QString()});
        return false;
    }
    if (!m_db->Connect())
        return false;
    if (isType(Type, "SQLite"))
        m_db->SQLExecute(QStringLiteral("PRAGMA short_column_names = OFF"));
    return true;
}

namespace {
// The first 16 bytes of every SQLite 3 database file.
bool hasSQLiteHeader(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray magic("SQLite format 3", 16); // with its closing NUL
    return file.read(magic.size()) == magic;
}
} // namespace

QString DBWrapper::ConnectFailureText() const
{
    const qint64 code = m_db ? ErrorCode() : 0;
    const QString message = m_db ? ErrorMessage() : QString();
    if (m_encrypted)
        return mStrings::The_database_appears_to() + QLatin1Char('\n') + texts::Encrypted_database_not_supported();
    if (code != SQLITE_NOTADB && code != SQLITE_MISUSE)
        return message;
    if (hasSQLiteHeader(SQLiteDatabaseFile()))
        return mStrings::The_database_appears_to() + QLatin1Char('\n') + texts::Encrypted_database_not_supported()
               + QStringLiteral("\n\n") + message;
    return texts::Not_an_SQLite_database() + QStringLiteral("\n\n") + message;
}

void DBWrapper::Close()
{
    requireDb();
    m_db->Close();
}

void DBWrapper::Commit()
{
    requireDb();
    m_db->SQLExecute(QStringLiteral("COMMIT"));
}

void DBWrapper::Rollback()
{
    requireDb();
    if (m_db->inTransaction())
        m_db->SQLExecute(QStringLiteral("ROLLBACK"));
}

void DBWrapper::SQLExecute(const QString& sql)
{
    requireDb();
    m_db->SQLExecute(sql);
}

platform::db::RecordSetPtr DBWrapper::SQLSelect(const QString& sql)
{
    requireDb();
    platform::db::RecordSetPtr rs = m_db->SQLSelect(sql);
    return m_db->Error() ? nullptr : rs;
}

platform::db::PreparedStatementPtr DBWrapper::Prepare(const QString& sql)
{
    if (!isType(Type, "sqlite") || !m_db)
        return nullptr;
    return m_db->Prepare(sql);
}

bool DBWrapper::Error() const
{
    requireDb();
    return m_db->Error();
}

qint64 DBWrapper::ErrorCode() const
{
    requireDb();
    return m_db->ErrorCode();
}

QString DBWrapper::ErrorMessage() const
{
    requireDb();
    return m_db->ErrorMessage();
}

QString DBWrapper::Host() const
{
    requireDb();
    return QString();
}
void DBWrapper::setHost(const QString&) { requireDb(); }
QString DBWrapper::UserName() const
{
    requireDb();
    return QString();
}
void DBWrapper::setUserName(const QString&) { requireDb(); }
QString DBWrapper::Password() const
{
    requireDb();
    return QString();
}
void DBWrapper::setPassword(const QString&) { requireDb(); }

QString DBWrapper::NoDatabaseName()
{
    return QStringLiteral("*** NO DATABASE FILE SELECTED ***");
}

QString DBWrapper::DatabaseName() const
{
    requireDb();
    if (m_db->DatabaseFile.isEmpty())
        return NoDatabaseName();
    return QFileInfo(m_db->DatabaseFile).fileName();
}

QString DBWrapper::SQLiteDatabaseFile() const
{
    return m_db ? m_db->DatabaseFile : QString();
}

void DBWrapper::setSQLiteDatabaseFile(const QString& path)
{
    if (m_db)
        m_db->DatabaseFile = path;
}

void DBWrapper::setEncryptionKey(const QString& key)
{
    if (m_db)
        m_encrypted = !key.isEmpty();
}

QString DBWrapper::SQLiteDataSource() const
{
    const QString file = SQLiteDatabaseFile();
    if (file.isEmpty())
        return QStringLiteral("SQLite,");
    // The file's save information: its absolute path.
    return QStringLiteral("SQLite,") + QFileInfo(file).absoluteFilePath();
}

QString DBWrapper::ConnectionString() const
{
    if (isType(Type, "ODBC")) {
        const QStringList items = DataSource().split(QLatin1Char(';'));
        const auto second = [&items](int i) {
            const QStringList f = items.value(i).split(QLatin1Char('='));
            return f.value(1);
        };
        return QStringLiteral("ODBC,") + second(0) + QLatin1Char(',') + second(1);
    }
    if (isType(Type, "CubeSQL") || isType(Type, "PostgreSQL") || isType(Type, "MySQL") || isType(Type, "Informix"))
        return Type + QLatin1Char(',') + Host() + QLatin1Char(',') + QString::number(Port()) + QLatin1Char(',')
               + DatabaseName() + QLatin1Char(',') + UserName();
    return SQLiteDataSource();
}

platform::Dictionary DBWrapper::Constants()
{
    if (oDBInfo->dictConstants.isNil())
        oDBInfo->dictConstants = platform::Dictionary();
    return oDBInfo->dictConstants;
}

qint64 DBWrapper::BindType(const QString& name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString table = dot < 0 ? name : name.left(dot);
    QString field;
    if (dot >= 0) {
        const qsizetype dot2 = name.indexOf(QLatin1Char('.'), dot + 1);
        field = dot2 < 0 ? name.mid(dot + 1) : name.mid(dot + 1, dot2 - dot - 1);
    }
    oDBInfo->SetDatabase(m_db);
    return oDBInfo->FindBindType(table, field);
}

QString DBWrapper::GetDBMSDataType(const QString& name) const
{
    const QStringList parts = name.split(QLatin1Char('.'));
    const TableViewInfoPtr tv = oDBInfo->LookupTableView(parts.value(0));
    if (!tv || parts.size() < 2)
        return QString();
    const FieldInfoPtr f = tv->LookupField(parts.value(1));
    return f ? f->DBMSType : QString();
}

void DBWrapper::ForeignKeysAppend(const ForeignKeyPtr& key)
{
    oDBInfo->ForeignKeys()->append(key);
    HasForeignKeys = true;
}

void DBWrapper::ForeignKeysClear()
{
    oDBInfo->ForeignKeys()->clear();
    HasForeignKeys = false;
}

bool DBWrapper::LoadFromJSON(const nlohmann::ordered_json& report)
{
    const qint64 version = report.is_object() ? json::memberInt(report, "FileVersion", 0) : 0;
    if (version == 0)
        oDBInfo->ConvertFromVersion_0(report);
    if (!report.is_object())
        return false;
    const auto it = report.find("DBInfo");
    if (it == report.end() || it->is_null())
        return false;
    oDBInfo->FromJSON(*it);
    return true;
}

void DBWrapper::LoadSchema(ISchemaDesigner* designer, bool keepManualKeys)
{
    m_designer = designer;
    if (m_encrypted) {
        MessagesForDesigner(*oDBInfo, texts::Encrypted_database_not_supported());
        return;
    }
    oDBInfo->SchemaLoad(m_db, keepManualKeys);
}

bool DBWrapper::CheckForMissingFields(const OXB_PrintKit::PrintBandList& bands, QString& message) const
{
    for (const OXB_PrintKit::PrintBandPtr& band : bands) {
        if (!band)
            continue;
        for (const QString& name : OXB_PrintKit::ExtractPrintFields(*band, bands)) {
            const QStringList parts = name.split(QLatin1Char('.'));
            if (parts.size() != 2)
                continue;
            const TableViewInfoPtr tv = oDBInfo->LookupTableView(parts[0]);
            if (!tv) {
                message = texts::The_Table_or_VIew_Does_Not_Exist().replace(QStringLiteral("%1"), name);
                return true;
            }
            if (!tv->LookupField(parts[1])) {
                message = texts::The_Field_Does_Not_Exist().replace(QStringLiteral("%1"), name);
                return true;
            }
        }
    }
    return false;
}

bool DBWrapper::IsValidTableFieldName(const QString& name) const
{
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    const TableViewInfoPtr tv = oDBInfo->LookupTableView(parts[0]);
    return tv && tv->LookupField(parts[1]);
}

bool DBWrapper::AskDesignerOkayToAddTable(DBInfo&, const QString& name)
{
    return m_designer ? !m_designer->TableViewAddIsOkay(name) : true;
}

bool DBWrapper::AskDesignerOkayToAddField(DBInfo&, const QString& table, const QString& field)
{
    return m_designer ? !m_designer->FieldAddIsOkay(table, field) : true;
}

void DBWrapper::MessagesForDesigner(DBInfo&, const QString& message)
{
    if (m_designer)
        m_designer->UpdateLoadStatus(message);
}

RunSource DBWrapper::CreateRunSource() const
{
    RunSource run;
    run.schema = oDBInfo->Clone();
    if (!m_db) {
        run.error = texts::Database_type_not_suppor();
        return run;
    }
    if (m_encrypted) {
        run.error = texts::Encrypted_database_not_supported();
        return run;
    }
    auto database = platform::db::Database::create();
    database->ReadOnly = true;
    database->DatabaseFile = m_db->DatabaseFile;
    if (!database->Connect()) {
        run.error = database->ErrorMessage();
        return run;
    }
    run.db = database;
    run.schema->SetDatabase(database);
    return run;
}

QString fieldTypeIntegerToDatabaseColumnType(qint64 code, const QString& databaseType)
{
    switch (code) {
    case 2: case 3: case 19:
        return QStringLiteral("integer");
    case 6: case 7: case 11: case 13:
        if (isType(databaseType, "sqlite") || isType(databaseType, "odbc"))
            return QStringLiteral("double");
        if (isType(databaseType, "postgresql"))
            return QStringLiteral("real");
        return QString();
    case 4: case 5: case 18:
        return QStringLiteral("varchar");
    case 8: return QStringLiteral("Date");
    case 9: return QStringLiteral("Time");
    case 10: return QStringLiteral("TimeStamp");
    case 12: return QStringLiteral("Boolean");
    default: return QStringLiteral("Other");
    }
}

} // namespace OXB_DatabaseKit
