#include "ui/FolderItemHelpers.h"

#include "platform/Exceptions.h"
#include "ui/StringHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FolderItemHelpers {

QString Text(const QString& file)
{
    if (file.isEmpty())
        throw platform::NilObjectException();
    const QFileInfo info(file);
    if (!info.exists() || info.isDir())
        return QString();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray data = f.readAll();
    f.close();
    return StringHelpers::ReplaceLineEndings(QString::fromUtf8(data));
}

QString ChildFromPath(const QString& folder, const QString& path)
{
    if (folder.isEmpty())
        return QString();
    QString current = folder;
    const QStringList names = path.split(QLatin1Char('/'));
    for (const QString& name : names) {
        if (name == QLatin1String(".."))
            return QString();
        if (name.isEmpty() || name == QLatin1String("."))
            continue;
        current = QDir(current).filePath(name);
    }
    return current;
}

} // namespace FolderItemHelpers
