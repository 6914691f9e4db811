#pragma once
#include <QWidget>

class QTimer;

// The turning wheel that shows a busy task: twelve spokes, the brightest one
// going round while the wheel is shown. It turns only while visible, so a
// hidden wheel costs nothing.
class BusyWheel : public QWidget {
    Q_OBJECT
public:
    explicit BusyWheel(QWidget* parent = nullptr);

    // Whether the wheel is turning now, and the spoke that leads.
    bool isTurning() const;
    int step() const { return m_step; }
    QSize sizeHint() const override { return QSize(32, 32); }

    static constexpr int kSpokes = 12;
    static constexpr int kIntervalMs = 80;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer = nullptr;
    int m_step = 0;
};
