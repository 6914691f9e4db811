#pragma once
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class ccOKCancel;
namespace ui {
class Anchors;
}

namespace OXB_PropertyListKit {

// The modal dialog of the four page margins, in points.
class dlgMargins : public QDialog {
    Q_OBJECT
public:
    explicit dlgMargins(QWidget* parent = nullptr);

    // Shows the margins ("####0.0") and waits. True after OK with four valid
    // margins, which are then in the variables; False after Cancel, Escape or
    // the close box, the variables untouched.
    bool Display(double& left, double& right, double& top, double& bottom);
    // Every field holds a number of at least 0; otherwise the first field that
    // does not is reported and focused.
    bool Validate();

    QLineEdit* txtLeft() const { return m_left; }
    QLineEdit* txtRight() const { return m_right; }
    QLineEdit* txtTop() const { return m_top; }
    QLineEdit* txtBottom() const { return m_bottom; }
    ccOKCancel* ccOKCancel1() const { return m_ok; }

    // A margin's text read back: a number of at least 0, or none.
    static std::optional<double> ReadMargin(const QString& text);
    // The text a margin is shown with, and what OK gives back for a field
    // left as shown: the margin rounded to the one decimal shown.
    static QString ShownText(double margin);
    static double AsShown(double margin);

private:
    void ccOKCancel1_OKClicked();
    void ccOKCancel1_CancelClicked();

    ui::Anchors* m_anchors;
    QLineEdit* m_left;
    QLineEdit* m_right;
    QLineEdit* m_top;
    QLineEdit* m_bottom;
    ccOKCancel* m_ok;
    bool bSave = false;
};

} // namespace OXB_PropertyListKit
