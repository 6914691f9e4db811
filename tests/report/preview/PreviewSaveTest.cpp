#include "FullDisk.h"
#include "PreviewTestSupport.h"
#include "ToolRun.h"

#include "report/render/ZRP_VorlenViewer.h"
#include "report/texts/TextConstants.h"

#include <QComboBox>
#include <QProgressBar>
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
    // The PDF is written in the background: until it has ended.
    bool pdfSaved(int ms = 20000) { return waitUntil([this] { return !preview->PdfSaveRunning(); }, ms); }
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
    ASSERT_TRUE(pdfSaved());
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
        EXPECT_FALSE(preview->PdfSaveRunning());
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
    ASSERT_TRUE(pdfSaved());
    preview->SaveAsCSV();
    ASSERT_EQ(prompter.boxes.size(), 2);
    for (const QString& box : prompter.boxes)
        EXPECT_TRUE(box.startsWith(mStrings::Report_Save_Failed() + QStringLiteral(" | "))) << box.toStdString();
    EXPECT_TRUE(prompter.boxes[0].contains(pdf));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_FALSE(QFileInfo::exists(csv));
    EXPECT_TRUE(launched.isEmpty());
}

// Saving over earlier exports on a full disk: each keeps its bytes, no
// temporary file is left, the user is told why and nothing is opened.
TEST_F(PreviewSaveTest, AFullDiskKeepsTheEarlierExportsAndSaysSo)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    testsupport::FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    const QString pdf = disk.filePath(QStringLiteral("report.pdf"));
    const QString csv = disk.filePath(QStringLiteral("export.csv"));
    for (const QString& file : {pdf, csv}) {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray("earlier export of ") + QFile::encodeName(QFileInfo(file).fileName()));
    }
    const QByteArray oldPdf = read(pdf);
    const QByteArray oldCsv = read(csv);
    disk.fill();
    const QStringList before = disk.entries();

    preview->ctlViewer()->setDocument(document({QSizeF(612, 792), QSizeF(612, 792)}));
    prompter.saveAnswers << pdf << csv;
    preview->SaveAsPDF();
    ASSERT_TRUE(pdfSaved());
    preview->SaveAsCSV();

    EXPECT_EQ(read(pdf), oldPdf);
    EXPECT_EQ(read(csv), oldCsv);
    EXPECT_EQ(disk.entries(), before);
    ASSERT_EQ(prompter.boxes.size(), 2);
    for (const QString& box : prompter.boxes) {
        EXPECT_TRUE(box.startsWith(mStrings::Report_Save_Failed() + QStringLiteral(" | "))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("No space left on device"))) << box.toStdString();
    }
    EXPECT_TRUE(prompter.boxes[1].contains(csv)) << prompter.boxes[1].toStdString();
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(PreviewSaveTest, ALongPdfIsWrittenInTheBackgroundWhileTheWindowGoesOn)
{
    REQUIRE_TOOL("pdfinfo");
    REQUIRE_TOOL("pdftotext");
    const int pages = 400;
    auto doc = std::make_shared<ZRP_Vorlen::Document>();
    for (int i = 0; i < pages; ++i)
        doc->AppendPage(makePage(QStringLiteral("L"), i + 1, QSizeF(612, 792), 20));
    preview->resize(852, 792);
    preview->show();
    preview->ctlViewer()->setDocument(doc);
    const QString file = path(QStringLiteral("long.pdf"));
    int ended = 0;
    QObject::connect(preview.get(), &PreviewCC::PdfSaveEnded, [&](bool saved, const QString& where) {
        ++ended;
        EXPECT_TRUE(saved);
        EXPECT_EQ(where, file);
    });
    prompter.saveAnswers << file;
    preview->SaveAsPDF();

    // The call has returned with the save under way and its progress shown.
    ASSERT_TRUE(preview->PdfSaveRunning());
    EXPECT_TRUE(preview->pdfProgress()->isVisible());
    EXPECT_EQ(preview->pdfProgress()->maximum(), pages);
    EXPECT_TRUE(preview->pdfProgress()->text().startsWith(QStringLiteral("Saving PDF"))) << preview->pdfProgress()->text().toStdString();
    EXPECT_TRUE(launched.isEmpty());
    // Meanwhile the user pages on, and a second save is told to wait.
    const qint64 page = preview->ctlViewer()->CurrentPage();
    preview->pbNext_Action();
    EXPECT_EQ(preview->ctlViewer()->CurrentPage(), page + 1);
    preview->SaveAsPDF();
    EXPECT_EQ(prompter.saveRequests.size(), 1);
    ASSERT_EQ(prompter.boxes.size(), 1);
    EXPECT_TRUE(prompter.boxes[0].contains(QStringLiteral("being saved")));

    ASSERT_TRUE(pdfSaved());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(launched, QStringList{file});
    EXPECT_TRUE(preview->pdfProgress()->text().startsWith(QStringLiteral("Saved long.pdf")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("long.pdf")});

    const auto info = testtools::run(QStringLiteral("pdfinfo"), {file});
    ASSERT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages)))) << info.out.toStdString();
    const auto last = testtools::run(QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QString::number(pages), QStringLiteral("-l"), QString::number(pages), file, QStringLiteral("-")});
    EXPECT_TRUE(last.out.contains(QStringLiteral("Lp%1r19").arg(pages))) << last.out.left(300).toStdString();
    EXPECT_FALSE(last.out.contains(QStringLiteral("Lp%1r0").arg(pages - 1)));
}

TEST_F(PreviewSaveTest, ClosingTheWindowOrQuittingDuringAPdfSaveWritesNothing)
{
    auto doc = std::make_shared<ZRP_Vorlen::Document>();
    for (int i = 0; i < 3000; ++i)
        doc->AppendPage(makePage(QStringLiteral("Q"), i + 1, QSizeF(612, 792), 20));
    const QString file = path(QStringLiteral("kept.pdf"));
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "quitting" : "closing the window");
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the earlier file");
        }
        preview = std::make_unique<PreviewCC>();
        preview->setLauncher([this](const QString& path) { launched << path; });
        preview->ctlViewer()->setDocument(doc);
        QStringList ends;
        QObject::connect(preview.get(), &PreviewCC::PdfSaveEnded,
                         [&](bool saved, const QString& why) { ends << (saved ? QStringLiteral("saved") : why); });
        prompter.saveAnswers << file;
        preview->SaveAsPDF();
        ASSERT_TRUE(preview->PdfSaveRunning());
        if (quitting) {
            // What the program's quitting runs: the save stops, and is waited for.
            ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
            ASSERT_TRUE(pdfSaved());
            EXPECT_EQ(ends, QStringList{QString()}); // stopped: no message
        } else {
            preview.reset();
            PreviewCC::StopPdfSaves();
        }
        QTest::qWait(20); // the finished thread is deleted
        EXPECT_EQ(read(file), QByteArray("the earlier file"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.pdf")});
        EXPECT_TRUE(launched.isEmpty());
        EXPECT_TRUE(prompter.boxes.isEmpty()) << prompter.boxes.join('\n').toStdString();
    }
}
