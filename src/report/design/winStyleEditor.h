#pragma once
#include "report/design/PrintStyle.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QPair>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;
class QTreeWidget;

namespace ui {
class SegmentedControl;
}

namespace OXB_PrintKit {

class ColorCanvas;
class ShapeCanvas;

// The style editor: the styles of the style sheet in a list, and one style's
// text and shape attributes for adding, editing and deleting. Changes go into
// the style sheet in memory only.
class winStyleEditor : public QDialog {
    Q_OBJECT
public:
    // The labels of the editor, numbered as the window builds them.
    class lblLabel : public QLabel {
    public:
        explicit lblLabel(int index, QWidget* parent = nullptr);
        int Index() const { return m_index; }

    private:
        int m_index;
    };

    explicit winStyleEditor(QWidget* parent = nullptr);

    // Fills the list, selects "DefaultStyle" and shows the window modally;
    // returns when it closes.
    void Display();
    // The names of the styles saved, renamed or deleted while the window was
    // open (a renamed style under its old and its new name).
    const QStringList& ChangedStyles() const { return m_changedStyles; }
    // The renames saved while the window was open, as (old name, new name)
    // in the order they were saved: the items that named a style follow it
    // to its new name.
    const QVector<QPair<QString, QString>>& RenamedStyles() const { return m_renamedStyles; }

    // The style an add or an edit works on.
    PrintStylePtr oSelectedStyle;

    // The controls.
    QTreeWidget* lst() const { return m_lst; }
    ui::SegmentedControl* segAddEditDelete() const { return m_seg; }
    QWidget* cvsControls() const { return m_cvsControls; }
    lblLabel* label(int index) const;
    QLineEdit* tfName() const { return m_tfName; }
    QPushButton* btnSave() const { return m_btnSave; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    QRadioButton* rbText() const { return m_rbText; }
    QRadioButton* RbShape() const { return m_rbShape; }
    QStackedWidget* PagePanel1() const { return m_pages; }
    ShapeCanvas* cvShapeSample() const { return m_cvShapeSample; }
    ColorCanvas* cvFillColorShape() const { return m_cvFillColorShape; }
    ColorCanvas* cvLineColor() const { return m_cvLineColor; }
    QLineEdit* tfLineWidth() const { return m_tfLineWidth; }
    QLineEdit* tfCornerWidth() const { return m_tfCornerWidth; }
    QLineEdit* tfCornerHeight() const { return m_tfCornerHeight; }
    QComboBox* pmFonts() const { return m_pmFonts; }
    QCheckBox* cbBold() const { return m_cbBold; }
    QCheckBox* cbItalic() const { return m_cbItalic; }
    QCheckBox* cbUnderline() const { return m_cbUnderline; }
    QLineEdit* tfSize() const { return m_tfSize; }
    ColorCanvas* cvTextColor() const { return m_cvTextColor; }
    QComboBox* pmAlignment() const { return m_pmAlignment; }
    ColorCanvas* cvFillColorText() const { return m_cvFillColorText; }
    QTextEdit* taSample() const { return m_taSample; }
    QPushButton* btnDone() const { return m_btnDone; }

    // The style shown in a row of the list.
    PrintStylePtr rowStyle(int row) const;

    // The sample text.
    static QString SampleText() { return QStringLiteral("The quick brown fox jumps over the lazy dog."); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void setTabOrders();
    // Fits the controls to the window's size: narrower than designed, the
    // list narrows; lower than designed, Save and Cancel go on the bottom row.
    void fitControls();
    void Event_Open();
    void selectDefaultStyle();

    void lst_Change();
    void segAddEditDelete_Action(int index);

    void ClearAll();
    void Handle_Add();
    void Handle_Delete();
    void Handle_Edit();
    void Handle_Save();
    void LoadList();
    void LoadStyle(const PrintStylePtr& style);
    void SetEdit(bool editing);
    void UpdateSample();

    // Places a control given in window coordinates inside its parent.
    void place(QWidget* w, int left, int top, int width, int height);
    lblLabel* makeLabel(int index, QWidget* parent, const QString& caption, int l, int t, int w, int h, bool enabled);
    ColorCanvas* makeSwatch(QWidget* parent, int l, int t);
    QLineEdit* makeNumberField(QWidget* parent, int l, int t, bool keyFilter);

    QWidget* m_body = nullptr;
    QWidget* m_row = nullptr;
    QTreeWidget* m_lst = nullptr;
    ui::SegmentedControl* m_seg = nullptr;
    QWidget* m_cvsControls = nullptr;
    QList<lblLabel*> m_labels;
    QLineEdit* m_tfName = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QRadioButton* m_rbText = nullptr;
    QRadioButton* m_rbShape = nullptr;
    QStackedWidget* m_pages = nullptr;
    ShapeCanvas* m_cvShapeSample = nullptr;
    ColorCanvas* m_cvFillColorShape = nullptr;
    ColorCanvas* m_cvLineColor = nullptr;
    QLineEdit* m_tfLineWidth = nullptr;
    QLineEdit* m_tfCornerWidth = nullptr;
    QLineEdit* m_tfCornerHeight = nullptr;
    QComboBox* m_pmFonts = nullptr;
    QCheckBox* m_cbBold = nullptr;
    QCheckBox* m_cbItalic = nullptr;
    QCheckBox* m_cbUnderline = nullptr;
    QLineEdit* m_tfSize = nullptr;
    ColorCanvas* m_cvTextColor = nullptr;
    QComboBox* m_pmAlignment = nullptr;
    ColorCanvas* m_cvFillColorText = nullptr;
    QTextEdit* m_taSample = nullptr;
    QPushButton* m_btnDone = nullptr;

    QList<PrintStylePtr> m_rowStyles;  // the style of each list row
    // The texts LoadStyle gave the number fields: a field that still holds
    // its text on Save was not changed and keeps the style's value.
    QHash<const QLineEdit*, QString> m_loadedNumbers;
    bool m_editingListed = false;      // the edited style came from the list
    QStringList m_changedStyles;
    QVector<QPair<QString, QString>> m_renamedStyles;
};

// Chooses the first row whose text equals the text, ignoring case; leaves the
// choice as it was when no row does. Returns whether a row matched.
bool SetPMText(QComboBox* menu, const QString& text);

// Number texts of the editor: "###" (whole, nothing for 0) and "##.0" (one
// decimal, no leading zero: 0.5 as ".5", 0 as ".0").
QString FormatWhole(double value);
QString FormatOneDecimal(double value);
// The size field's texts as its mask "###.0" shows them whole: the whole
// part in the mask's places from the right, the decimal place filled ("10." as
// " 10.0", "9.5" as "  9.5", whose texts are "10.0" and "9.5"); a text without
// a digit, or too long for the places, as it is.
QString SizeInMask(const QString& text);
// A size written with "###" and shown so (10 as " 10.0"; nothing for 0).
QString SizeFieldText(double value);

} // namespace OXB_PrintKit
