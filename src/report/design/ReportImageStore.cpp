#include "report/design/ReportImageStore.h"

#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "report/common/PreferencesModule.h"
#include "report/common/modGlobals.h"
#include "report/common/winImageViewer.h"
#include "report/texts/TextConstants.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace OXB_PrintKit {
namespace {

const QString kSuffix = QStringLiteral(".png");

// The stored-images folder; IOException when the platform names none.
QString imagesFolder()
{
    const QString folder = PreferencesModule::AppImageDirectory();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw platform::IOException(QStringLiteral("The stored-images folder is missing."));
    return folder;
}

// Asks before an existing picture is replaced; only the Replace button says yes
// (Cancel, Escape and the close box keep the old picture).
bool confirmReplace()
{
    const qint64 answer = modGlobals::Alert(modGlobals::AlertTypes::Question, mStrings::Replace_Existing_Image(),
                                            mStrings::An_image_with_that_name(), mStrings::Replace(),
                                            mStrings::Cancel(), QString(), nullptr);
    return answer == modGlobals::kAlertAction;
}

// Writes the picture as PNG to "<name>.png", replacing an existing file in one
// step (the old picture stays whole until the new one is on disk). Returns
// false when the user keeps the existing picture.
bool savePicture(const QString& name, const QImage& picture)
{
    const QString path = QDir(imagesFolder()).filePath(name + kSuffix);
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink()) {
        if (!confirmReplace())
            return false;
        if (target.isDir() || target.isSymLink())
            throw platform::IOException(QStringLiteral("Cannot replace \"%1\": it is not a picture file.").arg(path));
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        throw platform::IOException(QStringLiteral("Cannot encode the picture \"%1\" as PNG.").arg(name));
    QString error;
    if (!platform::writeFileAtomically(path, data, &error))
        throw platform::IOException(QStringLiteral("Cannot write \"%1\": %2").arg(path, error));
    return true;
}

// Reads the chosen file as a picture; empty when it reads, otherwise why it
// does not, in the user's words.
QString readPicture(const QString& path, QImage* picture)
{
    const QString shown = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("\"%1\" cannot be read: %2.").arg(shown, file.errorString());
    QImageReader reader(&file);
    if (!reader.read(picture) || picture->isNull())
        return QStringLiteral("\"%1\" is not a picture that can be read (%2).").arg(shown, reader.errorString());
    return QString();
}

} // namespace

QString NameExtension(const QString& fileName)
{
    const QStringList parts = fileName.split(u'.');
    if (parts.size() < 2 || parts.constFirst().isEmpty())
        return QString();
    const QString& last = parts.constLast();
    if (last.contains(u' '))
        return QString();
    return last;
}

bool IsPictureName(const QString& name)
{
    // One file-name component: no separator, no NUL, not the folder itself
    // or its parent. Dots inside a name ("logo..v2") are ordinary characters.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(u'\0'))
           && name != QLatin1String(".") && name != QLatin1String("..");
}

ZRP_Vorlen::PicturePtr ResolveImage(const QString& name)
{
    if (name.trimmed().isEmpty())
        return nullptr;
    if (!IsPictureName(name))
        return nullptr;
    try {
        const QString folder = PreferencesModule::AppImageDirectory();
        if (folder.isEmpty())
            return nullptr;
        const QFileInfo folderInfo(folder);
        if (!folderInfo.isDir())
            return nullptr;
        const QFileInfo file(QDir(folder).filePath(name + kSuffix));
        if (!file.isFile())
            return nullptr;
        // A link in the folder must not lead a report to a file elsewhere.
        if (QFileInfo(file.canonicalFilePath()).absolutePath() != folderInfo.canonicalFilePath())
            return nullptr;
        QImage picture;
        if (!picture.load(file.absoluteFilePath()) || picture.isNull())
            return nullptr;
        if (picture.format() != QImage::Format_ARGB32_Premultiplied)
            picture.convertTo(QImage::Format_ARGB32_Premultiplied);
        return std::make_shared<const QImage>(std::move(picture));
    } catch (...) {
        return nullptr;
    }
}

namespace {
PictureNamePrompt& pictureNamePrompt()
{
    static PictureNamePrompt prompt;
    return prompt;
}
} // namespace

PictureNamePrompt setPictureNamePrompt(PictureNamePrompt prompt)
{
    PictureNamePrompt old = std::move(pictureNamePrompt());
    pictureNamePrompt() = std::move(prompt);
    return old;
}

void StoreImage()
{
    platform::OpenFileRequest request;
    const QString chosen = platform::prompter().OpenFileDialog(request);
    if (chosen.isEmpty())
        return;
    QImage picture;
    if (const QString why = readPicture(chosen, &picture); !why.isEmpty()) {
        modGlobals::MessageBox(QStringLiteral("The picture was not stored."), why);
        return;
    }

    QString name;  // empty on Cancel
    if (pictureNamePrompt()) {
        name = pictureNamePrompt()();
    } else {
        platform::InputBoxRequest ask;
        ask.prompt = mStrings::Please_name_this_image();
        ask.okCaption = mStrings::Store();
        name = platform::prompter().InputBox(ask);
    }
    if (name.isEmpty())
        return;
    if (!IsPictureName(name)) {
        platform::DebugLog(QStringLiteral("StoreImage: \"%1\" cannot name a stored picture; nothing stored.").arg(name));
        return;
    }
    savePicture(name, picture);
}

QString StoreImage(const QString& filePath, const QImage& picture)
{
    if (filePath.isEmpty() || picture.isNull())
        return QString();
    const QFileInfo file(filePath);
    if (!file.exists())
        return QString();
    QString name = file.fileName();
    const QString extension = NameExtension(name);
    if (!extension.isEmpty()) {
        const qsizetype at = name.indexOf(u'.' + extension, 0, Qt::CaseInsensitive);
        if (at >= 0)
            name.remove(at, extension.size() + 1);
    }
    if (name.isEmpty())
        return QString();
    if (!IsPictureName(name)) {
        platform::DebugLog(QStringLiteral("StoreImage: \"%1\" cannot name a stored picture; nothing stored.").arg(name));
        return QString();
    }
    if (!savePicture(name, picture))
        return QString();
    return name;
}

void InstallImageStore()
{
    winImageViewer::setStoreImageHandler([] { StoreImage(); });
}

} // namespace OXB_PrintKit
