#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class ccOKCancel;
namespace ui {
class Anchors;
}

namespace OXB_PropertyListKit {

// The report engine's prompt for one line of text: an icon, a bold prompt, a
// text field and the OK/Cancel bar. The caller reads bCancelled after the call.
class winInput : public QDialog {
    Q_OBJECT
public:
    explicit winInput(QWidget* parent = nullptr);

    // Shows the dialog modally and returns the field's text (on OK and on
    // Cancel alike; bCancelled tells them apart). A non-empty noValueWarning
    // refuses a blank entry with that message.
    QString GetInput(const QString& prompt, const QString& okCaption, const QString& cancelCaption,
                     const QString& noValueWarning, bool password);

    // An extra check of the entry on OK: an empty answer accepts it, any other
    // text is shown as the reason and keeps the dialog open.
    std::function<QString(const QString&)> Check;

    // Asks for the name of a picture to store: the name on OK, empty after
    // Cancel or a blank entry. A name that is not one file-name component is
    // refused in the dialog.
    static QString AskPictureName(QWidget* parent = nullptr);

    bool bCancelled = false;

    QLineEdit* txtInput() const { return m_input; }
    QLabel* lblPrompt() const { return m_prompt; }
    ccOKCancel* ccOKCancelInstance() const { return m_ok; }
    QWidget* iconCvs() const { return m_icon; }

public Q_SLOTS:
    // Escape ends the dialog as Cancel does, and not at all without a Cancel button.
    void reject() override;

private:
    void ccOKCancelInstance_OKClicked();
    void ccOKCancelInstance_CancelClicked();

    ui::Anchors* m_anchors;
    QWidget* m_icon;
    QLabel* m_prompt;
    QLineEdit* m_input;
    ccOKCancel* m_ok;
    QString msNoValueWarning;
    QString msReturnValue;
};

} // namespace OXB_PropertyListKit
