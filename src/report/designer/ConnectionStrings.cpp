#include "report/designer/ConnectionStrings.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ConnectionStrings {

namespace {
bool isType(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
} // namespace

QString EncodeLocation(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QByteArray b64 = QFileInfo(path).absoluteFilePath().toUtf8().toBase64();
    QString out;
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            out += QLatin1String("\r\n");
        out += QString::fromLatin1(b64.mid(i, 76));
    }
    return out;
}

QString DecodeLocation(const QString& field)
{
    if (field.isEmpty())
        return QString();
    // A plain path (the base64 form of an absolute path starts with "L").
    if (field.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(field);
    QByteArray b64 = field.toLatin1();
    b64.replace("\r", "").replace("\n", "").replace(" ", "");
    const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    const QString path = QString::fromUtf8(*decoded);
    if (!QDir::isAbsolutePath(path))
        return QString();
    return path;
}

QString SQLiteConnectionString(const QString& path)
{
    return QStringLiteral("SQLite,") + EncodeLocation(path);
}

QString StripDsnPassword(const QString& dsn)
{
    QStringList kept;
    for (const QString& part : dsn.split(QLatin1Char(';'))) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
        if (part.contains(QLatin1Char('=')) && isType(key, "PWD"))
            continue;
        kept << part;
    }
    return kept.join(QLatin1Char(';'));
}

QString StripPassword(const QString& connectionString)
{
    QStringList fields = connectionString.split(QLatin1Char(','));
    const QString type = fields.value(0);
    if (isType(type, "ODBC") || isType(type, "Informix")) {
        if (fields.size() > 1)
            fields[1] = StripDsnPassword(fields[1]);
        while (fields.size() > 3)
            fields.removeLast();
    } else if (isType(type, "CubeSQL") || isType(type, "PostgreSQL") || isType(type, "MySQL")) {
        while (fields.size() > 5)
            fields.removeLast();
    }
    return fields.join(QLatin1Char(','));
}

QVector<Favorite> ParseFavorites(const QString& stored)
{
    QVector<Favorite> list;
    if (stored.isEmpty())
        return list;
    for (const QString& entry : stored.split(QStringLiteral("||"))) {
        QStringList pieces = entry.split(QLatin1Char(','));
        if (pieces.size() < 2)
            continue;
        const QString name = pieces.takeFirst();
        list.append({name, pieces.join(QLatin1Char(','))});
    }
    return list;
}

QString FormatFavorites(const QVector<Favorite>& favorites)
{
    QStringList entries;
    for (const Favorite& f : favorites)
        entries << f.name + QLatin1Char(',') + StripPassword(f.connection);
    return entries.join(QStringLiteral("||"));
}

bool NameHasSeparator(const QString& name)
{
    return name.contains(QLatin1Char(',')) || name.contains(QStringLiteral("||"));
}

} // namespace ConnectionStrings
