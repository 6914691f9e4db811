#pragma once
#include "report/pages/Item.h"

#include <QImage>

namespace ZRP_Vorlen {

// A placed picture. The picture is shared, never copied; on construction and
// on assignment of another picture it is normalised to the engine's picture
// format (ARGB32 premultiplied), so that worker threads hand the main thread
// a ready-to-draw QImage.
class ImageItem : public BoxItem {
public:
    // A box at (0, 0) of the picture's size in pixels, taken as points.
    explicit ImageItem(PicturePtr picture);
    ImageItem(PicturePtr picture, double left, double top, double width, double height);
    // A negative width, then a negative height, raise RuntimeException before
    // the style set is checked.
    ImageItem(PicturePtr picture, double left, double top, double width, double height, StylePtr style);
    ImageItem(const ImageItem& source);

    ItemPtr Clone() const override;
    void Render(IRenderer* renderer, const View& view) const override;
    QStringList Keys() const override;


    PicturePtr Image() const { return m_pict; }
    void setImage(PicturePtr picture);
    bool RetainAspectRatio() const { return m_bRetainAspectRatio; }
    void setRetainAspectRatio(bool on) { m_bRetainAspectRatio = on; }

protected:
    bool LookupProperty(const QString& name, QVariant& value) const override;

private:
    void Validate();

    bool m_bRetainAspectRatio = true;
    PicturePtr m_pict;
};

// A new picture holding the whole picture scaled by one factor so that it fits
// width by height pixels. Throws NilObjectException for a missing picture;
// returns no picture for an empty picture, an empty box or a result that
// would have a side below one pixel.
std::shared_ptr<QImage> ResizeImageToFit(const PicturePtr& picture, qint64 width, qint64 height);

} // namespace ZRP_Vorlen
