#include "report/pages/ImageItem.h"

#include "report/pages/Render.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"

#include <QPainter>
#include <cmath>

namespace ZRP_Vorlen {

static double pictureWidth(const PicturePtr& p) { return p ? double(p->width()) : 0.0; }
static double pictureHeight(const PicturePtr& p) { return p ? double(p->height()) : 0.0; }

ImageItem::ImageItem(PicturePtr picture)
    : ImageItem(picture, 0, 0, pictureWidth(picture), pictureHeight(picture), std::make_shared<StyleSet>())
{
}

ImageItem::ImageItem(PicturePtr picture, double left, double top, double width, double height)
    : ImageItem(std::move(picture), left, top, width, height, std::make_shared<StyleSet>())
{
}

static StylePtr sizeCheckedStyle(double width, double height, StylePtr style)
{
    checkSize(width, height);
    return style;
}

ImageItem::ImageItem(PicturePtr picture, double left, double top, double width, double height, StylePtr style)
    : BoxItem(sizeCheckedStyle(width, height, std::move(style)), left, top, width, height)
    , m_pict(std::move(picture))
{
    Validate();
}

ImageItem::ImageItem(const ImageItem& source)
    : BoxItem(source)
    , m_bRetainAspectRatio(source.m_bRetainAspectRatio)
    , m_pict(source.m_pict)
{
    shareFrom(source);
}

ItemPtr ImageItem::Clone() const
{
    return std::make_shared<ImageItem>(*this);
}

void ImageItem::Render(IRenderer* renderer, const View& view) const
{
    if (!renderer)
        throw platform::NilObjectException();
    renderer->Image(*this, view);
}

void ImageItem::setImage(PicturePtr picture)
{
    if (picture == m_pict)
        return;
    m_pict = std::move(picture);
    Validate();
    ItemChanged(*this);
}

void ImageItem::Validate()
{
    if (!m_pict || m_pict->isNull())
        return;
    if (m_pict->format() == QImage::Format_ARGB32_Premultiplied)
        return;
    m_pict = std::make_shared<const QImage>(m_pict->convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

QStringList ImageItem::Keys() const
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("left"), QStringLiteral("top"),
        QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("image"), QStringLiteral("metadata"),
        QStringLiteral("style")};
    return keys;
}

bool ImageItem::LookupProperty(const QString& name, QVariant& value) const
{
    if (keyIs(name, "type")) value = QStringLiteral("image");
    else if (keyIs(name, "top")) value = m_dTop;
    else if (keyIs(name, "left")) value = m_dLeft;
    else if (keyIs(name, "width")) value = m_dWidth;
    else if (keyIs(name, "height")) value = m_dHeight;
    else if (keyIs(name, "image")) value = m_pict ? QVariant::fromValue(m_pict) : QVariant();
    else if (keyIs(name, "metadata")) value = metadataValue();
    else if (keyIs(name, "style")) value = styleValue();
    else return false;
    return true;
}

std::shared_ptr<QImage> ResizeImageToFit(const PicturePtr& picture, qint64 width, qint64 height)
{
    if (!picture)
        throw platform::NilObjectException();
    const double W = picture->width(), H = picture->height();
    if (W <= 0 || H <= 0 || width <= 0 || height <= 0)
        return nullptr;
    const double s = std::min(double(height) / H, double(width) / W);
    const qint64 nw = qint64(W * s), nh = qint64(H * s);
    if (nw < 1 || nh < 1)
        return nullptr;
    auto result = std::make_shared<QImage>(int(nw), int(nh), QImage::Format_ARGB32_Premultiplied);
    result->fill(Qt::transparent);
    QPainter p(result.get());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, double(nw), double(nh)), *picture, QRectF(0, 0, W, H));
    return result;
}

} // namespace ZRP_Vorlen
