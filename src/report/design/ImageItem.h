#pragma once
#include "report/design/PrintItem.h"
#include "report/pages/Types.h"

namespace OXB_PrintKit {

// Places a stored picture (ReportImageStore) into a band by its Name; the
// record carries the name, never picture data. At design time the picture is
// resolved afresh on every draw and drawn stretched over the box, or fitted
// with its proportions into the box's top-left corner (RetainAspectRatio);
// without a picture the box is grey. Its record is "image", without a style.
class PrintImage : public PrintItem {
public:
    explicit PrintImage(IDesigner* canvas = nullptr);
    // Reads an item record; RetainAspectRatio is on when the record lacks it.
    // A "position" that is not an array of four numbers and values of the
    // wrong kind throw.
    PrintImage(const platform::JSONItem& record, IDesigner* canvas);

    QString ClassName() const override { return QStringLiteral("OXB_PrintKit.PrintImage"); }
    ItemClass Class() const override { return ItemClass::Image; }
    QString TypeName() const override { return QStringLiteral("image"); }

    // The picture as last resolved for drawing (the fitted copy after a draw
    // with RetainAspectRatio on); none before the first draw.
    ZRP_Vorlen::PicturePtr Image;
    QString Name;
    bool RetainAspectRatio = false;

    // The base's properties, then the picture (the same object), the name and
    // RetainAspectRatio; TypeMismatchException (after the base's) for a
    // source that is no image item.
    void Clone(const PrintItem& source) override;
    void Draw(platform::Graphics& g, double scale) override;
    platform::JSONItem SerializeJSON() const override;
    PrintItemPtr MakeClone() const override;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }
};

} // namespace OXB_PrintKit
