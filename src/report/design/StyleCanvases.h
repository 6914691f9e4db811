#pragma once
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

namespace OXB_PrintKit {

// A colour swatch: paints its whole area in cColor; a press opens the colour
// dialog, repaints and then raises MouseDown, also when the dialog was
// cancelled.
class ColorCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ColorCanvas(QWidget* parent = nullptr);

    QColor cColor = QColor(0, 0, 0);

    // The colour dialog: the chosen colour, or nothing when cancelled. Tests
    // install their own; an empty function restores the platform dialog.
    using ColorPicker = std::function<std::optional<QColor>(const QColor& current, QWidget* parent)>;
    static ColorPicker setColorPicker(ColorPicker picker);

Q_SIGNALS:
    void MouseDown(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// A white area with one rounded rectangle drawn centred on it.
class ShapeCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ShapeCanvas(QWidget* parent = nullptr);

    struct RoundRect {
        double width = 0;
        double height = 0;
        QColor fillColor = QColor(255, 255, 255);
        QColor borderColor = QColor(0, 0, 0);
        double borderWidth = 1;
        double cornerWidth = 0;
        double cornerHeight = 0;
    };
    std::optional<RoundRect> oSample;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace OXB_PrintKit
