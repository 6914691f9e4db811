#include "CaptureTestSupport.h"
#include "capture/ImageSet.h"
#include "capture/Zoruvudiror.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using modScreenshots::SortChildren;

namespace {

class ZoruvudirorTest : public ::testing::Test, public CaptureFixture {
protected:
    QString make(const QString& rel, const QDateTime& modified = QDateTime())
    {
        const QString path = root() + '/' + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush(); // before the time is set, or closing would move it to now
        if (modified.isValid()) {
            EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        return path;
    }
    static QStringList names(const QStringList& paths)
    {
        QStringList out;
        for (const QString& p : paths)
            out << QFileInfo(p).fileName();
        return out;
    }
};

} // namespace

TEST_F(ZoruvudirorTest, DayItemsInModificationOrderWithNameAsTieBreak)
{
    const QDateTime t(QDate(2024, 3, 7), QTime(9, 0));
    make("2024/3/7/9-2-00_disp-1_pos0x0.jpg", t.addSecs(120));
    make("2024/3/7/10-0-00_disp-1_pos0x0.jpg", t.addSecs(3600));
    make("2024/3/7/9-0-00_disp-2_pos1920x0.jpg", t);
    make("2024/3/7/9-0-00_disp-1_pos0x0.jpg", t);
    make("2024/3/7/9-1-00_disp-1_pos0x0.jpg", t.addSecs(60));
    make("2024/3/7/9-10-00_disp-1_pos0x0.jpg", t.addSecs(600));
    // Copied back from a backup: one time stamp for all, the name decides.
    make("2024/3/7/11-5-00_disp-1_pos0x0.jpg", t.addDays(1));
    make("2024/3/7/11-40-00_disp-1_pos0x0.jpg", t.addDays(1));

    modScreenshots::Zoruvudiror store;
    const QStringList items = store.FolderItemsForDate(QDate(2024, 3, 7));
    EXPECT_EQ(names(items), (QStringList{"9-0-00_disp-1_pos0x0.jpg", "9-0-00_disp-2_pos1920x0.jpg", "9-1-00_disp-1_pos0x0.jpg",
                                         "9-2-00_disp-1_pos0x0.jpg", "9-10-00_disp-1_pos0x0.jpg", "10-0-00_disp-1_pos0x0.jpg",
                                         "11-5-00_disp-1_pos0x0.jpg", "11-40-00_disp-1_pos0x0.jpg"}));
    EXPECT_TRUE(QFileInfo(items.first()).isAbsolute());
    EXPECT_EQ(store.FolderItemsForDate(2024, 3, 7), items);
}

TEST_F(ZoruvudirorTest, MissingDayOrAFileInItsPlaceGivesNothing)
{
    modScreenshots::Zoruvudiror store;
    EXPECT_TRUE(store.FolderItemsForDate(2024, 3, 8).isEmpty());
    make("2024/3/9");
    EXPECT_TRUE(store.FolderItemsForDate(2024, 3, 9).isEmpty());
    // Never the padded form.
    make("2024/03/07/x.jpg");
    EXPECT_TRUE(store.FolderItemsForDate(QDate(2024, 3, 7)).isEmpty());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_THROW(store.FolderItemsForDate(QDate()), platform::NilObjectException);
}

TEST_F(ZoruvudirorTest, SortKeys)
{
    for (const char* m : {"10", "2", "1", "12", "backup", "3"})
        QDir().mkpath(root() + "/2024/" + m);
    const QString year = root() + "/2024";
    EXPECT_EQ(names(SortChildren(year, "NameInt")), (QStringList{"backup", "1", "2", "3", "10", "12"}));
    EXPECT_EQ(names(SortChildren(year, "nameint")), names(SortChildren(year, "NameInt")));
    EXPECT_EQ(names(SortChildren(year, "Name")), (QStringList{"1", "10", "12", "2", "3", "backup"}));
    EXPECT_TRUE(SortChildren(year, "Size").isEmpty());
    EXPECT_EQ(messages(), QStringList{"Internal error: cannot sort by Size"});
}

TEST(ImageSetRecord, StartsEmpty)
{
    ImageSet s;
    EXPECT_TRUE(s.Displays.isEmpty());
    EXPECT_TRUE(s.Images.isEmpty());
    EXPECT_TRUE(s.Positions.isEmpty());
    EXPECT_FALSE(s.Time.isValid());
}
