#include "FullDisk.h"
#include "PanelSupport.h"

#include "platform/PrinterSetup.h"
#include "platform/db/SQLiteDatabase.h"
#include "report/data/ConnectionSection.h"
#include "report/data/QueryCondition.h"

#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

using namespace paneltest;
using platform::JSONItem;
using Json = nlohmann::ordered_json;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The definition without its window bounds, for comparisons.
Json comparable(const JSONItem& report)
{
    Json j = OXB_PrintKit::ToJson(report);
    j.erase("Window");
    j.erase("Name");
    return j;
}

qint64 customerRows(const QString& dbPath)
{
    auto db = platform::db::Database::create();
    db->DatabaseFile = dbPath;
    EXPECT_TRUE(db->Connect());
    auto rs = db->SQLSelect(QStringLiteral("SELECT COUNT(*) FROM Customers"));
    const qint64 n = rs ? rs->IdxField(1).toLongLong() : -1;
    db->Close();
    return n;
}

} // namespace

class ReportFileTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        connect();
        file = dir.filePath(QStringLiteral("orders.vorlen_report"));
        panel->AskSaveFileName = [this](const QString& suggestion) {
            suggestions << suggestion;
            return answer;
        };
    }
    // A definition text with the connection of the test database.
    QByteArray definition(const std::function<void(Json&)>& edit)
    {
        Json j = OXB_PrintKit::ToJson(panel->BuildReportJSON());
        edit(j);
        return QByteArray::fromStdString(j.dump());
    }
    // Opens the text in a second panel over its own surface.
    bool openText(const QByteArray& text)
    {
        writeFile(file, text);
        return panel->OpenReport(file);
    }

    QString file;
    QString answer;
    QStringList suggestions;
};

// ---------------------------------------------------------------- writer

TEST_F(ReportFileTest, DefinitionHoldsEverySectionInItsForm)
{
    const QString text = panel->BuildReportJSON().ToString();
    EXPECT_TRUE(text.startsWith("{\"FileVersion\":2,\"VorlenVersion\":\"2.0.9\",\"Name\":\"\",\"SQL\":"));
    EXPECT_TRUE(text.contains("\"PageWidth\":612.0")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"PageLeftMargin\":36.0"));
    EXPECT_TRUE(text.contains("\"Window\":[10,20,800,600]"));
    EXPECT_TRUE(text.contains("\"WhereConditions\":{}"));
    EXPECT_TRUE(text.contains("\"db\":\"sqlite\",\"dbFile\":"));
    EXPECT_FALSE(text.contains("\"Setup\""));
    EXPECT_TRUE(text.contains("\"DBInfo\":{"));
    EXPECT_TRUE(text.contains("\"Name\":\"DefaultStyle\""));

    surface.bands.clear();
    panel->setPrinterSetup(std::make_shared<platform::PrinterSetup>());
    const QString bare = panel->BuildReportJSON().ToString();
    EXPECT_TRUE(bare.contains("\"Bands\":{}"));
    EXPECT_TRUE(bare.contains("\"Setup\":{\"PrinterSetupOS\":\"Win\",\"SetupString\":"));

    DesignerCC unconnected(&surface);
    EXPECT_THROW(unconnected.BuildReportJSON(), platform::NilObjectException);
}

// ---------------------------------------------------------------- saving and round trips

TEST_F(ReportFileTest, SaveWritesIndentedAndSaveAsCompactAndBothLoadAlike)
{
    answer = file;
    const Json before = comparable(panel->BuildReportJSON());
    ASSERT_TRUE(panel->SaveReport());
    EXPECT_EQ(suggestions, QStringList{"MyReport"});
    const QByteArray indented = readFile(file);
    EXPECT_TRUE(indented.startsWith("{\n  \"FileVersion\":2,\n  \"VorlenVersion\":\"2.0.9\",\n"));
    EXPECT_TRUE(indented.endsWith("\n}"));
    EXPECT_EQ(surface.name, "orders.vorlen_report");
    EXPECT_EQ(panel->UndoCount(), 0);
    EXPECT_FALSE(panel->IsChanged());
    EXPECT_TRUE(titles.last().endsWith(" - orders.vorlen_report"));
    // The first save of a new report names the file it went to.
    EXPECT_TRUE(indented.contains("\"Name\":\"orders.vorlen_report\"")) << indented.left(200).toStdString();

    // A second save writes the same file without asking, under the same Name.
    surface.changeMargins(20);
    EXPECT_TRUE(panel->IsChanged());
    ASSERT_TRUE(panel->SaveReport());
    EXPECT_EQ(suggestions.size(), 1);
    EXPECT_TRUE(readFile(file).contains("\"Name\":\"orders.vorlen_report\""));
    EXPECT_FALSE(panel->IsChanged());

    FakeSurface other;
    DesignerCC reader(&other);
    ASSERT_TRUE(reader.OpenReport(file));
    const Json indentedLoad = comparable(reader.BuildReportJSON());
    EXPECT_EQ(other.left, 20);

    const QString compactFile = dir.filePath(QStringLiteral("compact.vorlen_report"));
    answer = compactFile;
    ASSERT_TRUE(panel->SaveReportAs());
    EXPECT_FALSE(readFile(compactFile).contains('\n'));
    EXPECT_EQ(surface.name, "compact.vorlen_report");
    ASSERT_TRUE(reader.OpenReport(compactFile));
    EXPECT_EQ(comparable(reader.BuildReportJSON()), indentedLoad);
    EXPECT_EQ(reader.UndoCount(), 0);
    EXPECT_FALSE(reader.IsChanged());
    EXPECT_EQ(other.bands.size(), 5);
    Json expected = before;
    expected["PageLayout"]["PageLeftMargin"] = 20.0;
    EXPECT_EQ(indentedLoad["PageLayout"], expected["PageLayout"]);
    EXPECT_EQ(indentedLoad["Bands"], expected["Bands"]);
}

TEST_F(ReportFileTest, CancelledSaveChangesNothing)
{
    surface.changeMargins(20);
    titles.clear();
    EXPECT_FALSE(panel->SaveReport());
    EXPECT_FALSE(panel->SaveReportAs());
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_EQ(panel->UndoCount(), 1);
    EXPECT_TRUE(surface.path.isEmpty());
}

TEST_F(ReportFileTest, FailedSavesAreReportedAndNothingCountsAsSaved)
{
    answer = file;
    ASSERT_TRUE(panel->SaveReport());
    const QString storedPath = surface.path;
    surface.changeMargins(20);

    // A folder stands where the new file should go.
    const QString folder = dir.filePath(QStringLiteral("taken.vorlen_report"));
    ASSERT_TRUE(QDir().mkpath(folder));
    answer = folder;
    EXPECT_FALSE(panel->SaveReportAs());
    EXPECT_EQ(surface.path, storedPath);
    EXPECT_EQ(surface.name, "orders.vorlen_report");
    EXPECT_EQ(panel->UndoCount(), 1);
    EXPECT_TRUE(panel->IsChanged());
    ASSERT_FALSE(ask.dialogs.isEmpty());
    EXPECT_EQ(ask.dialogs.last().message, "The report could not be saved.");

    // The report's own file replaced by a folder: the plain save fails alike.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    const int dialogs = ask.dialogs.size();
    EXPECT_FALSE(panel->SaveReport());
    EXPECT_EQ(ask.dialogs.size(), dialogs + 1);
    EXPECT_EQ(panel->UndoCount(), 1);
}

// Saving on a full disk: the report file keeps its bytes, the user is told
// why, and the report still counts as changed (the title keeps its mark).
TEST_F(ReportFileTest, AFullDiskKeepsTheReportFileAndTheChangedMark)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    testsupport::FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    answer = disk.filePath(QStringLiteral("orders.vorlen_report"));
    ASSERT_TRUE(panel->SaveReport());
    const QByteArray old = readFile(answer);
    ASSERT_FALSE(old.isEmpty());
    surface.changeMargins(20);
    disk.fill();
    titles.clear();
    const qsizetype dialogs = ask.dialogs.size();

    EXPECT_FALSE(panel->SaveReport());
    EXPECT_FALSE(panel->SaveReportAs());
    EXPECT_EQ(readFile(answer), old);
    EXPECT_EQ(disk.entries(), (QStringList{testsupport::FullDisk::fillerName(), QStringLiteral("orders.vorlen_report")}))
        << "no temporary file is left";
    ASSERT_EQ(ask.dialogs.size(), dialogs + 2) << "each failed save is told";
    for (qsizetype i = dialogs; i < ask.dialogs.size(); ++i) {
        EXPECT_EQ(ask.dialogs[i].message, "The report could not be saved.");
        EXPECT_TRUE(ask.dialogs[i].explanation.contains(QStringLiteral("No space left on device")))
            << ask.dialogs[i].explanation.toStdString();
    }
    EXPECT_EQ(panel->UndoCount(), 1);
    EXPECT_TRUE(panel->IsChanged());
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_EQ(surface.name, "orders.vorlen_report");
}

TEST_F(ReportFileTest, SaveAsksAgainWhenTheStoredFolderIsGone)
{
    surface.path = dir.filePath(QStringLiteral("gone/old.vorlen_report"));
    answer = file;
    ASSERT_TRUE(panel->SaveReport());
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_EQ(suggestions.at(0), panel->oDBWrapper->DatabaseName());
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(ReportFileTest, SaveReportTextLeavesPathAndTitleAlone)
{
    surface.changeMargins(20);
    titles.clear();
    const QString text = panel->SaveReportText();
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_TRUE(text.startsWith("{\"FileVersion\":2"));
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_TRUE(surface.path.isEmpty());
    EXPECT_EQ(panel->UndoCount(), 0);
}

// ---------------------------------------------------------------- older files

TEST_F(ReportFileTest, OldFilesShiftItemsAndSplitOldMargins)
{
    const QByteArray old = definition([](Json& j) {
        j.erase("VorlenVersion");
        j["PageLayout"] = {{"PageWidth", 612.0}, {"PageHeight", 792.0}, {"PageLeftRightMargin", 72.0},
                           {"PageTopBottomMargin", 144.0}};
        for (auto& band : j["Bands"])
            for (auto& it : band["Items"])
                it["position"][0] = 100.0;
    });
    ASSERT_TRUE(openText(old));
    EXPECT_EQ(surface.left, 36);
    EXPECT_EQ(surface.right, 36);
    EXPECT_EQ(surface.top, 72);
    EXPECT_EQ(surface.bottom, 72);
    EXPECT_EQ(bandOf(surface.bands, "Header")->Items().at(0)->Left(), 64);

    const QByteArray current = definition([](Json& j) {
        j["PageLayout"] = {{"PageWidth", 612.0}, {"PageHeight", 792.0}, {"PageLeftMargin", 10.0},
                           {"PageLeftRightMargin", 72.0}};
        for (auto& band : j["Bands"])
            for (auto& it : band["Items"])
                it["position"][0] = 100.0;
    });
    ASSERT_TRUE(openText(current));
    EXPECT_EQ(surface.width, 612);
    EXPECT_EQ(surface.left, 10);
    EXPECT_EQ(surface.right, 0);
    EXPECT_EQ(bandOf(surface.bands, "Header")->Items().at(0)->Left(), 100);
}

TEST_F(ReportFileTest, GrandSummaryTrailingIsTheReportFooterAndNoFileVersionReadsTheOldSchema)
{
    const QByteArray old = definition([](Json& j) {
        j.erase("FileVersion");
        j.erase("DBInfo");
        j["Tables"] = Json::object();
        for (auto& band : j["Bands"])
            if (band["type"] == "ReportFooter")
                band["type"] = "GRAND Summary Trailing";
    });
    ASSERT_TRUE(openText(old));
    EXPECT_EQ(bandTypes(surface.bands),
              (QStringList{"ReportHeader", "Header", "Body", "Footer", "ReportFooter"}));
    EXPECT_EQ(panel->oDBWrapper->ListTablesAndViews().size(), 3);
}

TEST_F(ReportFileTest, PrinterSetupSectionsFollowTheirPlatform)
{
    auto setup = std::make_shared<platform::PrinterSetup>();
    setup->setPrinterName(QStringLiteral("Office"));
    panel->setPrinterSetup(setup);
    const QByteArray win = panel->BuildReportJSON().toUtf8();
    ASSERT_TRUE(openText(win));
    ASSERT_TRUE(panel->PrinterSetup());
    EXPECT_EQ(panel->PrinterSetup()->PrinterName(), "Office");
    EXPECT_EQ(panel->UndoCount(), 0); // freshly opened: unchanged

    // A report without a set-up of its own (none, an empty platform, another
    // platform) leaves the panel without one, whatever the report before had.
    const struct {
        const char* what;
        std::function<void(Json&)> edit;
    } without[] = {
        {"no Setup", [](Json& j) { j.erase("Setup"); }},
        {"empty platform", [](Json& j) { j["Setup"] = {{"PrinterSetupOS", ""}}; }},
        {"another platform", [](Json& j) { j["Setup"] = {{"PrinterSetupOS", "Mac"}}; }},
    };
    for (const auto& c : without) {
        SCOPED_TRACE(c.what);
        panel->setPrinterSetup(setup);
        ASSERT_TRUE(openText(definition(c.edit)));
        EXPECT_FALSE(panel->PrinterSetup());
        EXPECT_FALSE(panel->BuildReportJSON().toUtf8().contains("\"Setup\""));
        EXPECT_EQ(panel->UndoCount(), 0);
    }
}

TEST_F(ReportFileTest, WindowStylesAndConditionSections)
{
    QRect suggested;
    panel->WindowSuggestion = [&](const QRect& r) { suggested = r; };
    ASSERT_TRUE(openText(definition([](Json& j) {
        j["Styles"] = Json::object();
        j["WhereConditions"] = Json::object();
    })));
    EXPECT_EQ(suggested, QRect(10, 20, 800, 600));
    ASSERT_TRUE(OXB_PrintKit::DictStyles());
    EXPECT_TRUE(OXB_PrintKit::DictStyles()->HasKey("DefaultStyle"));

    OXB_DatabaseKit::QueryCondition c;
    c.Field = "Customers.City";
    c.Operator = "=";
    c.Value = "Paris";
    ASSERT_TRUE(openText(definition([&](Json& j) { j["WhereConditions"] = Json::array({c.SerializeJSON()}); })));
    ASSERT_EQ(panel->oDBWrapper->oDBInfo->aroQueryConditions.size(), 1);
    EXPECT_EQ(panel->oDBWrapper->oDBInfo->aroQueryConditions.at(0)->Value, "Paris");

    // A short window array stops the open, which then leaves a clean report.
    EXPECT_FALSE(openText(definition([](Json& j) { j["Window"] = {10, 20}; })));
    EXPECT_TRUE(surface.path.isEmpty());
    EXPECT_EQ(ask.dialogs.last().message, "Invalid File");
}

// ---------------------------------------------------------------- band fix-ups

TEST_F(ReportFileTest, BandLoaderAddsMissingHeaderAndFooter)
{
    struct Case {
        const char* name;
        Json bands;
        QStringList types;
        QVector<double> tops;
    };
    const Case cases[] = {
        {"empty array", Json::array(), {"ReportHeader", "ReportFooter"}, {18, 0}},
        {"empty object", Json::object(), {"ReportHeader", "ReportFooter"}, {18, 0}},
        {"no footer",
         Json::array({{{"type", "ReportHeader"}, {"top", 0.0}, {"height", 50.0}},
                      {{"type", "Body"}, {"top", 50.0}, {"height", 100.7}}}),
         {"ReportHeader", "Body", "ReportFooter"},
         {0, 50, 150}},
        {"no header",
         Json::array({{{"type", "Body"}, {"top", 0.0}, {"height", 100.0}},
                      {{"type", "ReportFooter"}, {"top", 100.0}, {"height", 40.0}}}),
         {"ReportHeader", "Body", "ReportFooter"},
         {18, 60, 160}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(openText(definition([&](Json& j) { j["Bands"] = c.bands; }))) << c.name;
        EXPECT_EQ(bandTypes(surface.bands), c.types) << c.name;
        for (qsizetype i = 0; i < c.tops.size(); ++i)
            EXPECT_EQ(surface.bands.at(i)->Top(), c.tops.at(i)) << c.name << " band " << i;
        for (const auto& b : surface.bands)
            EXPECT_EQ(b->Width(), 540) << c.name;
    }
    ASSERT_TRUE(openText(definition([](Json& j) { j.erase("Bands"); })));
    EXPECT_TRUE(surface.bands.isEmpty());
}

TEST_F(ReportFileTest, AStoredWidthIsReplacedByThePrintableWidth)
{
    ASSERT_TRUE(openText(definition([](Json& j) {
        j["Bands"] = Json::array({{{"type", "Body"}, {"top", 0.0}, {"height", 100.0}, {"width", 200.0}}});
        j["PageLayout"]["PageWidth"] = 700.0;
    })));
    EXPECT_EQ(bandOf(surface.bands, "Body")->Width(), 628);
    EXPECT_EQ(bandOf(surface.bands, "ReportHeader")->Width(), 540);
}

TEST_F(ReportFileTest, ReportHeaderFixAsksAndKeepsTheFirstHeader)
{
    const Json bands = Json::array({{{"type", "ReportHeader"}, {"index", 0}, {"top", 9.0}, {"height", 50.0}},
                                    {{"type", "ReportHeader"}, {"index", 1}, {"top", 0.0}, {"height", 40.0}},
                                    {{"type", "Body"}, {"top", 0.0}, {"height", 100.0}}});
    auto fixed = [&](platform::DialogButton button) {
        ask.answers.push_back(button);
        JSONItem report = JSONItem::parse(QByteArray::fromStdString(Json{{"Bands", bands}}.dump()));
        panel->ReportHeaderFix(report);
        return OXB_PrintKit::ToJson(report)["Bands"];
    };
    const Json repaired = fixed(platform::DialogButton::Action);
    ASSERT_EQ(repaired.size(), 2u);
    EXPECT_EQ(repaired[0]["top"], 0.0);
    EXPECT_EQ(repaired[1]["type"], "Body");
    EXPECT_EQ(repaired[1]["top"], 50.0);
    EXPECT_EQ(ask.dialogs.last().message, "Multiple ReportHeader Bands Found");
    EXPECT_EQ(fixed(platform::DialogButton::Cancel), bands);
    EXPECT_EQ(fixed(platform::DialogButton::None), bands);

    Json noFirst = bands;
    noFirst[0]["index"] = 2;
    ask.answers.push_back(platform::DialogButton::Action);
    JSONItem report = JSONItem::parse(QByteArray::fromStdString(Json{{"Bands", noFirst}}.dump()));
    EXPECT_TRUE(panel->ReportHeaderFix(report));
    EXPECT_EQ(OXB_PrintKit::ToJson(report)["Bands"].size(), 1u);

    const int asked = ask.dialogs.size();
    JSONItem single = JSONItem::parse(QByteArray::fromStdString(Json{{"Bands", Json::array({bands[0]})}}.dump()));
    EXPECT_FALSE(panel->ReportHeaderFix(single));
    EXPECT_EQ(ask.dialogs.size(), asked);
}

// ---------------------------------------------------------------- opening outcomes

TEST_F(ReportFileTest, OpeningOutcomes)
{
    answer = file;
    ASSERT_TRUE(panel->SaveReport());
    const QByteArray good = readFile(file);
    const QString goodPath = surface.path;
    int toolbar = 0;
    panel->PerformUpdateToolbar = [&] { ++toolbar; };

    // A missing file: a new report, nothing else.
    EXPECT_FALSE(panel->OpenReport(dir.filePath("missing.vorlen_report")));
    EXPECT_EQ(surface.path, goodPath);
    EXPECT_EQ(toolbar, 1); // Init only

    struct Case {
        const char* name;
        QByteArray text;
        bool result;
        const char* message; // last dialog, "" for none
    };
    const Case cases[] = {
        {"empty file", "", false, "Invalid File"},
        {"not JSON", "{\"Bands\":", false, "Invalid File"},
        {"array", "[1,2]", false, "Invalid File"},
        {"no connection", "{\"Bands\":[]}", false, "Invalid File"},
        {"other type", "{\"Connection\":{}}", true, ""},
        {"good", good, true, ""},
    };
    for (const auto& c : cases) {
        ask.dialogs.clear();
        toolbar = 0;
        const bool ok = openText(c.text);
        EXPECT_EQ(ok, c.result) << c.name;
        EXPECT_GE(toolbar, 1) << c.name;
        if (*c.message) {
            ASSERT_FALSE(ask.dialogs.isEmpty()) << c.name;
            EXPECT_EQ(ask.dialogs.last().message, QString::fromLatin1(c.message)) << c.name;
        } else {
            EXPECT_TRUE(ask.dialogs.isEmpty()) << c.name << " " << messages().join("; ").toStdString();
        }
        if (ok) {
            EXPECT_EQ(surface.name, "orders.vorlen_report") << c.name;
            EXPECT_EQ(panel->UndoCount(), 0) << c.name;
            EXPECT_FALSE(panel->IsChanged()) << c.name;
        } else {
            // A failed open leaves a clean report bound to no file.
            EXPECT_TRUE(surface.path.isEmpty()) << c.name;
            EXPECT_TRUE(surface.name.isEmpty()) << c.name;
            EXPECT_EQ(surface.bands.size(), 5) << c.name;
            EXPECT_EQ(panel->UndoCount(), 0) << c.name;
        }
    }
    EXPECT_TRUE(panel->oDBWrapper);
    EXPECT_EQ(panel->oDBWrapper->ListTablesAndViews().size(), 3);
}

// Files whose page cannot be printed, and server connections that lack what
// their form needs, are refused with their reason before anything connects.
TEST_F(ReportFileTest, UnprintablePagesAndIncompleteServerConnectionsAreInvalidFiles)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        const char* reasonHas;
    };
    auto page = [](double w, double h, double l, double r, double t, double b) {
        return [=](Json& j) {
            j["PageLayout"] = {{"PageWidth", w},       {"PageHeight", h},   {"PageLeftMargin", l},
                               {"PageRightMargin", r}, {"PageTopMargin", t}, {"PageBottomMargin", b}};
        };
    };
    const Case cases[] = {
        {"zero page", page(0, 792, 36, 36, 36, 36), "page size of 0 by 792"},
        {"negative page", page(-612, 792, 36, 36, 36, 36), "page size"},
        {"huge page", page(1e308, 792, 36, 36, 36, 36), "page size of 1e+308"},
        {"tiny page", page(71, 71, 0, 0, 0, 10), "page size"},
        {"margins wider than the page", page(612, 792, 400, 300, 36, 36), "leave no room"},
        {"margins taller than the page", page(612, 792, 36, 36, 400, 392), "leave no room"},
        {"negative margin", page(612, 792, -10, 36, 36, 36), "negative"},
        {"text page size", [](Json& j) { j["PageLayout"]["PageWidth"] = "wide"; }, "page size of 0"},
        {"server without user",
         [](Json& j) { j["Connection"] = {{"db", "PostgreSQL"}, {"host", "h"}, {"port", 5432}, {"name", "n"}}; },
         "Only SQLite data sources can be connected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ask.dialogs.clear();
        int asked = 0;
        panel->ConnectionDialog = [&](const QString&) {
            ++asked;
            return DesignerCC::DBWrapperPtr();
        };
        EXPECT_FALSE(openText(definition(c.edit)));
        EXPECT_EQ(asked, 0);
        ASSERT_EQ(ask.dialogs.size(), 1) << messages().join("; ").toStdString();
        EXPECT_EQ(ask.dialogs.last().message, QStringLiteral("Invalid File"));
        EXPECT_TRUE(ask.dialogs.last().explanation.contains(QString::fromLatin1(c.reasonHas)))
            << ask.dialogs.last().explanation.toStdString();
        EXPECT_FALSE(ask.dialogs.last().explanation.contains(QStringLiteral("Key:")));
        EXPECT_TRUE(surface.path.isEmpty());
    }
    // A page of one inch with room inside its margins opens.
    ask.dialogs.clear();
    EXPECT_TRUE(openText(definition(page(72, 72, 10, 10, 10, 10))));
    EXPECT_TRUE(ask.dialogs.isEmpty()) << messages().join("; ").toStdString();
}

TEST_F(ReportFileTest, CancelledConnectionDialogGivesConnectionError)
{
    int asked = 0;
    panel->ConnectionDialog = [&](const QString& form) {
        ++asked;
        EXPECT_EQ(form, "MySQL,db.example,3306,shop,ann");
        return DesignerCC::DBWrapperPtr();
    };
    const QByteArray server = R"({"Connection":{"db":"MySQL","host":"db.example","port":3306,"name":"shop","user":"ann"}})";
    EXPECT_FALSE(openText(server));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(panel->oDBWrapper);
    EXPECT_EQ(surface.source, nullptr); // never a source the panel let go
    EXPECT_TRUE(surface.path.isEmpty());
    EXPECT_EQ(ask.dialogs.last().message, "Connection Error");
    // Saving needs a source again.
    answer = file;
    EXPECT_FALSE(panel->SaveReport());
    EXPECT_EQ(ask.boxes.last(), "You are not connected to a database.");
    EXPECT_TRUE(suggestions.isEmpty());
    EXPECT_EQ(ask.dialogs.last().explanation, "Couldn't connect to the database.");
}

TEST_F(ReportFileTest, AnSQLiteFileThatIsGoneAsksForAnother)
{
    const QByteArray moved = definition([](Json& j) {
        j["Connection"]["dbFile"] = OXB_DatabaseKit::Base64Lines(QByteArrayLiteral("/nowhere/x.db")).toStdString();
    });
    const QString none = QStringLiteral("(SQLite: *** NO DATABASE FILE SELECTED ***)");
    ask.files.push_back(QString()); // cancelled
    EXPECT_TRUE(openText(moved));
    EXPECT_EQ(ask.fileDialogs, 1);
    // The title shows what is connected: nothing, not the file that is gone.
    EXPECT_TRUE(titles.last().contains(none)) << titles.last().toStdString();
    ask.files.push_back(dbPath);
    EXPECT_TRUE(openText(moved));
    EXPECT_EQ(panel->oDBWrapper->ListTablesAndViews().size(), 3);
    EXPECT_TRUE(titles.last().contains(QStringLiteral("(SQLite: ") + QFileInfo(dbPath).fileName() + u')'))
        << titles.last().toStdString();
    // A chosen file that is no database at all is called what it is.
    const QString noise = dir.filePath(QStringLiteral("noise.db"));
    QByteArray bytes(4096, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + 13) % 251);
    writeFile(noise, bytes);
    ask.dialogs.clear();
    ask.files.push_back(noise);
    EXPECT_TRUE(openText(moved));
    ASSERT_FALSE(ask.dialogs.isEmpty());
    EXPECT_EQ(ask.dialogs.first().message, "Connection Error");
    EXPECT_TRUE(ask.dialogs.first().explanation.startsWith("This file is not an SQLite database."))
        << ask.dialogs.first().explanation.toStdString();
    // The refused file is neither named as connected nor taken into the
    // report: a save keeps the file the report named.
    EXPECT_FALSE(titles.last().contains(QStringLiteral("noise.db"))) << titles.last().toStdString();
    EXPECT_TRUE(titles.last().contains(none)) << titles.last().toStdString();
    EXPECT_EQ(panel->oDBWrapper->SQLiteDatabaseFile(), QStringLiteral("/nowhere/x.db"));
}

// ---------------------------------------------------------------- hostile files

TEST_F(ReportFileTest, HostileFilesLeaveTheDataUntouched)
{
    const qint64 rows = customerRows(dbPath);
    ASSERT_EQ(rows, 1);
    const QByteArray dbBefore = readFile(dbPath);

    // Stored SQL that would write is never run; the statement is built anew.
    const QByteArray writer = definition([](Json& j) {
        j["SQL"] = "DELETE FROM Customers; DROP TABLE Orders";
        j["Connection"]["db"] = "SQLite";
    });
    ASSERT_TRUE(openText(writer));
    const QString rebuilt = panel->BuildReportJSON().Value("SQL").toString();
    EXPECT_FALSE(rebuilt.contains("DELETE"));
    panel->SaveReportText();
    EXPECT_EQ(customerRows(dbPath), rows);
    EXPECT_EQ(readFile(dbPath), dbBefore);

    // Deep nesting and huge files are refused before they are parsed.
    QByteArray deep = "{\"Connection\":{},\"Bands\":";
    deep += QByteArray(100, '[') + QByteArray(100, ']') + "}";
    EXPECT_FALSE(openText(deep));
    EXPECT_EQ(ask.dialogs.last().message, "Invalid File");
    EXPECT_TRUE(ask.dialogs.last().explanation.contains("64")) << ask.dialogs.last().explanation.toStdString();

    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(DesignerCC::kMaxReportFileBytes + 1));
    }
    EXPECT_FALSE(panel->OpenReport(file));
    EXPECT_TRUE(ask.dialogs.last().explanation.contains("MB"));
    EXPECT_TRUE(surface.path.isEmpty());

    // Brackets inside strings do not count as nesting.
    EXPECT_TRUE(DesignerCC::CheckReportText(QByteArray("{\"a\":\"") + QByteArray(200, '[') + "\"}").isEmpty());

    // Absurd page sizes are refused, not bounded into a page nobody can print.
    EXPECT_FALSE(openText(definition([](Json& j) {
        j["PageLayout"]["PageWidth"] = 1e300;
        j["PageLayout"]["PageHeight"] = "12abc";
    })));
    EXPECT_EQ(ask.dialogs.last().message, "Invalid File");
    EXPECT_TRUE(ask.dialogs.last().explanation.contains("page size")) << ask.dialogs.last().explanation.toStdString();
    EXPECT_TRUE(surface.path.isEmpty());
    EXPECT_EQ(customerRows(dbPath), rows);
}
