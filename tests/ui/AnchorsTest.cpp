#include "ui/Anchors.h"
#include "ui/SegmentedControl.h"
#include "ui/interfaceKit.h"
#include "platform/Exceptions.h"

#include <QAccessible>
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

TEST(Anchors, LockedEdgesKeepTheirMargins)
{
    QWidget window;
    window.resize(400, 300);
    ui::Anchors anchors(&window);
    QWidget all(&window), right(&window), bottomRight(&window), none(&window), leftRight(&window);
    anchors.place(&all, QRect(10, 20, 380, 200), ui::LockAll);
    anchors.place(&right, QRect(300, 10, 80, 20), ui::LockRight | ui::LockTop);
    anchors.place(&bottomRight, QRect(300, 270, 80, 20), ui::LockRight | ui::LockBottom);
    anchors.place(&none, QRect(50, 50, 30, 30), ui::LockNone);
    anchors.place(&leftRight, QRect(10, 250, 200, 20), ui::LockLeft | ui::LockRight | ui::LockBottom);

    // Hidden window: the layout follows at once.
    anchors.resizeContainer(QSize(500, 350));
    EXPECT_EQ(all.geometry(), QRect(10, 20, 480, 250));
    EXPECT_EQ(right.geometry(), QRect(400, 10, 80, 20));
    EXPECT_EQ(bottomRight.geometry(), QRect(400, 320, 80, 20));
    EXPECT_EQ(none.geometry(), QRect(50, 50, 30, 30));
    EXPECT_EQ(leftRight.geometry(), QRect(10, 300, 300, 20));

    // Shrinking and growing back restores the designed rectangles.
    anchors.resizeContainer(QSize(100, 100));
    anchors.resizeContainer(QSize(400, 300));
    EXPECT_EQ(all.geometry(), QRect(10, 20, 380, 200));
    EXPECT_EQ(leftRight.geometry(), QRect(10, 250, 200, 20));

    // Moved by code, a control keeps its locks with the new margins.
    anchors.setLeft(&leftRight, 100);
    anchors.resizeContainer(QSize(450, 300));
    EXPECT_EQ(leftRight.geometry(), QRect(100, 250, 250, 20));
}

TEST(Anchors, FollowsUserResizesOfAShownWindow)
{
    QWidget window;
    window.resize(200, 100);
    ui::Anchors anchors(&window);
    QWidget child(&window);
    anchors.place(&child, QRect(0, 0, 200, 80), ui::LockAll);
    window.show();
    window.resize(300, 150);
    EXPECT_EQ(child.geometry(), QRect(0, 0, 300, 130));
}

TEST(interfaceKit, ListIndexSelectsWithoutClearingOthers)
{
    ui::SegmentedControl control;
    control.setSegments({QStringLiteral("Edit Report"), QStringLiteral("Run Report")});
    control.SetSelected(1, true);
    interfaceKit::listindex(&control, 0);
    EXPECT_TRUE(control.Selected(0));
    EXPECT_TRUE(control.Selected(1));
    interfaceKit::listindex(&control, 0);
    EXPECT_TRUE(control.Selected(0));
    EXPECT_THROW(interfaceKit::listindex(&control, 2), platform::OutOfBoundsException);
    EXPECT_THROW(interfaceKit::listindex(&control, -1), platform::OutOfBoundsException);
}

TEST(interfaceKit, NeutralOperations)
{
    QWidget window;
    window.resize(320, 200);
    window.move(30, 40);
    EXPECT_EQ(interfaceKit::toolbarHeight(&window), 0);
    EXPECT_EQ(interfaceKit::toolbarHeight(nullptr), 0);
    const QRect before = window.geometry();
    const Qt::WindowFlags flags = window.windowFlags();
    WindowHelper::SetMovable(&window, false);
    WindowHelper::SetMovable(&window, true);
    EXPECT_EQ(window.geometry(), before);
    EXPECT_EQ(window.windowFlags(), flags);
    QLabel well;
    QPixmap pm(4, 4);
    pm.fill(Qt::red);
    well.setPixmap(pm);
    well.setFrameShape(QFrame::Box);
    interfaceKit::setImageFrameStyle(&well, interfaceKit::NSImageFrameStyle(0));
    EXPECT_EQ(well.frameShape(), QFrame::Box);
    EXPECT_EQ(well.pixmap().size(), QSize(4, 4));
}

TEST(SegmentedControl, ClicksFollowTheSelectionStyle)
{
    ui::SegmentedControl control;
    control.setSegments({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    int last = -1;
    QObject::connect(&control, &ui::SegmentedControl::Action, [&](int i) { last = i; });
    control.setSelectionStyle(ui::SegmentedControl::SelectionStyle::Single);
    control.SetSelected(0, true);
    control.button(2)->click();
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(control.Selected(0));
    EXPECT_TRUE(control.Selected(2));
    control.setSelectionStyle(ui::SegmentedControl::SelectionStyle::None);
    control.button(1)->click();
    EXPECT_EQ(last, 1);
    EXPECT_FALSE(control.Selected(1));
    EXPECT_TRUE(control.Selected(2));
}

// Activated through its accessibility actions, a segment does what a click
// does in each selection style: the Action and the same selected flags.
TEST(SegmentedControl, AccessibilityActionsDoWhatAClickDoes)
{
    using Style = ui::SegmentedControl::SelectionStyle;
    for (const QString& action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        SCOPED_TRACE(action.toStdString());
        ui::SegmentedControl control;
        control.setSegments({QStringLiteral("a"), QStringLiteral("&b")});
        QList<int> actions;
        QObject::connect(&control, &ui::SegmentedControl::Action, [&](int i) { actions << i; });
        const auto activate = [&](int index) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control.button(index));
            ASSERT_TRUE(iface);
            ASSERT_TRUE(iface->actionInterface());
            iface->actionInterface()->doAction(action);
        };
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control.button(1))->text(QAccessible::Name), QStringLiteral("b"));

        control.setSelectionStyle(Style::Single);
        activate(1);
        activate(1); // a selected segment stays selected, as when clicked
        EXPECT_EQ(actions, (QList<int>{1, 1}));
        EXPECT_TRUE(control.Selected(1));
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(control.button(1))->state().checked);
        control.setSelectionStyle(Style::Multiple);
        activate(0);
        EXPECT_TRUE(control.Selected(0));
        activate(0);
        EXPECT_FALSE(control.Selected(0));
        control.setSelectionStyle(Style::None);
        activate(0);
        EXPECT_FALSE(control.Selected(0));
        EXPECT_EQ(actions, (QList<int>{1, 1, 0, 0, 0}));
        // A disabled segment does nothing.
        control.button(0)->setEnabled(false);
        activate(0);
        EXPECT_EQ(actions.size(), 5);
    }
}
