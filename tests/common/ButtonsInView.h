#pragma once
// A window on a small screen as a user meets it: its buttons in view, its
// body scrolling only up and down.
#include "LayoutChecks.h"

#include <QPushButton>
#include <QStringList>
#include <QToolButton>

namespace layoutcheck {

// Every visible push or tool button of the window lies wholly in view (none
// runs off the window or is scrolled out of it), and no scrolling body of the
// window scrolls sideways. scrolling: the object names of buttons in the
// middle of a body, which scroll with the controls they belong to.
inline void ExpectButtonsInViewAndNoSidewaysScroll(QWidget* window, const QStringList& scrolling = {})
{
    int buttons = 0;
    for (QWidget* w : visibleControls(window)) {
        if ((!qobject_cast<QPushButton*>(w) && !qobject_cast<QToolButton*>(w)) || scrolling.contains(w->objectName()))
            continue;
        ++buttons;
        const QRect shown = shownInWindow(w, window);
        EXPECT_TRUE(window->rect().contains(shown) && shown.size() == w->size())
            << nameOf(w) << " is out of view: " << shown.width() << "x" << shown.height() << " of " << w->width() << "x"
            << w->height() << " shown in a window " << window->width() << "x" << window->height();
    }
    EXPECT_GT(buttons, 0) << "no button to check";
    for (const QAbstractScrollArea* scroll : window->findChildren<QAbstractScrollArea*>(QStringLiteral("scroll")))
        EXPECT_EQ(sidewaysScroll(scroll), 0) << "the body scrolls sideways in a window " << window->width() << " wide";
}

} // namespace layoutcheck
