#include "AppTestSupport.h"
#include "browser/ksBrowser.h"
#include "browser/ksBrowserModel.h"
#include "browser/ksMomentPicture.h"
#include "capture/ScreenshotStore.h"
#include "capture/TimeEntries.h"
#include "capture/Zoruvudiror.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Something like a desktop: a gradient, windows with title bars and lines
// of small text, thin rules: what screenshots are made of.
QImage desktop(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter g(&img);
    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, QColor(30, 60, 110));
    bg.setColorAt(1, QColor(120, 40, 90));
    g.fillRect(img.rect(), bg);
    for (int i = 0; i < 8; ++i) {
        const QRect r((seed * 53 + i * 397) % (w / 2), (seed * 17 + i * 211) % (h / 2), w / 3, h / 3);
        g.fillRect(r, QColor(240, 240, 236));
        g.fillRect(QRect(r.topLeft(), QSize(r.width(), 22)), QColor(50, 50, 60));
        g.setPen(QColor(20, 20, 20));
        for (int line = 0; line * 15 + 40 < r.height(); ++line)
            g.drawText(r.left() + 6, r.top() + 40 + line * 15,
                       QStringLiteral("%1: the quick brown fox %2 jumps over the lazy dog").arg(line).arg(seed));
        g.setPen(QColor(200, 0, 0));
        g.drawLine(r.bottomLeft(), r.topRight());
    }
    return img;
}

QByteArray jpeg(const QImage& img, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", quality);
    return bytes;
}

QImage readWhole(const QString& path)
{
    return QImageReader(path).read();
}

// Mean absolute difference per channel, and the largest one.
std::pair<double, int> difference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d[3] = {std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                              std::abs(qBlue(p[col]) - qBlue(q[col]))};
            for (int k : d) {
                sum += k;
                worst = std::max(worst, k);
            }
        }
    }
    return {sum / (3.0 * x.width() * x.height()), worst};
}

class MomentPicture : public testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

TEST(MomentPictureReduction, TheLargestReductionThatGivesTheShownSizeOrTwiceIt)
{
    struct Case {
        QSize full;
        int w, h, denominator;
    } cases[] = {
        {{3840, 2160}, 758, 426, 2},   // two 4K displays side by side in the default window
        {{3840, 2160}, 1815, 1021, 1}, // a 4K display at scale 1.5: 1920 would be scaled again by little
        {{3840, 2160}, 960, 540, 4},   // exactly a quarter
        {{3840, 2160}, 959, 539, 2},
        {{1920, 1080}, 758, 426, 1},
        {{1920, 1080}, 960, 540, 2},   // exactly half
        {{1920, 1080}, 961, 540, 1},   // one pixel more than half
        {{1920, 1080}, 480, 270, 4},
        {{1920, 1080}, 479, 269, 2},   // the half is twice as large
        {{1920, 1080}, 240, 135, 8},
        {{1921, 1081}, 241, 136, 8},   // reduced sides are rounded up
        {{1920, 1080}, 241, 135, 2},
        {{1920, 1080}, 1920, 1080, 1},
        {{1280, 720}, 3000, 1687, 1},  // enlarged
        {{64, 36}, 1, 1, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ksMomentPicture::Denominator(c.full, c.w, c.h), c.denominator)
            << c.full.width() << "x" << c.full.height() << " to " << c.w << "x" << c.h;
}

TEST_F(MomentPicture, ReducedDecodingLooksLikeFullDecodingAtTheShownSize)
{
    struct Case {
        int w, h, quality;
        int shownW, shownH;
        bool once = false; // decoded whole and scaled once: what a full decoding shows
    } cases[] = {
        {3840, 2160, 70, 758, 426},  // reduced by 2, then scaled
        {1920, 1080, 70, 480, 270},  // reduced by 4 exactly
        {1920, 1080, 90, 240, 135},  // reduced by 8 exactly
        {1920, 1080, 50, 400, 225},
        {2560, 1440, 70, 600, 337},
        {1920, 1080, 70, 758, 426, true},
        {3840, 2160, 70, 1815, 1021, true}, // a 4K display at scale 1.5
        {2560, 1440, 70, 1000, 562, true},
        {1366, 768, 70, 1366, 768, true},  // shown at full size: nothing to reduce
    };
    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " shown at " << c.shownW << "x" << c.shownH);
        ++seed;
        const QString path = write(QStringLiteral("%1.jpg").arg(seed), jpeg(desktop(c.w, c.h, seed), c.quality));
        const QImage reference =
            readWhole(path).scaled(c.shownW, c.shownH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const ksMomentPicture picture = ksMomentPicture::FromFile(path);
        EXPECT_EQ(picture.size(), QSize(c.w, c.h));
        const QImage shown = picture.Scaled(c.shownW, c.shownH);
        ASSERT_EQ(shown.size(), QSize(c.shownW, c.shownH));
        const auto [mean, worst] = difference(shown, reference);
        // About 1% of the range: what scaling in two smooth steps differs by too.
        EXPECT_LT(mean, 2.5) << "largest difference " << worst;
        if (c.once) {
            EXPECT_EQ(worst, 0); // the very same decoding and scaling
        }
    }
}

TEST_F(MomentPicture, AShownSizeBeyondTheKeptDecodingDecodesAgain)
{
    const QString path = write(QStringLiteral("a.jpg"), jpeg(desktop(1920, 1080, 3), 75));
    const QImage full = readWhole(path);
    const ksMomentPicture picture = ksMomentPicture::FromFile(path);
    const ksMomentPicture copy = picture; // copies share what was decoded
    EXPECT_EQ(picture.Scaled(240, 135).size(), QSize(240, 135));
    // A small picture kept must not be blown up for a larger view: the
    // window was made larger, so the full picture is decoded.
    EXPECT_EQ(difference(copy.Scaled(1920, 1080), full).second, 0);
    // And a smaller view again is served from the larger decoding.
    EXPECT_EQ(difference(picture.Scaled(700, 393), full.scaled(700, 393, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                  .second,
              0);
}

TEST_F(MomentPicture, FilesThatAreNoJpegOrBrokenReadAsAnImageReaderReadsThem)
{
    const QImage picture = desktop(320, 180, 5);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    const QByteArray good = jpeg(desktop(640, 360, 6), 80);
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a PNG file named .jpg", png},
        {"a JPEG cut off halfway", good.left(good.size() / 2)},
        {"a JPEG header and nothing else", good.left(600)},
        {"text", QByteArray("not a picture at all")},
        {"an empty file", QByteArray()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("odd-%1.jpg").arg(++n), c.bytes);
        const QImage whole = readWhole(path);
        const ksMomentPicture p = ksMomentPicture::FromFile(path);
        if (whole.isNull()) {
            // Measured from the header, perhaps, but nothing to draw.
            EXPECT_TRUE(p.Scaled(100, 56).isNull());
            EXPECT_TRUE(p.isNull());
            continue;
        }
        ASSERT_EQ(p.size(), whole.size());
        const QImage shown = p.Scaled(whole.width(), whole.height());
        ASSERT_EQ(shown.size(), whole.size());
        EXPECT_EQ(difference(shown, whole).second, 0);
    }
    EXPECT_TRUE(ksMomentPicture::FromFile(dir.filePath(QStringLiteral("missing.jpg"))).isNull());
}

TEST_F(MomentPicture, AMomentOfRealFilesComposesLikeFullPictures)
{
    // Two displays of a moment, one 4K and one 1080p beside it, into a view
    // of 1000 x 400; a third file that does not decode takes no room.
    QVector<ImageSet> images(1);
    ImageSet set;
    set.Displays = {1, 2, 3};
    set.Images = {"a.jpg", "b.jpg", "c.jpg"};
    set.Positions = {ImageSet::Point{0, 0}, ImageSet::Point{3840, 0}, ImageSet::Point{0, 2160}};
    images << set;
    const QByteArray big = jpeg(desktop(3840, 2160, 8), 70);
    const QStringList paths = {write("a.jpg", big), write("b.jpg", jpeg(desktop(1920, 1080, 9), 70)),
                               write("c.jpg", big.left(700))};
    QVector<QImage> whole;
    QVector<ksMomentPicture> pictures;
    for (const QString& p : paths) {
        whole << readWhole(p);
        pictures << ksMomentPicture::FromFile(p);
    }
    for (qint64 display : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "display " << display);
        const ksBrowserModel::Composed expected = ksBrowserModel::DrawImageSet(images, 1, whole, display, 1000, 400);
        const ksBrowserModel::Composed got = ksBrowserModel::DrawImageSet(images, 1, pictures, display, 1000, 400);
        ASSERT_TRUE(expected.error.isEmpty()) << expected.error.toStdString();
        EXPECT_TRUE(got.error.isEmpty()) << got.error.toStdString();
        ASSERT_EQ(got.picture.size(), expected.picture.size());
        EXPECT_LT(difference(got.picture, expected.picture).first, 2.0);
    }
}

TEST(MomentPictureWindow, SteppingAndResizingShowWhatFullPicturesWouldShow)
{
    EngineFixture fx;
    fx.engine().InitSettings();
    fx.engine().InitTimeDatabase();
    fx.engine().TimeEntries = std::make_shared<modScreenshots::TimeEntries>();
    fx.engine().Zoruvudiror = std::make_shared<modScreenshots::Zoruvudiror>();
    const QDate date(2024, 3, 7);
    const QString folder = capture::dayFolderPath(capture::screenshotRootFolder(), date);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int m = 0; m < 3; ++m) {
        for (int display = 0; display < 2; ++display) {
            const QString name = capture::screenshotFileName(QTime(9, m), 60, display + 1, display * 1920, 0);
            QFile f(folder + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(jpeg(desktop(1920, 1080, m * 2 + display), 70));
        }
    }
    ksBrowser* b = ksBrowser::Instance();
    b->resize(1536, 810);
    QApplication::sendPostedEvents();
    const auto expectShownAsFull = [b] {
        QVector<QImage> whole;
        for (int i = 1; i <= b->Images[b->ImageIndex].Images.size(); ++i)
            whole << readWhole(b->GetCurrentImage(i));
        const QImage expected = ksBrowserModel::DrawImageSet(b->Images, b->ImageIndex, whole, b->ShowDisplay,
                                                              b->ImageView()->width() - 20,
                                                              b->ImageView()->height() - 20)
                                    .picture;
        const QImage shown = b->ImageView()->pixmap().toImage();
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_LT(difference(shown, expected).first, 2.5);
    };
    ASSERT_EQ(b->Images.size(), 4);
    EXPECT_TRUE(b->GoNext());
    EXPECT_EQ(b->ImageIndex, 2);
    expectShownAsFull();
    // A larger window needs more of the pictures than the step decoded.
    b->resize(3000, 1400);
    QApplication::sendPostedEvents();
    b->RefreshImage(false);
    expectShownAsFull();
    EXPECT_GT(b->ImageView()->pixmap().width(), 1920);
    delete b;
}
