#include "RecordingRenderer.h"

#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

namespace {
View unitView()
{
    View v;
    v.Scale = 1;
    return v;
}
} // namespace

TEST(RenderWalk, EmptyPageAndEmptyDocument)
{
    RecordingRenderer r;
    Page page(10, 10);
    page.Render(&r, unitView());
    EXPECT_EQ(r.calls, QStringList({"BeginPage:10", "EndPage:10"}));
    r.calls.clear();
    Document doc;
    doc.Render(&r, unitView());
    EXPECT_EQ(r.calls, QStringList({"BeginDocument", "EndDocument"}));
}

TEST(RenderWalk, DocumentWalksPagesInOrderAndPagesKeepListOrder)
{
    auto p1 = std::make_shared<Page>(1, 1);
    p1->Append(tagged(std::make_shared<TextItem>(QStringLiteral("t"), 0, 0, 1, 1), "T"));
    p1->Append(tagged(std::make_shared<RectItem>(0, 0, 1, 1), "R"));   // text first: only groups reorder
    auto p2 = std::make_shared<Page>(2, 2);
    p2->Append(tagged(std::make_shared<LineItem>(0, 0, 1, 1), "L"));
    p2->Append(tagged(std::make_shared<RoundRectItem>(0, 0, 1, 1, 1, 1), "RR"));
    p2->Append(tagged(std::make_shared<ImageItem>(nullptr), "I"));
    p2->Append(tagged(std::make_shared<BarcodeItem>(0, 0, 1, 1), "B"));
    Document doc;
    doc.AppendPage(p1);
    doc.AppendPage(p2);
    RecordingRenderer r;
    doc.Render(&r, unitView());
    EXPECT_EQ(r.calls, QStringList({"BeginDocument", "BeginPage:1", "PlainText:T", "Rect:R", "EndPage:1", "BeginPage:2",
                           "Line:L", "RoundRect:RR", "Image:I", "Barcode:B", "EndPage:2", "EndDocument"}));
}

TEST(RenderWalk, GroupsDrawTheirTextsAfterEverythingElse)
{
    auto inner = tagged(std::make_shared<GroupItem>(), "G");
    inner->Append(tagged(std::make_shared<TextItem>(QStringLiteral("x"), 0, 0, 1, 1), "T2"));
    inner->Append(tagged(std::make_shared<LineItem>(0, 0, 1, 1), "L"));
    auto outer = tagged(std::make_shared<GroupItem>(), "outer");
    outer->Append(tagged(std::make_shared<RectItem>(0, 0, 1, 1), "A"));
    outer->Append(tagged(std::make_shared<TextItem>(QStringLiteral("x"), 0, 0, 1, 1), "T1"));
    outer->Append(tagged(std::make_shared<OvalItem>(0, 0, 1, 1), "B"));
    outer->Append(inner);
    outer->Append(tagged(std::make_shared<TextItem>(QStringLiteral("x"), 0, 0, 1, 1), "T3"));
    Page page(5, 5);
    page.Append(outer);
    RecordingRenderer r;
    Render(&page, &r, unitView());
    EXPECT_EQ(r.calls, QStringList({"BeginPage:5", "BeginGroup:outer", "Rect:A", "Oval:B", "BeginGroup:G", "Line:L",
                           "PlainText:T2", "EndGroup:G", "PlainText:T1", "PlainText:T3", "EndGroup:outer",
                           "EndPage:5"}));
}

TEST(RenderWalk, AFailureEndsTheWalkWithoutEndCalls)
{
    Page page(3, 3);
    page.Append(tagged(std::make_shared<TextItem>(QStringLiteral("a"), 0, 0, 1, 1), "first"));
    page.Append(tagged(std::make_shared<TextItem>(QStringLiteral("b"), 0, 0, 1, 1), "second"));
    page.Append(tagged(std::make_shared<RectItem>(0, 0, 1, 1), "third"));
    RecordingRenderer r;
    r.onCall = [](const QString& call) {
        if (call == "PlainText:second")
            throw platform::UnsupportedOperationException();
    };
    EXPECT_THROW(page.Render(&r, unitView()), platform::UnsupportedOperationException);
    EXPECT_EQ(r.calls, QStringList({"BeginPage:3", "PlainText:first", "PlainText:second"}));
}

TEST(RenderWalk, NilRendererAndNilEntries)
{
    Page page(1, 1);
    RectItem rect(0, 0, 1, 1);
    EXPECT_THROW(page.Render(nullptr, unitView()), platform::NilObjectException);
    EXPECT_THROW(Render(&page, nullptr, unitView()), platform::NilObjectException);
    EXPECT_THROW(Render(nullptr, nullptr, unitView()), platform::NilObjectException);
    EXPECT_THROW(rect.Render(nullptr, unitView()), platform::NilObjectException);

    page.Append(tagged(std::make_shared<RectItem>(0, 0, 1, 1), "drawn"));
    page.Append(nullptr);
    RecordingRenderer r;
    EXPECT_THROW(page.Render(&r, unitView()), platform::NilObjectException);
    EXPECT_EQ(r.calls, QStringList({"BeginPage:1", "Rect:drawn"}));
}

TEST(RenderWalk, SinglePageWalkTakesItsCopyAtTheStart)
{
    Page page(1, 1);
    page.Append(tagged(std::make_shared<RectItem>(0, 0, 1, 1), "a"));
    RecordingRenderer r;
    r.onCall = [&](const QString& call) {
        if (call == "Rect:a")
            page.Append(tagged(std::make_shared<RectItem>(0, 0, 1, 1), "late"));
    };
    Render(&page, &r, unitView());
    EXPECT_EQ(r.calls, QStringList({"BeginPage:1", "Rect:a", "EndPage:1"}));
}

TEST(RenderWalk, PlainBaseHasNoRender)
{
    struct Bare : Base {};
    Bare bare;
    RecordingRenderer r;
    EXPECT_THROW(bare.Render(&r, unitView()), platform::RuntimeException);
    EXPECT_TRUE(bare.Items().isEmpty());
}
