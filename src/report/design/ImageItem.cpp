#include "report/design/ImageItem.h"

#include "platform/Exceptions.h"
#include "platform/graphics/Graphics.h"
#include "report/design/ReportImageStore.h"
#include "report/design/ShapeItemSupport.h"
#include "report/pages/ImageItem.h"

#include <cmath>

namespace OXB_PrintKit {

PrintImage::PrintImage(IDesigner* canvas) : PrintItem(canvas) {}

PrintImage::PrintImage(const platform::JSONItem& record, IDesigner* canvas) : PrintItem(canvas)
{
    setLocked(recordBool(record, QStringLiteral("Locked"), false));
    Name = recordString(record, QStringLiteral("name"), QString());
    setVisible(recordBool(record, QStringLiteral("visible"), true));
    RetainAspectRatio = recordBool(record, QStringLiteral("RetainAspectRatio"), true);
    setUID(recordString(record, QStringLiteral("uid"), QString()));
    ReadFramePosition(record, false);
}

void PrintImage::Clone(const PrintItem& source)
{
    PrintItem::Clone(source);
    const auto* image = dynamic_cast<const PrintImage*>(&source);
    if (!image)
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: the source is no image item"));
    Image = image->Image;
    Name = image->Name;
    RetainAspectRatio = image->RetainAspectRatio;
}

PrintItemPtr PrintImage::MakeClone() const
{
    return MakeCloneOf(*this);
}

void PrintImage::Draw(platform::Graphics& g, double scale)
{
    Image = ResolveImage(Name);
    const double x = Left() * scale;
    const double y = Top() * scale;
    const double w = Width() * scale;
    const double h = Height() * scale;
    if (!Image) {
        g.setForeColor(QColor(153, 153, 153));
        g.FillRect(x, y, w, h);
    } else if (!RetainAspectRatio) {
        g.DrawPicture(*Image, x, y, w, h, 0, 0, Image->width(), Image->height());
    } else {
        // A box below one unit fits no picture: nothing is drawn then.
        Image = ZRP_Vorlen::ResizeImageToFit(Image, static_cast<qint64>(std::trunc(w)), static_cast<qint64>(std::trunc(h)));
        if (Image)
            g.DrawPicture(*Image, x, y);
    }
    PrintItem::Draw(g, scale);
}

platform::JSONItem PrintImage::SerializeJSON() const
{
    platform::JSONItem record;
    record.setValue(QStringLiteral("type"), TypeName());
    record.setValue(QStringLiteral("name"), Name);
    record.setValue(QStringLiteral("Locked"), Locked());
    record.setValue(QStringLiteral("visible"), Visible());
    record.setValue(QStringLiteral("RetainAspectRatio"), RetainAspectRatio);
    record.setValue(QStringLiteral("uid"), UID());
    record.setValue(QStringLiteral("position"), PositionArray(Left(), Top(), Width(), Height()).toVariant());
    return record;
}

const PropertyTable& PrintImage::ClassProperties()
{
    using K = PropertyKind;
    static const PropertyTable table{
        PrintItem::ClassProperties(),
        {
            {"Image", K::Object,
             [](const PrintItem& i) {
                 const auto& image = static_cast<const PrintImage&>(i).Image;
                 return image ? QVariant::fromValue(image) : QVariant();
             },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintImage&>(i).Image = v.value<ZRP_Vorlen::PicturePtr>(); }},
            {"Name", K::String, [](const PrintItem& i) { return QVariant(static_cast<const PrintImage&>(i).Name); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintImage&>(i).Name = v.toString(); }},
            {"RetainAspectRatio", K::Boolean,
             [](const PrintItem& i) { return QVariant(static_cast<const PrintImage&>(i).RetainAspectRatio); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintImage&>(i).RetainAspectRatio = v.toBool(); }},
        }};
    return table;
}

} // namespace OXB_PrintKit
