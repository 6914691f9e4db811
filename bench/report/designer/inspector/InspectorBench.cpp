#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextLayout.h"
#include "report/data/DBInfo.h"
#include "report/data/DBWrapper.h"
#include "report/data/TableViewInfo.h"
#include "report/design/DictStyles.h"
#include "report/design/ItemFactory.h"
#include "report/design/PrintBand.h"
#include "report/design/PrintField.h"
#include "report/designer/inspector/OXB_PropertyListCC.h"
#include "report/designer/inspector/PropertyListKit.h"
#include "report/designer/inspector/RowFitting.h"

#include <QImage>
#include <benchmark/benchmark.h>

using namespace OXB_PropertyListKit;

namespace {

// A data source of 40 tables with 100 fields each.
std::shared_ptr<OXB_DatabaseKit::DBWrapper> fourThousandFields()
{
    auto source = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    for (int t = 0; t < 40; ++t) {
        auto table = std::make_shared<OXB_DatabaseKit::TableViewInfo>();
        table->Name = QStringLiteral("Table%1").arg(t);
        for (int f = 0; f < 100; ++f) {
            auto field = std::make_shared<OXB_DatabaseKit::FieldInfo>();
            field->FieldName = QStringLiteral("Field%1").arg(f);
            field->TableName = table->Name;
            field->DBMSType = f % 10 == 0 ? QStringLiteral("DATE") : QStringLiteral("TEXT");
            table->ManualAddField(field);
        }
        source->oDBInfo->AppendTableView(table);
    }
    return source;
}

// The rows of one selected field item, the schema menu of 4,000 fields rebuilt
// as every single selection does. Goal: under 2 ms.
void BM_GetTemplateField4000(benchmark::State& state)
{
    OXB_PrintKit::EnsureDictStyles();
    const auto source = fourThousandFields();
    auto band = OXB_PrintKit::PrintBand::Create();
    band->setBandType(QStringLiteral("Body"));
    auto field = OXB_PrintKit::ItemFactory::Create(QStringLiteral("field"), nullptr);
    std::static_pointer_cast<OXB_PrintKit::PrintField>(field)->FieldName = QStringLiteral("Table39.Field90");
    band->AppendItem(field);
    GetTemplate({field}, source); // the font menu, made once per run
    qint64 rows = 0;
    for (auto _ : state) {
        const auto r = GetTemplate({field}, source);
        rows = r->size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    state.counters["goal_ms"] = 2.0;
    state.SetLabel("goal < 2 ms per selection");
}
BENCHMARK(BM_GetTemplateField4000)->Unit(benchmark::kMillisecond);

// Painting 60 rows, one of them holding 100 KB of text. "cold" fits and lays
// out everything afresh; "warm" is a repaint. Goal: under 5 ms.
void paint60(benchmark::State& state, bool cold)
{
    OXB_PropertyListCC grid;
    grid.resize(228, 600);
    QString big;
    while (big.size() < 100 * 1024)
        big += QStringLiteral("A long script line with words, numbers 12345 and symbols {}; ");
    RowList rows;
    for (int i = 0; i < 60; ++i) {
        if (i % 10 == 0)
            rows << std::make_shared<SectionProperty>(QStringLiteral("Section"));
        else if (i == 13)
            rows << std::make_shared<TextProperty>(QStringLiteral("Script"), big, false);
        else if (i % 3 == 0)
            rows << std::make_shared<CheckboxProperty>(QStringLiteral("Visible"), true);
        else
            rows << std::make_shared<TextProperty>(QStringLiteral("Left"), QStringLiteral("%1.5").arg(i), false);
    }
    grid.Update(rows);
    QImage img(grid.PropList()->width(), grid.PropList()->height(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            ClearFitCache();
            platform::TextLayout::ClearCache();
            state.ResumeTiming();
        }
        platform::Graphics g(img);
        grid.PaintRows(g);
    }
    state.counters["goal_ms"] = 5.0;
    state.SetLabel("goal < 5 ms per paint");
}
void BM_Paint60RowsWith100KBCold(benchmark::State& state) { paint60(state, true); }
void BM_Paint60RowsWith100KBWarm(benchmark::State& state) { paint60(state, false); }
BENCHMARK(BM_Paint60RowsWith100KBCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint60RowsWith100KBWarm)->Unit(benchmark::kMillisecond);

} // namespace
