// The editing commands: adding, labels, page links, alignment, styles,
// distributing, drawing order, band fitting, duplicating, page size, the
// contextual menu, drops, undo and the query helpers.
#include "CanvasTestSupport.h"
#include "../../common/ReportCommonTestSupport.h"

#include "report/design/PrintConstant.h"
#include "report/design/OvalItem.h"
#include "report/design/RectItem.h"
#include "report/common/ccOKCancel.h"
#include "report/designer/canvas/winDuplicateRight.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include "report/design/ImageItem.h"

#include <QMimeData>
#include <QTimer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QWindow>

using namespace canvastest;
using namespace OXB_PrintKit;

using CanvasCommands = CanvasFixture;

TEST_F(CanvasCommands, AddTextNamesMeasuresSelectsAndRecords)
{
    QSignalSpy updated(canvas, &DesignCanvas::BandObjectsUpdated);
    canvas->AddText();
    ASSERT_EQ(body->Items().size(), 1);
    auto t = std::static_pointer_cast<PrintText>(body->Items()[0]);
    EXPECT_EQ(t->UID(), QStringLiteral("Text1"));
    EXPECT_EQ(t->Data, QStringLiteral("New Text Item"));
    EXPECT_EQ(t->Left(), 5);
    EXPECT_EQ(t->Top(), 5);
    EXPECT_EQ(t->Width(), double(canvas->GetStringWidth(*t) + 6));
    EXPECT_EQ(t->Height(), double(canvas->GetTextHeight(*t)));
    EXPECT_TRUE(t->Selected());
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Add Text")});
    canvas->AddText();
    EXPECT_EQ(body->Items()[1]->UID(), QStringLiteral("Text2"));
    EXPECT_EQ(canvas->SelectedItems().size(), 1);
    canvas->Undo();
    canvas->Undo();
    EXPECT_TRUE(canvas->aroBands[1]->Items().isEmpty());
}

TEST_F(CanvasCommands, PointFormsPlaceInTheBandUnderThePointAndConfine)
{
    // body: Left 36, Top 96, Index 1 -> band point = page - (36, 106)
    PrintItemPtr sel = add(body, QStringLiteral("rect"), 300, 10, 10, 10, QStringLiteral("R1"));
    sel->setSelected(true);
    canvas->AddRect(36 + 20, 106 + 7);
    ASSERT_EQ(body->Items().size(), 2);
    EXPECT_EQ(body->Items()[1]->Left(), 20);
    EXPECT_EQ(body->Items()[1]->Top(), 7);
    EXPECT_EQ(canvas->SelectedItems().size(), 2); // a rectangle joins the selection
    // The gap under a band adds nothing and records nothing.
    const qsizetype steps = canvas->aroUndo.size();
    canvas->AddRect(100, 96 + 100 + 10 + 5);
    EXPECT_EQ(canvas->aroUndo.size(), steps);
    // Left of the band: confined to 0 with one message.
    canvas->AddField(10, 106 + 20, QStringLiteral("orders.total"));
    const PrintItemPtr f = body->Items().last();
    EXPECT_EQ(f->UID(), QStringLiteral("orders.total1"));
    EXPECT_EQ(f->Left(), 0);
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(canvas->SelectedItems(), PrintItemList{f}); // a field clears the selection
    canvas->AddConstant(36 + 5, 106 + 5, QStringLiteral("Tax2"));
    EXPECT_EQ(body->Items().last()->UID(), QStringLiteral("ConstantsTax1"));
    canvas->AddLine();
    auto& line = static_cast<PrintLine&>(*body->Items().last());
    EXPECT_EQ(line.Left(), 5);
    EXPECT_EQ(line.X2, 55);
    EXPECT_EQ(line.Y2(), 5);
}

TEST_F(CanvasCommands, LabelsAndPageLinksRecordTheirOwnStep)
{
    auto f = std::make_shared<PrintField>(canvas);
    f->FieldName = QStringLiteral("orders.total");
    f->Alias = QStringLiteral("Total");
    f->setLeft(100);
    f->setTop(40);
    f->setWidth(120);
    body->AppendItem(f);
    f->setUID(QStringLiteral("F1"));
    canvas->SelectItem(f);
    canvas->AddLabelsAbove();
    ASSERT_EQ(body->Items().size(), 2);
    auto above = std::static_pointer_cast<PrintText>(body->Items()[1]);
    EXPECT_EQ(above->Data, QStringLiteral("Total"));
    EXPECT_TRUE(above->Bold);
    EXPECT_EQ(above->Top(), 40 - above->Height() - 4);
    EXPECT_EQ(canvas->SelectedItems(), PrintItemList{above});
    canvas->SelectItem(f);
    canvas->AddLabelsToHeader();
    auto inHeader = std::static_pointer_cast<PrintText>(header->Items().last());
    EXPECT_EQ(inHeader->Top(), 60 - inHeader->Height());
    EXPECT_NE(inHeader->UID(), above->UID());
    canvas->AddHTMLLinks();
    ASSERT_EQ(header->Items().size(), 3);
    EXPECT_EQ(header->Items()[1]->Left(), 540 - 140);
    EXPECT_EQ(header->Items()[2]->Left(), 540 - 65);
    EXPECT_EQ(undoNames().size(), 3);
    canvas->Undo();
    EXPECT_EQ(canvas->aroBands[0]->Items().size(), 1);
}

TEST_F(CanvasCommands, AlignAndDistributeMoveItemsButNeverBands)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10.7, 0, 10, 20, QStringLiteral("R1"));
    PrintItemPtr b = add(body, QStringLiteral("rect"), 50, 50, 10, 10, QStringLiteral("R2"));
    PrintItemPtr c = add(body, QStringLiteral("rect"), 200, 200, 40, 30, QStringLiteral("R3"));
    canvas->AlignEdges(QStringLiteral("LEFT"), {header, a, b});
    EXPECT_EQ(a->Left(), 10);
    EXPECT_EQ(b->Left(), 10);
    EXPECT_EQ(header->Left(), 36);
    canvas->AlignEdges(QStringLiteral("sideways"), {a, b});
    EXPECT_EQ(canvas->aroUndo.size(), 1);

    a->setLeft(10.7);
    b->setLeft(50);
    canvas->SelectItems({body, a, b, c});
    canvas->DistributeHorizontally();
    EXPECT_EQ(a->Left(), 10);
    EXPECT_EQ(b->Left(), 87);
    EXPECT_EQ(c->Left(), 164);
    EXPECT_EQ(c->Width(), 74);
    EXPECT_EQ(body->Height(), 100);
    a->setTop(0);
    b->setTop(50);
    c->setTop(200);
    canvas->DistributeVertically();
    EXPECT_EQ(b->Top(), 105);
    EXPECT_EQ(c->Top(), 200);
    // Fewer than two items: nothing happens, nothing is recorded.
    const qsizetype steps = canvas->aroUndo.size();
    canvas->SelectItems({a});
    canvas->DistributeHorizontally();
    canvas->DistributeVertically();
    EXPECT_EQ(a->Left(), 10);
    EXPECT_EQ(canvas->aroUndo.size(), steps);
}

TEST_F(CanvasCommands, DrawingOrderMovesClampAndMinimizeFitsTheBand)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 0, 0, 10, 10, QStringLiteral("R1"));
    PrintItemPtr b = add(body, QStringLiteral("rect"), 0, 30, 10, 10, QStringLiteral("R2"));
    PrintItemPtr c = add(body, QStringLiteral("rect"), 0, 5, 10, 10, QStringLiteral("R3"));
    canvas->HandleMoveToFront(a, body->Items());
    EXPECT_EQ(body->Items(), (PrintItemList{b, c, a}));
    canvas->HandleMoveForward(a, body->Items()); // already in front
    EXPECT_EQ(body->Items(), (PrintItemList{b, c, a}));
    canvas->HandleMoveBackward(b, body->Items()); // already at the back
    EXPECT_EQ(body->Items(), (PrintItemList{b, c, a}));
    canvas->HandleMoveToBack(a, body->Items());
    EXPECT_EQ(body->Items(), (PrintItemList{a, b, c}));
    PrintItemList other;
    canvas->HandleMoveForward(a, other);
    EXPECT_EQ(canvas->aroUndo.size(), 4);

    canvas->MouseMove(94 + 36 + 200, 20 + 106 + 50);
    ASSERT_EQ(canvas->mouseBand(), body);
    canvas->MinimizeBandSize();
    EXPECT_EQ(body->Height(), 40);
    EXPECT_EQ(footer->Top(), 136);
}

TEST_F(CanvasCommands, DuplicatesGetFreshNamesAndOffsets)
{
    PrintItemPtr t1 = add(body, QStringLiteral("text"), 10, 10, 50, 14, QStringLiteral("Text1"));
    PrintItemPtr t2 = add(body, QStringLiteral("text"), 10, 40, 50, 14, QStringLiteral("Text2"));
    PrintItemPtr line = add(body, QStringLiteral("line"), 10, 20, 0, 0, QStringLiteral("Line1"));
    static_cast<PrintLine&>(*line).X2 = 110;
    static_cast<PrintLine&>(*line).setY2(20);
    canvas->SelectItems({body, t1, t2, line});
    canvas->DuplicateItems();
    ASSERT_EQ(body->Items().size(), 6);
    EXPECT_EQ(body->Items()[3]->UID(), QStringLiteral("Text3"));
    EXPECT_EQ(body->Items()[4]->UID(), QStringLiteral("Text4"));
    auto& copy = static_cast<PrintLine&>(*body->Items()[5]);
    EXPECT_EQ(copy.Left(), 15);
    EXPECT_EQ(copy.X2, 115);
    EXPECT_EQ(copy.Y2(), 25);
    EXPECT_TRUE(body->Selected());
    EXPECT_FALSE(t1->Selected());
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Duplicate")});

    auto f = std::make_shared<PrintField>(canvas);
    f->FieldName = QStringLiteral("a.b");
    f->setLeft(20);
    f->setWidth(100);
    footer->AppendItem(f);
    QStringList offered;
    canvas->fieldPicker = [&](const auto&) { return QStringList{QStringLiteral("s.amount"), QStringLiteral("s.amount")}; };
    canvas->DuplicateRight(f);
    ASSERT_EQ(footer->Items().size(), 3);
    EXPECT_EQ(footer->Items()[1]->Left(), 125);
    EXPECT_EQ(footer->Items()[2]->Left(), 230);
    EXPECT_EQ(footer->Items()[2]->UID(), QStringLiteral("s.amount2"));
    canvas->fieldPicker = [](const auto&) { return QStringList(); };
    const qsizetype steps = canvas->aroUndo.size();
    canvas->DuplicateRight(f);
    EXPECT_EQ(canvas->aroUndo.size(), steps);
}

TEST_F(CanvasCommands, PageSizeConfinesItemsAndUndoRestoresIt)
{
    PrintItemPtr wide = add(body, QStringLiteral("rect"), 500, 10, 30, 10, QStringLiteral("R1"));
    canvas->SetNewPageSize(500.9, 700, false);
    EXPECT_EQ(canvas->GetWidth(), 500.9);
    EXPECT_EQ(canvas->extentWidth, 500);
    EXPECT_EQ(wide->Right(), body->Width());
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Items have been moved to fit the new orientation")});
    EXPECT_FALSE(canvas->IsLandscape());
    canvas->SetNewPageSize(700, 700, false);
    EXPECT_FALSE(canvas->IsLandscape());
    canvas->Undo();
    canvas->Undo();
    EXPECT_EQ(canvas->GetWidth(), 612);
    EXPECT_EQ(canvas->aroUndo.size(), 0);
    EXPECT_EQ(canvas->aroRedo.size(), 2);
    EXPECT_EQ(canvas->aroBands[1]->Items()[0]->Left(), 500);
}

TEST_F(CanvasCommands, UndoStackHoldsTwentySixAndRestoringKeepsLinksLive)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 10, 10, 10, QStringLiteral("R1"));
    QSignalSpy changed(canvas, &DesignCanvas::UndoChanged);
    for (int i = 0; i < 30; ++i) {
        canvas->UndoAdd(QStringLiteral("Step %1").arg(i));
        a->setLeft(a->Left() + 1);
    }
    EXPECT_EQ(changed.count(), 30);
    ASSERT_EQ(canvas->aroUndo.size(), 26);
    EXPECT_EQ(canvas->aroUndo.first()->Action, QStringLiteral("Step 4"));
    // A snapshot keeps its own copies.
    EXPECT_EQ(canvas->aroUndo.last()->Bands[1]->Items()[0]->Left(), 39);
    EXPECT_EQ(canvas->aroUndo.last()->Bands[1]->Items()[0]->Band(), canvas->aroUndo.last()->Bands[1]);

    canvas->Undo();
    const BandPtr restored = canvas->aroBands[1];
    ASSERT_EQ(restored->Items().size(), 1);
    const PrintItemPtr item = restored->Items()[0];
    EXPECT_EQ(item->Left(), 39);
    EXPECT_EQ(item->Band(), restored);
    EXPECT_EQ(item->Designer(), canvas);
    EXPECT_EQ(restored->Designer(), canvas);
    EXPECT_EQ(canvas->aroRedo.last()->Action, QStringLiteral("Step 29"));
    // The restored objects are live: selecting and moving them works.
    canvas->SelectItem(item);
    EXPECT_EQ(canvas->SelectedItems(), PrintItemList{item});
    canvas->Redo();
    EXPECT_EQ(canvas->aroBands[1]->Items()[0]->Left(), 40);
    canvas->Undo();
    EXPECT_EQ(canvas->aroBands[1]->Items()[0]->Left(), 39);

    for (int i = 0; i < 30; ++i)
        canvas->RedoAdd(canvas->UndoSetup());
    EXPECT_EQ(canvas->aroRedo.size(), 26);
}

TEST_F(CanvasCommands, ContextMenusOfBandSingleItemAndSeveralItems)
{
    canvas->oDBWrapper = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("SQLite"));
    // Band menu: Add Text at the clicked point.
    presenter->wanted = QStringLiteral("Add Text");
    rightClick(at(body, 40, 30));
    ASSERT_EQ(presenter->shows, 1);
    ASSERT_EQ(body->Items().size(), 1);
    EXPECT_EQ(body->Items()[0]->Left(), 40);
    EXPECT_EQ(body->Items()[0]->Top(), 30);

    // Single item: drawing order entries follow its place in the band.
    PrintItemPtr r = add(body, QStringLiteral("rect"), 200, 10, 20, 20, QStringLiteral("R1"));
    canvas->SelectItem(r);
    presenter->wanted.clear();
    rightClick(at(body, 210, 20));
    const CanvasMenuItem& single = presenter->shown;
    ASSERT_TRUE(entry(single, QStringLiteral("Move Forward")));
    EXPECT_FALSE(entry(single, QStringLiteral("Move Forward"))->Enabled);
    EXPECT_TRUE(entry(single, QStringLiteral("Move To Back"))->Enabled);
    EXPECT_FALSE(entry(single, QStringLiteral("Create Multiple Fields on Right")));
    EXPECT_EQ(single.children.back().Text, QStringLiteral("Styles"));

    // A style entry applies the style and is one undo step.
    auto style = PrintStyle::Create();
    style->Name = QStringLiteral("Boxed");
    style->LineWidth = 4;
    EnsureDictStyles().setValue(style->Name, style);
    presenter->wanted = QStringLiteral("Boxed");
    const qsizetype steps = canvas->aroUndo.size();
    QSignalSpy changed(canvas, &DesignCanvas::SelectionChanged);
    rightClick(at(body, 210, 20));
    EXPECT_EQ(static_cast<PrintRect&>(*r).VorlenStyle, QStringLiteral("Boxed"));
    EXPECT_EQ(canvas->aroUndo.size(), steps + 1);
    EXPECT_GE(changed.count(), 1);
    EnsureDictStyles().Remove(QStringLiteral("Boxed"));

    // Several items: align.
    PrintItemPtr s = add(body, QStringLiteral("rect"), 250, 15, 20, 20, QStringLiteral("R2"));
    canvas->SelectItems({r, s});
    presenter->wanted = QStringLiteral("Align Top Edges");
    rightClick(at(body, 210, 20));
    EXPECT_EQ(s->Top(), 10);
    EXPECT_FALSE(entry(presenter->shown, QStringLiteral("Create Field Labels Left")));

    // A field's menu creates fields on its right, also once the open menu
    // has taken the mouse off the canvas.
    auto f = std::make_shared<PrintField>(canvas);
    f->FieldName = QStringLiteral("a.b");
    f->setLeft(300);
    f->setTop(10);
    f->setWidth(40);
    f->setHeight(10);
    body->AppendItem(f);
    canvas->SelectItem(f);
    canvas->fieldPicker = [](const auto&) { return QStringList{QStringLiteral("s.amount")}; };
    presenter->wanted = QStringLiteral("Create Multiple Fields on Right");
    presenter->leaves = true;
    const qsizetype before = body->Items().size();
    rightClick(at(body, 310, 15));
    presenter->leaves = false;
    ASSERT_EQ(body->Items().size(), before + 1);
    EXPECT_EQ(body->Items().back()->Left(), 345);

    // No data source: no menu.
    canvas->oDBWrapper.reset();
    const int shows = presenter->shows;
    rightClick(at(body, 210, 20));
    EXPECT_EQ(presenter->shows, shows);
}

TEST_F(CanvasCommands, DropsAddFieldsConstantsAndNewObjects)
{
    const auto drop = [&](QPoint p, const QString& text) {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent e(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    QSignalSpy changed(canvas, &DesignCanvas::SelectionChanged);
    drop(at(body, 20, 10), QStringLiteral("orders.total"));
    ASSERT_EQ(body->Items().size(), 1);
    auto f = std::static_pointer_cast<PrintField>(body->Items()[0]);
    EXPECT_EQ(f->Class(), ItemClass::Field);
    EXPECT_EQ(f->FieldName, QStringLiteral("orders.total"));
    EXPECT_EQ(f->Left(), 20);
    EXPECT_EQ(f->Top(), 10);
    EXPECT_TRUE(f->Selected());
    EXPECT_GE(changed.count(), 1);
    drop(at(body, 20, 40), QStringLiteral("Title: The Report"));
    EXPECT_EQ(static_cast<PrintConstant&>(*body->Items().last()).ConstantKey, QStringLiteral("Title"));
    drop(at(body, 20, 40), QStringLiteral("a: b: c"));
    EXPECT_EQ(body->Items().size(), 2);
    drop(at(body, 100, 40), QStringLiteral("new rect"));
    EXPECT_EQ(body->Items().last()->Class(), ItemClass::Rect);
    drop(at(body, 100, 40), QString());
    EXPECT_TRUE(canvas->SelectedItems().isEmpty());
}

TEST(CanvasQuery, EnquoteOrderByQuotesNamesAndKeepsDescOutside)
{
    struct Row {
        const char* in;
        const char* out;
    };
    const std::vector<Row> rows{
        {"Customer.Name, Orders.Date desc", "\"Customer.Name\", \"Orders.Date\" Desc"},
        {"Amount ASC", "\"Amount\""},
        {"Amount  Desc", "\"Amount\""},
        {"  a ,b  ", "\"a\", \"b\""},
        {"we\"ird DESC", "\"we\"\"ird\" Desc"},
        {"", "\"\""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DesignCanvas::EnquoteOrderBy(QString::fromUtf8(r.in)), QString::fromUtf8(r.out)) << r.in;
}

TEST_F(CanvasCommands, QueryTextAndReportFields)
{
    EXPECT_EQ(canvas->UpdateSQL(), QString());
    auto f1 = std::make_shared<PrintField>(canvas);
    f1->FieldName = QStringLiteral("t.a");
    auto f2 = std::make_shared<PrintField>(canvas);
    f2->FieldName = QStringLiteral("T.A");
    auto f3 = std::make_shared<PrintField>(canvas);
    f3->FieldName = QStringLiteral("t.b");
    header->AppendItem(f1);
    body->AppendItem(f2);
    footer->AppendItem(f3);
    EXPECT_EQ(canvas->ReportFields(), (QStringList{QStringLiteral("t.a"), QStringLiteral("t.b")}));
    EXPECT_EQ(canvas->GetBandByType(QStringLiteral("body")), body);
    EXPECT_EQ(canvas->GetBandByType(QStringLiteral("Break")), nullptr);
    EXPECT_EQ(canvas->GetUniqueName(nullptr, QStringLiteral("2024")), QStringLiteral("1"));
    EXPECT_EQ(canvas->GetUniqueName(nullptr, QStringLiteral("Field12")), QStringLiteral("Field1"));
}

namespace {
// Drags a row of the picker's field list onto "Fields to add" with real mouse
// events: a press and a move on the list start Qt's drag, whose own loop then
// takes the moves and the release over the target list.
void dragFieldAcross(winDuplicateRight& picker, int row)
{
    QTreeWidget* from = picker.lbFields();
    QTreeWidget* to = picker.lbDupes();
    QWindow* window = picker.windowHandle();
    const QPoint start = from->visualItemRect(from->topLevelItem(row)).center();
    const QPoint target = to->viewport()->mapTo(&picker, QPoint(40, to->viewport()->height() - 10));
    QTimer::singleShot(0, window, [=] {
        QTest::mouseMove(window, target - QPoint(8, 0));
        QTest::mouseMove(window, target);
        QTest::mouseRelease(window, Qt::LeftButton, {}, target);
    });
    QTest::mousePress(from->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(from->viewport(), start + QPoint(QApplication::startDragDistance() + 4, 2));
    QTest::mouseMove(from->viewport(), start + QPoint(QApplication::startDragDistance() + 12, 4));
}

// A double-click as the mouse gives it: a click, then the second press.
void doubleClickRow(QTreeWidget* list, int row)
{
    const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QStringList entries(const QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}
// Private settings (a schema load reads them) and answered messages.
class CanvasFieldPicker : public reporttest::ReportSettingsTest {
protected:
    void chooseFieldsWithTheMouse();
};

// Runs one test of this program again on a private X server (Xvfb): Qt's
// offscreen platform has no drag and drop. False when no server starts.
bool runUnderX(const QString& test, int* exitCode, QByteArray* output)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return false;
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    // The server picks a free display number and tells it on stdout.
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!server.waitForStarted(5000))
        return false;
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    number = number.trimmed();
    bool ran = false;
    if (!number.isEmpty()) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
        ran = child.waitForFinished(120000);
        *output = child.readAll();
        *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        if (!ran)
            child.kill();
    }
    server.terminate();
    server.waitForFinished(3000);
    return ran;
}
} // namespace

TEST_F(CanvasFieldPicker, ChosenFieldsKeepTheirOrderAndCancelChoosesNothing)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        chooseFieldsWithTheMouse();
        return;
    }
    int exitCode = 0;
    QByteArray output;
    if (!runUnderX(QStringLiteral("CanvasFieldPicker.ChosenFieldsKeepTheirOrderAndCancelChoosesNothing"), &exitCode,
                   &output))
        GTEST_SKIP() << "no X server to drag on";
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

void CanvasFieldPicker::chooseFieldsWithTheMouse()
{
    QTemporaryDir dir;
    const QString path = testsupport::makeDatabase(dir, QStringLiteral("picker.sqlite"),
                                                   {QStringLiteral("CREATE TABLE s (a TEXT, b INTEGER, c REAL)")});
    auto source = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    source->setSQLiteDatabaseFile(path);
    ASSERT_TRUE(source->Connect()) << source->ErrorMessage().toStdString();
    source->LoadSchema(nullptr, false);

    winDuplicateRight picker;
    picker.Fill(source);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    ASSERT_EQ(entries(picker.lbFields()), (QStringList{"s.a", "s.b", "s.c"}));

    dragFieldAcross(picker, 1);
    ASSERT_EQ(entries(picker.lbDupes()), QStringList{"s.b"});
    dragFieldAcross(picker, 0);
    // A double-click adds too; the field list keeps every entry.
    doubleClickRow(picker.lbFields(), 1);
    EXPECT_EQ(entries(picker.lbDupes()), (QStringList{"s.b", "s.a", "s.b"}));
    EXPECT_EQ(entries(picker.lbFields()), (QStringList{"s.a", "s.b", "s.c"}));

    // A double-click on a chosen entry removes it.
    doubleClickRow(picker.lbDupes(), 1);
    QTest::mouseClick(picker.ccOKCancel1()->pbLeft(), Qt::LeftButton);
    EXPECT_EQ(picker.fieldNames, (QStringList{QStringLiteral("s.b"), QStringLiteral("s.b")}));
    picker.ccOKCancel1_CancelClicked();
    EXPECT_TRUE(picker.fieldNames.isEmpty());
}

TEST_F(CanvasFieldPicker, TextDroppedFromElsewhereIsCollectedAndOtherDropsAreIgnored)
{
    winDuplicateRight picker;
    picker.Fill(nullptr);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    EXPECT_EQ(picker.lbFields()->topLevelItemCount(), 0);
    QWidget* target = picker.lbDupes()->viewport();
    const auto drop = [&](QMimeData* data) {
        const QPoint at(30, 30);
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    };
    QMimeData text;
    text.setText(QStringLiteral("anything at all"));
    EXPECT_TRUE(drop(&text));
    QMimeData picture;
    picture.setImageData(QImage(4, 4, QImage::Format_ARGB32));
    EXPECT_FALSE(drop(&picture));
    EXPECT_EQ(entries(picker.lbDupes()), QStringList{"anything at all"});
}

TEST_F(CanvasCommands, DroppedPictureFilesBecomeImageItems)
{
    testsupport::TempAppData appData;
    QTemporaryDir sources;
    const QString png = QDir(sources.path()).filePath(QStringLiteral("logo.png"));
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png, "PNG"));
    const QString txt = QDir(sources.path()).filePath(QStringLiteral("notes.txt"));
    {
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const auto drop = [&](QPoint p, const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QDropEvent e(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    drop(at(body, 30, 20), txt);
    EXPECT_TRUE(body->Items().isEmpty());
    drop(at(body, 30, 20), png);
    ASSERT_EQ(body->Items().size(), 1);
    EXPECT_EQ(body->Items()[0]->Class(), ItemClass::Image);
    EXPECT_EQ(static_cast<PrintImage&>(*body->Items()[0]).Name, QStringLiteral("logo"));
    EXPECT_EQ(body->Items()[0]->Left(), 30);
}

TEST_F(CanvasCommands, UpdateStylesGivesEveryStyledItemItsStylesPresentLook)
{
    StyleDictionary& dict = EnsureDictStyles();
    auto kept = PrintStyle::Create();
    kept->Name = QStringLiteral("Kept");
    kept->TextSize = 30;
    kept->Bold = true;
    kept->FillColor = QColor(0, 0, 255);
    kept->LineWidth = 4;
    dict.setValue(kept->Name, kept);
    auto a = std::static_pointer_cast<PrintText>(add(body, QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("T1")));
    auto b = std::static_pointer_cast<PrintText>(add(body, QStringLiteral("text"), 0, 20, 10, 10, QStringLiteral("T2")));
    auto r = std::static_pointer_cast<PrintRect>(add(body, QStringLiteral("rect"), 0, 40, 10, 10, QStringLiteral("R1")));
    auto o = std::static_pointer_cast<PrintOval>(add(body, QStringLiteral("oval"), 0, 60, 10, 10, QStringLiteral("O1")));
    a->VorlenStyle = QStringLiteral("KEPT"); // the sheet's names ignore case
    a->TextSize = 7;
    b->VorlenStyle = QStringLiteral("Vanished");
    r->VorlenStyle = QStringLiteral("Kept");
    r->LineWidth = 1;
    o->VorlenStyle = QStringLiteral("kept");
    canvas->UpdateStyles();
    EXPECT_EQ(a->VorlenStyle, QStringLiteral("Kept"));
    EXPECT_EQ(a->TextSize, 30);
    EXPECT_TRUE(a->Bold);
    EXPECT_EQ(r->LineWidth, 4);
    EXPECT_EQ(r->FillColor(), kept->FillColor);
    EXPECT_EQ(o->VorlenStyle, QStringLiteral("Kept"));
    EXPECT_EQ(o->LineWidth, 4);
    EXPECT_EQ(b->VorlenStyle, QStringLiteral("DefaultStyle"));
    EXPECT_TRUE(canvas->aroUndo.isEmpty());

    // A style changed in place reaches its items at the next update.
    kept->TextSize = 16;
    canvas->UpdateStyles();
    EXPECT_EQ(a->TextSize, 16);

    // Without a "DefaultStyle" entry an orphan takes the built-in default.
    const PrintStylePtr sheetDefault = dict.Lookup(QStringLiteral("DefaultStyle"));
    dict.Remove(QStringLiteral("DefaultStyle"));
    b->VorlenStyle = QStringLiteral("Vanished");
    canvas->UpdateStyles();
    EXPECT_EQ(b->VorlenStyle, QStringLiteral("DefaultStyle"));
    EXPECT_EQ(b->TextFont, QStringLiteral("Verdana"));
    EXPECT_EQ(b->TextSize, 11);
    if (sheetDefault)
        dict.setValue(QStringLiteral("DefaultStyle"), sheetDefault);
    dict.Remove(QStringLiteral("Kept"));
}

// Growing the texts to a line grows just those drawing grows, to the height
// drawing gives them: a visible text, field or keyed constant lower than a
// line of its 30-point font, and a hidden constant while hidden items show; a
// hidden text or field, a constant without a key, a text already higher than a
// line and, while hidden items do not show, the texts of a hidden band keep
// their boxes. Drawing afterwards changes no height.
TEST_F(CanvasCommands, TextsGrowToALineAsDrawingGrowsThem)
{
    struct Item {
        const char* type;
        bool visible;
        const char* key; // a constant's key
        double height;
        bool hiddenBand;
        bool growsShowingHidden, growsHidingHidden;
    };
    const Item items[] = {
        {"text", true, "", 10, false, true, true},      {"field", true, "", 10, false, true, true},
        {"constant", true, "Key", 10, false, true, true}, {"text", false, "", 10, false, false, false},
        {"field", false, "", 10, false, false, false},  {"constant", false, "Key", 10, false, true, false},
        {"constant", true, "", 10, false, false, false}, {"text", true, "", 80, false, false, false},
        {"text", true, "", 10, true, true, false},
    };
    for (const bool showHidden : {true, false}) {
        SCOPED_TRACE(showHidden ? "hidden items show" : "hidden items do not show");
        footer->setVisible(false);
        canvas->setShowInvisibleItems(showHidden);
        QList<PrintTextPtr> texts;
        int n = 0;
        for (const Item& i : items) {
            const BandPtr& band = i.hiddenBand ? footer : body;
            auto t = std::static_pointer_cast<PrintText>(
                add(band, QString::fromLatin1(i.type), 0, 0, 200, i.height, QStringLiteral("T%1").arg(++n)));
            t->TextSize = 30;
            t->Data = QStringLiteral("Sample");
            t->setVisible(i.visible);
            if (auto* c = dynamic_cast<PrintConstant*>(t.get()))
                c->ConstantKey = QString::fromLatin1(i.key);
            texts << t;
        }
        canvas->GrowTextsToALine();
        QList<double> grown;
        for (qsizetype k = 0; k < texts.size(); ++k) {
            const Item& i = items[k];
            SCOPED_TRACE(k);
            const bool grows = showHidden ? i.growsShowingHidden : i.growsHidingHidden;
            if (grows)
                EXPECT_GT(texts[k]->Height(), 30);
            else
                EXPECT_EQ(texts[k]->Height(), i.height);
            grown << texts[k]->Height();
        }
        paint();
        for (qsizetype k = 0; k < texts.size(); ++k)
            EXPECT_EQ(texts[k]->Height(), grown[k]) << k << ": drawing grew it further";
        body->Items().clear();
        footer->Items().clear();
    }
}

TEST_F(CanvasCommands, UpdateStylesOfNamedStylesLeavesTheLookOfOtherItems)
{
    StyleDictionary& dict = EnsureDictStyles();
    auto edited = PrintStyle::Create();
    edited->Name = QStringLiteral("Edited");
    edited->TextSize = 16;
    auto other = PrintStyle::Create();
    other->Name = QStringLiteral("Other");
    other->TextSize = 10;
    dict.setValue(edited->Name, edited);
    dict.setValue(other->Name, other);
    auto a = std::static_pointer_cast<PrintText>(add(body, QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("T1")));
    auto b = std::static_pointer_cast<PrintText>(add(body, QStringLiteral("text"), 0, 20, 10, 10, QStringLiteral("T2")));
    auto c = std::static_pointer_cast<PrintText>(add(body, QStringLiteral("text"), 0, 40, 10, 10, QStringLiteral("T3")));
    a->VorlenStyle = QStringLiteral("edited");
    a->TextSize = 10;
    b->VorlenStyle = QStringLiteral("Other");
    b->TextSize = 24; // the user's own look on an item of another style
    c->VorlenStyle = QStringLiteral("Renamed away");
    canvas->UpdateStyles({QStringLiteral("Edited")});
    EXPECT_EQ(a->TextSize, 16);
    EXPECT_EQ(b->TextSize, 24);
    EXPECT_EQ(b->VorlenStyle, QStringLiteral("Other"));
    // An item whose style is gone still takes the default style.
    EXPECT_EQ(c->VorlenStyle, QStringLiteral("DefaultStyle"));
    dict.Remove(QStringLiteral("Edited"));
    dict.Remove(QStringLiteral("Other"));
}

TEST_F(CanvasCommands, MarginsSetBandWidthsWithoutRestacking)
{
    canvas->SetMargins(50, 40, 80, 36, false);
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Margins")});
    EXPECT_EQ(body->Width(), 612 - 50 - 40);
    EXPECT_EQ(header->Top(), 36); // re-stacked at the next paint only
    paint();
    EXPECT_EQ(header->Top(), 80);
    canvas->Undo();
    EXPECT_EQ(canvas->GetTopMargin(), 36);
    EXPECT_EQ(canvas->aroUndo.size(), 0);
}

TEST_F(CanvasCommands, MarginsNeverMoveAnItemPastTheBandsTopOrLeftEdge)
{
    // Margins 50/51/52/53 on the 612-wide page leave a band 511 wide; the body
    // stays 100 high.
    struct Case {
        const char* uid;
        double left, top, width, height;
        double wantLeft, wantTop;
    } cases[] = {
        {"Title", 0, 0, 540, 20, 0, 0},     // wider than the band: stays at its edge
        {"Wide", 30, 10, 540, 20, 0, 10},   // wider and off the edge: to the edge
        {"Tall", 10, 5, 40, 130, 10, 0},    // taller than the band
        {"Right", 480, 10, 60, 20, 451, 10},// fits: its right edge at the band's
        {"Inside", 100, 10, 60, 20, 100, 10},
    };
    for (const Case& c : cases)
        add(body, QStringLiteral("text"), c.left, c.top, c.width, c.height, QString::fromLatin1(c.uid));
    canvas->SetMargins(50, 51, 52, 53, false);
    ASSERT_EQ(body->Width(), 511);
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const PrintItemPtr item = body->Items()[i];
        EXPECT_EQ(item->Left(), cases[i].wantLeft) << cases[i].uid;
        EXPECT_EQ(item->Top(), cases[i].wantTop) << cases[i].uid;
        EXPECT_EQ(item->Width(), cases[i].width) << cases[i].uid;
        EXPECT_EQ(item->Height(), cases[i].height) << cases[i].uid;
    }
    EXPECT_EQ(prompter.messages().size(), 1);
    // A later confinement finds nothing to move and says nothing.
    canvas->SetMargins(50, 51, 52, 53, false);
    canvas->Reset(612, 792, 50, 51, 52, 53);
    EXPECT_EQ(body->Items()[0]->Left(), 0);
    EXPECT_EQ(body->Items()[2]->Top(), 0);
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST_F(CanvasCommands, UndoAndRedoOfMarginsPutItemsBackWithoutAMessage)
{
    PrintItemPtr item = add(body, QStringLiteral("rect"), 450, 10, 80, 10, QStringLiteral("R1"));
    ASSERT_EQ(body->Width(), 540);
    canvas->SetMargins(200, 200, 36, 36, false);
    EXPECT_EQ(body->Width(), 212);
    EXPECT_EQ(canvas->aroBands[1]->Items()[0]->Left(), 132);
    const QStringList shown = prompter.messages();
    EXPECT_EQ(shown.size(), 1);

    canvas->Undo();
    EXPECT_EQ(canvas->GetLeftMargin(), 36);
    EXPECT_EQ(canvas->aroBands[1]->Width(), 540);
    EXPECT_EQ(canvas->aroBands[1]->Items()[0]->Left(), 450);
    EXPECT_EQ(canvas->aroBands[1]->Items()[0]->Top(), 10);
    EXPECT_EQ(prompter.messages(), shown);

    canvas->Redo();
    EXPECT_EQ(canvas->GetRightMargin(), 200);
    EXPECT_EQ(canvas->aroBands[1]->Width(), 212);
    EXPECT_EQ(canvas->aroBands[1]->Items()[0]->Left(), 132);
    EXPECT_EQ(prompter.messages(), shown);

    // A page size step restored under other margins keeps its items too.
    canvas->SetNewPageSize(400, 792, false);
    const qsizetype afterPage = prompter.messages().size();
    canvas->Undo();
    canvas->Undo();
    EXPECT_EQ(canvas->GetWidth(), 612);
    EXPECT_EQ(canvas->aroBands[1]->Items()[0]->Left(), 450);
    EXPECT_EQ(prompter.messages().size(), afterPage);
}
