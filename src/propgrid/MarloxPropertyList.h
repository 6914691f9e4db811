#pragma once
// MarloxPropertyList: a grid of named, typed properties in collapsible groups,
// with a name column, a value column and a narrow button column. Each value
// is edited in place as its row kind asks; the content travels as JSON or XML.
//
// Rows of the tree: a header row per listed header (column 0 tag "HDR",
// column 1 tag the header), a property row per listed child (column 0 tag
// the kind code as text, column 1 tag the value text or the loaded picture,
// column 2 tag the record itself).

#include "propgrid/MarloxGridColumn.h"
#include "propgrid/PropertyListRows.h"

#include <QColor>
#include <QImage>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QLineEdit;
class PropertyGridDelegate;

// The dialogs the grid opens for colour, file, folder and picture rows. The
// default shows the platform's choosers; tests put answers in their place.
class PropertyGridChoosers {
public:
    virtual ~PropertyGridChoosers() = default;
    // An empty optional when the user cancels.
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial, const QString& prompt);
    // The empty text when the user cancels.
    virtual QString chooseFile(QWidget* parent, const QString& prompt, const QString& startFolder);
    virtual QString chooseFolder(QWidget* parent, const QString& prompt, const QString& startFolder);
};

class MarloxPropertyList : public QTreeWidget, public MarloxUpdateInterface {
    Q_OBJECT
public:
    // Roles of the cell tags and cell types.
    enum Role { CellTagRole = Qt::UserRole + 1, CellTypeRole };
    // Cell types: the list's default, a check box, an editable text field.
    enum CellType { TypeDefault = 0, TypeCheckBox = 2, TypeEditable = 3 };

    explicit MarloxPropertyList(QWidget* parent = nullptr);
    ~MarloxPropertyList() override;

    QList<PropertyListHeaderPtr> Headers;

    // ---- public operations
    PropertyListChild* FindChild(const QString& name, const QString& value) const;
    PropertyListChild* FindChildInHeader(const QString& headerText, const QString& name) const;
    PropertyListHeader* FindHeader(const QString& text) const;
    PropertyListHeader* FindHeaderByChild(const PropertyListChild* child) const;
    void FromJson(const QString& text);
    void FromXML(const QString& text);
    void LockUpdate();
    void Reload();
    bool RemoveHeader(const QString& text);
    QString ToJson() const;
    QString ToXML() const;
    void UnlockUpdate();
    void UpdateProperty(const QVariant& value, const QString& name) override;

    // Where a message the user must see goes (the application's debug log
    // with its show flag: the log window and a box). Without one it goes to
    // the Qt log only. Returns the previous function; safe from any thread.
    using ShownMessage = std::function<void(const QString& message)>;
    static ShownMessage setShownMessage(ShownMessage show);

    static QString ListItems_ToString(const QList<Pair>& items);
    static QList<Pair> ListItemsFromString(const QString& text);

    bool IsLocked() const { return mIsLocked; }

    // ---- style properties
#define KS_PG_PROP(Type, Name) \
    Type Name() const { return m##Name; } \
    void set##Name(const Type& value);
    KS_PG_PROP(bool, AutoEdit)
    KS_PG_PROP(bool, CustomStyle)
    KS_PG_PROP(QColor, ExpanderColor)
    KS_PG_PROP(QColor, HeaderBGColor)
    KS_PG_PROP(bool, HeaderBold)
    KS_PG_PROP(bool, HeaderItalic)
    KS_PG_PROP(QColor, HeaderTextColor)
    KS_PG_PROP(QString, HeaderTextFont)
    KS_PG_PROP(qint64, HeaderTextSize)
    KS_PG_PROP(bool, HeaderUnderline)
    KS_PG_PROP(QColor, IconColor)
    KS_PG_PROP(QColor, NameBGColor)
    KS_PG_PROP(QColor, NameBGHighlight)
    KS_PG_PROP(bool, NameBold)
    KS_PG_PROP(bool, NameItalic)
    KS_PG_PROP(QColor, NameTextColor)
    KS_PG_PROP(QString, NameTextFont)
    KS_PG_PROP(qint64, NameTextSize)
    KS_PG_PROP(bool, NameUnderline)
    KS_PG_PROP(bool, ResizeColumns)
    KS_PG_PROP(qint64, RowHeight)
    KS_PG_PROP(QColor, UnusedBGColor)
    KS_PG_PROP(QColor, ValueBGColor)
    KS_PG_PROP(QColor, ValueBGHighlight)
    KS_PG_PROP(bool, ValueBold)
    KS_PG_PROP(bool, ValueItalic)
    KS_PG_PROP(QColor, ValueTextColor)
    KS_PG_PROP(QString, ValueTextFont)
    KS_PG_PROP(qint64, ValueTextSize)
    KS_PG_PROP(bool, ValueUnderline)
#undef KS_PG_PROP

    // The list's own settings that the style setters and Reload touch.
    int DefaultRowHeight() const { return mDefaultRowHeight; }
    void setDefaultRowHeight(int height);
    bool ColumnsResizable() const { return mColumnsResizable; }

    // ---- events with a result: true means the handler painted the cell
    // itself. The painter's origin is the cell's top-left corner.
    std::function<bool(QPainter& g, const QSize& cell)> HeaderBackgroundPaint;
    std::function<bool(QPainter& g, const QSize& cell, bool selected)> NameBackgroundPaint;
    std::function<bool(QPainter& g, const QSize& cell)> UnusedBackgroundPaint;
    std::function<bool(QPainter& g, const QSize& cell, bool selected)> ValueBackgroundPaint;

    // ---- drawing helpers for hosts that paint cells themselves
    // Fills the cell with an even blend: second at the top (left), first at
    // the bottom (right).
    static void DrawGradient(QPainter& g, const QSize& cell, const QColor& first, const QColor& second, bool vertical);
    // Each channel moved by the amount, kept within 0 to 255; alpha kept.
    static QColor Darken(const QColor& color, qint64 amount);
    static QColor Lighten(const QColor& color, qint64 amount);
    // A triangle over the whole cell in the painter's colour, pointing up or down.
    static void DrawTriangleH(QPainter& g, const QSize& cell, bool up);
    static void FillTriangleH(QPainter& g, const QSize& cell, bool up);

    // ---- rows as the list shows them, top to bottom
    int ListCount() const;
    int ListIndex() const;
    QTreeWidgetItem* RowItem(int row) const;
    int RowOf(const QTreeWidgetItem* item) const;
    bool IsHeaderRow(const QTreeWidgetItem* item) const;
    // The record a property row was built from (the row keeps it).
    PropertyListChild* RecordOf(const QTreeWidgetItem* item) const;

    // ---- the button pictures, as the last paint made them
    const QImage& Button_Browse() const { return mButtons[0]; }
    const QImage& Button_Edit() const { return mButtons[1]; }
    const QImage& Button_Int() const { return mButtons[2]; }
    const QImage& Button_Popup() const { return mButtons[3]; }
    const QImage& Button_Checked() const { return mButtons[4]; }
    const QImage& Button_Unchecked() const { return mButtons[5]; }
    // The colour swatch of a colour row's button cell.
    QImage GetColorPicture(const QColor& color) const;
    void Init_Buttons();
    // Scale factor of the screen the grid is on; tests may fix it.
    qreal ScaleFactor() const;
    void setScaleFactorOverride(qreal factor) { mScaleOverride = factor; }

    void setChoosers(std::shared_ptr<PropertyGridChoosers> choosers) { mChoosers = std::move(choosers); }
    // Where the list editor of the last list-row edit was placed (global).
    QPoint lastListEditorPosition() const { return mLastListEditorPos; }

    // The in-place field while a value cell is edited, else nullptr.
    QLineEdit* ActiveCell() const;

Q_SIGNALS:
    void CollapseHeader(PropertyListHeader* header);
    void ExpandHeader(PropertyListHeader* header);
    void MouseOver(PropertyListHeader* header, PropertyListChild* child);
    void Open();
    void ValueChange(PropertyListChild* child, const QString& tag);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class PropertyGridDelegate;

    void reloadIfUnlocked() { Reload(); }
    void applyColumnModes();
    void AddHeader(const PropertyListHeaderPtr& header);
    QTreeWidgetItem* AddChild(QTreeWidgetItem* headerItem, const PropertyListChildPtr& child);
    void ExpandRow(QTreeWidgetItem* item);
    void CollapseRow(QTreeWidgetItem* item);

    // Editing.
    bool CellClick(int row, int column);
    void DoubleClick();
    void EditAction(QTreeWidgetItem* item, qint64 type, bool byClick);
    void storeChosenText(QTreeWidgetItem* item, PropertyListChild* record, const QString& text);
    void Do_EditCell(int row);
    void Do_EditCell_Font();
    void CellAction(QTreeWidgetItem* item, int column);
    bool CellKeyDown(QTreeWidgetItem* item, QKeyEvent* key);
    void CellTextChange(QTreeWidgetItem* item, QLineEdit* field, bool removedText);
    void tabToRow(int current, int target);
    QString FindInChildValues(const PropertyListChild* child, const QString& text) const;
    std::optional<Pair> ShowMenu(PropertyListChild* record, int row);
    QPoint listEditorPosition(QTreeWidgetItem* item) const;
    qint64 rowType(const QTreeWidgetItem* item) const;
    bool buildFromJson(const QString& text, QList<PropertyListHeaderPtr>& out, QString& error) const;
    bool buildFromXml(const QString& text, QList<PropertyListHeaderPtr>& out, QString& error) const;
    void replaceHeaders(QList<PropertyListHeaderPtr> headers);

    PropertyGridDelegate* mDelegate = nullptr;
    std::shared_ptr<PropertyGridChoosers> mChoosers;
    bool mIsLocked = false;
    int mLastRow = 0;
    qint64 mLastTextChange = 0;
    bool mOpened = false;
    bool mReloading = false;
    int mDefaultRowHeight = 0;
    bool mColumnsResizable = false;
    qreal mScaleOverride = 0;
    QPoint mLastListEditorPos;
    QImage mButtons[6];
    QPersistentModelIndex mEditing;
    QLineEdit* mActiveCell = nullptr;

    bool mAutoEdit = true;
    bool mCustomStyle = false;
    QColor mExpanderColor = Qt::black;
    QColor mHeaderBGColor = Qt::black;
    bool mHeaderBold = false;
    bool mHeaderItalic = false;
    QColor mHeaderTextColor = Qt::black;
    QString mHeaderTextFont;
    qint64 mHeaderTextSize = 0;
    bool mHeaderUnderline = false;
    QColor mIconColor = Qt::black;
    QColor mNameBGColor = Qt::black;
    QColor mNameBGHighlight = Qt::black;
    bool mNameBold = false;
    bool mNameItalic = false;
    QColor mNameTextColor = Qt::black;
    QString mNameTextFont;
    qint64 mNameTextSize = 0;
    bool mNameUnderline = false;
    bool mResizeColumns = false;
    qint64 mRowHeight = 32;
    QColor mUnusedBGColor = Qt::black;
    QColor mValueBGColor = Qt::black;
    QColor mValueBGHighlight = Qt::black;
    bool mValueBold = false;
    bool mValueItalic = false;
    QColor mValueTextColor = Qt::black;
    QString mValueTextFont;
    qint64 mValueTextSize = 0;
    bool mValueUnderline = false;
};
