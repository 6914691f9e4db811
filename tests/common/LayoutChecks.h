#pragma once
// Checks a window as a user reads it: no two visible controls lie on each
// other, none starts outside the area it lies on, and no text is cut.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>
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
            EXPECT_FALSE(inWindow(controls[i], window).intersects(inWindow(controls[j], window)))
                << nameOf(controls[i]) << " and " << nameOf(controls[j]) << " lie on each other";
        }
}

} // namespace layoutcheck
