#pragma once
#include <QWidget>

class QFrame;
class QLabel;
namespace ui { class Anchors; }

// The column header above the entry rows: a filled rectangle with the titles
// of the row's columns.
class ksEntryBrowserHeader : public QWidget {
    Q_OBJECT
public:
    explicit ksEntryBrowserHeader(QWidget* parent = nullptr);

    QFrame* Rectangle1() const { return m_rect; }
    QLabel* Label2() const { return m_labels[0]; } // Activity
    QLabel* Label3() const { return m_labels[1]; } // Entry
    QLabel* Label6() const { return m_labels[2]; } // Date
    QLabel* Label4() const { return m_labels[3]; } // Start
    QLabel* Label5() const { return m_labels[4]; } // Duration
    QLabel* Label7() const { return m_labels[5]; } // Screenshot

    void setFillColor(const QColor& color);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QFrame* m_rect = nullptr;
    QLabel* m_labels[6] = {};
    ui::Anchors* m_anchors = nullptr;
};

// Fills a rectangle frame with a colour; nothing happens when it has it already.
void FillRectangle(QFrame* rect, const QColor& color);

namespace entries {

// Paints a widget's background in a colour, under its children, and repaints
// it only when the colour changes. The widget keeps the palette it inherits:
// the style keeps the pictures of the controls it draws under the key of
// their palette, and a palette set on a widget gives it and everything in it
// keys that no later window has, so each window opened would leave pictures
// in that cache that nothing draws again.
void FillBackground(QWidget* widget, const QColor& color);
// The colour FillBackground gave the widget; invalid when none.
QColor BackgroundFill(const QWidget* widget);

} // namespace entries

namespace entries {

// In a window too narrow for the designed columns the entry column narrows
// down to kEntryColumnMinimum; then the activity column gives up width to
// it, at most kActivityColumnMostGiven, so that the date, start, duration
// and screenshot columns stay in view. The header and every row narrow
// alike.
constexpr int kEntryColumnMinimum = 60;
constexpr int kActivityColumnMostGiven = 91;
// How much the activity column gives up when its anchors leave the entry
// column entryWidth wide.
int ActivityColumnGiven(int entryWidth);

} // namespace entries
