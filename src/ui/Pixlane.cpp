#include "ui/Pixlane.h"

#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "ui/SegmentedControl.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace Pixlane {

QString resourcesFolder;

PXPicture::PXPicture(std::shared_ptr<QImage> normal, std::shared_ptr<QImage> highResolution)
{
    if (!normal && !highResolution) {
        platform::DebugLog(QStringLiteral("Pixlane.PXPicture.constructor no Normal Resolution image."));
        return;
    }
    if (!normal)
        throw platform::NilObjectException();
    mpictureRef = std::move(normal);
    mySize = mpictureRef->size();
}

PXPicture::PXPicture(void*)
{
    platform::DebugLog(QStringLiteral("Pixlane.PXPicture.Constructor cannot be used on any other platform than Cocoa"));
}

PXPicture::~PXPicture()
{
    mpictureRef.reset();
}

std::shared_ptr<QImage> PXPicture::getMatchingRep(int, int) const
{
    return nullptr;
}

float PXPicture::width() const
{
    if (!mySize)
        throw platform::NilObjectException();
    return static_cast<float>(mySize->width());
}

float PXPicture::height() const
{
    if (!mySize)
        throw platform::NilObjectException();
    return static_cast<float>(mySize->height());
}

std::shared_ptr<QImage> PXPicture::pictureValue(int, int) const
{
    if (!isValid() || !mySize)
        return nullptr;
    if (mpictureRef->width() == mySize->width() && mpictureRef->height() == mySize->height())
        return mpictureRef;
    auto out = std::make_shared<QImage>(*mySize, QImage::Format_ARGB32_Premultiplied);
    out->fill(Qt::transparent);
    if (!out->isNull()) {
        QPainter p(out.get());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, out->width(), out->height()), *mpictureRef,
                    QRect(0, 0, mpictureRef->width(), mpictureRef->height()));
    }
    return out;
}

void PXPicture::setSize(float width, float height)
{
    mySize = QSize(static_cast<int>(width), static_cast<int>(height));
    if (mNSImageRef)
        setImageSize(mNSImageRef, width, height);
}

void PXPicture::setDrawingMode(qint64 mode)
{
    mdrawingMode = mode;
    if (mode != 0)
        pictureReps = platform::Dictionary();
    else
        pictureReps.reset();
}

PXPicturePtr imageNamed(const QString& name)
{
    QString base = name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        base = name.left(dot);

    const QString folder = resourcesFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        platform::DebugLog(QStringLiteral(
            "Pixlane.imageNamed \"Pixlane.resourcesFolder\" hasn't been specified and there we can't proceed."));
        return nullptr;
    }

    const QString prefix = base + QLatin1Char('.');
    const QDir dir(folder);
    const QStringList items =
        dir.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& item : items) {
        if (item.size() < prefix.size() || item.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
            continue;
        const QString path = dir.filePath(item);
        if (!QFileInfo(path).isFile())
            continue;
        QImage img(path);
        if (img.isNull())
            continue;
        return std::make_shared<PXPicture>(std::make_shared<QImage>(std::move(img)), nullptr);
    }
    platform::DebugLog(QStringLiteral("Pixlane.imageNamed no matching file found:\"") + prefix + QStringLiteral("\"."));
    return nullptr;
}

void setIcon(ui::SegmentedControl* control, int index, const PXPicturePtr& picture)
{
    if (!picture || !picture->isValid())
        return;
    if (!control)
        throw platform::NilObjectException();
    const std::shared_ptr<QImage> img = picture->pictureValue(-1, -1);
    control->SetIcon(index, img ? *img : QImage());
}

void setImageSize(void*, double, double) {}

} // namespace Pixlane
