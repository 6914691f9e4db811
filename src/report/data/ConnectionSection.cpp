#include "report/data/ConnectionSection.h"

#include "report/data/DataTexts.h"
#include "report/data/JsonUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <vector>

namespace OXB_DatabaseKit {

using json::Json;

namespace {
bool isType(const QString& type, const char* name)
{
    return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}
bool isServer(const QString& t)
{
    return isType(t, "CubeSQL") || isType(t, "PostgreSQL") || isType(t, "MySQL");
}
} // namespace

QString Base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QString out;
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            out += QLatin1Char('\n');
        out += QString::fromLatin1(b64.mid(i, 76));
    }
    return out;
}

Json BuildConnectionJSON(const DBWrapper& w)
{
    Json c = Json::object();
    const QString& t = w.Type;
    if (isServer(t)) {
        c["db"] = json::toStd(t);
        c["host"] = json::toStd(w.Host());
        c["port"] = w.Port();
        c["name"] = json::toStd(w.DatabaseName());
        c["user"] = json::toStd(w.UserName());
    } else if (isType(t, "ODBC")) {
        const QStringList items = w.DataSource().split(QLatin1Char(';'));
        c["db"] = json::toStd(t);
        c["dsn"] = json::toStd(items.value(0).split(QLatin1Char('=')).value(1));
        c["user"] = json::toStd(items.value(1).split(QLatin1Char('=')).value(1));
    } else if (isType(t, "Informix")) {
        const QString name = w.DatabaseName();
        c["db"] = json::toStd(t);
        c["dsn"] = json::toStd(name.section(QLatin1Char(':'), 1, 1));
        c["user"] = json::toStd(w.UserName());
    } else if (isType(t, "SQLite")) {
        const QString file = w.SQLiteDatabaseFile();
        if (!file.isEmpty()) {
            c["db"] = json::toStd(t);
            c["dbFile"] = json::toStd(Base64Lines(QFileInfo(file).absoluteFilePath().toUtf8()));
        }
    } else {
        c["db"] = json::toStd(t);
    }
    return c;
}

std::optional<ConnectionInfo> ReadConnectionJSON(const Json& report)
{
    if (!report.is_object())
        return std::nullopt;
    const auto it = report.find("Connection");
    if (it == report.end() || !it->is_object())
        return std::nullopt;
    const Json& c = *it;
    ConnectionInfo info;
    info.db = json::memberText(c, "db");
    const QString& t = info.db;
    const QString comma = QStringLiteral(",");
    if (isServer(t)) {
        info.form = t + comma + json::requiredText(c, "host") + comma + json::requiredText(c, "port") + comma
                    + json::requiredText(c, "name") + comma + json::requiredText(c, "user");
    } else if (isType(t, "odbc") || isType(t, "informix")) {
        info.form = t + comma + json::requiredText(c, "dsn") + comma + json::requiredText(c, "user");
    } else if (isType(t, "sqlite")) {
        const QByteArray encoded = json::requiredText(c, "dbFile").toLatin1();
        QString path = QString::fromUtf8(QByteArray::fromBase64(encoded));
        if (QFileInfo(path).isRelative())
            path = QDir(QCoreApplication::applicationDirPath()).filePath(path);
        info.dbFile = QDir::cleanPath(path);
    }
    return info;
}

QString RefusedConnection(const Json& report)
{
    if (!report.is_object())
        return QString();
    const auto it = report.find("Connection");
    if (it == report.end() || !it->is_object())
        return QString();
    const QString type = json::memberText(*it, "db");
    std::vector<const char*> needed;
    if (isServer(type))
        needed = {"host", "port", "name", "user"};
    else if (isType(type, "odbc") || isType(type, "informix"))
        needed = {"dsn", "user"};
    for (const char* key : needed)
        if (!it->contains(key))
            return texts::Only_SQLite_data_sources().arg(type);
    return QString();
}

std::unique_ptr<DBWrapper> OpenConnection(const ConnectionInfo& info, QString* error)
{
    const QString& t = info.db;
    if (isServer(t) || isType(t, "odbc") || isType(t, "informix")) {
        if (error)
            *error = texts::Database_type_not_suppor();
        return nullptr;
    }
    if (isType(t, "sqlite")) {
        auto w = std::make_unique<DBWrapper>(QStringLiteral("sqlite"));
        w->setSQLiteDatabaseFile(info.dbFile);
        if (!w->Connect()) {
            if (error)
                *error = w->ErrorMessage();
            return nullptr;
        }
        return w;
    }
    auto w = std::make_unique<DBWrapper>(QStringLiteral("SQLite"));
    w->SQLExecute(QStringLiteral("PRAGMA cache_size = 10000"));
    w->LoadSchema(nullptr, false);
    return w;
}

} // namespace OXB_DatabaseKit
