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
    // A relative location (XDG_DATA_HOME set to one) would put the program's
    // files into whatever the working folder happens to be.
    if (base.isEmpty() || QDir::isRelativePath(base))
        return QString();
    return QDir(base).filePath(QStringLiteral("Kestrome"));
}

QString applicationDataFolder()
{
    const QString path = applicationDataFolderPath();
    if (path.isEmpty())
        throw IOException(QStringLiteral("The system reports no folder for application data."));
    // Created when missing, and made private again when it is too open.
    makePrivateFolder(path);
    return path;
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace platform
