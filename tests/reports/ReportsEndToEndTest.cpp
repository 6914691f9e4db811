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
#include <QDropEvent>
#include <QMimeData>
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

#include "report/common/ccOKCancel.h"
#include "report/data/QueryCondition.h"
#include "report/pages/GroupItem.h"
#include "report/pages/TextItem.h"
#include "report/preview/ccDate.h"
#include "report/preview/ccDynamicBoolean.h"
#include "report/preview/ccDynamicDateTime.h"
#include "report/preview/ccDynamicList.h"
#include "report/preview/ccDynamicNumeric.h"
#include "report/preview/ccDynamicQueryList.h"
#include "report/preview/ccDynamicStrings.h"
#include "report/preview/ccDynamicUserList.h"
#include "report/preview/ccTime.h"
#include "report/preview/dlgParameterAskUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

void clickOn(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

// One run-time condition of each kind of prompt row over the time database.
QVector<OXB_DatabaseKit::QueryConditionPtr> everyKindOfParameter()
{
    using OXB_DatabaseKit::QueryCondition;
    const auto make = [](const char* field, const char* op, const char* type, const char* interfaceType,
                         const char* value) {
        auto c = std::make_shared<QueryCondition>();
        c->Field = QString::fromLatin1(field);
        c->Operator = QString::fromLatin1(op);
        c->Type = QStringLiteral("SQLite|") + QString::fromLatin1(type);
        c->sInterfaceType = QString::fromLatin1(interfaceType);
        c->Value = QString::fromLatin1(value);
        c->bIsRuntime = true;
        c->AndOr = QStringLiteral("AND");
        c->sUserLabel = QString::fromLatin1(field);
        return c;
    };
    auto user = make("activities.name", "=", "String", "User", "?");
    user->aroUserValues = {{QStringLiteral("Writing"), QStringLiteral("Writing")},
                           {QStringLiteral("Meetings"), QStringLiteral("Meetings")}};
    auto query = make("entries.activityId", "=", "Integer", "Query", "?");
    query->sQuery = QStringLiteral("SELECT name, id FROM activities ORDER BY id");
    return {
        make("entries.entry", "Contains", "String", "Default", "?"),
        make("entries.duration", ">=", "Integer", "Default", "?"),
        make("activities.publish", "=", "Boolean", "Default", "?"),
        // The calendars open on the stored value: March 2024.
        make("entries.dateTime", ">=", "Date", "Default", "2024-03-01"),
        make("entries.dateTime", ">", "Time", "Default", "?"),
        make("entries.dateTime", "<=", "DateTime", "Default", "2024-03-07 09:00:00"),
        user,
        query,
    };
}

// Answers the report's prompt once it shows: `look` reads its rows first,
// `answer` fills them, then OK. A prompt that refuses the answers is
// cancelled, so that a failing test does not hang.
void answerPromptWhenShown(QWidget* window, const std::function<void(const QList<itrDynamicRows*>&)>& look,
                           const std::function<void(const QList<itrDynamicRows*>&)>& answer)
{
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        auto* dlg = window->findChild<dlgParameterAskUser*>();
        if (!dlg || !dlg->isVisible())
            return;
        poll->deleteLater();
        poll->stop();
        const QList<itrDynamicRows*> rows = dlg->ccDynamicList1()->ccScroller1()->aroRows();
        if (look)
            look(rows);
        if (answer)
            answer(rows);
        clickOn(dlg->ccOKCancel1()->pbLeft());
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the prompt refused its answers";
            clickOn(dlg->ccOKCancel1()->pbRight());
        }
    });
    poll->start(10);
}

QStringList documentTexts(const ZRP_Vorlen::DocumentPtr& doc)
{
    QStringList out;
    std::function<void(const ZRP_Vorlen::ItemPtr&)> walk = [&](const ZRP_Vorlen::ItemPtr& item) {
        if (auto t = std::dynamic_pointer_cast<ZRP_Vorlen::TextItem>(item))
            out << t->Text();
        if (auto g = std::dynamic_pointer_cast<ZRP_Vorlen::GroupItem>(item))
            for (const auto& child : g->Items())
                walk(child);
    };
    for (qint64 p = 0; doc && p < doc->PageCount(); ++p)
        for (const auto& item : doc->Page(p)->Items())
            walk(item);
    return out;
}

QStringList savedValues(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QJsonValue& c : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("WhereConditions")).toArray())
        out << c.toObject().value(QStringLiteral("value")).toString();
    return out;
}

} // namespace

// A saved report with a run-time parameter of every kind, opened from its file
// and run twice through the real prompt: the second prompt starts from the
// first answers, the design view keeps them, and saving writes them.
TEST(ReportsEndToEnd, RunTimeAnswersAreRememberedForTheNextRunAndTheSavedReport)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    const QString file = QDir(f.folder()).filePath(QStringLiteral("Filtered.vorlen_report"));
    {
        ksReports* w = f.open();
        auto* surface = dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(w->ctlDesigner()->GetDesigner());
        ASSERT_TRUE(surface);
        surface->Canvas()->AddField(QStringLiteral("entries.entry"));
        surface->Canvas()->AddField(QStringLiteral("activities.name"));
        w->ctlDesigner()->oDBWrapper->oDBInfo->aroQueryConditions = everyKindOfParameter();
        prompts.queueSaveAnswer(file);
        w->HandleSave();
        ASSERT_TRUE(QFile::exists(file));
    }
    const QStringList stored{"?", "?", "?", "2024-03-01", "?", "2024-03-07 09:00:00", "?", "?"};
    ASSERT_EQ(savedValues(file), stored);

    ksReports* w = f.open();
    prompts.openAnswers.push_back(file);
    w->HandleOpen();
    ASSERT_EQ(w->ctlDesigner()->oDBWrapper->oDBInfo->aroQueryConditions.size(), 8);

    const auto runAndWait = [&] {
        QSignalSpy finished(w->ctlPreview(), &PreviewCC::ReportFinished);
        QSignalSpy failed(w->ctlPreview(), &PreviewCC::ReportError);
        QSignalSpy cancelled(w->ctlPreview(), &PreviewCC::ReportCancelled);
        w->HandleRun();
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() + cancelled.count() > 0; }, 20000));
        EXPECT_EQ(failed.count(), 0) << (failed.isEmpty() ? std::string() : failed.front().front().toString().toStdString());
        EXPECT_EQ(cancelled.count(), 0);
        return documentTexts(w->ctlPreview()->ctlViewer()->Document());
    };
    // Only the first entry passes every answer.
    const auto expectOnlyTheFirstEntry = [](const QStringList& texts) {
        EXPECT_TRUE(texts.contains(QStringLiteral("Drafted the quarterly summary"))) << texts.join('|').toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("Stand-up with the design team")));
        EXPECT_FALSE(texts.contains(QStringLiteral("Proofread chapter two")));
    };

    int answered = 0;
    answerPromptWhenShown(w, {}, [&](const QList<itrDynamicRows*>& rows) {
        ASSERT_EQ(rows.size(), 8);
        dynamic_cast<ccDynamicStrings*>(rows[0])->txtData()->setText(QStringLiteral("quarterly"));
        dynamic_cast<ccDynamicNumeric*>(rows[1])->txtData()->setText(QStringLiteral("600"));
        dynamic_cast<ccDynamicBoolean*>(rows[2])->chkDynamic()->setChecked(true);
        ccDate* day = dynamic_cast<ccDynamicDateTime*>(rows[3])->ccDate1();
        clickOn(day->LC(day->PreviousMonth() + 7 - 1));
        dynamic_cast<ccDynamicStrings*>(rows[4])->txtData()->setText(QStringLiteral("08:00"));
        ccTime* at = dynamic_cast<ccDynamicDateTime*>(rows[5])->ccTime1();
        at->pmHour()->setCurrentIndex(9);
        at->pmMinutes()->setCurrentIndex(10);
        at->pmAMPM()->setCurrentIndex(0);
        dynamic_cast<ccDynamicUserList*>(rows[6])->pmList()->setCurrentIndex(0);
        dynamic_cast<ccDynamicQueryList*>(rows[7])->pmList()->setCurrentIndex(0);
        ++answered;
    });
    expectOnlyTheFirstEntry(runAndWait());
    ASSERT_EQ(answered, 1);

    const QStringList answers{"quarterly", "600", "True", "2024-03-07", "08:00", "2024-03-07 09:10:00", "Writing", "1"};
    w->SwitchView(0);
    QStringList designed;
    for (const auto& c : w->ctlDesigner()->oDBWrapper->oDBInfo->aroQueryConditions)
        designed << c->Value;
    EXPECT_EQ(designed, answers);

    // The second prompt shows the first answers; confirmed as they are, the
    // report comes out the same.
    QStringList seen;
    answerPromptWhenShown(w, [&](const QList<itrDynamicRows*>& rows) {
        ASSERT_EQ(rows.size(), 8);
        seen << dynamic_cast<ccDynamicStrings*>(rows[0])->txtData()->text()
             << dynamic_cast<ccDynamicNumeric*>(rows[1])->txtData()->text()
             << (dynamic_cast<ccDynamicBoolean*>(rows[2])->chkDynamic()->isChecked() ? "ticked" : "clear")
             << dynamic_cast<ccDynamicDateTime*>(rows[3])->Value().toString(QStringLiteral("yyyy-MM-dd"))
             << dynamic_cast<ccDynamicStrings*>(rows[4])->txtData()->text()
             << dynamic_cast<ccDynamicDateTime*>(rows[5])->Value().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
             << dynamic_cast<ccDynamicUserList*>(rows[6])->pmList()->currentText()
             << dynamic_cast<ccDynamicQueryList*>(rows[7])->pmList()->currentText();
    }, {});
    expectOnlyTheFirstEntry(runAndWait());
    EXPECT_EQ(seen, (QStringList{"quarterly", "600", "ticked", "2024-03-07", "08:00", "2024-03-07 09:10", "Writing",
                                 "Writing"}));

    w->SwitchView(0);
    w->HandleSave();
    EXPECT_EQ(savedValues(file), answers);
    for (const auto& d : prompts.dialogs())
        ADD_FAILURE() << "unexpected message: " << d.message.toStdString() << " " << d.explanation.toStdString();
}

// A new report saved as it is keeps its empty Body hidden. Opened again, a
// field dropped into that Body is not looked at by the run, and the refusal
// names the field and the hidden band instead of asking for a field; shown
// again, the band runs.
TEST(ReportsEndToEnd, AFieldDroppedIntoTheHiddenBodyOfASavedNewReportIsNamedWhenTheRunRefuses)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    const QString file = QDir(f.folder()).filePath(QStringLiteral("Fresh.vorlen_report"));
    {
        ksReports* w = f.open();
        prompts.queueSaveAnswer(file);
        w->HandleSave();
        ASSERT_TRUE(QFile::exists(file));
    }
    ksReports* w = f.open();
    prompts.openAnswers.push_back(file);
    w->HandleOpen();
    auto* surface = dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(w->ctlDesigner()->GetDesigner());
    ASSERT_TRUE(surface);
    OXB_PrintKit::DesignCanvas* canvas = surface->Canvas();
    OXB_PrintKit::BandPtr body;
    for (const auto& band : canvas->aroBands)
        if (band->BandType() == QStringLiteral("Body"))
            body = band;
    ASSERT_TRUE(body);
    ASSERT_FALSE(body->Visible());

    // Dropped on the canvas as the schema tree's drag arrives there.
    w->show();
    canvas->grab();
    QMimeData data;
    data.setText(QStringLiteral("entries.duration"));
    const QPoint at(int(canvas->iPageXOffset) + 60, 20 + int(body->Top()) + 10 * int(body->Index) + 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &drop);
    ASSERT_EQ(body->Items().size(), 1);

    QSignalSpy failed(w->ctlPreview(), &PreviewCC::ReportError);
    w->HandleRun();
    ASSERT_EQ(failed.count(), 1);
    const QString said = failed.front().front().toString();
    EXPECT_NE(said, PreviewCC::NoDataText());
    EXPECT_TRUE(said.contains(QStringLiteral("entries.duration"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Body band, which is hidden"))) << said.toStdString();
    ASSERT_FALSE(prompts.dialogs().isEmpty());
    EXPECT_EQ(prompts.dialogs().back().explanation, said);
    EXPECT_EQ(w->ViewMode(), 0);

    body->setVisible(true);
    QSignalSpy finished(w->ctlPreview(), &PreviewCC::ReportFinished);
    w->HandleRun();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() > 1; }, 20000));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(w->ViewMode(), 1);
}
