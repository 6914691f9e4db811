#include "platform/graphics/Graphics.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

namespace {

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

bool isColor(const QImage& img, int x, int y, QColor c)
{
    return img.pixelColor(x, y).rgb() == c.rgb();
}

// The rows between which the image holds anything but white.
std::pair<int, int> inkRows(const QImage& img)
{
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixelColor(x, y).rgb() != QColor(Qt::white).rgb()) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

TEST(Graphics, RectanglesAreOutlinedInsideTheirBox)
{
    QImage img = canvas(20, 20);
    {
        Graphics g(img);
        g.setForeColor(Qt::black);
        g.setPenWidth(2);
        g.setPenHeight(2);
        g.DrawRect(5, 5, 10, 10);
    }
    // Edge pixels 5..14, two thick, nothing outside and the inside untouched.
    EXPECT_TRUE(isColor(img, 5, 5, Qt::black));
    EXPECT_TRUE(isColor(img, 14, 14, Qt::black));
    EXPECT_TRUE(isColor(img, 6, 10, Qt::black));
    EXPECT_TRUE(isColor(img, 13, 10, Qt::black));
    EXPECT_TRUE(isColor(img, 4, 10, Qt::white));
    EXPECT_TRUE(isColor(img, 15, 10, Qt::white));
    EXPECT_TRUE(isColor(img, 7, 7, Qt::white));
}

TEST(Graphics, PenOfZeroDrawsNoOutlineAndNoLine)
{
    QImage img = canvas(20, 20);
    {
        Graphics g(img);
        g.setForeColor(Qt::black);
        g.setPenWidth(0);
        g.DrawRect(2, 2, 10, 10);
        g.DrawLine(0, 0, 19, 19);
        g.DrawOval(2, 2, 10, 10);
        g.DrawRoundRect(2, 2, 10, 10, 4, 4);
    }
    EXPECT_EQ(inkRows(img).first, -1);
}

TEST(Graphics, OnePixelLineCoversBothEndPoints)
{
    QImage img = canvas(20, 5);
    {
        Graphics g(img);
        g.setForeColor(Qt::black);
        g.DrawLine(3, 2, 12, 2);
    }
    EXPECT_TRUE(isColor(img, 3, 2, Qt::black));
    EXPECT_TRUE(isColor(img, 12, 2, Qt::black));
    EXPECT_TRUE(isColor(img, 2, 2, Qt::white));
    EXPECT_TRUE(isColor(img, 13, 2, Qt::white));
    EXPECT_TRUE(isColor(img, 7, 1, Qt::white));
}

TEST(Graphics, ClipHasItsOwnOriginAndStaysInsideItsBox)
{
    QImage img = canvas(40, 40);
    {
        Graphics g(img);
        auto child = g.Clip(10, 10, 10, 10);
        child->setForeColor(Qt::red);
        child->FillRect(-5, -5, 100, 100);          // clipped to (10,10)-(19,19)
        g.setForeColor(Qt::blue);
        g.FillRect(0, 0, 2, 2);                     // the parent draws unclipped again
        auto grandChild = child->Clip(5, 5, 20, 20);
        grandChild->setForeColor(Qt::green);
        grandChild->FillRect(0, 0, 100, 100);       // inside the child's clip only
    }
    EXPECT_TRUE(isColor(img, 10, 10, Qt::red));
    EXPECT_TRUE(isColor(img, 9, 10, Qt::white));
    EXPECT_TRUE(isColor(img, 20, 15, Qt::white));
    EXPECT_TRUE(isColor(img, 0, 0, Qt::blue));
    EXPECT_TRUE(isColor(img, 15, 15, Qt::green));
    EXPECT_TRUE(isColor(img, 19, 19, Qt::green));
    EXPECT_TRUE(isColor(img, 21, 21, Qt::white));
}

TEST(Graphics, PicturesAreDrawnFromSourceToDestination)
{
    QImage source(2, 1, QImage::Format_ARGB32_Premultiplied);
    source.setPixelColor(0, 0, Qt::red);
    source.setPixelColor(1, 0, Qt::blue);
    QImage img = canvas(10, 10);
    {
        Graphics g(img);
        g.DrawPicture(source, 0, 0, 10, 10, 1, 0, 1, 1);   // the blue half, stretched
    }
    EXPECT_TRUE(isColor(img, 5, 5, Qt::blue));
}

TEST(TextLayout, SizesArePointsAtSeventyTwoUnitsPerInch)
{
    TextStyle s12;
    s12.size = 12;
    TextStyle s24 = s12;
    s24.size = 24;
    const double h12 = TextLayout::LineHeight(s12);
    EXPECT_GT(h12, 12.0);
    EXPECT_LT(h12, 16.0);
    EXPECT_NEAR(TextLayout::LineHeight(s24), 2 * h12, 0.5);
    EXPECT_NEAR(TextLayout::StringWidth(QStringLiteral("Kestrome report"), s24),
        2 * TextLayout::StringWidth(QStringLiteral("Kestrome report"), s12), 1.0);
    EXPECT_GT(TextLayout::Ascent(s12), 0.5 * h12);
}

TEST(TextLayout, WrappingAndLineEndsAddLines)
{
    TextStyle s;
    const double line = TextLayout::LineHeight(s);
    EXPECT_DOUBLE_EQ(TextLayout::TextHeight(QString(), s, 100), line);
    EXPECT_DOUBLE_EQ(TextLayout::TextHeight(QStringLiteral("one"), s, 0), line);
    for (const char* text : {"a\nb", "a\rb", "a\r\nb"})
        EXPECT_DOUBLE_EQ(TextLayout::TextHeight(QString::fromLatin1(text), s, 0), 2 * line) << text;
    const QString longText = QStringLiteral("the quick brown fox jumps over the lazy dog");
    const double wrapped = TextLayout::TextHeight(longText, s, 50);
    EXPECT_GE(wrapped, 4 * line);
    EXPECT_DOUBLE_EQ(std::fmod(wrapped, line), 0.0);
    EXPECT_GT(TextLayout::StringWidth(longText, s), 50);
}

TEST(TextLayout, DrawnTextStaysWithinTheMeasuredHeight)
{
    const QString text = QStringLiteral("Wrapped text, gjpqy, over several lines of a narrow box");
    QImage img = canvas(80, 200);
    double measured = 0;
    {
        Graphics g(img);
        g.setTextSize(14);
        g.setForeColor(Qt::black);
        measured = g.TextHeight(text, 70);
        g.DrawString(text, 5, 10 + g.TextAscent(), 70);
    }
    const auto [first, last] = inkRows(img);
    ASSERT_GE(first, 10);
    EXPECT_LE(last, 10 + measured);
    // The last line reaches into its own line box.
    EXPECT_GT(last, 10 + measured - 16);
}

TEST(TextLayout, WorkerThreadsMeasureWhatTheMainThreadMeasures)
{
    TextStyle s;
    s.family = QStringLiteral("Arial");
    s.size = 11;
    s.bold = true;
    const QString text = QStringLiteral("Total of the month, in words and figures");
    TextLayout::ClearCache();
    double fromWorker = 0;
    std::thread worker([&] { fromWorker = TextLayout::TextHeight(text, s, 90); });
    worker.join();
    EXPECT_DOUBLE_EQ(fromWorker, TextLayout::TextHeight(text, s, 90));
    // Font engines of a finished thread are gone: the main thread must draw
    // with its own.
    QImage img = canvas(100, 100);
    {
        Graphics g(img);
        g.setTextStyle(s);
        g.setForeColor(Qt::black);
        g.DrawString(text, 0, 20, 90);
    }
    EXPECT_GE(inkRows(img).first, 0);
}
