#include "RecordingRenderer.h"

#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

TEST(HitTest, AllFourEdgesBelongToTheItem)
{
    RectItem r(10, 10, 20, 20);
    EXPECT_TRUE(r.ContainsPoint(10, 10));
    EXPECT_TRUE(r.ContainsPoint(30, 30));
    EXPECT_TRUE(r.ContainsPoint(30, 10));
    EXPECT_FALSE(r.ContainsPoint(30.01, 20));
    EXPECT_TRUE(LineItem(0, 5, 10, 5).ContainsPoint(5, 5));
    RectItem negative(10, 10, 5, 5);
    negative.setWidth(-5);
    EXPECT_FALSE(negative.ContainsPoint(7, 12));
}

TEST(HitTest, EarliestItemWinsAndAllAreListed)
{
    Page page(100, 100);
    auto under = tagged(std::make_shared<RectItem>(0, 0, 50, 50), "under");
    auto over = tagged(std::make_shared<RectItem>(10, 10, 50, 50), "over");
    page.Append(under);
    page.Append(over);
    GroupPtr group;
    EXPECT_EQ(page.HitItem(20, 20, group), under);
    EXPECT_FALSE(group);
    EXPECT_EQ(page.ItemsAtPoint(20, 20), ItemList({under, over}));
    EXPECT_EQ(ItemsAtPoint(&page, 55, 55), ItemList({over}));

    Page empty(10, 10);
    GroupPtr kept = std::make_shared<GroupItem>();
    const GroupPtr before = kept;
    EXPECT_EQ(empty.HitItem(1, 1, kept), nullptr);
    EXPECT_EQ(kept, before);
}

TEST(HitTest, GroupsAreEnteredAndReportACopy)
{
    Page page(300, 300);
    auto child = tagged(std::make_shared<RectItem>(10, 10, 20, 20), "child");
    auto group = tagged(std::make_shared<GroupItem>(100, 50, ItemList{child}), "group");
    page.Append(group);
    EXPECT_EQ(group->Bounds(), ZRP_Vorlen::Rect(110, 60, 20, 20));
    EXPECT_EQ(page.ItemsAtPoint(115, 65), ItemList({group, child}));
    GroupPtr hitGroup;
    EXPECT_EQ(page.HitItem(115, 65, hitGroup), child);
    ASSERT_TRUE(hitGroup);
    EXPECT_NE(hitGroup, group);
    EXPECT_EQ(hitGroup->Bounds(), group->Bounds());
    EXPECT_TRUE(page.ItemsAtPoint(105, 55).isEmpty());
    GroupPtr none;
    EXPECT_EQ(page.HitItem(105, 55, none), nullptr);
    EXPECT_FALSE(none);
}

TEST(HitTest, GapInsideAGroupHidesLaterItems)
{
    Page page(300, 300);
    auto group = std::make_shared<GroupItem>(0, 0,
        ItemList{std::make_shared<RectItem>(0, 0, 10, 10), std::make_shared<RectItem>(90, 90, 10, 10)});
    auto later = std::make_shared<RectItem>(40, 40, 20, 20);
    page.Append(group);
    page.Append(later);
    EXPECT_EQ(page.ItemsAtPoint(50, 50), ItemList({group, later}));
    GroupPtr hitGroup;
    EXPECT_EQ(page.HitItem(50, 50, hitGroup), nullptr);
    EXPECT_TRUE(hitGroup);
}

TEST(HitTest, GroupOffsetsAreTruncatedTowardZero)
{
    // (115 - 99.5, 65 - 49.5) = (15.5, 15.5) is tested as (15, 15), where only
    // the narrow child lies.
    auto narrow = std::make_shared<RectItem>(15, 15, 0.4, 0.4);
    auto far = std::make_shared<RectItem>(100, 100, 1, 1);
    Page page(300, 300);
    page.Append(std::make_shared<GroupItem>(99.5, 49.5, ItemList{far, narrow}));
    GroupPtr g;
    EXPECT_EQ(page.HitItem(115, 65, g), narrow);
    // The page-level point itself is not truncated further: ItemsAtPoint
    // tests 15.5 and misses the narrow child.
    EXPECT_EQ(page.ItemsAtPoint(115, 65).size(), 1);
}

TEST(HitTest, NilEntriesRaise)
{
    Page page(10, 10);
    page.Append(nullptr);
    GroupPtr g;
    EXPECT_THROW(page.HitItem(1, 1, g), platform::NilObjectException);
    EXPECT_THROW(page.ItemsAtPoint(1, 1), platform::NilObjectException);
    EXPECT_THROW(ItemsAtPoint(nullptr, 1, 1), platform::NilObjectException);
    EXPECT_FALSE(page.Search(QStringLiteral("x")));
}

TEST(Search, FindsTextAtAnyDepthIgnoringCase)
{
    auto doc = std::make_shared<Document>();
    EXPECT_TRUE(doc->Search(QStringLiteral("Total")).isEmpty());
    auto p0 = std::make_shared<Page>(10, 10);
    p0->Append(std::make_shared<TextItem>(QStringLiteral("Grand Total: 5"), 0, 0, 1, 1));
    auto p1 = std::make_shared<Page>(10, 10);
    auto code = std::make_shared<BarcodeItem>(0, 0, 1, 1);
    code->setText(QStringLiteral("Total"));
    p1->Append(code);
    p1->Append(std::make_shared<RectItem>(0, 0, 1, 1));
    auto p2 = std::make_shared<Page>(10, 10);
    auto deep = std::make_shared<GroupItem>(ItemList{std::make_shared<GroupItem>(
        ItemList{std::make_shared<TextItem>(QStringLiteral("subtotal"), 0, 0, 1, 1)})});
    p2->Append(deep);
    for (auto& p : {p0, p1, p2})
        doc->AppendPage(p);
    EXPECT_EQ(doc->Search(QStringLiteral("Total")), QList<qint64>({0, 2}));
    EXPECT_EQ(doc->Search(QStringLiteral("total")), QList<qint64>({0, 2}));
    EXPECT_TRUE(doc->Search(QStringLiteral("absent")).isEmpty());
}
