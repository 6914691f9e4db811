#pragma once
#include <QColor>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <vector>

class QPainter;

// A thin bar between two panes that the user drags along one axis. Every
// accepted move carries the registered panes: panes before it change their
// size, panes after it move and change their size, and panes added without
// resizing are only carried along. Released close to an end of its parent it
// docks there; a double-click can dock it too; the next accepted move undocks.
// Positions are in the parent's coordinates.
class imSplitter : public QWidget {
    Q_OBJECT
public:
    enum imSplitterIs { DockedBefore = 0, DockedAfter = 1, NotDocked = 2 };

    explicit imSplitter(QWidget* parent = nullptr);

    qint64 MinBeforeArea = 0;
    qint64 MinAfterArea = 0;
    qint64 DockBeforeSize = 40;
    qint64 DockAfterSize = 40;
    qint64 DoubleClickAction = 0;  // 1 docks before, 2 docks after
    bool HasBackColor = false;

    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& c) { m_backColor = c; }  // shows at the next paint
    bool IsDocked() const { return m_isDocked; }
    imSplitterIs IsDockedPosition() const { return m_isDockedPosition; }
    bool IsHorizontalSplitter() const { return m_horizontal; }

    void AddControl(QWidget* target, bool before);
    void AddControlNoResize(QWidget* target, bool before);
    void Dock(bool before);
    // One move step; a delta of 0 on an axis follows the pointer on that axis.
    void MoveSplitter(qint64 dx, qint64 dy);

    // The open step: fixes the orientation and cursor, raises Open. Runs once;
    // the first show runs it when nobody did before.
    void OpenSplitter();

    // The canvas event handling, also reached from the widget's own events.
    void HandleMouseDown(int x, int y);
    void HandleMouseDrag(int x, int y);
    void HandleMouseUp(int x, int y);
    void HandleDoubleClick(int x, int y);

Q_SIGNALS:
    void Docked(bool before);
    void DoubleClick(int x, int y);
    void MouseDown(int x, int y);
    void MouseDrag(int x, int y);
    void MouseUp(int x, int y);
    void Open();
    void Paint(QPainter* g, const QRegion& areas);
    void SplitterMoved(int left, int top);
    void Undocked(bool wasBefore);

protected:
    // The pointer's position on the screen (tests replace it).
    virtual QPoint pointerScreenPosition() const;

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    qint64 position() const;
    qint64 extent() const;
    static void adjust(const std::vector<QPointer<QWidget>>& list, bool horizontal, qint64 delta, bool moveEdge, bool resize,
                       int resizeSign);

    std::vector<QPointer<QWidget>> m_before, m_beforeNoResize, m_after, m_afterNoResize;
    bool m_horizontal = false;
    QPoint m_last;
    QColor m_backColor{192, 192, 192};
    bool m_isDocked = false;
    imSplitterIs m_isDockedPosition = NotDocked;
    bool m_opened = false;
};
