#include "PictureArt.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "ui/Pixlane.h"
#include "ui/ProjectPictures.h"
#include "ui/SegmentedControl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QImage solid(int w, int h, QColor c = Qt::red)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

// Mean lightness of the drawn (non-transparent) pixels.
double inkLightness(const QImage& img)
{
    double sum = 0;
    int n = 0;
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor c = a.pixelColor(x, y);
            if (c.alpha() > 128) {
                sum += c.lightnessF();
                ++n;
            }
        }
    return n ? sum / n : -1;
}

struct LookupRecorder {
    QList<QStringList> imageSetCalls;
    QStringList resourceCalls;
    bool found = false;
    ProjectPictures::Lookups previous;

    LookupRecorder()
    {
        ProjectPictures::resetCacheForTesting();
        previous = ProjectPictures::setLookups(
            {[this](const QStringList& files) -> PicturePtr {
                 imageSetCalls << files;
                 return found ? std::make_shared<const Picture>(QList<QImage>{solid(2, 2)}) : nullptr;
             },
             [this](const QString& file) -> PicturePtr {
                 resourceCalls << file;
                 return found ? std::make_shared<const Picture>(QList<QImage>{solid(2, 2)}) : nullptr;
             }});
    }
    ~LookupRecorder()
    {
        ProjectPictures::setLookups(previous);
        ProjectPictures::resetCacheForTesting();
    }
};

} // namespace

TEST(ProjectPictures, FoundPictureIsCachedMissingOneIsRetried)
{
    LookupRecorder rec;
    EXPECT_EQ(about(), nullptr);
    EXPECT_EQ(about(), nullptr);
    EXPECT_EQ(rec.imageSetCalls.size(), 2);
    rec.found = true;
    const PicturePtr first = about();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(about(), first);
    EXPECT_EQ(rec.imageSetCalls.size(), 3);
    for (const QStringList& call : rec.imageSetCalls)
        EXPECT_EQ(call, QStringList{QStringLiteral("about.png")});

    const PicturePtr add = picAdd();
    EXPECT_EQ(picAdd(), add);
    EXPECT_EQ(rec.resourceCalls, QStringList{QStringLiteral("picAdd.png")});
    ChkSmallCheckedWin();
    EXPECT_EQ(rec.resourceCalls.last(), QStringLiteral("ChkSmallCheckedWin.png"));
}

TEST(ProjectPictures, StatusIconAsksForThreeDensitiesOthersForOne)
{
    LookupRecorder rec;
    rec.found = true;
    StatusIcon();
    CameraBW();
    gear_16();
    next_14_fastest_white();
    ASSERT_EQ(rec.imageSetCalls.size(), 4);
    EXPECT_EQ(rec.imageSetCalls[0], (QStringList{QStringLiteral("StatusIcon.png"), QStringLiteral("StatusIcon@2x.png"),
                                                 QStringLiteral("StatusIcon@3x.png")}));
    EXPECT_EQ(rec.imageSetCalls[1], QStringList{QStringLiteral("CameraBW.png")});
    EXPECT_EQ(rec.imageSetCalls[2], QStringList{QStringLiteral("gear_16.png")});
    EXPECT_EQ(rec.imageSetCalls[3], QStringList{QStringLiteral("next_14_fastest_white.png")});
}

TEST(ProjectPictures, LookupFailureIsNotCached)
{
    ProjectPictures::resetCacheForTesting();
    int calls = 0;
    const auto previous = ProjectPictures::setLookups(
        {[&](const QStringList&) -> PicturePtr {
             if (++calls == 1)
                 throw platform::IOException(QStringLiteral("unreadable"));
             return std::make_shared<const Picture>(QList<QImage>{solid(1, 1)});
         },
         nullptr});
    EXPECT_THROW(play_14(), platform::IOException);
    EXPECT_NE(play_14(), nullptr);
    EXPECT_EQ(calls, 2);
    ProjectPictures::setLookups(previous);
    ProjectPictures::resetCacheForTesting();
}

TEST(ProjectPictures, FilesAreReadOnceFound)
{
    QTemporaryDir dir;
    ProjectPictures::resetCacheForTesting();
    ProjectPictures::setPicturesFolder(dir.path());
    EXPECT_EQ(StatusIcon(), nullptr);
    ASSERT_TRUE(solid(22, 22).save(dir.filePath(QStringLiteral("StatusIcon.png"))));
    ASSERT_TRUE(solid(44, 44).save(dir.filePath(QStringLiteral("StatusIcon@2x.png"))));
    ASSERT_TRUE(solid(66, 66).save(dir.filePath(QStringLiteral("StatusIcon@3x.png"))));
    const PicturePtr icon = StatusIcon();
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->representations().size(), 3);
    EXPECT_EQ(icon->representations()[2].devicePixelRatio(), 3.0);
    EXPECT_EQ(icon->width(), 22);
    QFile::remove(dir.filePath(QStringLiteral("StatusIcon.png")));
    EXPECT_EQ(StatusIcon(), icon);

    // A file that is no picture gives no picture.
    QFile junk(dir.filePath(QStringLiteral("picLine.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a png");
    junk.close();
    EXPECT_EQ(picLine(), nullptr);
    ProjectPictures::setPicturesFolder(QString());
    ProjectPictures::resetCacheForTesting();
}

TEST(ProjectPictures, ShippedFilesExistAndDecode)
{
    const QDir shipped(QStringLiteral(KS_SHIPPED_PICTURES_DIR));
    EXPECT_EQ(ProjectPictures::pictureNames().size(), 31);
    for (const QString& file : ProjectPictures::shippedFiles()) {
        const QImage img(shipped.filePath(file));
        EXPECT_FALSE(img.isNull()) << file.toStdString();
    }
    EXPECT_EQ(QImage(shipped.filePath(QStringLiteral("StatusIcon@2x.png"))).size(), QSize(44, 44));
    EXPECT_EQ(QImage(shipped.filePath(QStringLiteral("StatusIcon@3x.png"))).size(), QSize(66, 66));
    EXPECT_EQ(QImage(shipped.filePath(QStringLiteral("about.png"))).size(), QSize(610, 189));
    // Every file the program loads is one the drawing program makes.
    for (const QString& file : ProjectPictures::shippedFiles())
        EXPECT_TRUE(PictureArt::fileNames().contains(file)) << file.toStdString();
}

TEST(ProjectPictures, DarkVariantsAreLight)
{
    for (const char* name : {"back_14", "back_14_faster", "back_14_fastest", "play_14", "next_14", "next_14_faster",
                             "next_14_fastest", "pause_14"}) {
        const QString n = QString::fromLatin1(name);
        const QImage normal = PictureArt::draw(n + QStringLiteral(".png"));
        const QImage white = PictureArt::draw(n + QStringLiteral("_white.png"));
        ASSERT_EQ(normal.size(), QSize(14, 14)) << name;
        ASSERT_EQ(white.size(), QSize(14, 14)) << name;
        EXPECT_LT(inkLightness(normal), 0.4) << name;
        EXPECT_GT(inkLightness(white), 0.8) << name;
    }
}

// ---------------------------------------------------------------- Pixlane

class PixlaneTest : public ::testing::Test {
protected:
    void SetUp() override { Pixlane::resourcesFolder = dir.path(); }
    void TearDown() override { Pixlane::resourcesFolder.clear(); }
    void save(const QString& file, int size = 14) { ASSERT_TRUE(solid(size, size).save(dir.filePath(file), "PNG")); }
    QTemporaryDir dir;
    platform::DebugLogCapture log;
};

TEST_F(PixlaneTest, FindsTheFileByItsBaseName)
{
    save(QStringLiteral("play_14.png"));
    save(QStringLiteral("play_14@2x.png"), 28);
    const Pixlane::PXPicturePtr pic = Pixlane::imageNamed(QStringLiteral("play_14"));
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(pic->isValid());
    EXPECT_EQ(pic->width(), 14.0f);
    EXPECT_EQ(pic->height(), 14.0f);
    EXPECT_EQ(pic->pictureValue(-1, -1), pic->pictureValue(-1, -1)); // the held picture itself
    EXPECT_NE(Pixlane::imageNamed(QStringLiteral("PLAY_14")), nullptr);
    EXPECT_NE(Pixlane::imageNamed(QStringLiteral("play_14.jpg")), nullptr);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(PixlaneTest, SkipsItemsThatAreNoPicture)
{
    QFile bad(dir.filePath(QStringLiteral("icon.a")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("junk");
    bad.close();
    save(QStringLiteral("icon.b"), 10);
    const auto pic = Pixlane::imageNamed(QStringLiteral("icon"));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->width(), 10.0f);
}

TEST_F(PixlaneTest, MissingFolderOrFileIsLogged)
{
    const QString noFolder = QStringLiteral(
        "Pixlane.imageNamed \"Pixlane.resourcesFolder\" hasn't been specified and there we can't proceed.");
    Pixlane::resourcesFolder.clear();
    EXPECT_EQ(Pixlane::imageNamed(QStringLiteral("play_14")), nullptr);
    Pixlane::resourcesFolder = dir.filePath(QStringLiteral("nowhere"));
    EXPECT_EQ(Pixlane::imageNamed(QStringLiteral("play_14")), nullptr);
    EXPECT_EQ(log.lines(), (QStringList{noFolder, noFolder}));
    log.clear();

    Pixlane::resourcesFolder = dir.path();
    save(QStringLiteral("pause_14@2x.png"));
    EXPECT_EQ(Pixlane::imageNamed(QStringLiteral("pause_14")), nullptr);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Pixlane.imageNamed no matching file found:\"pause_14.\".")});

    // setIcon with nothing found leaves the segment's icon alone.
    ui::SegmentedControl control;
    control.setSegments({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("play")});
    const QImage old = solid(3, 3, Qt::blue);
    control.SetIcon(3, old);
    Pixlane::setIcon(&control, 3, nullptr);
    EXPECT_EQ(control.Icon(3), old);
}

TEST_F(PixlaneTest, EmptyNameOrDotSearchesForADotPrefix)
{
    save(QStringLiteral(".hidden.png"), 5);
    for (const QString& name : {QString(), QStringLiteral(".")}) {
        const auto pic = Pixlane::imageNamed(name);
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->width(), 5.0f);
    }
}

TEST_F(PixlaneTest, SetSizeStretchesIntoANewPicture)
{
    save(QStringLiteral("play_14.png"));
    const auto pic = Pixlane::imageNamed(QStringLiteral("play_14"));
    ASSERT_NE(pic, nullptr);
    const auto held = pic->pictureValue(0, 0);
    pic->setSize(20.9f, 20.9f);
    EXPECT_EQ(pic->width(), 20.0f);
    EXPECT_EQ(pic->height(), 20.0f);
    const auto a = pic->pictureValue(-1, -1);
    const auto b = pic->pictureValue(-1, -1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size(), QSize(20, 20));
    EXPECT_NE(a, held);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->pixelColor(19, 19).red(), 255);
    pic->setSize(14, 14);
    EXPECT_EQ(pic->pictureValue(-1, -1), held);

    ui::SegmentedControl control;
    control.setSegments({QStringLiteral("x")});
    Pixlane::setIcon(&control, 0, pic);
    EXPECT_EQ(control.Icon(0).size(), QSize(14, 14));
    EXPECT_THROW(Pixlane::setIcon(&control, 1, pic), platform::OutOfBoundsException);
}

TEST_F(PixlaneTest, ConstructorsAndNeutralProperties)
{
    Pixlane::PXPicture none(nullptr, nullptr);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.pictureValue(-1, -1), nullptr);
    EXPECT_THROW(none.width(), platform::NilObjectException);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Pixlane.PXPicture.constructor no Normal Resolution image.")});
    EXPECT_THROW(Pixlane::PXPicture(nullptr, std::make_shared<QImage>(solid(2, 2))), platform::NilObjectException);

    int handle = 0;
    Pixlane::PXPicture native(static_cast<void*>(&handle));
    EXPECT_FALSE(native.isValid());
    EXPECT_EQ(log.lines().last(),
              QStringLiteral("Pixlane.PXPicture.Constructor cannot be used on any other platform than Cocoa"));

    ui::SegmentedControl control;
    control.setSegments({QStringLiteral("x")});
    const QImage old = solid(3, 3, Qt::green);
    control.SetIcon(0, old);
    Pixlane::setIcon(&control, 0, std::make_shared<Pixlane::PXPicture>(nullptr, nullptr));
    EXPECT_EQ(control.Icon(0), old);

    Pixlane::PXPicture pic(std::make_shared<QImage>(solid(4, 4)), nullptr);
    pic.setDrawingMode(5);
    EXPECT_TRUE(pic.hasPictureReps());
    pic.setDrawingMode(0);
    EXPECT_EQ(pic.drawingMode(), 0);
    EXPECT_FALSE(pic.hasPictureReps());
    pic.setName(QStringLiteral("n"));
    pic.setTemplate(true);
    EXPECT_EQ(pic.name(), QString());
    EXPECT_FALSE(pic.isTemplate());
    EXPECT_EQ(static_cast<int>(pic.cacheMode()), 0);
    EXPECT_EQ(pic.NSImageRef(), nullptr);
    EXPECT_EQ(pic.NSColorRef(), nullptr);
    EXPECT_EQ(pic.getMatchingRep(4, 4), nullptr);
}
