// The screenshot browser on a screen scaled above 1: what the picture well
// shows, grabbed in device pixels, against the captures reduced once to the
// screen's pixels. Runs with QT_SCALE_FACTOR set (see BrowserScaleMain.cpp
// and CMakeLists.txt).
#include "AppTestSupport.h"
#include "browser/ksBrowser.h"
#include "browser/ksBrowserModel.h"
#include "capture/ScreenshotStore.h"
#include "capture/TimeEntries.h"
#include "capture/Zoruvudiror.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// What reading back a screen needs: runs of 1-pixel black and white lines
// both ways, a 1-pixel checkerboard, and lines of small text, over white.
QImage finePattern(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter g(&img);
    g.setPen(Qt::black);
    QFont f = g.font();
    f.setPixelSize(11);
    g.setFont(f);
    for (int top = 0; top < h; top += 300) {
        for (int x = 0; x < w / 3; x += 2)
            g.drawLine(x, top, x, top + 99);
        for (int y = top; y < top + 100 && y < h; y += 2)
            g.drawLine(w / 3, y, 2 * w / 3, y);
        for (int y = top; y < top + 100 && y < h; ++y)
            for (int x = 2 * w / 3 + (y & 1); x < w; x += 2)
                img.setPixel(x, y, qRgb(0, 0, 0));
        for (int line = 0; line < 12; ++line)
            g.drawText(8, top + 120 + line * 14,
                       QStringLiteral("%1.%2 the quick brown fox jumps over the lazy dog 0123456789 ").arg(seed).arg(line)
                           .repeated(6));
    }
    return img;
}

QByteArray jpeg(const QImage& img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", 95);
    return bytes;
}

// Mean absolute difference per channel between expected and the same size
// of shot from (x, y).
double meanDifference(const QImage& shot, int x, int y, const QImage& expected)
{
    double sum = 0;
    for (int row = 0; row < expected.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(shot.constScanLine(y + row)) + x;
        const QRgb* q = reinterpret_cast<const QRgb*>(expected.constScanLine(row));
        for (int col = 0; col < expected.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                 + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * expected.width() * expected.height());
}

// Where expected lies in shot, centred as the picture well centres its
// picture, give or take two device pixels: the smallest mean difference.
double bestDifference(const QImage& shot, const QImage& expected)
{
    const int cx = (shot.width() - expected.width()) / 2;
    const int cy = (shot.height() - expected.height()) / 2;
    double best = 1e9;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int x = cx + dx, y = cy + dy;
            if (x < 0 || y < 0 || x + expected.width() > shot.width() || y + expected.height() > shot.height())
                continue;
            best = std::min(best, meanDifference(shot, x, y, expected));
        }
    return best;
}

class BrowserAtScale : public ::testing::Test, public EngineFixture {
protected:
    BrowserAtScale()
    {
        engine().InitSettings();
        engine().InitTimeDatabase();
        engine().TimeEntries = std::make_shared<modScreenshots::TimeEntries>();
        engine().Zoruvudiror = std::make_shared<modScreenshots::Zoruvudiror>();
        ksBrowser::ResetOnceOnlyRecordsForTesting();
    }
    ~BrowserAtScale() override
    {
        if (ksBrowser* b = ksBrowser::Existing())
            delete b;
    }

    // One moment at 9:00 of displays given as (x, y, width, height).
    void writeMoment(const QVector<QRect>& displays)
    {
        const QString folder = capture::dayFolderPath(capture::screenshotRootFolder(), QDate(2024, 3, 7));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int i = 0; i < displays.size(); ++i) {
            const QRect& d = displays[i];
            QFile f(folder + QLatin1Char('/') + capture::screenshotFileName(QTime(9, 0), 60, i + 1, d.x(), d.y()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(jpeg(finePattern(d.width(), d.height(), i)));
        }
    }

    // The moment as it should look: every file decoded whole and scaled
    // once, straight into the well's device pixels.
    static QImage reducedOnce(ksBrowser* b, qreal dpr)
    {
        QVector<QImage> whole;
        for (int i = 1; i <= b->Images[b->ImageIndex].Images.size(); ++i)
            whole << QImageReader(b->GetCurrentImage(i)).read();
        const qint64 w = qint64((b->ImageView()->width() - 20) * dpr);
        const qint64 h = qint64((b->ImageView()->height() - 20) * dpr);
        return ksBrowserModel::DrawImageSet(b->Images, b->ImageIndex, whole, b->ShowDisplay, w, h).picture;
    }

    // The well as the screen shows it, in device pixels.
    static QImage shown(ksBrowser* b)
    {
        return b->ImageView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

} // namespace

TEST_F(BrowserAtScale, CapturesAreScaledOnceFromTheirPixelsToTheScreens)
{
    const qreal dpr = QGuiApplication::primaryScreen()->devicePixelRatio();
    ASSERT_GT(dpr, 1.0) << "run with QT_SCALE_FACTOR above 1";
    // A 4K display with a 1080p one beside it, the second one lower down.
    writeMoment({QRect(0, 0, 3840, 2160), QRect(3840, 400, 1920, 1080)});
    ksBrowser* b = ksBrowser::Instance();
    b->resize(1536, 810);
    QApplication::sendPostedEvents();
    ASSERT_EQ(b->Images.size(), 2);
    EXPECT_EQ(b->ImageView()->devicePixelRatioF(), dpr);

    struct Case {
        const char* what;
        int displayRow; // of the display pop-up: 0 "All"
    } cases[] = {{"all displays", 0}, {"the 4K display", 1}, {"the 1080p display", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b->popDisplay()->setCurrentIndex(c.displayRow);
        b->RefreshImage(false);
        const QImage expected = reducedOnce(b, dpr);
        const QPixmap picture = b->ImageView()->pixmap();
        // Composed in device pixels, shown at the size of the well.
        EXPECT_EQ(picture.devicePixelRatio(), dpr);
        EXPECT_EQ(picture.size(), expected.size());
        EXPECT_LE(picture.width() / dpr, b->ImageView()->width() - 20);
        EXPECT_LE(picture.height() / dpr, b->ImageView()->height() - 20);

        // The screen's pixels match the captures reduced once. Reduced to the
        // well's own pixels and enlarged by the scale on the screen, the
        // fine lines and the text differ by several times this.
        const QImage shot = shown(b);
        ASSERT_GE(shot.width(), expected.width());
        ASSERT_GE(shot.height(), expected.height());
        EXPECT_LT(bestDifference(shot, expected), 1.0);
    }
}

TEST_F(BrowserAtScale, OnAScreenOfAnotherScaleThePictureIsComposedAgain)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    ASSERT_NE(screens[0]->devicePixelRatio(), screens[1]->devicePixelRatio());
    writeMoment({QRect(0, 0, 3840, 2160)});
    ksBrowser* b = ksBrowser::Instance();
    b->resize(1200, 700);
    QApplication::sendPostedEvents();
    ASSERT_EQ(b->windowHandle()->screen(), screens[0]);
    const QImage before = b->ImageView()->pixmap().toImage();
    EXPECT_EQ(before.devicePixelRatio(), screens[0]->devicePixelRatio());

    for (QScreen* screen : {screens[1], screens[0]}) {
        SCOPED_TRACE(screen->name().toStdString());
        b->windowHandle()->setScreen(screen);
        QApplication::sendPostedEvents();
        const qreal dpr = screen->devicePixelRatio();
        ASSERT_EQ(b->ImageView()->devicePixelRatioF(), dpr);
        // Composed for the new screen as it arrives there, before any paint.
        const QImage expected = reducedOnce(b, dpr);
        EXPECT_EQ(b->ImageView()->pixmap().devicePixelRatio(), dpr);
        EXPECT_EQ(b->ImageView()->pixmap().size(), expected.size());
        EXPECT_LT(bestDifference(shown(b), expected), 1.0);
    }
    // Back where it started, the picture is what it was.
    EXPECT_EQ(b->ImageView()->pixmap().toImage(), before);
}
