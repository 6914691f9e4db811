#include "UiTestSupport.h"
#include "ui/Anchors.h"
#include "ui/BusyWheel.h"
#include "ui/WindowFit.h"
#include "LayoutChecks.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QScrollBar>
#include <QMenuBar>
#include <QMainWindow>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QLabel>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QTimer>
#include <QWidget>

TEST(WindowFit, KeepsTheFrameInsideTheArea)
{
    const QRect area(0, 0, 800, 500);
    const QMargins frame(4, 30, 4, 4);
    const struct {
        const char* what;
        QRect client, expected;
    } cases[] = {
        {"fits: untouched", QRect(100, 100, 558, 300), QRect(100, 100, 558, 300)},
        {"runs off the bottom: moves up", QRect(100, 300, 558, 300), QRect(100, 196, 558, 300)},
        {"runs off the right: moves left", QRect(600, 100, 558, 300), QRect(238, 100, 558, 300)},
        {"above and left of the area: moves in", QRect(-50, -40, 300, 200), QRect(4, 30, 300, 200)},
        {"taller than the area: shrinks to it", QRect(100, 60, 558, 1070), QRect(100, 30, 558, 466)},
        {"larger both ways: fills the area", QRect(0, 0, 2000, 2000), QRect(4, 30, 792, 466)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::FitWindowRect(c.client, frame, area), c.expected) << c.what;

    // An area that does not start at 0 (a panel at the top or left, a second screen).
    EXPECT_EQ(ui::FitWindowRect(QRect(1700, 0, 400, 300), QMargins(), QRect(1600, 40, 1280, 680)),
              QRect(1700, 40, 400, 300));
    EXPECT_EQ(ui::FitWindowRect(QRect(3000, 900, 400, 300), QMargins(), QRect(1600, 40, 1280, 680)),
              QRect(2480, 420, 400, 300));
    // No area known: nothing to fit into.
    EXPECT_EQ(ui::FitWindowRect(QRect(5, 5, 10, 10), frame, QRect()), QRect(5, 5, 10, 10));
}

TEST(WindowFit, ShrinksAFixedSizeWindowAndLowersItsMinimum)
{
    FakeArea fake(QRect(0, 0, 640, 360));
    QWidget w;
    w.setFixedSize(610, 535);
    w.move(20, 50);
    ui::FitToScreen(&w);
    EXPECT_EQ(w.size(), QSize(610, 360));
    EXPECT_EQ(w.pos(), QPoint(20, 0));
    EXPECT_LE(w.minimumHeight(), 360);
    EXPECT_EQ(w.minimumWidth(), 610);

    // A window that fits keeps its place and size.
    QWidget small;
    small.resize(300, 200);
    small.move(100, 100);
    ui::FitToScreen(&small);
    EXPECT_EQ(small.geometry(), QRect(100, 100, 300, 200));
}

TEST(WindowFit, EveryWindowIsFittedAsItShowsButPopupsAreLeftAlone)
{
    FakeArea fake(QRect(0, 0, 640, 360));
    ui::FitEveryWindowOnShow();
    // A dialog that never asks for it, placed and sized beyond the area.
    QDialog dialog;
    dialog.setGeometry(500, 300, 400, 300);
    dialog.show();
    EXPECT_TRUE(QRect(0, 0, 640, 360).contains(dialog.frameGeometry()));
    EXPECT_EQ(dialog.size(), QSize(400, 300));
    // A pop-up places itself.
    QWidget popup(nullptr, Qt::Popup);
    popup.setGeometry(600, 300, 200, 200);
    popup.show();
    EXPECT_EQ(popup.geometry(), QRect(600, 300, 200, 200));
    popup.hide();
    ui::FitEveryWindowOnShow(false);
    // Off again: windows are left as they are placed.
    QDialog later;
    later.setGeometry(500, 300, 400, 300);
    later.show();
    EXPECT_EQ(later.geometry(), QRect(500, 300, 400, 300));
}

TEST(WindowFit, CentresTheFrameOverTheRectangle)
{
    const QMargins frame(1, 20, 1, 6); // openbox's
    const struct {
        const char* what;
        QSize client;
        QMargins frame;
        QRect over, expected;
    } cases[] = {
        {"smaller", QSize(298, 174), frame, QRect(100, 50, 800, 500), QRect(351, 220, 298, 174)},
        {"larger than the window it is centred over", QSize(598, 474), frame, QRect(300, 300, 200, 100),
         QRect(101, 120, 598, 474)},
        {"no frame", QSize(100, 100), QMargins(), QRect(0, 0, 1280, 720), QRect(590, 310, 100, 100)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::CenteredWindowRect(c.client, c.frame, c.over), c.expected) << c.what;
}

TEST(WindowFit, ADialogOpensCentredOverItsWindowOrTheScreen)
{
    FakeArea fake(QRect(0, 0, 1280, 720));
    ui::FitEveryWindowOnShow();
    QWidget owner;
    owner.setGeometry(100, 50, 800, 500);
    owner.show();
    QDialog dialog(&owner);
    dialog.resize(300, 200);
    dialog.show();
    EXPECT_EQ(dialog.frameGeometry().center(), owner.frameGeometry().center());
    // Placed anew each time it shows, as Qt's dialogs are: over the window
    // where it is now.
    dialog.hide();
    owner.move(300, 150);
    dialog.show();
    EXPECT_EQ(dialog.frameGeometry().center(), owner.frameGeometry().center());
    // Centred, but never off the screen.
    dialog.hide();
    owner.setGeometry(1000, 600, 400, 300);
    dialog.show();
    EXPECT_TRUE(QRect(0, 0, 1280, 720).contains(dialog.frameGeometry()));
    // Placed by the program: left there.
    QDialog placed(&owner);
    placed.setGeometry(10, 20, 300, 200);
    placed.show();
    EXPECT_EQ(placed.geometry(), QRect(10, 20, 300, 200));
    // No window of its own: the middle of the screen.
    QDialog alone;
    alone.resize(300, 200);
    alone.show();
    EXPECT_EQ(alone.frameGeometry().center(), QRect(0, 0, 1280, 720).center());
    ui::FitEveryWindowOnShow(false);
}

// A window whose content needs more than a 640 x 360 screen (1280 x 720 at
// scale 2) is not squeezed below it: its content scrolls.
TEST(WindowFit, AWindowLargerThanTheScreenKeepsItsContentsMinimumAndScrolls)
{
    FakeArea fake(QRect(0, 0, 640, 360));
    {
        // Controls on a scrolling body (the program's own windows).
        QWidget w;
        w.setMinimumSize(600, 500);
        w.resize(600, 500);
        QWidget* body = ui::ScrollingBody(&w, QSize(600, 500));
        auto* label = new QLabel(QStringLiteral("Steps to reproduce:"), body);
        label->setGeometry(40, 450, 200, 20);
        ui::FitToScreen(&w);
        w.show();
        QApplication::sendPostedEvents();
        EXPECT_LE(w.height(), 360);
        EXPECT_GE(body->height(), 500) << "the body keeps its size";
        EXPECT_EQ(label->geometry(), QRect(40, 450, 200, 20));
        auto* scroll = w.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    }
    {
        // A dialog laid out by Qt (Page Setup is one): its largest part is
        // put in a scroll area; the buttons stay in view below it.
        QDialog d;
        auto* layout = new QVBoxLayout(&d);
        auto* content = new QWidget;
        content->setMinimumSize(380, 480);
        layout->addWidget(content);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        d.show();
        QApplication::sendPostedEvents();
        ui::FitToScreen(&d);
        QApplication::sendPostedEvents();
        EXPECT_TRUE(QRect(0, 0, 640, 360).contains(d.frameGeometry())) << d.height();
        EXPECT_GE(content->height(), 480) << "not squeezed";
        EXPECT_GE(buttons->height(), buttons->minimumSizeHint().height());
        EXPECT_LE(buttons->geometry().bottom(), d.height());
        EXPECT_NE(qobject_cast<QScrollArea*>(content->parentWidget()->parentWidget()), nullptr);
    }
    {
        // Content that cannot scroll keeps its size, the title bar on the screen.
        QDialog d;
        auto* layout = new QVBoxLayout(&d);
        auto* list = new QTextEdit;
        list->setMinimumSize(300, 500);
        layout->addWidget(list);
        d.move(100, 100);
        ui::FitToScreen(&d);
        d.show();
        QApplication::sendPostedEvents();
        EXPECT_GE(list->height(), 500);
        EXPECT_EQ(d.frameGeometry().top(), 0);
    }
}

// Two parts that each need much of the screen: one fit puts both in scroll
// areas, so that the window fits at once, and fitting it again changes
// nothing.
TEST(WindowFit, OneFitScrollsAsManyPartsAsTheAreaNeeds)
{
    const QRect area(0, 0, 640, 360);
    FakeArea fake(area);
    QDialog d;
    auto* layout = new QVBoxLayout(&d);
    auto* first = new QWidget;
    first->setMinimumSize(300, 300);
    auto* second = new QWidget;
    second->setMinimumSize(300, 250);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok));
    d.show();
    QApplication::sendPostedEvents();
    ui::FitToScreen(&d);
    QApplication::sendPostedEvents();
    EXPECT_TRUE(area.contains(d.frameGeometry())) << d.height();
    for (QWidget* part : {first, second})
        EXPECT_NE(qobject_cast<QScrollArea*>(part->parentWidget()->parentWidget()), nullptr);
    const QRect fitted = d.geometry();
    ui::FitToScreen(&d);
    QApplication::sendPostedEvents();
    EXPECT_EQ(d.findChildren<QScrollArea*>().size(), 2);
    EXPECT_EQ(d.geometry(), fitted);
}

// Qt's own Page Setup dialog on 1280 x 720 at scale 2: its paper, size,
// orientation and margin fields keep their height; the dialog scrolls.
TEST(WindowFit, PageSetupKeepsItsFieldsOnASmallScreen)
{
    const QRect area(0, 0, 640, 360);
    FakeArea fake(area);
    ui::FitEveryWindowOnShow();
    QPrinter printer(QPrinter::HighResolution);
    QPageSetupDialog dialog(&printer, nullptr);
    dialog.show();
    QApplication::sendPostedEvents();
    EXPECT_TRUE(area.contains(dialog.frameGeometry())) << dialog.height();
    layoutcheck::ExpectNoControlCoversAnother(&dialog);
    // Its parts scroll up and down only: the screen is wide enough for them.
    for (QScrollArea* scroll : dialog.findChildren<QScrollArea*>(QStringLiteral("scroll")))
        EXPECT_EQ(layoutcheck::sidewaysScroll(scroll), 0) << "dialog " << dialog.width() << " wide";
    dialog.reject();
    ui::FitEveryWindowOnShow(false);
}

// The boxes the program shows, on 1280 x 720 at scale 2: each keeps its text
// on itself, wrapped within the screen; none is cut to its buttons' width
// with its text in a scroll area.
TEST(WindowFit, AMessageBoxWrapsItsTextWithinTheScreenAndNeverScrolls)
{
    const QRect area(0, 0, 640, 360);
    FakeArea fake(area);
    ui::FitEveryWindowOnShow();
    const QString sentence = QStringLiteral(
        "This build of the program has no address to send bug reports to. You can save the report and send it "
        "manually by email.");
    platform::MessageDialogSpec question;
    question.icon = platform::MessageDialogSpec::Icon::Question;
    question.message = QStringLiteral("Do you want to save the changes to the report \u201CMonthly hours by client\u201D?");
    question.explanation = QStringLiteral("Your changes will be lost if you close the designer without saving them first.");
    question.actionCaption = QStringLiteral("Save");
    question.alternateCaption = QStringLiteral("Don't Save");
    question.alternateVisible = true;
    question.cancelVisible = true;
    const struct {
        const char* what;
        std::function<void()> show;
    } boxes[] = {
        {"a plain box", [&] { platform::prompter().MessageBox(sentence); }},
        {"an error", [&] { platform::prompter().ErrorBox(sentence + QLatin1Char(' ') + sentence, platform::MessageDialogSpec::Icon::Stop); }},
        {"a question with an explanation and three buttons", [&] { platform::prompter().MessageDialog(question); }},
        {"a short note", [&] { platform::prompter().MessageBox(QStringLiteral("Saved.")); }},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.what);
        layoutcheck::BoxWatcher watcher([&](QMessageBox* box) { layoutcheck::ExpectBoxReadable(box, area); });
        b.show();
        EXPECT_EQ(watcher.boxesSeen(), 1);
    }
    ui::FitEveryWindowOnShow(false);
}

// A body that scrolls on a small screen: the row of buttons along the
// window's bottom stays in view below it, at its margin from the right edge,
// and where the screen has room the window grows by the scroll bar rather
// than scrolling sideways for a few points.
TEST(WindowFit, TheBottomRowStaysInViewAndTheBodyScrollsOnlyUpAndDown)
{
    const QRect area(0, 0, 640, 360);
    FakeArea fake(area);
    QDialog w;
    w.resize(600, 500);
    QWidget* body = ui::ScrollingBody(&w, QSize(600, 480), 52);
    ASSERT_NE(ui::BottomRow(&w), nullptr);
    EXPECT_EQ(body->size(), QSize(600, 448)) << "the window's designed size less the row";
    auto* steps = new QTextEdit(body);
    steps->setGeometry(40, 290, 520, 117);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), ui::BottomRow(&w));
    cancel->setGeometry(485, 12, 95, 20);
    ui::FitToScreen(&w);
    w.show();
    QApplication::sendPostedEvents();
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(area.contains(w.frameGeometry()));
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(layoutcheck::sidewaysScroll(scroll), 0) << "window " << w.width() << " wide";
    EXPECT_GT(w.width(), 600);
    EXPECT_EQ(ui::BottomRow(&w)->geometry(), QRect(0, w.height() - 52, w.width(), 52));
    EXPECT_TRUE(w.rect().contains(layoutcheck::inWindow(cancel, &w)));
    EXPECT_EQ(body->height(), 428) << "the body keeps its minimum";
    layoutcheck::ExpectNoControlCoversAnother(&w);

    // A body wider than the screen scrolls sideways: the window takes the
    // screen's width and no more.
    QDialog wide;
    wide.resize(700, 300);
    QWidget* wideBody = ui::ScrollingBody(&wide, QSize(700, 300));
    new QLabel(QStringLiteral("Fields"), wideBody);
    ui::FitToScreen(&wide);
    wide.show();
    QApplication::sendPostedEvents();
    EXPECT_EQ(wide.frameGeometry().width(), 640);
    EXPECT_GT(layoutcheck::sidewaysScroll(wide.findChild<QScrollArea*>()), 0);
}

// A window without a scrolling body that is fitted before its controls are
// anchored to its body: fitting leaves the body at the designed size it was
// given, so the controls keep their margins from the right and bottom edges
// as the window is laid out and resized.
TEST(WindowFit, FittingLeavesABodyWithoutScrollingAtItsDesignedSize)
{
    FakeArea fake(QRect(0, 0, 800, 600));
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(&w);
    layout->addWidget(body);
    ui::Anchors anchors(body);
    anchors.resizeContainer(QSize(1200, 700));
    w.resize(1200, 700);
    ui::FitToScreen(&w);
    EXPECT_EQ(body->size(), QSize(1200, 700));
    auto* status = new QLabel(QStringLiteral("Band: Detail"), body);
    anchors.place(status, QRect(950, 676, 230, 17), ui::LockRight | ui::LockBottom);
    w.resize(600, 450);
    w.show();
    QApplication::sendPostedEvents();
    EXPECT_EQ(body->size(), w.size());
    EXPECT_EQ(status->geometry(), QRect(600 - 20 - 230, 450 - 7 - 17, 230, 17));
}

TEST(WindowFit, AvailableAreaComesFromTheScreenWithoutASource)
{
    QWidget w;
    w.resize(100, 100);
    const QRect area = ui::AvailableArea(&w);
    EXPECT_FALSE(area.isEmpty());
    EXPECT_EQ(area, QGuiApplication::primaryScreen()->availableGeometry());
}

TEST(WindowCloseKeys, EscapeAndCtrlWCloseTheWindow)
{
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W"))}) {
        SCOPED_TRACE(key.toString().toStdString());
        QWidget w;
        auto* edit = new QTextEdit(&w);
        ui::AddCloseKeys(&w);
        w.show();
        QApplication::setActiveWindow(&w);
        edit->setFocus();
        ASSERT_TRUE(w.isVisible());
        QTest::keySequence(edit, key);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST(WindowCloseKeys, AMenuItemWithCtrlWKeepsItsShortcut)
{
    // Two shortcuts for Ctrl+W would be ambiguous and neither would fire.
    QMainWindow w;
    int menuCloses = 0;
    QMenu* file = w.menuBar()->addMenu(QStringLiteral("&File"));
    QAction* close = file->addAction(QStringLiteral("Close Window"));
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    QObject::connect(close, &QAction::triggered, &w, [&] {
        ++menuCloses;
        w.close();
    });
    ui::AddCloseKeys(&w);
    w.show();
    QApplication::setActiveWindow(&w);
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+W")));
    EXPECT_EQ(menuCloses, 1);
    EXPECT_FALSE(w.isVisible());
    w.show();
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(menuCloses, 1);
}

TEST(BusyWheelTest, TurnsOnlyWhileShown)
{
    QWidget window;
    auto* wheel = new BusyWheel(&window);
    wheel->resize(32, 32);
    EXPECT_FALSE(wheel->isTurning());
    window.show();
    EXPECT_TRUE(wheel->isTurning());
    const QImage before = wheel->grab().toImage();
    auto* timer = wheel->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(wheel->step(), 1);
    EXPECT_NE(wheel->grab().toImage(), before);
    for (int i = 1; i < BusyWheel::kSpokes; ++i)
        QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(wheel->step(), 0); // once round
    wheel->hide();
    EXPECT_FALSE(wheel->isTurning());
}
