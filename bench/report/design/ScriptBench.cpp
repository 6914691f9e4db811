#include "report/design/BandScriptStep.h"
#include "report/design/DictStyles.h"
#include "report/design/ItemFactory.h"
#include "report/design/PrintBand.h"
#include "report/design/ScriptContext.h"
#include "report/design/ScriptMaster.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace OXB_PrintKit;

namespace {

// Reads two fields, picks a style from one of them and sets it and a text.
const QString kScript = QStringLiteral(
    "Dim qty As Integer = SC_GetFieldIntegerValue(\"Qty\")\n"
    "Dim name As String = SC_GetFieldStringValue(\"Name\")\n"
    "Dim style As String = \"Normal\"\n"
    "If qty > 100 Then\n"
    "  style = \"Large\"\n"
    "ElseIf qty < 0 Then\n"
    "  style = \"Negative\"\n"
    "End If\n"
    "SC_SetStyle(\"Label\", style)\n"
    "SC_SetTextItemValue(\"Label\", name + \": \" + Str(qty))\n");

PrintItemPtr make(const QString& type, const QString& uid, double left)
{
    PrintItemPtr item = ItemFactory::Create(type, nullptr);
    item->setLeft(left);
    item->setTop(2);
    item->setWidth(90);
    item->setHeight(14);
    item->setUID(uid);
    return item;
}

// A Body band of eight items: two fields, a label, constants and shapes.
BandPtr scriptedBand()
{
    auto b = PrintBand::Create();
    b->setBandType(QStringLiteral("Body"));
    b->setHeight(20);
    PrintItemPtr qty = make(QStringLiteral("field"), QStringLiteral("Qty"), 0);
    qty->SetPropertyValue(QStringLiteral("FieldName"), QStringLiteral("orders.qty"));
    PrintItemPtr name = make(QStringLiteral("field"), QStringLiteral("Name"), 100);
    name->SetPropertyValue(QStringLiteral("FieldName"), QStringLiteral("orders.name"));
    b->AppendItem(qty);
    b->AppendItem(name);
    b->AppendItem(make(QStringLiteral("text"), QStringLiteral("Label"), 200));
    b->AppendItem(make(QStringLiteral("text"), QStringLiteral("Note"), 300));
    b->AppendItem(make(QStringLiteral("rect"), QStringLiteral("Box"), 400));
    b->AppendItem(make(QStringLiteral("oval"), QStringLiteral("Ring"), 420));
    b->AppendItem(make(QStringLiteral("line"), QStringLiteral("Rule"), 440));
    b->AppendItem(make(QStringLiteral("text"), QStringLiteral("Extra"), 460));
    b->setScript(kScript);
    return b;
}

const QStringList kNames{QStringLiteral("orders.id"), QStringLiteral("orders.qty"), QStringLiteral("orders.name"),
                         QStringLiteral("orders.region")};

QVariantList rowValues(int r)
{
    return {QVariant(qint64(r)), QVariant(qint64(r % 250 - 20)), QVariant(QStringLiteral("Customer %1").arg(r)),
            QVariant(QStringLiteral("North"))};
}

} // namespace

// Goal: at least 20,000 rows per second. Each row as the report run makes it:
// a copy of the band, then the script step on it.
static void BM_ScriptedRows10k(benchmark::State& state)
{
    const BandPtr design = scriptedBand();
    std::vector<QVariantList> rows;
    for (int r = 0; r < 10000; ++r)
        rows.push_back(rowValues(r));
    for (auto _ : state) {
        BandScriptStep step;
        for (int r = 0; r < 10000; ++r) {
            BandPtr copy = design->Clone();
            const QString error = step(copy, kNames, rows[size_t(r)], r + 1);
            benchmark::DoNotOptimize(error);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetLabel("items/s = rows/s; goal: >= 20,000 rows/s");
}
BENCHMARK(BM_ScriptedRows10k)->Unit(benchmark::kMillisecond);

// The script step alone, on one band copy (no copying).
static void BM_ScriptStepOnly10k(benchmark::State& state)
{
    const BandPtr copy = scriptedBand();
    std::vector<QVariantList> rows;
    for (int r = 0; r < 10000; ++r)
        rows.push_back(rowValues(r));
    for (auto _ : state) {
        BandScriptStep step;
        for (int r = 0; r < 10000; ++r)
            benchmark::DoNotOptimize(step(copy, kNames, rows[size_t(r)], r + 1));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ScriptStepOnly10k)->Unit(benchmark::kMillisecond);

// Goal: at most 20 us per compile of the 10-line script.
static void BM_CompileScript10Lines(benchmark::State& state)
{
    ScriptMaster m;
    ScriptContext ctx(nullptr, platform::Dictionary(), 1);
    m.setContext(&ctx);
    m.setSource(kScript);
    if (!m.Precompile(platform::XojoScript::OptimizationLevels::None)) {
        state.SkipWithError("the script does not compile");
        return;
    }
    for (auto _ : state) {
        m.Reset();
        benchmark::DoNotOptimize(m.Precompile(platform::XojoScript::OptimizationLevels::None));
    }
    state.SetLabel("goal: <= 20 us");
}
BENCHMARK(BM_CompileScript10Lines)->Unit(benchmark::kMicrosecond);

// A runaway row: a loop without end, stopped by the default step budget.
static void BM_RunawayRowToBudget(benchmark::State& state)
{
    const BandPtr design = scriptedBand();
    design->setScript(QStringLiteral("Dim n As Integer\nWhile True\n  n = n + 1\nWend\n"));
    BandScriptStep step;
    for (auto _ : state)
        benchmark::DoNotOptimize(step(design, kNames, rowValues(1), 1));
    state.SetLabel("one row stopped after 10,000,000 steps");
}
BENCHMARK(BM_RunawayRowToBudget)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    OXB_PrintKit::EnsureDictStyles(); // text kinds take their style from the sheet
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
