#include "platform/graphics/Barcode.h"
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

int darkPixels(const QImage& img, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 64)
                ++n;
    return n;
}

} // namespace

TEST(Barcode, DrawsBarsInsideTheBox)
{
    QImage img(300, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QString reason;
    {
        Graphics g(img);
        g.setForeColor(Qt::black);
        reason = barcode::Draw(g, 8, QStringLiteral("KESTROME"), 20, 10, 260, 80);
    }
    EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    EXPECT_GT(darkPixels(img, QRect(20, 10, 260, 80)), 2000);
    EXPECT_EQ(darkPixels(img, QRect(0, 0, 300, 9)), 0);
    EXPECT_EQ(darkPixels(img, QRect(0, 95, 300, 25)), 0);
}

TEST(Barcode, FixedRatioSymbologiesKeepTheirShape)
{
    QImage img(300, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        Graphics g(img);
        barcode::Draw(g, 58, QStringLiteral("https://example.org"), 0, 0, 300, 100);   // QR Code
    }
    // Centred square of 100 pixels: nothing in the outer bands.
    EXPECT_EQ(darkPixels(img, QRect(0, 0, 95, 100)), 0);
    EXPECT_EQ(darkPixels(img, QRect(205, 0, 95, 100)), 0);
    EXPECT_GT(darkPixels(img, QRect(100, 0, 100, 100)), 1000);
}

TEST(Barcode, DataThatDoesNotEncodeDrawsAGreyBoxWithTheReason)
{
    QImage img(200, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QString reason;
    {
        Graphics g(img);
        reason = barcode::Draw(g, 13, QStringLiteral("not digits"), 0, 0, 200, 60);   // EAN
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(reason, barcode::Check(13, QStringLiteral("not digits")));
    EXPECT_EQ(QColor(img.pixel(199, 59)).rgb(), QColor(0xC0, 0xC0, 0xC0).rgb());
    EXPECT_TRUE(barcode::Check(13, QStringLiteral("4006381333931")).isEmpty());
}

TEST(Barcode, UnknownSymbologyAndEmptyBox)
{
    EXPECT_FALSE(barcode::IsValidSymbology(5));
    EXPECT_TRUE(barcode::IsValidSymbology(8));
    QImage img(50, 50, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    Graphics g(img);
    EXPECT_FALSE(barcode::Draw(g, 5, QStringLiteral("x"), 0, 0, 50, 50).isEmpty());
    EXPECT_TRUE(barcode::Draw(g, 8, QStringLiteral("x"), 0, 0, 0, 50).isEmpty());
}
