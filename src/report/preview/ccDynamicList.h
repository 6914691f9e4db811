#pragma once
#include "report/preview/itrDynamicRows.h"
#include "ui/ScrollSteps.h"

#include <QVector>
#include <QWidget>

class QScrollBar;

// The stack of parameter rows: each row 20 pixels in from both sides, one
// directly below the other, the stack as high as its rows together. The stack
// is laid out when a row is appended (or all are removed); a row that changes
// its height later keeps its place.
class ccScroller : public QWidget {
    Q_OBJECT
public:
    explicit ccScroller(QWidget* parent = nullptr);

    // The rows, top first.
    const QVector<itrDynamicRows*>& aroRows() const { return m_rows; }

    // Embeds the row (which must be a widget; anything else raises a
    // TypeMismatchException and changes nothing) below the others.
    void AppendRow(itrDynamicRows* row);
    void DeleteAllRows();
    void Save();
    bool Validate();
    // Sets the stack's width; the rows keep their margins on both sides.
    void setStackWidth(int width);

Q_SIGNALS:
    void ListResized();

private:
    void AdjustRows();

    QVector<itrDynamicRows*> m_rows;
};

// The visible frame of the row stack, with a vertical scroll bar that shows
// while the stack is taller than the frame. The bar's value is the number of
// pixels the stack is moved up.
class ccDynamicList : public QWidget {
    Q_OBJECT
public:
    explicit ccDynamicList(QWidget* parent = nullptr);

    QScrollBar* vScroll() const { return m_vScroll; }
    ccScroller* ccScroller1() const { return m_ccScroller1; }

    void AppendRow(itrDynamicRows* row);
    // Nothing needs to clear the list; it leaves the rows as they are.
    void DeleteAllRows() {}
    void Save();
    bool Validate();
    // Lays out the bar and the stack for the list's size and checks whether
    // the bar is needed. Runs on every resize; whoever sizes the list while it
    // is hidden (when Qt holds the resize event back) calls it directly.
    void Event_Resized();

Q_SIGNALS:
    void ListResized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Handle_ListResize();
    void vScroll_ValueChanged();
    void layoutChildren();

    QScrollBar* m_vScroll = nullptr;
    ccScroller* m_ccScroller1 = nullptr;
    ui::WheelSteps m_wheelSteps;
};
