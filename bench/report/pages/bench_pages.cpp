#include "report/pages/GroupItem.h"
#include "report/pages/Page.h"
#include "report/pages/Render.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"
#include "report/render/ZRP_VorlenViewer.h"

#include <QImage>
#include <benchmark/benchmark.h>

using namespace ZRP_Vorlen;

namespace {

class CountingRenderer : public IRenderer {
public:
    qint64 calls = 0;
    void Barcode(const BarcodeItem&, const View&) override { ++calls; }
    void BeginDocument(const Document&, const View&) override { ++calls; }
    void BeginGroup(const GroupItem&, const View&) override { ++calls; }
    void BeginPage(const IPage&, const View&) override { ++calls; }
    void EndDocument(const Document&, const View&) override { ++calls; }
    void EndGroup(const GroupItem&, const View&) override { ++calls; }
    void EndPage(const IPage&, const View&) override { ++calls; }
    void Image(const ImageItem&, const View&) override { ++calls; }
    void Line(const LineItem&, const View&) override { ++calls; }
    void Oval(const OvalItem&, const View&) override { ++calls; }
    void PlainText(const TextItem&, const View&) override { ++calls; }
    void Rect(const RectItem&, const View&) override { ++calls; }
    void RoundRect(const RoundRectItem&, const View&) override { ++calls; }
};

// A page like a report run makes: bands (groups) of a text over a
// background rectangle, a rule line, and some loose items. `items` counts
// every placed item, groups included.
PagePtr reportPage(int items)
{
    auto page = std::make_shared<Page>(595, 842);
    page->Style()->setTextFont(QStringLiteral("Arial"));
    page->Style()->setTextSize(9);
    int made = 0;
    int row = 0;
    while (made < items) {
        const double y = 20 + (row % 40) * 20;
        auto band = std::make_shared<GroupItem>(20, y);
        band->Style()->setTextBold(row % 3 == 0);
        made++;
        for (int col = 0; col < 3 && made < items; ++col) {
            auto back = std::make_shared<RectItem>(col * 180, 0, 170, 18);
            back->Style()->setFillColor(QColor(240, 240, 250));
            back->Style()->setLineWidth(0.5);
            band->Append(back);
            made++;
            if (made < items) {
                auto text = std::make_shared<TextItem>(
                    QStringLiteral("Row %1 column %2: amount 1,234.56").arg(row).arg(col), col * 180 + 2, 2, 166, 14);
                text->setWrapLines(true);
                if (col == 2)
                    text->Style()->setTextAlign(TextAlignment::Right);
                band->Append(text);
                made++;
            }
        }
        if (made < items) {
            band->Append(std::make_shared<LineItem>(0, 19, 540, 19));
            made++;
        }
        page->Append(band);
        ++row;
    }
    return page;
}

void BM_RenderWalk(benchmark::State& state)
{
    const PagePtr page = reportPage(int(state.range(0)));
    View view;
    view.Scale = 1;
    CountingRenderer renderer;
    for (auto _ : state) {
        Render(page.get(), &renderer, view);
        benchmark::DoNotOptimize(renderer.calls);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderWalk)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ResolveStyleDepth4(benchmark::State& state)
{
    // Own set without the key, three groups and the page; only the page
    // (outermost) holds it: the longest search.
    QList<StylePtr> stack;
    for (int i = 0; i < 4; ++i) {
        auto s = std::make_shared<StyleSet>();
        s->setLineWidth(1 + i);
        s->setTextBold(true);
        stack.append(s);
    }
    stack.first()->setTextColor(Qt::blue);
    auto own = std::make_shared<StyleSet>();
    own->setFillColor(Qt::red);
    const QVariant fallback = QColor(Qt::black);
    for (auto _ : state) {
        QVariant v = ResolveStyle(own, u"TextColor", fallback, stack);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ResolveStyleDepth4);

void BM_ViewerPaintA4(benchmark::State& state)
{
    ZRP_VorlenViewer viewer;
    viewer.resize(640, 900);
    auto doc = std::make_shared<Document>();
    doc->AppendPage(reportPage(300));
    viewer.setDocument(doc);
    QImage target(viewer.size(), QImage::Format_ARGB32_Premultiplied);
    viewer.render(&target);   // warms the text-layout cache as a first paint would
    for (auto _ : state) {
        viewer.render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ViewerPaintA4)->Unit(benchmark::kMillisecond);

void BM_ViewerPaintA4Cold(benchmark::State& state)
{
    ZRP_VorlenViewer viewer;
    viewer.resize(640, 900);
    auto doc = std::make_shared<Document>();
    doc->AppendPage(reportPage(300));
    viewer.setDocument(doc);
    QImage target(viewer.size(), QImage::Format_ARGB32_Premultiplied);
    double zoom = 1.0;
    for (auto _ : state) {
        // A new zoom every time: every text is laid out afresh.
        zoom += 0.001;
        viewer.setScale(zoom);
        viewer.render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ViewerPaintA4Cold)->Unit(benchmark::kMillisecond);

} // namespace
