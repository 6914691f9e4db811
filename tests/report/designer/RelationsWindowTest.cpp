#include "DesignerTestSupport.h"

#include "report/common/ccOKCancel.h"
#include "report/data/PathKit.h"
#include "report/designer/winDBRelations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace OXB_DatabaseKit;

namespace {

class RelationsWindow : public designertest::DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        source = designertest::openSource(dbPath);
        ASSERT_EQ(source->ForeignKeys()->size(), 1); // Orders.CustomerId -> Customers.Id
    }
    std::unique_ptr<winDBRelations> open(const QStringList& tables)
    {
        auto w = std::make_unique<winDBRelations>();
        w->Prepare(source, tables);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    static void pick(QTreeWidget* list, const QString& text)
    {
        const auto items = list->findItems(text, Qt::MatchFixedString);
        ASSERT_FALSE(items.isEmpty()) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(items[0]).center());
    }
    // Adds the key Products.OrderRef = Orders.Id by clicks.
    static void addProductKey(winDBRelations& w)
    {
        w.pmTable1->setCurrentIndex(w.pmTable1->findText(QStringLiteral("Products")));
        w.pmTable2->setCurrentIndex(w.pmTable2->findText(QStringLiteral("Orders")));
        pick(w.lbFields1, QStringLiteral("OrderRef"));
        EXPECT_FALSE(w.btnAdd->isEnabled());
        pick(w.lbFields2, QStringLiteral("Id"));
        ASSERT_TRUE(w.btnAdd->isEnabled());
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
    }
    static bool reachable(const DBInfo& schema, const QString& from, const QString& to)
    {
        const auto graph = schema.TableGraph();
        if (!graph)
            return false;
        return !OXB_PathKit::DijkstraPathTo(graph->Lookup(from), graph->Lookup(to)).isEmpty();
    }
    std::shared_ptr<DBWrapper> source;
};

TEST_F(RelationsWindow, OpensLimitedToTheReportsTables)
{
    auto w = open({QStringLiteral("orders"), QStringLiteral("Products")});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Table Relations"));
    EXPECT_TRUE(w->cbLimit->isChecked());
    EXPECT_EQ(w->pmTable1->count(), 2);
    EXPECT_EQ(w->pmTable1->currentIndex(), -1);
    ASSERT_EQ(w->lbRelations->topLevelItemCount(), 1); // Orders is on one side
    EXPECT_EQ(w->lbRelations->topLevelItem(0)->text(0), QStringLiteral("Orders"));
    EXPECT_EQ(w->lbRelations->headerItem()->text(3), QStringLiteral("Related Key"));
    EXPECT_FALSE(w->btnAdd->isEnabled());
    EXPECT_FALSE(w->btnDelete->isEnabled());
    // The filter plays no part while limited; unticked it matches in any case.
    w->txtFilter->setText(QStringLiteral("zzz"));
    QTest::mouseClick(w->btnFilter, Qt::LeftButton);
    EXPECT_EQ(w->lbRelations->topLevelItemCount(), 1);
    QTest::mouseClick(w->cbLimit, Qt::LeftButton);
    EXPECT_EQ(w->pmTable1->count(), 3);
    EXPECT_EQ(w->lbRelations->topLevelItemCount(), 0);
    w->txtFilter->setText(QStringLiteral("  CUST "));
    QTest::mouseClick(w->btnFilter, Qt::LeftButton);
    EXPECT_EQ(w->lbRelations->topLevelItemCount(), 1);
    w->txtFilter->setText(QStringLiteral("   "));
    QTest::mouseClick(w->btnFilter, Qt::LeftButton);
    EXPECT_EQ(w->lbRelations->topLevelItemCount(), 1);
}

TEST_F(RelationsWindow, AddAndDeleteThenCancelLeavesTheSchemaAndGraph)
{
    const ForeignKeyPtr original = source->ForeignKeys()->at(0);
    auto w = open({QStringLiteral("Orders"), QStringLiteral("Products"), QStringLiteral("Customers")});
    addProductKey(*w);
    ASSERT_EQ(w->lbRelations->topLevelItemCount(), 2);
    EXPECT_TRUE(w->lbRelations->topLevelItem(1)->isSelected());
    EXPECT_TRUE(w->lbRelations->topLevelItem(1)->font(0).italic());
    EXPECT_FALSE(w->lbRelations->topLevelItem(0)->font(0).italic());
    // The same key again (the choices stay) adds nothing and selects it.
    w->lbRelations->clearSelection();
    QTest::mouseClick(w->btnAdd, Qt::LeftButton);
    EXPECT_EQ(w->LocalForeignKeys().size(), 2);
    EXPECT_TRUE(w->lbRelations->topLevelItem(1)->isSelected());
    // Delete the key that came from the database.
    QTest::mouseClick(w->lbRelations->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w->lbRelations->visualItemRect(w->lbRelations->topLevelItem(0)).center());
    ASSERT_TRUE(w->btnDelete->isEnabled());
    QTest::mouseClick(w->btnDelete, Qt::LeftButton);
    EXPECT_EQ(w->LocalForeignKeys().size(), 1);

    QTest::mouseClick(w->ccOKCancel1->pbRight(), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    ASSERT_EQ(source->ForeignKeys()->size(), 1);
    EXPECT_EQ(source->ForeignKeys()->at(0), original);
    EXPECT_FALSE(reachable(*source->oDBInfo, QStringLiteral("Products"), QStringLiteral("Customers")));
    EXPECT_TRUE(reachable(*source->oDBInfo, QStringLiteral("Orders"), QStringLiteral("Customers")));
}

TEST_F(RelationsWindow, OkReplacesTheKeysAndRebuildsTheJoinGraph)
{
    EXPECT_FALSE(reachable(*source->oDBInfo, QStringLiteral("Products"), QStringLiteral("Customers")));
    winDBRelations w;
    designertest::whenModal([&](QWidget*) {
        addProductKey(w);
        QTest::keyClick(w.lbRelations, Qt::Key_Return); // OK is the default button
    });
    w.Display(source, {QStringLiteral("Orders"), QStringLiteral("Products")});
    ASSERT_EQ(source->ForeignKeys()->size(), 2);
    const ForeignKeyPtr added = source->ForeignKeys()->at(1);
    EXPECT_TRUE(added->ManualEntry);
    EXPECT_EQ(added->Name, QStringLiteral("Products.OrderRef = Orders.Id"));
    EXPECT_FALSE(source->ForeignKeys()->at(0)->ManualEntry);
    EXPECT_TRUE(source->HasForeignKeys);
    // The join path now runs from products through orders to customers.
    const auto graph = source->oDBInfo->TableGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(OXB_PathKit::DijkstraPathTo(graph->Lookup(QStringLiteral("Products")),
                                          graph->Lookup(QStringLiteral("Customers"))),
              (QStringList{QStringLiteral("Products"), QStringLiteral("Orders"), QStringLiteral("Customers")}));

    // Deleting everything and OK leaves no keys and a graph without links.
    winDBRelations again;
    again.Prepare(source, {});
    QTest::mouseClick(again.cbLimit, Qt::LeftButton);
    while (again.lbRelations->topLevelItemCount() > 0) {
        again.lbRelations->topLevelItem(0)->setSelected(true);
        QTest::mouseClick(again.btnDelete, Qt::LeftButton);
    }
    QTest::mouseClick(again.ccOKCancel1->pbLeft(), Qt::LeftButton);
    EXPECT_TRUE(source->ForeignKeys()->isEmpty());
    EXPECT_FALSE(source->HasForeignKeys);
    EXPECT_EQ(source->oDBInfo->TableGraph()->CellCount(), 3);
    EXPECT_FALSE(reachable(*source->oDBInfo, QStringLiteral("Orders"), QStringLiteral("Customers")));
}

} // namespace
