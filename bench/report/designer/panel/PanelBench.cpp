// The designer panel's hot paths: recording an undo snapshot of a large
// report and opening a large report file, on the real work area (design
// canvas, tree and property inspector), as the designer window has them.
#include "platform/Prompter.h"
#include "platform/db/SQLiteDatabase.h"
#include "report/design/DictStyles.h"
#include "report/design/PrintText.h"
#include "report/designer/canvas/DesignCanvas.h"
#include "report/designer/host/ccOXB_Scroller.h"
#include "report/designer/inspector/OXB_PropertyListCC.h"
#include "report/designer/panel/CanvasDesignSurface.h"
#include "report/designer/panel/DesignerCC.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
void fill(OXB_PrintKit::IDesignSurface& surface, int count)
{
    const OXB_PrintKit::BandList& bands = surface.aroBands();
    for (int i = 0; i < count; ++i) {
        const auto& band = bands.at(i % bands.size());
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

// The designer window's work area: the canvas in its scroller, the tree, the
// property grid and the panel over them.
struct Designer {
    std::unique_ptr<OXB_PrintKit::ccOXB_Scroller> host;
    std::unique_ptr<OXB_PrintKit::CanvasDesignSurface> surface;
    std::unique_ptr<OXB_PropertyListKit::OXB_PropertyListCC> grid;
    std::shared_ptr<OXB_PrintKit::GridPropertyInspector> inspector;
    std::unique_ptr<OXB_PrintKit::DesignerCC> panel;

    explicit Designer(const QString& dbPath)
    {
        host = std::make_unique<OXB_PrintKit::ccOXB_Scroller>();
        surface = std::make_unique<OXB_PrintKit::CanvasDesignSurface>(host.get());
        grid = std::make_unique<OXB_PropertyListKit::OXB_PropertyListCC>();
        inspector = std::make_shared<OXB_PrintKit::GridPropertyInspector>(grid.get(), surface.get());
        host->setPropertyList(inspector);
        panel = std::make_unique<OXB_PrintKit::DesignerCC>(surface.get());
        panel->WindowBounds = [] { return QRect(0, 0, 800, 600); };
        OXB_PrintKit::ConnectDesignerPanel(*panel, *host, grid.get());
        panel->Open();
        panel->NewConnection(source(dbPath));
    }
    ~Designer()
    {
        panel.reset();
        inspector.reset();
        surface.reset();
        host.reset();
        grid.reset();
    }
};

struct Fixture {
    QTemporaryDir dir;
    QString dbPath;
    std::unique_ptr<Designer> designer;

    explicit Fixture(int items)
    {
        dbPath = makeDatabase(dir.filePath(QStringLiteral("bench.db")));
        designer = std::make_unique<Designer>(dbPath);
        fill(*designer->surface, items);
    }
};

qsizetype itemCount(const OXB_PrintKit::BandList& bands)
{
    qsizetype n = 0;
    for (const auto& b : bands)
        n += b->Items().size();
    return n;
}

} // namespace

static void BM_UndoAdd(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state)
        f.designer->surface->UndoAdd(QStringLiteral("Move"));
    state.counters["items"] = double(state.range(0));
    state.SetLabel("goal: <= 5 ms at 2,000 items");
}
BENCHMARK(BM_UndoAdd)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_OpenReport(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    const QString file = f.dir.filePath(QStringLiteral("big.vorlen_report"));
    f.designer->panel->AskSaveFileName = [&](const QString&) { return file; };
    if (!f.designer->panel->SaveReport()) {
        state.SkipWithError("the report could not be saved");
        return;
    }
    const qsizetype saved = itemCount(f.designer->surface->aroBands());
    Designer reader(f.dbPath);
    for (auto _ : state) {
        if (!reader.panel->OpenReport(file)) {
            state.SkipWithError("the report did not open");
            return;
        }
    }
    if (itemCount(reader.surface->aroBands()) != saved) {
        state.SkipWithError("the opened report does not hold the saved items");
        return;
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
