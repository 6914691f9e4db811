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

private:
    QFrame* m_rect = nullptr;
    QLabel* m_labels[6] = {};
    ui::Anchors* m_anchors = nullptr;
};

// Fills a rectangle frame with a colour; nothing happens when it has it already.
void FillRectangle(QFrame* rect, const QColor& color);
