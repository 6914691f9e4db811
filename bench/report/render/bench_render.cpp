#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextLayout.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Page.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"
#include "report/render/GraphicsRenderer.h"
#include "report/render/PDFRenderer.h"
#include "report/render/ZRP_CSVDocument.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ZRP_Vorlen;

namespace {

std::shared_ptr<const QImage> picture()
{
    static auto pic = [] {
        auto img = std::make_shared<QImage>(300, 200, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x)
                img->setPixelColor(x, y, QColor(x % 256, y % 256, (x * y) % 256));
        return std::shared_ptr<const QImage>(img);
    }();
    return pic;
}

// A typical report page: 20 bands of three texts (one of them wrapped), 20
// shapes, 10 rule lines and a picture.
PagePtr typicalPage(int pageNumber = 1)
{
    auto page = std::make_shared<Page>(612, 792);
    page->Style()->setTextFont(QStringLiteral("Arial"));
    page->Style()->setTextSize(10);
    page->Append(std::make_shared<ImageItem>(picture(), 430, 20, 150, 90));
    for (int band = 0; band < 20; ++band) {
        auto group = std::make_shared<GroupItem>(36, 120 + band * 32);
        auto label = std::make_shared<TextItem>(QStringLiteral("Customer %1").arg(band + pageNumber), 0, 0, 120, 14);
        label->Style()->setTextBold(band % 3 == 0);
        auto value = std::make_shared<TextItem>(QStringLiteral("%1.%2").arg(band * 137).arg(band % 100, 2, 10, QLatin1Char('0')), 130, 0, 80, 14);
        value->Style()->setValue(QStringLiteral("TextAlign"), QStringLiteral("right"));
        auto note = std::make_shared<TextItem>(
            QStringLiteral("Remarks on the order placed in week %1, delivered in two parts and paid in full").arg(band),
            220, 0, 200, 28);
        note->setWrapLines(true);
        if (band % 4 == 0)
            note->Style()->setValue(QStringLiteral("TextAlign"), QStringLiteral("justify"));
        group->Append(label);
        group->Append(value);
        group->Append(note);
        page->Append(group);
    }
    for (int i = 0; i < 20; ++i) {
        ItemPtr shape;
        if (i % 3 == 0)
            shape = std::make_shared<RectItem>(440 + (i % 4) * 30, 130 + i * 30, 25, 20);
        else if (i % 3 == 1)
            shape = std::make_shared<RoundRectItem>(440 + (i % 4) * 30, 130 + i * 30, 25, 20, 6, 6);
        else
            shape = std::make_shared<OvalItem>(440 + (i % 4) * 30, 130 + i * 30, 25, 20);
        if (i % 2 == 0)
            shape->Style()->setFillColor(QColor(200, 220, 255));
        page->Append(shape);
    }
    for (int i = 0; i < 10; ++i)
        page->Append(std::make_shared<LineItem>(36, 150 + i * 64, 576, 150 + i * 64));
    return page;
}

void paint(benchmark::State& state, double scale, QSize size, bool cold)
{
    const PagePtr page = typicalPage();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    View view;
    view.Scale = scale;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            platform::TextLayout::ClearCache();
            state.ResumeTiming();
        }
        platform::Graphics g(img);
        GraphicsRenderer renderer(g);
        Render(page.get(), &renderer, view);
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_PaintPageScale1(benchmark::State& state) { paint(state, 1.0, QSize(612, 792), false); }
void BM_PaintPageScale1Cold(benchmark::State& state) { paint(state, 1.0, QSize(612, 792), true); }
void BM_PaintPage300dpi(benchmark::State& state) { paint(state, 2550.0 / 612.0, QSize(2550, 3300), false); }
void BM_PaintPage300dpiCold(benchmark::State& state) { paint(state, 2550.0 / 612.0, QSize(2550, 3300), true); }
BENCHMARK(BM_PaintPageScale1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPageScale1Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPage300dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPage300dpiCold)->Unit(benchmark::kMillisecond);

void BM_Pdf100Pages(benchmark::State& state)
{
    Document doc;
    for (int i = 0; i < 100; ++i)
        doc.AppendPage(typicalPage(i));
    View view;
    view.Scale = 1;
    qint64 bytes = 0;
    for (auto _ : state) {
        ZRP_VorlenDynaPDF::Renderer renderer;
        doc.Render(&renderer, view);
        bytes = renderer.m_sBuffer.size();
    }
    state.counters["pdf_kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_Pdf100Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

ZRP_CSVDocument& csvTable()
{
    static ZRP_CSVDocument doc = [] {
        ZRP_CSVDocument d;
        for (int r = 0; r < 100000; ++r)
            for (int c = 0; c < 8; ++c)
                d.setCell(r, c, c == 3 ? QStringLiteral("Smith, \"J\" %1").arg(r) : QStringLiteral("cell %1/%2").arg(r).arg(c));
        return d;
    }();
    return doc;
}

void BM_Csv100kx8Write(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    ZRP_CSVDocument& doc = csvTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.ExportFile(path, true));
}
BENCHMARK(BM_Csv100kx8Write)->Unit(benchmark::kMillisecond);

void BM_Csv100kx8Read(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    csvTable().ExportFile(path, true);
    for (auto _ : state) {
        ZRP_CSVDocument doc;
        benchmark::DoNotOptimize(doc.ImportFile(path, false));
    }
}
BENCHMARK(BM_Csv100kx8Read)->Unit(benchmark::kMillisecond);

} // namespace
