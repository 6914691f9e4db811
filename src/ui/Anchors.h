#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace ui {

// Edges of a control that are locked to the same edge of its window.
enum Lock : int {
    LockNone = 0,
    LockLeft = 1,
    LockTop = 2,
    LockRight = 4,
    LockBottom = 8,
    LockAll = LockLeft | LockTop | LockRight | LockBottom,
};

// Places the controls of one window by their designed rectangles and keeps the
// margins of their locked edges when the window changes size. A control locked
// to two opposite edges stretches; locked to the right (or bottom) only, it
// moves with that edge; otherwise it stays where it is.
//
// Size the container to its designed size before placing controls: margins are
// taken against the container's size at the time a control is placed.
class Anchors : public QObject {
public:
    explicit Anchors(QWidget* container);

    // Sets the control's rectangle and locks and records its margins.
    void place(QWidget* control, const QRect& rect, int locks);
    // Moves or sizes a placed control by code; its locks stay and its margins
    // are taken anew against the container's current size.
    void setGeometry(QWidget* control, const QRect& rect);
    void setLeft(QWidget* control, int left);
    void setWidth(QWidget* control, int width);

    // Resizes the container and lays out the controls at once (also while the
    // container is hidden, when Qt would send its resize event only later).
    void resizeContainer(const QSize& size);
    // Lays out every control for the container's current size.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        int locks = 0;
        int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    };
    void record(Entry& e, const QRect& rect);

    QWidget* m_container;
    QHash<QWidget*, Entry> m_entries;
};

// Where a centred edge goes: the outer extent halved minus the inner extent
// halved, in floating point, cut toward zero (negative when the inner one is
// larger).
int CenteredEdge(int outerExtent, int innerExtent);

} // namespace ui
