#include "report/render/CSVRenderer.h"
#include "report/render/ZRP_CSVDocument.h"

#include "report/pages/GroupItem.h"
#include "report/pages/Page.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/TextItem.h"

#include "FullDisk.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// An output band instance as the report run places it: a group that answers
// its band kind through its name lookup.
class Band : public GroupItem {
public:
    explicit Band(const QString& kind, QStringList texts = {})
        : m_kind(kind)
    {
        for (const QString& t : texts)
            Append(std::make_shared<TextItem>(t, 0, 0, 50, 10));
    }

protected:
    bool LookupProperty(const QString& name, QVariant& value) const override
    {
        if (name.compare(QLatin1String("GroupType"), Qt::CaseInsensitive) == 0) {
            value = m_kind;
            return true;
        }
        return GroupItem::LookupProperty(name, value);
    }

private:
    QString m_kind;
};

QByteArray renderCsv(const Document& doc, const QString& path)
{
    CSVRenderer renderer(path);
    View view;
    view.Scale = 1;
    doc.Render(&renderer, view);
    return readAll(path);
}

} // namespace

TEST(CSVDocument, FieldsFollowRfc4180)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZRP_CSVDocument::CommaEscapedString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CSVDocument, WritesRowsByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    ZRP_CSVDocument doc;
    doc.setCell(0, 0, QStringLiteral(" x "));          // trimmed
    doc.setCell(0, 1, QStringLiteral("a,b"));
    doc.setCell(1, 0, QString());                      // only an empty cell: no line
    doc.setCell(2, 0, QString());
    doc.setCell(2, 1, QString());                      // two empty cells: a lone comma
    doc.setCell(3, 0, QStringLiteral("Grüße \"q\""));
    ASSERT_TRUE(doc.ExportFile(path, true));
    EXPECT_EQ(readAll(path), QByteArray("x,\"a,b\"\r\n,\r\n\"Gr\xC3\xBC\xC3\x9F" "e \"\"q\"\"\"\r\n"));
    EXPECT_EQ(doc.Cell(0, 0), QStringLiteral("x"));
    EXPECT_EQ(doc.Cell(9, 9), QString());
}

TEST(CSVDocument, AppendsOrReplacesAndReportsFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    writeAll(path, "old\r\n");
    ZRP_CSVDocument doc;
    doc.setCell(0, 0, QStringLiteral("new"));
    ASSERT_TRUE(doc.ExportFile(path, false));
    EXPECT_EQ(readAll(path), QByteArray("old\r\nnew\r\n"));
    ASSERT_TRUE(doc.ExportFile(path, true));
    EXPECT_EQ(readAll(path), QByteArray("new\r\n"));
    EXPECT_FALSE(doc.ExportFile(dir.filePath(QStringLiteral("no/such/folder/out.csv")), true));
    EXPECT_FALSE(doc.ExportFile(QString(), true));   // no file and no CSVFile
}

// Replacing and appending on a full disk: the old file keeps its bytes, and
// the reason reaches the error the renderer raises.
TEST(CSVDocument, AFullDiskKeepsTheOldFile)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    testsupport::FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    const QString path = disk.filePath(QStringLiteral("export.csv"));
    writeAll(path, "old,row\r\n");
    disk.fill();
    ZRP_CSVDocument doc;
    doc.setCell(0, 0, QStringLiteral("new"));
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "replacing" : "appending");
        EXPECT_FALSE(doc.ExportFile(path, overwrite));
        EXPECT_TRUE(doc.ExportError().contains(QStringLiteral("No space left on device")))
            << doc.ExportError().toStdString();
        EXPECT_EQ(readAll(path), QByteArray("old,row\r\n"));
        EXPECT_EQ(disk.entries(), (QStringList{QStringLiteral("export.csv"), testsupport::FullDisk::fillerName()}));
    }

    Document report;
    auto page = std::make_shared<Page>(600, 800);
    page->Append(std::make_shared<Band>(QStringLiteral("Body"), QStringList{"cell"}));
    report.AppendPage(page);
    try {
        renderCsv(report, path);
        ADD_FAILURE() << "no error raised";
    } catch (const platform::IOException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("No space left on device"))) << e.what();
    }
    EXPECT_EQ(readAll(path), QByteArray("old,row\r\n"));
}

TEST(CSVDocument, ReadsBackWhatItWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.csv"));
    const QStringList texts{QStringLiteral("a,b"), QStringLiteral("say \"hi\""), QStringLiteral("line\r\nbreak"),
        QStringLiteral("lf\nonly"), QStringLiteral("back\\slash,"), QStringLiteral("\"")};
    ZRP_CSVDocument doc;
    for (int i = 0; i < texts.size(); ++i) {
        doc.setCell(i, 0, texts.at(i));
        doc.setCell(i, 1, QStringLiteral("tail"));
    }
    ASSERT_TRUE(doc.ExportFile(path, true));
    const auto back = ZRP_CSVDocument::FromFile(path, false);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->RowCount(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(back->Cell(i, 0), texts.at(i)) << i;
        EXPECT_EQ(back->Cell(i, 1), QStringLiteral("tail")) << i;
    }
    EXPECT_EQ(back->CSVFile, path);
}

TEST(CSVDocument, ReaderEdgeCases)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    const struct { QByteArray data; QList<QStringList> rows; } cases[] = {
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\rc,d", {{"a", "b"}, {"c", "d"}}},
        {"x,y", {{"x", "y"}}},
        {"x,", {{"x", ""}}},
        {"a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
        {"\"q\r\nq\",z\r\n", {{"q\r\nq", "z"}}},
        {"ab\"c,d\"e\r\n", {{"abc,de"}}},
        {" untrimmed ,\"\"\r\n", {{" untrimmed ", ""}}},
    };
    for (const auto& c : cases) {
        writeAll(path, c.data);
        ZRP_CSVDocument doc;
        ASSERT_TRUE(doc.ImportFile(path, false));
        ASSERT_EQ(doc.RowCount(), c.rows.size()) << c.data.constData();
        for (int r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(doc.GetRowAsArray(r, false).mid(0, c.rows[r].size()), c.rows[r]) << c.data.constData();
    }
    // A line end split over a large file still ends one line only.
    QByteArray big(511, 'x');
    big += "\r\nlast\r\n";
    writeAll(path, big);
    ZRP_CSVDocument doc;
    ASSERT_TRUE(doc.ImportFile(path, false));
    EXPECT_EQ(doc.RowCount(), 2);

    EXPECT_FALSE(doc.ImportFile(dir.filePath(QStringLiteral("missing.csv")), false));
    EXPECT_EQ(doc.RowCount(), 0);
    EXPECT_EQ(ZRP_CSVDocument::FromFile(dir.filePath(QStringLiteral("missing.csv")), false), nullptr);
}

TEST(CSVDocument, HeaderRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.csv"));
    writeAll(path, "Name,Total\r\nann,3\r\nbob,4\r\n");
    ZRP_CSVDocument doc;
    ASSERT_TRUE(doc.ImportFile(path, true));
    EXPECT_EQ(doc.RowCount(), 2);
    EXPECT_EQ(doc.Cell(0, 0), QStringLiteral("ann"));
    EXPECT_EQ(doc.Cell(1, QStringLiteral("NAME")), QStringLiteral("bob"));
    EXPECT_EQ(doc.Cell(1, QStringLiteral("total")), QStringLiteral("4"));
    EXPECT_THROW(doc.Cell(0, QStringLiteral("nope")), platform::KeyNotFoundException);
    EXPECT_EQ(doc.ColumnList(), (QStringList{"Name", "Total"}));
    EXPECT_EQ(doc.GetRowAsArray(1, true), (QStringList{"2", "bob", "4"}));
    EXPECT_EQ(doc.GetRowAsArray(7, true), QStringList{QString()});
    ASSERT_TRUE(doc.ExportFile(QString(), true));   // back to CSVFile, header first
    EXPECT_EQ(readAll(path), QByteArray("Name,Total\r\nann,3\r\nbob,4\r\n"));
    EXPECT_TRUE(doc.HasHeaderRow());

    doc.setHasHeaderRow(false);
    EXPECT_EQ(doc.ColumnList(), (QStringList{"1", "2"}));
    EXPECT_EQ(doc.GetHeaderNames(), (QStringList{"0", "1"}));
    EXPECT_EQ(doc.Cell(0, QStringLiteral("Name")), QString());

    ZRP_CSVDocument empty;
    EXPECT_EQ(empty.RowCount(), 0);
    empty.setHasHeaderRow(true);
    EXPECT_EQ(empty.RowCount(), -1);
}

TEST(CSVRenderer, OneLinePerBodyBandWithoutHeadersAndFooters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    Document doc;
    auto page1 = std::make_shared<Page>(600, 800);
    page1->Append(std::make_shared<Band>(QStringLiteral("ReportHeader"), QStringList{"Title"}));
    page1->Append(std::make_shared<Band>(QStringLiteral("header"), QStringList{"Page 1"}));
    page1->Append(std::make_shared<Band>(QStringLiteral("Break"), QStringList{"Group A"}));
    auto body = std::make_shared<Band>(QStringLiteral("Body"), QStringList{" ann ", "1,5", "x"});
    body->Append(std::make_shared<RectItem>(0, 0, 10, 10));   // non-text items add nothing
    page1->Append(body);
    page1->Append(std::make_shared<Band>(QStringLiteral("Body"), QStringList{""}));        // no line
    page1->Append(std::make_shared<Band>(QStringLiteral("Body"), QStringList{"", ""}));    // lone comma
    page1->Append(std::make_shared<Band>(QStringLiteral("FOOTER"), QStringList{"p. 1"}));
    auto page2 = std::make_shared<Page>(600, 800);
    page2->Append(std::make_shared<Band>(QStringLiteral("Trailing"), QStringList{"Total", "6"}));
    page2->Append(std::make_shared<Band>(QStringLiteral("ReportFooter"), QStringList{"End"}));
    doc.AppendPage(page1);
    doc.AppendPage(page2);
    EXPECT_EQ(renderCsv(doc, path), QByteArray("Group A\r\nann,\"1,5\",x\r\n,\r\nTotal,6\r\n"));
}

TEST(CSVRenderer, LooseTextsAndNestedGroupsShareTheCurrentRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    Document doc;
    auto page = std::make_shared<Page>(600, 800);
    page->Append(std::make_shared<TextItem>(QStringLiteral("before"), 0, 0, 10, 10));   // row 0
    page->Append(std::make_shared<Band>(QStringLiteral("Body"), QStringList{"a"}));
    page->Append(std::make_shared<TextItem>(QStringLiteral("loose"), 0, 0, 10, 10));    // row of the last group
    auto outer = std::make_shared<Band>(QStringLiteral("Body"), QStringList{"outer"});
    outer->Append(std::make_shared<GroupItem>(0, 0, ItemList{std::make_shared<TextItem>(QStringLiteral("inner"), 0, 0, 10, 10)}));
    page->Append(outer);
    doc.AppendPage(page);
    EXPECT_EQ(renderCsv(doc, path), QByteArray("before\r\na,loose\r\ninner,outer\r\n"));
}

TEST(CSVRenderer, AnEmptyExportReplacesTheFileAndFailuresAreReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    writeAll(path, "stale\r\n");
    Document doc;
    auto page = std::make_shared<Page>(600, 800);
    page->Append(std::make_shared<Band>(QStringLiteral("Header"), QStringList{"only a header"}));
    doc.AppendPage(page);
    EXPECT_EQ(renderCsv(doc, path), QByteArray());
    EXPECT_TRUE(QFile::exists(path));

    CSVRenderer renderer(dir.filePath(QStringLiteral("no/such/folder/export.csv")));
    View view;
    view.Scale = 1;
    EXPECT_THROW(doc.Render(&renderer, view), platform::IOException);
}
