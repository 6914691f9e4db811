#pragma once
#include "report/preview/itrDynamicRows.h"

#include <QWidget>

class QLabel;

namespace ui {
class Anchors;
}

// What every parameter row shares: its design size, the error flag and the
// light-red fill that shows from the row's next paint on while the flag is
// set, and the bold prompt label.
class ccDynamicRow : public QWidget, public itrDynamicRows {
    Q_OBJECT
public:
    // The error fill, FFA2A1.
    static constexpr QRgb kErrorFill = 0xFFFFA2A1;

    bool bError() const { return mbError; }
    // Stores the flag only; the row is not repainted for it.
    void setbError(bool value) { mbError = value; }

protected:
    ccDynamicRow(const QSize& designSize, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    // The prompt label of the common look, placed and locked as given.
    QLabel* makePromptLabel(const QRect& rect, int locks);
    // Shows a validation message: "Validation Error" with the reason below.
    static void showValidationMessage(const QString& explanation);

    ui::Anchors* m_anchors = nullptr;
    OXB_DatabaseKit::QueryConditionPtr moQueryCondition;

private:
    bool mbError = false;
};
