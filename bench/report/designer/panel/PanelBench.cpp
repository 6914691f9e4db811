// The designer panel's hot paths: recording an undo snapshot of a large
// report and opening a large report file.
#include "FakeSurface.h"

#include "platform/Prompter.h"
#include "platform/db/SQLiteDatabase.h"
#include "report/design/DictStyles.h"
#include "report/design/PrintText.h"
#include "report/designer/panel/DesignerCC.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace paneltest;

namespace {

// Answers nothing and shows nothing.
class QuietPrompter : public platform::Prompter {
public:
    void MessageBox(const QString&) override {}
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec&) override
    {
        return platform::DialogButton::None;
    }
    QString InputBox(const platform::InputBoxRequest&) override { return QString(); }
    QString OpenFileDialog(const platform::OpenFileRequest&) override { return QString(); }
};

QString makeDatabase(const QString& path)
{
    auto db = platform::db::Database::create();
    db->DatabaseFile = path;
    db->CreateDatabaseFile();
    db->SQLExecute(QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, City TEXT)"));
    db->Close();
    return path;
}

std::shared_ptr<OXB_DatabaseKit::DBWrapper> source(const QString& path)
{
    auto w = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    w->setSQLiteDatabaseFile(path);
    w->Connect();
    return w;
}

// Adds count text items, spread over the report's bands.
void fill(FakeSurface& surface, int count)
{
    for (int i = 0; i < count; ++i) {
        const auto& band = surface.bands.at(i % surface.bands.size());
        auto t = std::make_shared<OXB_PrintKit::PrintText>(&surface);
        t->Data = QStringLiteral("Item %1").arg(i);
        t->setUID(QStringLiteral("Text%1").arg(i + 100));
        t->setLeft(i % 500);
        t->setTop(0);
        t->setWidth(40);
        t->setHeight(12);
        band->AppendItem(t);
    }
}

struct Fixture {
    QTemporaryDir dir;
    QString dbPath;
    FakeSurface surface;
    std::unique_ptr<OXB_PrintKit::DesignerCC> panel;

    explicit Fixture(int items)
    {
        dbPath = makeDatabase(dir.filePath(QStringLiteral("bench.db")));
        panel = std::make_unique<OXB_PrintKit::DesignerCC>(&surface);
        panel->WindowBounds = [] { return QRect(0, 0, 800, 600); };
        panel->NewConnection(source(dbPath));
        fill(surface, items);
    }
};

} // namespace

static void BM_UndoAdd(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state)
        f.surface.UndoAdd(QStringLiteral("Move"));
    state.counters["items"] = double(state.range(0));
    state.SetLabel("goal: <= 5 ms at 2,000 items");
}
BENCHMARK(BM_UndoAdd)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_OpenReport(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    const QString file = f.dir.filePath(QStringLiteral("big.vorlen_report"));
    f.panel->AskSaveFileName = [&](const QString&) { return file; };
    if (!f.panel->SaveReport()) {
        state.SkipWithError("the report could not be saved");
        return;
    }
    FakeSurface other;
    OXB_PrintKit::DesignerCC reader(&other);
    for (auto _ : state) {
        if (!reader.OpenReport(file)) {
            state.SkipWithError("the report did not open");
            return;
        }
    }
    state.counters["items"] = double(state.range(0));
    state.SetLabel("goal: <= 300 ms at 5,000 items");
}
BENCHMARK(BM_OpenReport)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompter quiet;
    platform::setPrompter(&quiet);
    OXB_PrintKit::EnsureDictStyles();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::setPrompter(nullptr);
    return 0;
}
