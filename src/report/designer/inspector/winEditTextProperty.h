#pragma once
#include <QDialog>
#include <QVector>
#include <memory>

class QLabel;
class ccOKCancel;
namespace OXB_PrintKit {
class ScriptArea;
}

namespace OXB_DatabaseKit {
class DBWrapper;
}
namespace OXB_PrintKit {
class PrintBand;
}
namespace ui {
class Anchors;
}

namespace OXB_PropertyListKit {

// The modal editor of a long text property (a band's script, a text item's
// data): OK returns the edited text, Cancel the text it was given.
class winEditTextProperty : public QDialog {
    Q_OBJECT
public:
    explicit winEditTextProperty(QWidget* parent = nullptr);

    // Shows the editor modally for the property name and returns the text to
    // store. "Script" (case ignored) keeps the hint line and the script menu.
    QString EditText(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& source,
                     const QVector<std::shared_ptr<OXB_PrintKit::PrintBand>>& bands, const QString& text,
                     const QString& name);

    OXB_PrintKit::ScriptArea* txtEdit() const { return m_edit; }
    QLabel* lblScript() const { return m_label; }
    ccOKCancel* ccOKCancelInstance() const { return m_ok; }

private:
    void ccOKCancelInstance_OKClicked();
    void ccOKCancelInstance_CancelClicked();

    ui::Anchors* m_anchors;
    OXB_PrintKit::ScriptArea* m_edit;
    ccOKCancel* m_ok;
    QLabel* m_label;
    QString msReturnValue;
};

} // namespace OXB_PropertyListKit
