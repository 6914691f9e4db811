#pragma once
// Checks a window as a user reads it: no two visible controls lie on each
// other, none starts outside the area it lies on, and no text is cut.
#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <utility>

#include "ui/WindowFit.h"

namespace layoutcheck {

// A fixed available screen area for the windows opened while it lives; the
// previous source comes back when it goes, also when a test stops early.
class FakeArea {
public:
    explicit FakeArea(const QRect& area)
        : m_old(ui::setAvailableAreaSource([area](const QWidget*) { return area; }))
    {
    }
    ~FakeArea() { ui::setAvailableAreaSource(std::move(m_old)); }
    FakeArea(const FakeArea&) = delete;
    FakeArea& operator=(const FakeArea&) = delete;

private:
    ui::AvailableAreaSource m_old;
};

inline std::string nameOf(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QString text = qobject_cast<const QLabel*>(w)            ? qobject_cast<const QLabel*>(w)->text()
                         : qobject_cast<const QAbstractButton*>(w) ? qobject_cast<const QAbstractButton*>(w)->text()
                                                                   : QString();
    return (text.isEmpty() ? name : name + QStringLiteral(" \u201C") + text.left(40) + QStringLiteral("\u201D")).toStdString();
}

// The controls a user sees: labels, buttons, fields, lists and pop-ups, but
// not the parts inside them (a list's scroll bars, a pop-up's field).
inline bool isControl(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTabBar*>(w);
}

inline bool insideAControl(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (isControl(p) && !(qobject_cast<const QAbstractScrollArea*>(p) && p->objectName() == QLatin1String("scroll")))
            return true;
    return false;
}

inline QList<QWidget*> visibleControls(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->isWindow() || !isControl(w) || insideAControl(w, window))
            continue;
        // A body that scrolls is the area the controls lie on, not a control.
        if (qobject_cast<QAbstractScrollArea*>(w) && w->objectName() == QLatin1String("scroll"))
            continue;
        // Parked wholly outside the area it lies on (a focus helper, a control
        // only its keys use): out of sight, it covers nothing.
        if (w->parentWidget() && !w->parentWidget()->rect().intersects(w->geometry()))
            continue;
        controls << w;
    }
    return controls;
}

inline QRect inWindow(const QWidget* w, const QWidget* window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The scrolling body a control lies on ("scroll"), else nullptr.
inline const QWidget* scrollingAreaOf(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) && p->objectName() == QLatin1String("scroll"))
            return p;
    return nullptr;
}

// The part of a control the window shows: its rectangle cut by every widget
// it lies in (a scroll area's viewport hides what is scrolled away).
inline QRect shownInWindow(const QWidget* w, const QWidget* window)
{
    QRect r = inWindow(w, window);
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= inWindow(p, window);
    return r;
}

// Do two controls lie on each other? On one area they are compared whole,
// also where it scrolls them out of view; a control on a scrolling body and
// one beside it (a row of buttons below it) only by what the window shows.
inline bool lieOnEachOther(const QWidget* a, const QWidget* b, const QWidget* window)
{
    if (scrollingAreaOf(a, window) == scrollingAreaOf(b, window))
        return inWindow(a, window).intersects(inWindow(b, window));
    return shownInWindow(a, window).intersects(shownInWindow(b, window));
}

// Is the text cut: a label narrower or lower than its text, a check box or
// button narrower than its caption?
inline void expectTextWhole(const QWidget* w)
{
    const QFontMetrics metrics(w->font());
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            return;
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            EXPECT_GE(room.height() + 1, label->heightForWidth(label->width()) - (label->height() - room.height()))
                << nameOf(w) << ": its lines do not fit";
        } else {
            const QString longest = [&] {
                QString l;
                for (const QString& line : label->text().split(QLatin1Char('\n')))
                    if (metrics.horizontalAdvance(line) > metrics.horizontalAdvance(l))
                        l = line;
                return l;
            }();
            EXPECT_GE(room.width(), metrics.horizontalAdvance(longest)) << nameOf(w) << ": cut at the side";
            EXPECT_GE(room.height(), metrics.height()) << nameOf(w) << ": cut at the top or bottom";
        }
        return;
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        EXPECT_GE(w->width(), w->sizeHint().width()) << nameOf(w) << ": caption cut";
        EXPECT_GE(w->height(), metrics.height()) << nameOf(w) << ": caption cut";
        return;
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        if (!button->text().isEmpty()) {
            EXPECT_GE(w->width(), metrics.horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) + 4)
                << nameOf(w) << ": caption cut";
        }
        EXPECT_GE(w->height(), metrics.height()) << nameOf(w) << ": caption cut";
        return;
    }
    // Fields, pop-ups and lists: at least one line of text high.
    EXPECT_GE(w->height(), metrics.height()) << nameOf(w) << ": a sliver";
}

// Every visible control lies within the area it is on (the window, a tab
// page, a scrolling body), none covers another, and its text is whole.
// edgeToEdge: controls meant to reach past the edge of their area (a picture
// whose frame is hidden beyond the window's edge); they may cover nothing.
inline void ExpectNoControlCoversAnother(QWidget* window, const QList<const QWidget*>& edgeToEdge = {})
{
    const QList<QWidget*> controls = visibleControls(window);
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget* w : controls) {
        const QWidget* on = w->parentWidget();
        EXPECT_TRUE(edgeToEdge.contains(w) || on->rect().contains(w->geometry()))
            << nameOf(w) << " runs off the area it lies on (" << w->x() << "," << w->y() << " " << w->width() << "x"
            << w->height() << " on " << on->width() << "x" << on->height() << ")";
        expectTextWhole(w);
    }
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i]))
                continue;
            EXPECT_FALSE(lieOnEachOther(controls[i], controls[j], window))
                << nameOf(controls[i]) << " and " << nameOf(controls[j]) << " lie on each other";
        }
}

// A message box as a user reads it: its text lies on the box itself, never
// in a scroll area, wrapped within the area, not cut, and the whole box with
// its frame lies on the area.
inline void ExpectBoxReadable(QMessageBox* box, const QRect& area)
{
    EXPECT_TRUE(box->findChildren<QAbstractScrollArea*>().isEmpty()) << "the box's text scrolls";
    EXPECT_TRUE(area.contains(box->frameGeometry()))
        << box->frameGeometry().width() << "x" << box->frameGeometry().height() << " on " << area.width() << "x"
        << area.height();
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(box) || label->text().isEmpty())
            continue;
        EXPECT_TRUE(box->rect().contains(inWindow(label, box))) << nameOf(label) << " runs off the box";
        // Text wider than the area is wrapped, never squeezed into a sliver.
        if (QFontMetrics(label->font()).horizontalAdvance(label->text()) > area.width() / 2) {
            EXPECT_TRUE(label->wordWrap()) << nameOf(label);
            EXPECT_GE(label->width(), area.width() / 3) << nameOf(label) << " is squeezed";
        }
    }
    ExpectNoControlCoversAnother(box);
}

// Calls look for every message box shown while it lives, once the box has
// been on the screen for a moment (its last fit comes once it is painted),
// then closes the box; a file dialog is cancelled.
class BoxWatcher {
public:
    explicit BoxWatcher(std::function<void(QMessageBox*)> look) : m_look(std::move(look))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_timer.start(40);
    }
    int boxesSeen() const { return m_boxes; }

private:
    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                if (++m_ticks < 4)
                    return; // let it show and be fitted
                m_ticks = 0;
                ++m_boxes;
                m_look(box);
                box->accept();
                return;
            }
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->inherits("QFileDialog")) {
                dialog->reject();
                return;
            }
        }
    }

    std::function<void(QMessageBox*)> m_look;
    QTimer m_timer;
    int m_ticks = 0;
    int m_boxes = 0;
};

// How far a scroll area scrolls sideways: 0 when its content fits its width.
inline int sidewaysScroll(const QAbstractScrollArea* scroll)
{
    return scroll->horizontalScrollBar()->isVisible() ? scroll->horizontalScrollBar()->maximum() : 0;
}

} // namespace layoutcheck
