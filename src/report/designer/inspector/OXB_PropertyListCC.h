#pragma once
#include "report/designer/inspector/InspectorRows.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QWidget>
#include <optional>

class QLineEdit;
class QScrollBar;

namespace OXB_PropertyListKit {

class IInspectorHost;

// The property inspector: the rows of the selected report objects as a
// two-column grid of names and values under a fixed header, scrolled by a
// vertical scroll bar shown only when the rows do not fit, with "No Selection"
// when there are none. Values are edited by clicks and keys; every accepted
// edit reaches the host through PropertyChanged.
class OXB_PropertyListCC : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 17;

    explicit OXB_PropertyListCC(QWidget* parent = nullptr);
    ~OXB_PropertyListCC() override;

    // The designer panel: its undo recorder, data source and bands.
    IInspectorHost* ParentContainer = nullptr;

    // Shows the rows (none: "No Selection"). Hides the inline editor without
    // committing it; a different number of rows scrolls back to the top.
    void Update(const std::optional<RowList>& rows);
    // Raises PropertyChanged with the name.
    void TriggerPropertyChanged(const QString& name);

    QWidget* PropList() const;
    QScrollBar* sbVert() const { return m_scroll; }
    QLineEdit* TextEntry() const { return m_entry; }

    const RowList& Items() const { return m_items; }
    qint64 CurrentRow() const { return miCurrentRow; }
    qint64 ListHeight() const { return miListHeight; }
    qint64 Offset() const { return miOffset; }
    // The date-format menu, built when the grid is first shown.
    MenuPtr DateFormatsMenu();

    // The date-format menu for a moment: the three SQL forms, a separator, then
    // the fourteen locale styles, each entry "name   {example}" tagged by name.
    static MenuPtr BuildDateFormatsMenu(const QDateTime& sqlMoment, const QDateTime& localeMoment,
                                        const QLocale& locale = QLocale());

    // The painting of the canvas into a graphics of its size (what the paint
    // handler does; also for tests and benchmarks).
    void PaintRows(platform::Graphics& g);

Q_SIGNALS:
    void PropertyChanged(const QString& name);
    void Open();

protected:
    // Seams for the modal parts of editing; tests answer them.
    virtual const MenuItem* PopUp(const MenuItem& menu, const QPoint& globalPos);
    // The colour the picker leaves: the chosen one, or start when cancelled.
    virtual QColor SelectColor(const QColor& start);
    virtual bool ShiftDown() const;
    // The long-text editor: the new text on OK, text itself on Cancel.
    virtual QString EditLongText(const QString& text, const QString& name);

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // The handlers (public so that tests drive them as the events would).
    bool PropList_MouseDown(int x, int y, const QPoint& globalPos = QPoint());
    bool PropList_MouseWheel(int deltaY);
    bool TextEntry_KeyDown(int code);
    void TextEntry_LostFocus();

private:
    class Canvas;
    friend class Canvas;

    void applyScrollGeometry();
    void sbVert_ValueChanged(int value);
    void DrawHeader(platform::Graphics& g);
    void DrawMessage(platform::Graphics& g, const QString& text);
    void UpdateText();
    // Hides the inline editor without committing it, keeping the keyboard
    // focus in the grid.
    void hideTextEntry();
    void UpdateListItem(const ListItemPtr& row, const QVariant& value);
    bool ValidateClick(int x, int y) const;
    void PositionAndSelectTextEdit(const QString& text);
    void HandleTabFocus();
    static bool IsInlineTextItem(const ListItem& row);
    void GenerateDateFormatsMenu();

    Canvas* m_canvas;
    QScrollBar* m_scroll;
    QLineEdit* m_entry;
    RowList m_items;
    qint64 miCurrentRow = 0;
    qint64 miListHeight = 0;
    qint64 miOffset = 0;
    MenuPtr m_mnuDateFormats;
    bool m_opened = false;
    bool m_movingFocus = false; // the editor's focus loss is the grid's own doing
};

} // namespace OXB_PropertyListKit
