#include "app/modScreenshots.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "platform/Exceptions.h"
#include "platform/Variant.h"

#include <QCryptographicHash>
#include <QFile>

namespace modScreenshots {

std::atomic<bool> LogStatementsKSW{false};

namespace {
QString renderValue(qint64 type, const QVariant& v, bool* known)
{
    *known = true;
    switch (type) {
    case 1:
    case 2:
    case 101:
        return platform::variantToText(v);
    case 3:
    case 4: {
        QString t = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : platform::variantToText(v);
        t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + t + QLatin1Char('"');
    }
    case 5:
        return platform::variantToText(v);
    case 100:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        *known = false;
        return QString();
    }
}
} // namespace

QString RenderStatementForLog(const QString& sql, const QVector<qint64>& types, const QVector<QVariant>& values)
{
    QString text = sql;
    for (qsizetype i = 0; i < types.size() && i < values.size(); ++i) {
        bool known = false;
        const QString r = renderValue(types[i], values[i], &known);
        if (!known)
            continue;
        const qsizetype q = text.indexOf(QLatin1Char('?'));
        if (q >= 0)
            text.replace(q, 1, r);
    }
    return text;
}

platform::db::PreparedStatementPtr CreateQueryKSW(const platform::db::DatabasePtr& db, const QString& sql,
                                                  const QVector<qint64>& types, const QVector<QVariant>& values)
{
    if (!db)
        throw platform::NilObjectException(QStringLiteral("No database connection."));
    if (values.size() < types.size())
        throw platform::OutOfBoundsException(QStringLiteral("Index %1 is out of bounds (0 to %2).")
                                                 .arg(values.size())
                                                 .arg(values.size() - 1));
    auto ps = db->Prepare(sql);
    for (qsizetype i = 0; i < types.size(); ++i) {
        ps->BindType(i, types[i]);
        ps->Bind(i, values[i]);
    }
    if (LogStatementsKSW.load()) {
        if (Kestrome* app = App(); app && app->Engine)
            app->Engine->Log(QStringLiteral("APP"), QStringLiteral("[SQL] ") + RenderStatementForLog(sql, types, values), false);
    }
    return ps;
}

QString MD5Hash(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::IOException(QStringLiteral("Could not open %1: %2").arg(filePath, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray chunk;
    while (!file.atEnd()) {
        chunk = file.read(10000);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            throw platform::IOException(QStringLiteral("Could not read %1: %2").arg(filePath, file.errorString()));
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace modScreenshots
