#include "CaptureTestSupport.h"
#include "capture/ActivityLists.h"
#include "capture/CaptureSetup.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace modScreenshots;

namespace {

class ActivityListsTest : public ::testing::Test, public CaptureFixture {
protected:
    ActivityListsTest() { capture::CreateStores(engine()); }
    ~ActivityListsTest() override
    {
        for (QComboBox* m : JobLists())
            JobListClosed(m);
    }
    static QStringList rows(const QComboBox& m)
    {
        QStringList out;
        for (int i = 0; i < m.count(); ++i)
            out << m.itemText(i) + (m.itemData(i).isValid() ? "#" + m.itemData(i).toString() : QString());
        return out;
    }
    QString three = R"([{"name":"Coding","id":101,"publish":true},{"name":"Mail","id":102},{"name":"Calls","id":103}])";
};

} // namespace

TEST_F(ActivityListsTest, FillsRowsWithIdsAndTheManageRow)
{
    QComboBox menu;
    engine().SetActivities(three);
    ListJobs(&menu);
    EXPECT_EQ(rows(menu), (QStringList{"Coding#101", "Mail#102", "Calls#103", "Manage Activities..."}));
    EXPECT_EQ(menu.currentIndex(), -1);
    EXPECT_EQ(menu.itemData(1).toLongLong(), 102);

    QComboBox empty;
    engine().SetActivities("[]");
    ListJobs(&empty);
    EXPECT_EQ(rows(empty), QStringList{"Manage Activities..."});
    empty.setCurrentIndex(0);
    ListJobs(&empty);
    EXPECT_EQ(empty.currentIndex(), 0);
}

TEST_F(ActivityListsTest, RefillSelectsTheSameActivityById)
{
    QComboBox menu;
    engine().SetActivities(three);
    ListJobs(&menu);
    menu.setCurrentIndex(1); // Mail

    // SetActivities refills every registered pop-up.
    engine().SetActivities(R"([{"name":"Coding","id":101},{"name":"Mail","id":102},{"name":"Calls","id":103},{"name":"New","id":104}])");
    EXPECT_EQ(menu.count(), 5);
    EXPECT_EQ(menu.currentText(), "Mail");

    engine().SetActivities(R"([{"name":"Calls","id":103},{"name":"Mail","id":102}])");
    EXPECT_EQ(menu.currentText(), "Mail");
    EXPECT_EQ(menu.currentIndex(), 1);

    // The chosen activity is gone: no row, so no other id gets saved.
    engine().SetActivities(R"([{"name":"Calls","id":103},{"name":"Coding","id":101}])");
    EXPECT_EQ(menu.currentIndex(), -1);
}

TEST_F(ActivityListsTest, RegistryHoldsEachPopupOnce)
{
    engine().SetActivities(three);
    QComboBox a, b, never;
    ListJobs(&a);
    ListJobs(&b);
    ListJobs(&a);
    EXPECT_EQ(JobLists(), (QList<QComboBox*>{&a, &b}));
    JobListClosed(&never);
    EXPECT_EQ(JobLists().size(), 2);
    JobListClosed(&a);
    EXPECT_EQ(JobLists(), QList<QComboBox*>{&b});
    {
        QComboBox gone;
        ListJobs(&gone);
    }
    RefreshAllJobLists(); // a pop-up destroyed without closing is skipped
    EXPECT_EQ(JobLists(), QList<QComboBox*>{&b});
}

TEST_F(ActivityListsTest, ChangesDuringAFillSeeTheFlag)
{
    engine().SetActivities(three);
    QComboBox menu;
    QList<bool> seen;
    QObject::connect(&menu, &QComboBox::currentIndexChanged, [&] { seen << RefreshingJobs; });
    ListJobs(&menu);
    menu.setCurrentIndex(2);
    ListJobs(&menu);
    ASSERT_GE(seen.size(), 2);
    // Every change but the user's own (setCurrentIndex above) came while the flag was up.
    EXPECT_EQ(seen.count(false), 1);
    EXPECT_FALSE(RefreshingJobs);
}

TEST_F(ActivityListsTest, BadActivitiesFailBeforeThePopupIsTouched)
{
    QComboBox menu;
    menu.addItem("kept");
    for (const char* bad : {"not json", R"({"name":"x"})", R"([{"name":"x"}])", R"([{"id":5}])"}) {
        engine().SetActivities(QString::fromLatin1(bad));
        EXPECT_THROW(ListJobs(&menu), platform::UnsupportedFormatException) << bad;
        EXPECT_FALSE(RefreshingJobs);
        EXPECT_EQ(rows(menu), QStringList{"kept"});
        EXPECT_TRUE(JobLists().isEmpty());
    }
}

TEST_F(ActivityListsTest, NoStoredActivitiesListOnlyTheManageRow)
{
    // A fresh install, or a lost settings file: nothing stored is no damage.
    for (const char* none : {"", "  ", "\r\n"}) {
        SCOPED_TRACE(std::string("activities '") + none + "'");
        QComboBox menu;
        engine().SetActivities(QString::fromLatin1(none));
        EXPECT_NO_THROW(ListJobs(&menu));
        EXPECT_EQ(rows(menu), QStringList{"Manage Activities..."});
        EXPECT_EQ(menu.currentIndex(), -1);
        EXPECT_EQ(JobLists(), QList<QComboBox*>{&menu});
        JobListClosed(&menu);
    }
}
