// A report designed on the real canvas over the time database, run, exported
// as HTML and printed to a PDF.
#include "ReportsTestSupport.h"

#include "report/designer/canvas/DesignCanvas.h"
#include "report/designer/panel/CanvasDesignSurface.h"
#include "report/pages/Page.h"
#include "report/preview/PreviewCC.h"
#include "report/render/ZRP_VorlenViewer.h"

#include "report/designer/host/ccOXB_Scroller.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace reportstest;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Designs a report listing every entry's text and its activity's name, runs it
// and waits for the run to end.
ZRP_Vorlen::DocumentPtr designAndRun(ksReports& w, FilePrompter& prompts)
{
    auto* surface = dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(w.ctlDesigner()->GetDesigner());
    if (!surface)
        return nullptr;
    OXB_PrintKit::DesignCanvas* canvas = surface->Canvas();
    canvas->AddField(QStringLiteral("entries.entry"));
    canvas->AddField(QStringLiteral("activities.name"));
    QSignalSpy finished(w.ctlPreview(), &PreviewCC::ReportFinished);
    QSignalSpy failed(w.ctlPreview(), &PreviewCC::ReportError);
    w.HandleRun();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 20000));
    EXPECT_EQ(failed.count(), 0) << (failed.isEmpty() ? std::string() : failed.front().front().toString().toStdString());
    for (const auto& d : prompts.dialogs())
        ADD_FAILURE() << "unexpected message: " << d.message.toStdString() << " " << d.explanation.toStdString();
    return w.ctlPreview()->ctlViewer()->Document();
}

} // namespace

TEST(ReportsEndToEnd, DesignRunExportAndPrintTheTimeEntries)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* w = f.open();
    ASSERT_TRUE(w->designHost());
    ZRP_Vorlen::DocumentPtr doc = designAndRun(*w, prompts);
    ASSERT_TRUE(doc);
    ASSERT_GE(doc->PageCount(), 1);
    EXPECT_EQ(w->ViewMode(), 1);
    EXPECT_FALSE(w->pwStatus()->isVisibleTo(w));
    EXPECT_TRUE(w->lblLoadStatus()->text().isEmpty());

    // HTML: one file per page, the entries' texts in them.
    QTemporaryDir out;
    w->FolderDialog = [&](const QString& prompt) {
        EXPECT_EQ(prompt, QStringLiteral("Select a folder to export the HTML report"));
        return out.path();
    };
    w->HandleExportHTML();
    QFile page1(QDir(out.path()).filePath(QStringLiteral("page_1.html")));
    ASSERT_TRUE(page1.open(QIODevice::ReadOnly));
    const QByteArray html = page1.readAll();
    EXPECT_TRUE(html.contains("Drafted the quarterly summary"));
    EXPECT_TRUE(html.contains("Stand-up with the design team"));
    EXPECT_TRUE(html.contains("Meetings"));

    // Printing to a PDF: two copies, each page once per copy.
    const QString pdf = QDir(out.path()).filePath(QStringLiteral("printed.pdf"));
    int pageSetups = 0;
    w->PageSetupDialog = [&](platform::PrinterSetup&) { return ++pageSetups > 0; };
    w->PrintDialog = [&](QPrinter& printer) {
        EXPECT_EQ(printer.resolution(), ksReports::kPrintResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setCopyCount(2);
        return true;
    };
    w->HandlePrint();
    EXPECT_EQ(pageSetups, 1); // no set-up in the report: asked first, and not kept
    EXPECT_FALSE(w->ctlDesigner()->PrinterSetup());
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(2 * doc->PageCount()))))
        << info.toStdString();
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_EQ(text.count(QStringLiteral("Proofread")), 2) << text.toStdString();

    // A report with its own set-up prints without the page set-up dialog.
    w->HandlePrintSetup();
    EXPECT_TRUE(w->ctlDesigner()->PrinterSetup());
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_EQ(w->ctlDesigner()->PrinterSetup()->MaxHorizontalResolution, ksReports::kPrintResolution);
    pageSetups = 0;
    w->HandlePrint();
    EXPECT_EQ(pageSetups, 0);
}
