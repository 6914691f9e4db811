#include "RecordingRenderer.h"
#include "report/pages/StyleSet.h"

#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

namespace {
template <typename F>
QString runtimeMessage(F&& f)
{
    try {
        f();
    } catch (const platform::RuntimeException& e) {
        return QStringLiteral("%1:%2").arg(e.TypeName(), e.Message());
    }
    return QStringLiteral("no exception");
}
} // namespace

TEST(Page, NewPageHasItsSizeAnEmptyStyleSetAndNoItems)
{
    Page page(595, 842);
    EXPECT_EQ(page.Width(), 595);
    EXPECT_EQ(page.Height(), 842);
    ASSERT_TRUE(page.Style());
    EXPECT_TRUE(page.Style()->Keys().isEmpty());
    EXPECT_EQ(page.Ubound(), -1);
    EXPECT_TRUE(page.Items().isEmpty());
}

TEST(Base, NilStyleIsRefusedAndTheOldSetStays)
{
    EXPECT_EQ(runtimeMessage([] { Page(595, 842, nullptr); }), "RuntimeException:Style cannot be Nil");
    EXPECT_EQ(runtimeMessage([] { RectItem(0, 0, 1, 1, nullptr); }), "RuntimeException:Style cannot be Nil");
    Page page(10, 10);
    const StylePtr old = page.Style();
    EXPECT_EQ(runtimeMessage([&] { page.setStyle(nullptr); }), "RuntimeException:Style cannot be Nil");
    EXPECT_EQ(page.Style(), old);
}

TEST(Page, InsertRemoveAndItemKeepTheirBounds)
{
    Page page(100, 100);
    auto a = std::make_shared<RectItem>(0, 0, 1, 1);
    auto b = std::make_shared<RectItem>(0, 0, 1, 1);
    page.Append(a);
    page.Insert(page.Ubound() + 1, b);     // the count appends
    EXPECT_EQ(page.Item(1), b);
    EXPECT_THROW(page.Insert(page.Ubound() + 2, a), platform::OutOfBoundsException);
    EXPECT_THROW(page.Insert(-1, a), platform::OutOfBoundsException);
    page.Insert(0, b);
    EXPECT_EQ(page.Item(0), b);
    page.Append(nullptr);                   // accepted and counted
    EXPECT_EQ(page.Ubound(), 3);
    EXPECT_THROW(page.Item(4), platform::OutOfBoundsException);
    page.Remove(3);
    EXPECT_THROW(page.Remove(3), platform::OutOfBoundsException);
    EXPECT_EQ(page.Ubound(), 2);

    Page empty(1, 1);
    EXPECT_THROW(empty.Remove(0), platform::OutOfBoundsException);
    EXPECT_EQ(empty.Ubound(), -1);
}

TEST(Page, ItemsIsACopyOfTheSameObjects)
{
    Page page(100, 100);
    page.Append(std::make_shared<RectItem>(0, 0, 1, 1));
    page.Append(std::make_shared<OvalItem>(0, 0, 1, 1));
    ItemList items = page.Items();
    EXPECT_EQ(items.at(1), page.Item(1));
    items.removeFirst();
    items.append(nullptr);
    EXPECT_EQ(page.Ubound(), 1);
    EXPECT_NE(page.Item(0), nullptr);
}

TEST(Page, PagesBuiltWithOneStyleSetShareIt)
{
    auto style = std::make_shared<StyleSet>();
    Page a(10, 10, style), b(20, 20, style);
    a.Style()->setTextBold(true);
    EXPECT_TRUE(b.Style()->TextBold());
}

TEST(Document, GrowsAtTheEndAndRefusesNil)
{
    Document doc;
    EXPECT_EQ(doc.PageCount(), 0);
    EXPECT_TRUE(doc.Items().isEmpty());
    PagePtr third;
    for (int i = 0; i < 3; ++i) {
        third = std::make_shared<Page>(100 + i, 100);
        doc.AppendPage(third);
    }
    EXPECT_EQ(doc.Page(2), third);
    EXPECT_THROW(doc.Page(3), platform::OutOfBoundsException);
    EXPECT_THROW(doc.Page(-1), platform::OutOfBoundsException);
    EXPECT_EQ(runtimeMessage([&] { doc.AppendPage(nullptr); }), "RuntimeException:");
    EXPECT_EQ(doc.PageCount(), 3);
}

TEST(RectRecord, HoldsWhatItWasGiven)
{
    const ZRP_Vorlen::Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.Left(), 10);
    EXPECT_EQ(r.Top(), 20);
    EXPECT_EQ(r.Width(), 30);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_EQ(ZRP_Vorlen::Rect(), ZRP_Vorlen::Rect(0, 0, 0, 0));
}

TEST(View, MapsPointsToDeviceUnitsAndBack)
{
    View v;
    v.Scale = 2;
    v.ViewLeft = 10;
    v.ViewTop = 20;
    EXPECT_EQ(v.ViewXFromX(5), 20);
    EXPECT_EQ(v.ViewYFromY(5), 30);
    EXPECT_EQ(v.ViewWFromWidth(7), 14);
    EXPECT_EQ(v.ViewHFromHeight(7), 14);
    EXPECT_EQ(v.XFromViewX(20), 5);
    EXPECT_EQ(v.YFromViewY(30), 5);
    View w;
    w.Scale = 1.5;
    EXPECT_EQ(w.ViewXFromX(1), 1.5);
    for (double x : {-3.25, 0.0, 17.5, 1000.125})
        EXPECT_DOUBLE_EQ(w.XFromViewX(w.ViewXFromX(x)), x);
}
