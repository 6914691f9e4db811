#include "PreviewTestSupport.h"
#include "ToolRun.h"

#include "report/render/ZRP_VorlenViewer.h"
#include "report/texts/TextConstants.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace previewtest;

namespace {

class PreviewSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        m_old = platform::setPrompter(&prompter);
        preview = std::make_unique<PreviewCC>();
        preview->setLauncher([this](const QString& path) { launched << path; });
    }
    void TearDown() override
    {
        preview.reset();
        platform::setPrompter(m_old);
    }

    ZRP_Vorlen::DocumentPtr document(const QList<QSizeF>& sizes)
    {
        auto doc = std::make_shared<ZRP_Vorlen::Document>();
        for (int i = 0; i < sizes.size(); ++i)
            doc->AppendPage(makePage(QStringLiteral("T"), i + 1, sizes[i]));
        return doc;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    PreviewPrompter prompter;
    std::unique_ptr<PreviewCC> preview;
    QStringList launched;

private:
    platform::Prompter* m_old = nullptr;
};

} // namespace

TEST_F(PreviewSaveTest, APdfHoldsEveryPageAtItsOwnSizeWhateverTheZoom)
{
    REQUIRE_TOOL("pdfinfo");
    REQUIRE_TOOL("pdftotext");
    const QString file = path(QStringLiteral("report.pdf"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'x')); // an earlier, longer file is replaced whole
    }
    preview->ctlViewer()->setDocument(document({QSizeF(612, 792), QSizeF(842, 595), QSizeF(283, 425)}));
    preview->pmSize()->setCurrentIndex(4); // 200 %: the file does not care
    prompter.saveAnswers << file;
    preview->SaveAsPDF();
    ASSERT_EQ(prompter.saveRequests.size(), 1);
    EXPECT_EQ(prompter.saveRequests[0].suggestedName, QStringLiteral("test.pdf"));
    EXPECT_EQ(launched, QStringList{file});
    EXPECT_TRUE(read(file).startsWith("%PDF-"));

    const auto info = testtools::run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
        QStringLiteral("-l"), QStringLiteral("3"), file});
    ASSERT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))));
    QStringList sizes;
    const QRegularExpression re(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    for (auto it = re.globalMatch(info.out); it.hasNext();) {
        const auto m = it.next();
        sizes << QString::number(qRound(m.captured(1).toDouble())) + u'x' + QString::number(qRound(m.captured(2).toDouble()));
    }
    EXPECT_EQ(sizes, (QStringList{"612x792", "842x595", "283x425"}));

    const auto text = testtools::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    const QStringList pages = text.out.split(QChar(u'\f'));
    ASSERT_GE(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Tp%1r0").arg(i + 1)));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Head")));
    }
}

TEST_F(PreviewSaveTest, ACsvHoldsTheBandTextsWithoutHeadersAndFooters)
{
    const QString file = path(QStringLiteral("export.csv"));
    preview->ctlViewer()->setDocument(document({QSizeF(612, 792), QSizeF(612, 792)}));
    prompter.saveAnswers << file;
    preview->SaveAsCSV();
    EXPECT_EQ(prompter.saveRequests.at(0).suggestedName, QStringLiteral("export.csv"));
    EXPECT_EQ(read(file), QByteArray("Tp1r0,100\r\nTp1r1,101\r\nTp2r0,200\r\nTp2r1,201\r\n"));
    EXPECT_EQ(launched, QStringList{QFileInfo(file).absolutePath()});
}

TEST_F(PreviewSaveTest, CancelOrNothingShownWritesNothing)
{
    // Cancel: nothing at all.
    preview->ctlViewer()->setDocument(document({QSizeF(612, 792)}));
    preview->SaveAsPDF();
    preview->SaveAsCSV();
    EXPECT_EQ(prompter.saveRequests.size(), 2);

    // No document, or one without pages: the dialog comes, no file follows.
    for (const auto& doc : {ZRP_Vorlen::DocumentPtr(), std::make_shared<ZRP_Vorlen::Document>()}) {
        preview->ctlViewer()->setDocument(doc);
        prompter.saveAnswers << path(QStringLiteral("a.pdf")) << path(QStringLiteral("a.csv"));
        preview->SaveAsPDF();
        preview->SaveAsCSV();
    }
    EXPECT_EQ(prompter.saveRequests.size(), 6);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_TRUE(prompter.boxes.isEmpty());
}

TEST_F(PreviewSaveTest, AFailedSaveIsReportedAndLeavesNoFile)
{
    preview->ctlViewer()->setDocument(document({QSizeF(612, 792)}));
    const QString pdf = path(QStringLiteral("missing/folder/r.pdf"));
    const QString csv = path(QStringLiteral("missing/folder/r.csv"));
    prompter.saveAnswers << pdf << csv;
    preview->SaveAsPDF();
    preview->SaveAsCSV();
    ASSERT_EQ(prompter.boxes.size(), 2);
    for (const QString& box : prompter.boxes)
        EXPECT_TRUE(box.startsWith(mStrings::Report_Save_Failed() + QStringLiteral(" | "))) << box.toStdString();
    EXPECT_TRUE(prompter.boxes[0].contains(pdf));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_FALSE(QFileInfo::exists(csv));
    EXPECT_TRUE(launched.isEmpty());
}
