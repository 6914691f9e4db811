#include "ui/ProjectPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

Picture::Picture(QList<QImage> representations) : m_reps(std::move(representations)) {}

QPixmap Picture::pixmap() const
{
    return QPixmap::fromImage(image());
}

QIcon Picture::icon() const
{
    QIcon icon;
    for (const QImage& rep : m_reps)
        icon.addPixmap(QPixmap::fromImage(rep));
    return icon;
}

namespace ProjectPictures {
namespace {

QString& folderOverride()
{
    static QString f;
    return f;
}

Lookups& currentLookups()
{
    static Lookups l;
    return l;
}

QHash<QString, PicturePtr>& cache()
{
    static QHash<QString, PicturePtr> c;
    return c;
}

QImage readImage(const QString& file)
{
    const QString path = QDir(picturesFolder()).filePath(file);
    if (!QFileInfo(path).isFile())
        return QImage();
    QImage img(path);
    if (img.isNull())
        return img;
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

PicturePtr imageSetPicture(const QString& name, const QStringList& files)
{
    QHash<QString, PicturePtr>& c = cache();
    if (const auto it = c.constFind(name); it != c.constEnd() && *it)
        return *it;
    const Lookups& l = currentLookups();
    PicturePtr pic = l.imageSet ? l.imageSet(files) : loadImageSet(files);
    c.insert(name, pic);
    return pic;
}

PicturePtr resourcePicture(const QString& name, const QString& file)
{
    QHash<QString, PicturePtr>& c = cache();
    if (const auto it = c.constFind(name); it != c.constEnd() && *it)
        return *it;
    const Lookups& l = currentLookups();
    PicturePtr pic = l.resource ? l.resource(file) : loadResource(file);
    c.insert(name, pic);
    return pic;
}

} // namespace

Lookups setLookups(Lookups lookups)
{
    Lookups old = std::move(currentLookups());
    currentLookups() = std::move(lookups);
    return old;
}

QString picturesFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString own = QDir(appDir).filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                              + QStringLiteral(" Resources"));
    if (QFileInfo(own).isDir())
        return own;
    return QDir(appDir).filePath(QStringLiteral("Resources"));
}

void setPicturesFolder(const QString& folder)
{
    folderOverride() = folder;
}

PicturePtr loadImageSet(const QStringList& files)
{
    QList<QImage> reps;
    for (int i = 0; i < files.size(); ++i) {
        QImage img = readImage(files[i]);
        if (img.isNull()) {
            if (i == 0)
                return nullptr; // no normal representation, no picture
            continue;           // a missing higher density is left out
        }
        img.setDevicePixelRatio(i + 1);
        reps << img;
    }
    if (reps.isEmpty())
        return nullptr;
    return std::make_shared<const Picture>(reps);
}

PicturePtr loadResource(const QString& file)
{
    const QImage img = readImage(file);
    if (img.isNull())
        return nullptr;
    return std::make_shared<const Picture>(QList<QImage>{img});
}

void resetCacheForTesting()
{
    cache().clear();
}

QStringList pictureNames()
{
    return {QStringLiteral("StatusIcon"), QStringLiteral("CameraBW"), QStringLiteral("about"),
            QStringLiteral("back_14"), QStringLiteral("back_14_faster"), QStringLiteral("back_14_fastest"),
            QStringLiteral("play_14"), QStringLiteral("next_14"), QStringLiteral("next_14_faster"),
            QStringLiteral("next_14_fastest"), QStringLiteral("back_14_white"),
            QStringLiteral("back_14_faster_white"), QStringLiteral("back_14_fastest_white"),
            QStringLiteral("play_14_white"), QStringLiteral("next_14_white"),
            QStringLiteral("next_14_faster_white"), QStringLiteral("next_14_fastest_white"),
            QStringLiteral("gear_16"), QStringLiteral("picAdd"), QStringLiteral("picDelete"),
            QStringLiteral("picEdit"), QStringLiteral("picText"), QStringLiteral("picRect"),
            QStringLiteral("picOval"), QStringLiteral("picLine"), QStringLiteral("picImage"),
            QStringLiteral("picBarcode"), QStringLiteral("ChkSmallWin"), QStringLiteral("ChkSmallCheckedWin"),
            QStringLiteral("ChkSmallOtherWin"), QStringLiteral("picGradient")};
}

QStringList shippedFiles()
{
    QStringList files;
    for (const QString& name : pictureNames())
        files << name + QStringLiteral(".png");
    files << QStringLiteral("StatusIcon@2x.png") << QStringLiteral("StatusIcon@3x.png");
    // The play-state icons that the screenshot browser loads by name.
    files << QStringLiteral("pause_14.png") << QStringLiteral("pause_14_white.png");
    return files;
}

} // namespace ProjectPictures

#define KS_IMAGE_SET(name, ...)                                                              \
    PicturePtr name() { return ProjectPictures::imageSetPicture(QStringLiteral(#name), {__VA_ARGS__}); }
#define KS_RESOURCE(name)                                                                    \
    PicturePtr name() { return ProjectPictures::resourcePicture(QStringLiteral(#name), QStringLiteral(#name ".png")); }

KS_IMAGE_SET(StatusIcon, QStringLiteral("StatusIcon.png"), QStringLiteral("StatusIcon@2x.png"),
             QStringLiteral("StatusIcon@3x.png"))
KS_IMAGE_SET(CameraBW, QStringLiteral("CameraBW.png"))
KS_IMAGE_SET(about, QStringLiteral("about.png"))
KS_IMAGE_SET(back_14, QStringLiteral("back_14.png"))
KS_IMAGE_SET(back_14_faster, QStringLiteral("back_14_faster.png"))
KS_IMAGE_SET(back_14_fastest, QStringLiteral("back_14_fastest.png"))
KS_IMAGE_SET(play_14, QStringLiteral("play_14.png"))
KS_IMAGE_SET(next_14, QStringLiteral("next_14.png"))
KS_IMAGE_SET(next_14_faster, QStringLiteral("next_14_faster.png"))
KS_IMAGE_SET(next_14_fastest, QStringLiteral("next_14_fastest.png"))
KS_IMAGE_SET(back_14_white, QStringLiteral("back_14_white.png"))
KS_IMAGE_SET(back_14_faster_white, QStringLiteral("back_14_faster_white.png"))
KS_IMAGE_SET(back_14_fastest_white, QStringLiteral("back_14_fastest_white.png"))
KS_IMAGE_SET(play_14_white, QStringLiteral("play_14_white.png"))
KS_IMAGE_SET(next_14_white, QStringLiteral("next_14_white.png"))
KS_IMAGE_SET(next_14_faster_white, QStringLiteral("next_14_faster_white.png"))
KS_IMAGE_SET(next_14_fastest_white, QStringLiteral("next_14_fastest_white.png"))
KS_IMAGE_SET(gear_16, QStringLiteral("gear_16.png"))
KS_RESOURCE(picAdd)
KS_RESOURCE(picDelete)
KS_RESOURCE(picEdit)
KS_RESOURCE(picText)
KS_RESOURCE(picRect)
KS_RESOURCE(picOval)
KS_RESOURCE(picLine)
KS_RESOURCE(picImage)
KS_RESOURCE(picBarcode)
KS_RESOURCE(ChkSmallWin)
KS_RESOURCE(ChkSmallCheckedWin)
KS_RESOURCE(ChkSmallOtherWin)
KS_RESOURCE(picGradient)
