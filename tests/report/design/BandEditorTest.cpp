#include "BandTestSupport.h"
#include "ButtonsInView.h"
#include "LayoutChecks.h"

#include "TestSupport.h"
#include "platform/db/SQLiteDatabase.h"
#include "report/common/ccOKCancel.h"
#include "report/data/DBWrapper.h"
#include "report/design/winBandEditor.h"
#include "ui/WindowFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

using namespace OXB_PrintKit;
using bandtest::band;
using bandtest::field;

namespace {

class BandEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("shop.sqlite"));
        auto sqlite = platform::db::Database::create();
        sqlite->DatabaseFile = path;
        ASSERT_TRUE(sqlite->CreateDatabaseFile());
        sqlite->SQLExecute(QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name TEXT, Region TEXT)"));
        sqlite->SQLExecute(QStringLiteral("CREATE TABLE Orders (Id INTEGER PRIMARY KEY, CustomerId INTEGER, Amount DOUBLE)"));
        ASSERT_FALSE(sqlite->Error()) << sqlite->ErrorMessage().toStdString();
        sqlite->Close();
        db = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
        db->setSQLiteDatabaseFile(path);
        ASSERT_TRUE(db->Connect()) << db->ErrorMessage().toStdString();
        db->LoadSchema(nullptr, false);

        double top = 18.6;
        for (const char* type : {"ReportHeader", "Header", "Body", "Footer", "ReportFooter"}) {
            auto b = band(QString::fromLatin1(type), QString(), &canvas);
            b->setTop(top);
            b->setHeight(40);
            top += 40;
            bands << b;
        }
        auto amount = field(QStringLiteral("orders.Amount"));
        amount->setUID(QStringLiteral("Amount"));
        bands[2]->AppendItem(amount);
    }

    // Opens the editor on the bands, lets the steps act on the open window
    // and returns what Setup returned.
    std::optional<BandList> run(const std::function<void(winBandEditor&)>& steps)
    {
        winBandEditor w;
        bool ran = false;
        QTimer::singleShot(0, &w, [&] {
            ran = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
            steps(w);
            if (w.isVisible()) // the steps left it open: close it so the test ends
                w.reject();
        });
        std::optional<BandList> result = w.Setup(db, bands);
        EXPECT_TRUE(ran);
        return result;
    }

    static QStringList column(const QTreeWidget* list, int c)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }
    static QTreeWidgetItem* row(QTreeWidget* list, const QString& text, QTreeWidgetItem* parent = nullptr)
    {
        const int n = parent ? parent->childCount() : list->topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            QTreeWidgetItem* it = parent ? parent->child(i) : list->topLevelItem(i);
            if (it->text(0) == text)
                return it;
        }
        ADD_FAILURE() << "no row " << text.toStdString();
        return nullptr;
    }
    static void click(QTreeWidget* list, QTreeWidgetItem* it)
    {
        list->scrollToItem(it);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(it).center());
    }
    static void doubleClick(QTreeWidget* list, QTreeWidgetItem* it)
    {
        // A real double-click: press and release, then the second press as
        // a double-click and its release.
        list->scrollToItem(it);
        const QPoint at = list->visualItemRect(it).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
    // Opens a table's folder with the keyboard and double-clicks one of its fields.
    static void addGroup(winBandEditor& w, const QString& table, const QString& fieldName)
    {
        QTreeWidgetItem* folder = row(w.lbFields(), table);
        ASSERT_NE(folder, nullptr);
        click(w.lbFields(), folder);
        QTest::keyClick(w.lbFields(), Qt::Key_Right);
        QTreeWidgetItem* f = row(w.lbFields(), fieldName, folder);
        ASSERT_NE(f, nullptr);
        doubleClick(w.lbFields(), f);
    }
    static void ok(winBandEditor& w) { QTest::mouseClick(w.ccOKCancel1()->pbLeft(), Qt::LeftButton); }
    static void cancel(winBandEditor& w) { QTest::mouseClick(w.ccOKCancel1()->pbRight(), Qt::LeftButton); }
    static QStringList kinds(const BandList& list)
    {
        QStringList out;
        for (const auto& b : list)
            out << b->BandType() + QLatin1Char(' ') + b->GroupBy();
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> db;
    bandtest::BandCanvas canvas;
    BandList bands;
    testsupport::RecordingPrompter prompter;
};

} // namespace

TEST_F(BandEditor, OpensOnCopiesWithTheReportsTables)
{
    const auto result = run([&](winBandEditor& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Report Bands Editor"));
        EXPECT_EQ(w.size(), QSize(690, 512));
        EXPECT_EQ(w.lbFields()->headerItem()->text(0), QStringLiteral("Report Fields"));
        EXPECT_EQ(w.lbGroups()->headerItem()->text(0), QStringLiteral("Type"));
        EXPECT_EQ(w.lbGroups()->headerItem()->text(1), QStringLiteral("Group"));
        EXPECT_EQ(w.cbLimit()->text(), QStringLiteral("Limit to tables in report"));
        EXPECT_EQ(w.Label1()->text(),
                  QStringLiteral("Double-click a field in the list on the left to use it as a group on the report."));
        EXPECT_EQ(w.btnRemoveGroup()->text(), QStringLiteral("Remove Group"));
        EXPECT_EQ(w.lbGroups()->geometry(), QRect(301, 14, 369, 406));
        EXPECT_EQ(layoutcheck::inWindow(w.ccOKCancel1(), &w), QRect(498, 471, 172, 27));
        EXPECT_TRUE(w.cbLimit()->isChecked());
        EXPECT_FALSE(w.btnRemoveGroup()->isEnabled());
        EXPECT_EQ(column(w.lbGroups(), 0), (QStringList{"ReportHeader", "Header", "Body", "Footer", "ReportFooter"}));
        for (int i = 0; i < bands.size(); ++i)
            EXPECT_NE(w.rowBand(i), bands[i]) << "the window works on copies";

        // Only the tables the report's fields use, until the box is cleared.
        EXPECT_EQ(column(w.lbFields(), 0), QStringList{"Orders"});
        QTest::mouseClick(w.cbLimit(), Qt::LeftButton);
        EXPECT_EQ(column(w.lbFields(), 0), (QStringList{"Customers", "Orders"}));
        click(w.lbFields(), row(w.lbFields(), QStringLiteral("Customers")));
        QTest::keyClick(w.lbFields(), Qt::Key_Right);
        EXPECT_EQ(w.lbFields()->topLevelItem(0)->childCount(), 3);
        QTest::mouseClick(w.cbLimit(), Qt::LeftButton);
        ASSERT_EQ(w.lbFields()->topLevelItemCount(), 1);
        EXPECT_FALSE(w.lbFields()->topLevelItem(0)->isExpanded()) << "the list is rebuilt";

        // Groups added and removed before Cancel reach nobody.
        QTest::mouseClick(w.cbLimit(), Qt::LeftButton);
        addGroup(w, QStringLiteral("Customers"), QStringLiteral("Name"));
        EXPECT_EQ(w.lbGroups()->topLevelItemCount(), 7);
        cancel(w);
    });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(bands[2]->Top(), 98.6) << "the caller's bands are untouched";
    EXPECT_EQ(bands.size(), 5);
}

// On a large screen and on 1280 x 720 at scale 2 (640 x 360): none of the
// controls lies on another. On the large screen they keep their designed
// places; on the small one the lists scroll only up and down, the groups list
// narrower, while the check box, Remove Group, the hint and OK / Cancel stay
// in view along the window's bottom, Cancel within its right edge.
TEST_F(BandEditor, NoControlCoversAnotherOnASmallScreen)
{
    for (const QRect area : {QRect(0, 0, 1920, 1080), QRect(0, 0, 640, 360)}) {
        SCOPED_TRACE(area.width());
        layoutcheck::FakeArea screen(area);
        ui::FitEveryWindowOnShow();
        run([&](winBandEditor& w) {
            QApplication::sendPostedEvents();
            EXPECT_TRUE(area.contains(w.frameGeometry()));
            layoutcheck::ExpectNoControlCoversAnother(&w);
            layoutcheck::ExpectButtonsInViewAndNoSidewaysScroll(&w);
            if (area.width() > 690) {
                EXPECT_EQ(w.size(), QSize(690, 512));
                EXPECT_EQ(layoutcheck::inWindow(w.cbLimit(), &w), QRect(20, 423, 176, 20));
                EXPECT_EQ(layoutcheck::inWindow(w.Label1(), &w), QRect(20, 455, 269, 39));
                EXPECT_EQ(layoutcheck::inWindow(w.ccOKCancel1(), &w), QRect(498, 471, 172, 27));
                return;
            }
            EXPECT_LT(w.height(), 512);
            for (QWidget* bottom : {static_cast<QWidget*>(w.cbLimit()), static_cast<QWidget*>(w.Label1())}) {
                EXPECT_EQ(layoutcheck::shownInWindow(bottom, &w).size(), bottom->size())
                    << layoutcheck::nameOf(bottom) << " is scrolled out of view";
            }
            EXPECT_EQ(w.width() - layoutcheck::inWindow(w.ccOKCancel1(), &w).right() - 1, 20)
                << "OK / Cancel keep their margin to the right edge";
        });
        ui::FitEveryWindowOnShow(false);
    }
}

TEST_F(BandEditor, GroupsNestAroundTheBodyAndStackOnOK)
{
    const auto result = run([&](winBandEditor& w) {
        QTest::mouseClick(w.cbLimit(), Qt::LeftButton);
        // A table row is no field: nothing is added.
        doubleClick(w.lbFields(), row(w.lbFields(), QStringLiteral("Customers")));
        EXPECT_EQ(w.lbGroups()->topLevelItemCount(), 5);

        addGroup(w, QStringLiteral("Customers"), QStringLiteral("Region"));
        addGroup(w, QStringLiteral("Orders"), QStringLiteral("CustomerId"));
        addGroup(w, QStringLiteral("Orders"), QStringLiteral("CustomerId"));
        EXPECT_EQ(column(w.lbGroups(), 0),
                  (QStringList{"ReportHeader", "Header", "Break", "Break", "Break", "Body", "Trailing", "Trailing",
                               "Trailing", "Footer", "ReportFooter"}));
        EXPECT_EQ(column(w.lbGroups(), 1),
                  (QStringList{"", "", "Customers.Region", "Orders.CustomerId", "Orders.CustomerId", "", "Orders.CustomerId",
                               "Orders.CustomerId", "Customers.Region", "", ""}));
        ok(w);
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(kinds(*result),
              (QStringList{"ReportHeader ", "Header ", "Break Customers.Region", "Break Orders.CustomerId",
                           "Break Orders.CustomerId", "Body ", "Trailing Orders.CustomerId", "Trailing Orders.CustomerId",
                           "Trailing Customers.Region", "Footer ", "ReportFooter "}));
    double y = 18; // the first band's Top cut to a whole number
    for (const auto& b : *result) {
        EXPECT_EQ(b->Top(), y) << b->BandType().toStdString();
        y += b->Height();
    }
    const BandPtr brk = (*result)[2];
    EXPECT_EQ(brk->Height(), 30);
    EXPECT_EQ(brk->Left(), 36);
    EXPECT_EQ(brk->Width(), 540);
    EXPECT_EQ(brk->Designer(), &canvas);
    EXPECT_EQ(PrintBand::GetTrailingBand(*result, *brk), (*result)[8]);
    EXPECT_NE((*result)[5], bands[2]);
    EXPECT_EQ((*result)[5]->Items().size(), 1) << "the Body copy keeps its items";
}

TEST_F(BandEditor, RemoveGroupTakesTheBreakAndItsTrailingBand)
{
    const auto result = run([&](winBandEditor& w) {
        EXPECT_TRUE(prompter.dialogs().isEmpty());
        QTest::mouseClick(w.cbLimit(), Qt::LeftButton);
        addGroup(w, QStringLiteral("Customers"), QStringLiteral("Name"));
        addGroup(w, QStringLiteral("Customers"), QStringLiteral("Name"));
        // Rows: RH, H, Break, Break, Body, Trailing, Trailing, F, RF.
        const struct {
            int row;
            bool enabled;
        } rows[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {8, false}};
        for (const auto& r : rows) {
            click(w.lbGroups(), w.lbGroups()->topLevelItem(r.row));
            EXPECT_EQ(w.btnRemoveGroup()->isEnabled(), r.enabled) << "row " << r.row;
        }

        // Declining the question keeps both rows.
        click(w.lbGroups(), w.lbGroups()->topLevelItem(2));
        prompter.queueAnswer(platform::DialogButton::Cancel);
        QTest::mouseClick(w.btnRemoveGroup(), Qt::LeftButton);
        EXPECT_EQ(w.lbGroups()->topLevelItemCount(), 9);
        ASSERT_EQ(prompter.dialogs().size(), 1);
        EXPECT_EQ(prompter.dialogs().first().message, QStringLiteral("Delete this Band?"));
        EXPECT_EQ(prompter.dialogs().first().explanation,
                  QStringLiteral("Are you sure you want to delete the Customers.Name band?"));

        // Removing the outer group takes the first matching trailing row
        // below the Body, the inner group's.
        const BandPtr outerTrailing = w.rowBand(6);
        prompter.queueAnswer(platform::DialogButton::Action);
        QTest::mouseClick(w.btnRemoveGroup(), Qt::LeftButton);
        EXPECT_EQ(column(w.lbGroups(), 0),
                  (QStringList{"ReportHeader", "Header", "Break", "Body", "Trailing", "Footer", "ReportFooter"}));
        EXPECT_EQ(w.rowBand(4), outerTrailing);
        ok(w);
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->size(), 7);
}

TEST_F(BandEditor, OKWithoutChangesAndTheOtherWaysOut)
{
    auto unchanged = run([&](winBandEditor& w) { ok(w); });
    ASSERT_TRUE(unchanged.has_value());
    ASSERT_EQ(unchanged->size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE((*unchanged)[i], bands[i]);
        EXPECT_EQ((*unchanged)[i]->BandType(), bands[i]->BandType());
        EXPECT_EQ((*unchanged)[i]->Top(), 18 + 40 * i);
    }
    // Rows put into another order (as a drop does) are stacked in that order.
    auto reordered = run([&](winBandEditor& w) {
        QTreeWidgetItem* footer = w.lbGroups()->takeTopLevelItem(3);
        w.lbGroups()->insertTopLevelItem(0, footer);
        ok(w);
    });
    ASSERT_TRUE(reordered.has_value());
    EXPECT_EQ(kinds(*reordered).first(), QStringLiteral("Footer "));
    EXPECT_EQ((*reordered)[0]->Top(), 18);
    EXPECT_EQ((*reordered)[1]->Top(), 58);

    // The close box and Escape give none.
    EXPECT_FALSE(run([&](winBandEditor& w) { w.close(); }).has_value());
    EXPECT_FALSE(run([&](winBandEditor& w) { QTest::keyClick(&w, Qt::Key_Escape); }).has_value());
}

TEST_F(BandEditor, ABodyOnTopMovesTheStackDownByEachGroup)
{
    bands.prepend(bands.takeAt(2)); // Body first
    bands[0]->setTop(10.7);
    const auto result = run([&](winBandEditor& w) {
        QTest::mouseClick(w.cbLimit(), Qt::LeftButton);
        addGroup(w, QStringLiteral("Customers"), QStringLiteral("Name"));
        addGroup(w, QStringLiteral("Customers"), QStringLiteral("Region"));
        ok(w);
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ((*result)[0]->BandType(), QStringLiteral("Break"));
    EXPECT_EQ((*result)[0]->Top(), 70) << "10.7 + 2 x 30, cut to a whole number";
}
