#pragma once
#include "report/design/DictStyles.h"
#include "report/design/IDesigner.h"
#include "report/design/ItemFactory.h"
#include "report/design/PrintBand.h"

#include <QImage>
#include <gtest/gtest.h>

namespace bandtest {

// A design canvas over a list of bands, with the page of a letter sheet.
class BandCanvas : public OXB_PrintKit::IDesigner {
public:
    bool IsUniqueName(const OXB_PrintKit::PrintItem* item, const QString& name) const override
    {
        OXB_PrintKit::PrintItemList all;
        for (const auto& b : bands)
            all += b->Items();
        return OXB_PrintKit::IsUniqueNameAmong(all, item, name);
    }
    bool ShowInvisibleItems() const override { return showInvisible; }
    double LeftMargin() const override { return left; }
    double RightMargin() const override { return right; }
    double GetWidth() const override { return width; }

    OXB_PrintKit::BandList bands;
    bool showInvisible = true;
    double left = 36.0;
    double right = 36.0;
    double width = 612.0;
};

// The report item kinds the factory has of the eight a band can hold (other
// tests may register kinds of their own).
inline QStringList itemKinds()
{
    static const QStringList eight{"field", "text", "image", "rect", "oval", "line", "constant", "barcode"};
    QStringList out;
    for (const QString& t : OXB_PrintKit::ItemFactory::Types())
        if (eight.contains(t, Qt::CaseInsensitive))
            out << t;
    return out;
}

// A new item of the kind, placed and named.
inline OXB_PrintKit::PrintItemPtr item(const QString& type, double left, double top, double width, double height,
                                       const QString& uid = QString(), OXB_PrintKit::IDesigner* canvas = nullptr)
{
    OXB_PrintKit::EnsureDictStyles(); // text kinds take their style from the sheet
    OXB_PrintKit::PrintItemPtr i = OXB_PrintKit::ItemFactory::Create(type, canvas);
    EXPECT_TRUE(i) << type.toStdString();
    if (!i)
        return i;
    i->setLeft(left);
    i->setTop(top);
    i->setWidth(width);
    i->setHeight(height);
    if (!uid.isEmpty())
        i->setUID(uid);
    return i;
}

// A field item on a column, with its alias and aggregate.
inline OXB_PrintKit::PrintItemPtr field(const QString& fieldName, const QString& alias = QString(),
                                        const QString& aggregate = QString())
{
    OXB_PrintKit::EnsureDictStyles();
    OXB_PrintKit::PrintItemPtr f = OXB_PrintKit::ItemFactory::Create(QStringLiteral("field"), nullptr);
    EXPECT_TRUE(f);
    f->SetPropertyValue(QStringLiteral("FieldName"), fieldName);
    f->SetPropertyValue(QStringLiteral("Alias"), alias);
    f->SetPropertyValue(QStringLiteral("Aggregate"), aggregate);
    return f;
}

inline OXB_PrintKit::BandPtr band(const QString& type, const QString& groupBy = QString(),
                                       OXB_PrintKit::IDesigner* canvas = nullptr)
{
    auto b = OXB_PrintKit::PrintBand::Create(canvas);
    b->setBandType(type);
    b->setGroupBy(groupBy);
    return b;
}

inline QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

inline QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

} // namespace bandtest
