#pragma once
#include "ui/ScrollSteps.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

class ScrollCanvas;

// A scroll bar that reports its value changes to the canvas it is bound to,
// except while that canvas is setting the bar itself.
class SCScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit SCScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Sets the maximum, then the value, without reporting either to the client.
    void SetValues(qint64 value, qint64 maximum);

    QPointer<ScrollCanvas> client;  // set by the canvas that binds the bar
    bool noReportChange = false;

private:
    void ValueChanged();
};

// A view onto a larger content plane (the extent) with up to two bound scroll
// bars. It paints nothing itself: a subclass paints its content offset by
// (xOrigin, yOrigin), which is the negated scroll position, and converts mouse
// positions the same way. The bars are found by name among the controls of the
// canvas's parent, once, when the canvas opens (first shown, or OpenCanvas).
class ScrollCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ScrollCanvas(QWidget* parent = nullptr);

    qint64 extentHeight = 0;
    qint64 extentWidth = 0;
    QString HScrollBarName;
    QString VScrollBarName;
    qint64 xOrigin = 0;
    qint64 yOrigin = 0;

    // Scrolls so that content point (x, y) is at the view's top left, clamped
    // to 0 … max(0, extent − view size) on each axis.
    void ScrollTo(qint64 x, qint64 y);
    void ScrollBy(qint64 dx, qint64 dy);
    // New extent; the current position is clamped to it.
    void SetExtent(qint64 width, qint64 height);
    // Scrolls to the positions the bound bars show (bars call it; hosts call it
    // after resizing the canvas).
    void ScrollbarValueChanged();
    // Scrolls for a scroll key (arrows, Page Up and Down, Home, End) by the
    // bars' line and page steps; false for any other key.
    bool ScrollByKey(const QKeyEvent& event);

    // The canvas's open handling: binds the bars, sets them, raises Open. Runs
    // once; the first show runs it when nobody did before.
    void OpenCanvas();

    SCScrollBar* horizontalBar() const { return hScrollBar; }
    SCScrollBar* verticalBar() const { return vScrollBar; }

Q_SIGNALS:
    void Open();

protected:
    static QWidget* FindControlByName(QWidget* window, const QString& name);
    void UpdateScrollBars();

    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    QPointer<SCScrollBar> hScrollBar;
    QPointer<SCScrollBar> vScrollBar;

private:
    bool m_opened = false;
    ui::WheelSteps m_wheelSteps;
};
