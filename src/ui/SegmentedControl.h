#pragma once
#include <QImage>
#include <QToolButton>
#include <QWidget>

namespace ui {

// One segment: a checkable tool button whose accessibility actions, "Press"
// and "Toggle" alike, click it, so that activating it over the accessibility
// bus does what a click does (a plain tool button's "Toggle" only flips its
// checked flag, without the click its owner acts on).
class SegmentButton : public QToolButton {
    Q_OBJECT
public:
    explicit SegmentButton(QWidget* parent = nullptr);
};

// A row of segments, each with a caption, an icon and a selected flag.
// Clicking a segment emits Action with its index; with the single selection
// style the clicked segment becomes the only selected one, with the multiple
// style it toggles, with none nothing stays selected. Setting a segment's flag
// by code touches no other segment.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    enum class SelectionStyle { Single, Multiple, None };

    explicit SegmentedControl(QWidget* parent = nullptr);

    void setSegments(const QStringList& captions);
    int SegmentCount() const;

    // Each throws platform::OutOfBoundsException for an index outside the segments.
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    QString Caption(int index) const;
    void SetCaption(int index, const QString& caption);
    QImage Icon(int index) const;
    void SetIcon(int index, const QImage& icon);

    SelectionStyle selectionStyle() const { return m_style; }
    void setSelectionStyle(SelectionStyle style) { m_style = style; }

    QToolButton* button(int index) const;

Q_SIGNALS:
    void Action(int index);

private:
    void clicked(int index);
    void check(int index) const;

    QList<QToolButton*> m_buttons;
    QList<QImage> m_icons;
    SelectionStyle m_style = SelectionStyle::None;
};

} // namespace ui
