#include "platform/AppData.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace platform {

QString applicationDataFolderPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return QString();
    return QDir(base).filePath(QStringLiteral("Kestrome"));
}

QString applicationDataFolder()
{
    const QString path = applicationDataFolderPath();
    if (path.isEmpty())
        throw IOException(QStringLiteral("The system reports no folder for application data."));
    if (!QDir(path).exists())
        makePrivateFolder(path);
    return path;
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace platform
