#pragma once
#include "platform/Prompter.h"

#include <QDialog>
#include <QPointer>
#include <QVariantList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui { class Anchors; }

// The program's one general-purpose prompt: a prompt text, a one-line field,
// OK and Cancel, and optionally a pop-up list of choices. One instance is
// reused by every caller.
//
// The ShowDialog forms go through the Prompter seam (platform::prompter()), so
// tests answer them and calls from worker threads are carried out on the main
// thread. The answer: the typed text; with the pop-up shown the chosen row,
// "|" and the typed text; the empty text on Cancel.
class InputBox : public QDialog {
    Q_OBJECT
public:
    // The accessor: the one dialog window, created on first use.
    static InputBox* Instance();

    static QString ShowDialog(const QString& prompt, const QString& title, const QString& defaultValue, qint64 left,
                              qint64 top, const QString& fontName, qint64 fontSize, QWidget* parent,
                              const QString& okCaption, const std::optional<QVariantList>& list,
                              const QString& listLabel, const QString& valueLabel);
    static QString ShowDialog2(const QString& prompt, QWidget* parent);
    static QString ShowDialog5(const QString& prompt, const QString& title, const QString& defaultValue,
                               QWidget* parent, const QString& okCaption);
    static QString ShowDialog6(const QString& prompt, const QString& title, const QString& defaultValue,
                               qint64 left, qint64 top, QWidget* parent);
    static QString ShowDialog8(const QString& prompt, const QString& title, const QString& defaultValue,
                               QWidget* parent, const QString& okCaption, const QVariantList& list,
                               const QString& listLabel, const QString& valueLabel);

    // The dialog itself (main thread): sets it up for the request, waits in
    // the modal loop until OK or Cancel hides it, and gives the answer.
    QString Run(const platform::InputBoxRequest& request);
    // The set-up steps of Run alone (title, size, position, fonts, list, labels).
    void Prepare(const platform::InputBoxRequest& request);
    // The answer of the use that just ended.
    QString Result() const;

    QLineEdit* txtValue() const { return m_txtValue; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QLabel* lblPrompt() const { return m_lblPrompt; }
    QLabel* lblListLabel() const { return m_lblListLabel; }
    QLabel* lblValueLabel() const { return m_lblValueLabel; }
    QComboBox* popList() const { return m_popList; }
    // The font name that the prompt and the field were set to (before the
    // fallback to an installed family), and their point size.
    QString dialogFontName() const { return m_fontName; }
    qint64 dialogFontSize() const { return m_fontSize; }

    static constexpr int kDesignWidth = 388;
    static constexpr int kDesignHeight = 158;

public Q_SLOTS:
    void reject() override;

private:
    InputBox();
    void cmdOK_Action();
    void cmdCancel_Action();
    void setDialogSize(const QSize& size);
    static QString GetDefaultFont();

    QLineEdit* m_txtValue = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QLabel* m_lblPrompt = nullptr;
    QLabel* m_lblListLabel = nullptr;
    QLabel* m_lblValueLabel = nullptr;
    QComboBox* m_popList = nullptr;
    ui::Anchors* m_anchors = nullptr;
    Qt::WindowFlags m_flags;
    QString m_fontName;
    qint64 m_fontSize = 12;
    bool m_Canceled = false;

    static QPointer<InputBox> s_instance;
};

namespace ui {
// The input box handler that the Prompter seam calls: runs the dialog on the
// main thread, waiting there when called from another thread.
QString RunInputBox(const platform::InputBoxRequest& request);
} // namespace ui
