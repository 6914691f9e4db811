#include "report/render/ZRP_VorlenViewer.h"

#include "platform/DebugLog.h"
#include "platform/graphics/Graphics.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

namespace {

// Opens the protected layout figures to the tests.
class Viewer : public ZRP_VorlenViewer {
public:
    using ZRP_VorlenViewer::LayoutHeight;
    using ZRP_VorlenViewer::LayoutWidth;
    using ZRP_VorlenViewer::Update;
    using ZRP_VorlenViewer::ViewHeight;
    using ZRP_VorlenViewer::ViewWidth;
    int paints = 0;
    Viewer()
    {
        setPaintHandler([this](platform::Graphics&) { ++paints; });
    }
};

PagePtr page(double w, double h)
{
    return std::make_shared<Page>(w, h);
}

DocumentPtr document(int pages, double w = 600, double h = 400)
{
    auto doc = std::make_shared<Document>();
    for (int i = 0; i < pages; ++i)
        doc->AppendPage(page(w, h));
    return doc;
}

// The viewer with its host's two bars, shown, as the preview sets it up.
struct Hosted {
    Viewer viewer;
    QScrollBar* vbar = new QScrollBar(Qt::Vertical);
    QScrollBar* hbar = new QScrollBar(Qt::Horizontal);
    explicit Hosted(QSize size)
    {
        vbar->resize(16, 100);
        hbar->resize(100, 16);
        QObject::connect(&viewer, &ZRP_VorlenBaseViewer::Open, [this] {
            viewer.setVerticalScrollbar(vbar);
            viewer.setHorizontalScrollbar(hbar);
        });
        viewer.resize(size);
        viewer.show();
    }
    QImage paint() { return viewer.grab().toImage(); }
};

class Failing : public RectItem {
public:
    using RectItem::RectItem;
    void Render(IRenderer*, const View&) const override { throw platform::UnsupportedOperationException(QStringLiteral("cannot draw")); }
};

} // namespace

TEST(BaseViewer, LayoutIsTheLargestPageAtTheZoomPlusMargin)
{
    Viewer v;
    EXPECT_EQ(v.LayoutWidth(), 0);
    EXPECT_EQ(v.LayoutHeight(), 0);
    v.setVisiblePages({page(595, 300), page(100, 842)});
    v.setScale(1.5);
    EXPECT_EQ(v.LayoutWidth(), 903);
    EXPECT_EQ(v.LayoutHeight(), std::ceil(842 * 1.5) + 10);
}

TEST(BaseViewer, VisiblePagesAreTheViewersOwnList)
{
    Viewer v;
    QList<ZRP_VorlenBaseViewer::PageRef> pages{page(10, 10)};
    v.setVisiblePages(pages);
    pages.append(page(20, 20));
    EXPECT_EQ(v.VisiblePages().size(), 1);
    v.VisiblePages().append(page(30, 30));
    EXPECT_EQ(v.VisiblePages().size(), 2);
    v.setVisiblePages({});
    EXPECT_TRUE(v.VisiblePages().isEmpty());
}

TEST(BaseViewer, ScaleIgnoresUnusableValues)
{
    Viewer v;
    v.setScale(2);
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)})
        v.setScale(bad);
    EXPECT_EQ(v.Scale(), 2);
}

TEST(BaseViewer, PaintsBackdropPageAndFrameAndCentresThePage)
{
    Viewer v;
    v.resize(800, 300);
    auto p = page(600, 200);
    auto item = std::make_shared<RectItem>(0, 0, 10, 10);
    item->Style()->setFillColor(Qt::red);
    p->Append(item);
    v.setVisiblePages({p});
    EXPECT_FALSE(v.View());
    const QImage img = v.grab().toImage();
    ASSERT_TRUE(v.View());
    EXPECT_EQ(v.View()->ViewLeft, 95);
    EXPECT_EQ(v.View()->ViewTop, 10);
    EXPECT_EQ(v.View()->Scale, 1.0);
    EXPECT_EQ(img.pixelColor(0, 150).rgb(), QColor(0xC5, 0xC5, 0xC5).rgb());
    EXPECT_EQ(img.pixelColor(50, 150).rgb(), QColor(0x7F, 0x7F, 0x7F).rgb());
    EXPECT_EQ(img.pixelColor(300, 150).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(img.pixelColor(100, 15).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(img.pixelColor(696, 150).rgb(), QColor(0x7F, 0x7F, 0x7F).rgb());
    EXPECT_EQ(v.paints, 1);

    v.setVisiblePages({page(1000, 200)});   // wider than the control: starts at the margin
    v.grab();
    EXPECT_EQ(v.View()->ViewLeft, 10);
}

TEST(BaseViewer, AFailingItemIsLoggedAndThePageStillFinishes)
{
    platform::DebugLogCapture log;
    Viewer v;
    v.resize(300, 300);
    auto p = page(200, 200);
    p->Append(std::make_shared<Failing>(0, 0, 10, 10));
    auto group = std::make_shared<GroupItem>(20, 20);
    group->Append(std::make_shared<Failing>(0, 0, 10, 10));
    p->Append(group);
    auto after = std::make_shared<RectItem>(100, 100, 20, 20);
    after->Style()->setFillColor(Qt::green);
    p->Append(after);
    p->Append(nullptr);
    v.setVisiblePages({p});
    const QImage img = v.grab().toImage();
    EXPECT_EQ(img.pixelColor(50 + 110, 120).rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(v.paints, 1);
    EXPECT_EQ(img.pixelColor(0, 0).rgb(), QColor(0xC5, 0xC5, 0xC5).rgb());
    const QString all = log.lines().join(QLatin1Char('\n'));
    EXPECT_EQ(log.lines().size(), 3);
    EXPECT_TRUE(all.contains(QStringLiteral("cannot draw")));
    EXPECT_TRUE(all.contains(QStringLiteral("NilObjectException")));
}

TEST(BaseViewer, RepaintsAreDeferredAndCoalesced)
{
    Viewer v;
    v.Update();                     // not open yet: nothing happens
    EXPECT_FALSE(v.updatePending());
    v.setScale(3);
    EXPECT_FALSE(v.updatePending());
    v.resize(200, 200);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.paints > 0; }));
    QTest::qWait(20);
    const int before = v.paints;
    v.setScale(3);                  // unchanged: no repaint
    EXPECT_FALSE(v.updatePending());
    v.setScale(1.25);
    v.Update();
    v.Update();
    EXPECT_TRUE(v.updatePending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.updatePending(); }));
    QTest::qWait(30);
    EXPECT_EQ(v.paints, before + 1);
    EXPECT_EQ(v.View(), nullptr);   // no page shown, none placed
}

TEST(BaseViewer, ScrollBarsGetTheLayoutRange)
{
    Hosted h(QSize(817, 400));
    auto p = page(1000, 300);
    h.viewer.setVisiblePages({p});
    h.paint();
    EXPECT_EQ(h.vbar->parentWidget(), &h.viewer);
    EXPECT_EQ(h.vbar->geometry(), QRect(817 - 16 - 1, 1, 16, 400 - 2 - 16));
    EXPECT_EQ(h.hbar->geometry(), QRect(1, 400 - 16 - 1, 817 - 2 - 16, 16));
    EXPECT_EQ(h.viewer.ViewWidth(), 800);
    EXPECT_TRUE(h.hbar->isEnabled());
    EXPECT_EQ(h.hbar->maximum(), 220);
    EXPECT_FALSE(h.vbar->isEnabled());          // 310 fits into 383
    EXPECT_EQ(h.vbar->maximum(), 0);
    EXPECT_TRUE(h.vbar->isVisible());

    h.hbar->setValue(220);
    h.paint();
    EXPECT_EQ(h.viewer.View()->ViewLeft, -210);  // the page ends 10 pixels inside

    // A narrower page: the offset goes back to 0 in the same paint, and one
    // more repaint is scheduled.
    h.viewer.setVisiblePages({page(600, 300)});
    h.paint();
    EXPECT_EQ(h.viewer.View()->ViewLeft, 95);
    EXPECT_FALSE(h.hbar->isEnabled());
    EXPECT_EQ(h.hbar->value(), 0);
    EXPECT_TRUE(h.viewer.updatePending());

    // Corner between the bars in C5C5C5.
    const QImage img = h.paint();
    EXPECT_EQ(img.pixelColor(808, 391).rgb(), QColor(0xC5, 0xC5, 0xC5).rgb());
}

TEST(BaseViewer, WheelScrollsByDesktopLines)
{
    Hosted h(QSize(400, 300));
    h.viewer.setVisiblePages({page(300, 1000)});
    h.paint();
    ASSERT_TRUE(h.vbar->isEnabled());
    const int notch = QApplication::wheelScrollLines() * 20;
    auto wheel = [&](int angle) {
        QWheelEvent e(QPointF(50, 50), h.viewer.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, angle),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&h.viewer, &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(wheel(-120));                     // one notch towards the user scrolls down
    EXPECT_EQ(h.vbar->value(), notch);
    wheel(-60);                                   // two half notches make one
    wheel(-60);
    EXPECT_EQ(h.vbar->value(), 2 * notch);
    wheel(120);
    EXPECT_EQ(h.vbar->value(), notch);

    h.vbar->setValue(h.vbar->maximum() - 1);
    wheel(-120);
    EXPECT_EQ(h.vbar->value(), h.vbar->maximum());   // the bar keeps its range
    h.paint();
    EXPECT_EQ(h.viewer.View()->ViewTop, 10 - h.vbar->maximum());

    std::vector<qint64> seen;
    h.viewer.setMouseWheelHandler([&](qint64, qint64, qint64, qint64 dy) {
        seen.push_back(dy);
        return true;
    });
    const int at = h.vbar->value();
    EXPECT_TRUE(wheel(120));
    EXPECT_EQ(h.vbar->value(), at);
    EXPECT_EQ(seen, std::vector<qint64>({-notch}));  // the pixels the turn would scroll
}

TEST(BaseViewer, HandedInBarsAreHookedAndUnhooked)
{
    Hosted h(QSize(400, 300));
    h.viewer.setVisiblePages({page(300, 1000)});
    h.paint();
    QScrollBar* first = h.vbar;
    h.viewer.setVerticalScrollbar(first);           // the same bar again: nothing changes
    first->setValue(40);
    h.paint();
    EXPECT_EQ(h.viewer.View()->ViewTop, -30);
    auto* second = new QScrollBar(Qt::Vertical, &h.viewer);
    second->resize(16, 50);
    h.viewer.setVerticalScrollbar(second);
    EXPECT_TRUE(second->isHidden());
    first->setValue(10);                            // no longer followed
    h.paint();
    EXPECT_EQ(h.viewer.View()->ViewTop, -30);
    h.viewer.setVerticalScrollbar(nullptr);
    EXPECT_EQ(h.viewer.VerticalScrollbar(), nullptr);
    EXPECT_EQ(h.viewer.ViewHeight(), h.hbar->y());
}

TEST(BaseViewer, ClickReportsTheItemUnderThePointer)
{
    Viewer v;
    v.resize(800, 600);
    auto p = page(300, 250);
    auto target = std::make_shared<RectItem>(50, 50, 5, 5);
    auto inGroup = std::make_shared<RectItem>(0, 0, 10, 10);
    auto group = std::make_shared<GroupItem>(100, 100, ItemList{inGroup});
    p->Append(target);
    p->Append(group);
    v.setVisiblePages({p});
    v.setScale(2.0);
    EXPECT_EQ(v.LayoutWidth(), 610);
    QSignalSpy spy(&v, &ZRP_VorlenBaseViewer::ObjectSelected);
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(195, 110));   // ViewLeft 95: page (50, 50)
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<ItemPtr>(), target);
    EXPECT_EQ(spy.at(0).at(1).value<GroupPtr>(), nullptr);
    EXPECT_EQ(v.View()->ViewLeft, 95);
    EXPECT_EQ(v.View()->Scale, 2.0);

    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(95 + 205, 10 + 205));  // page (102.5 -> 102, 102)
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).value<ItemPtr>(), inGroup);
    ASSERT_TRUE(spy.at(1).at(1).value<GroupPtr>());
    EXPECT_NE(spy.at(1).at(1).value<GroupPtr>(), group);

    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(94, 10 + 100));   // (-0.5 -> 0, 50): nothing there
    EXPECT_EQ(spy.count(), 2);

    const auto placed = v.ItemsAtPoint(95 + 104, 10 + 104);
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<RectItem>(placed.first()), target);
}

TEST(BaseViewer, ItemsAtPointNeedsAPlacedPage)
{
    Viewer v;
    EXPECT_TRUE(v.ItemsAtPoint(1, 1).isEmpty());
    v.setVisiblePages({page(10, 10)});
    EXPECT_THROW(v.ItemsAtPoint(1, 1), platform::NilObjectException);
}

TEST(DocumentViewer, PagingStaysInsideTheDocument)
{
    Viewer v;
    v.setDocument(document(3));
    v.setCurrentPage(2);
    v.NextPage();
    EXPECT_EQ(v.CurrentPage(), 2);
    v.GotoPage(3);
    v.GotoPage(-1);
    EXPECT_EQ(v.CurrentPage(), 2);
    v.GotoPage(0);
    EXPECT_EQ(v.CurrentPage(), 0);
    EXPECT_EQ(v.VisiblePages().first(), v.Document()->Page(0));
    v.PreviousPage();
    EXPECT_EQ(v.CurrentPage(), 0);

    v.setCurrentPage(7);
    EXPECT_TRUE(v.VisiblePages().isEmpty());
    v.PreviousPage();
    EXPECT_EQ(v.CurrentPage(), 6);
    v.GotoPage(1);
    ASSERT_EQ(v.VisiblePages().size(), 1);
    EXPECT_EQ(v.VisiblePages().first(), v.Document()->Page(1));

    v.setDocument(nullptr);
    EXPECT_TRUE(v.VisiblePages().isEmpty());
    EXPECT_EQ(v.CurrentPage(), 1);
    v.NextPage();
    v.GotoPage(0);
    EXPECT_EQ(v.CurrentPage(), 1);
    v.setDocument(document(1));                    // kept index outside the shorter document
    EXPECT_TRUE(v.VisiblePages().isEmpty());
}

TEST(DocumentViewer, SameValuesRebuildAndRepaintNothing)
{
    Viewer v;
    v.resize(200, 200);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    auto doc = document(2);
    v.setDocument(doc);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.updatePending(); }));
    v.VisiblePages().append(page(1, 1));            // marks the list
    v.setDocument(doc);
    v.setCurrentPage(0);
    EXPECT_FALSE(v.updatePending());
    EXPECT_EQ(v.VisiblePages().size(), 2);
    v.setCurrentPage(1);
    EXPECT_TRUE(v.updatePending());
    EXPECT_EQ(v.VisiblePages().size(), 1);

    // Pages appended later stay hidden until a property changes.
    auto growing = std::make_shared<Document>();
    v.setDocument(growing);
    v.setCurrentPage(0);
    growing->AppendPage(page(5, 5));
    EXPECT_TRUE(v.VisiblePages().isEmpty());
}

TEST(DocumentViewer, FitOperations)
{
    Viewer v;
    v.resize(700, 500);
    EXPECT_THROW(v.SetScaleFitWidth(), platform::NilObjectException);
    EXPECT_THROW(v.SetScaleFitPage(), platform::NilObjectException);
    v.setDocument(document(1, 612, 792));
    v.SetScaleFitWidth();
    EXPECT_NEAR(v.Scale(), 50400.0 / 44064.0 - 0.15, 1e-12);
    v.SetScaleFitPage();
    EXPECT_NEAR(v.Scale(), 36000.0 / 57024.0 - 0.05, 1e-12);

    v.setDocument(document(1, 595.28, 841.89));
    v.SetScaleFitWidth();                          // 595.28 * 72 = 42860.16, taken as 42860
    EXPECT_NEAR(v.Scale(), 50400.0 / 42860.0 - 0.15, 1e-12);

    v.setCurrentPage(3);
    const double before = v.Scale();
    EXPECT_THROW(v.SetScaleFitPage(), platform::OutOfBoundsException);
    EXPECT_EQ(v.Scale(), before);

    // A page without size and a control too small to fit leave the zoom alone.
    v.setCurrentPage(0);
    v.setDocument(document(1, 0, 0));
    v.SetScaleFitPage();
    v.SetScaleFitWidth();
    EXPECT_EQ(v.Scale(), before);
    v.setDocument(document(1, 612, 792));
    v.resize(5, 5);
    v.SetScaleFitPage();
    EXPECT_EQ(v.Scale(), before);
    EXPECT_GT(v.Scale(), 0);
}
