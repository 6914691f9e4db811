#pragma once
#include "report/data/TableViewInfo.h"
#include "report/design/PrintBand.h"
#include "report/design/PrintItem.h"

#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVector>
#include <functional>
#include <variant>

class QDrag;

namespace platform {
class Graphics;
}

namespace OXB_PrintKit {

// What a row of the schema tree stands for: nothing (the top-level folders),
// a text (object and constant rows), a band or item of the design, a table or
// view, or a field. Rows refer to the live objects and never copy them.
class SchemaRowTag {
public:
    SchemaRowTag() = default;
    SchemaRowTag(const QString& text) : m_value(text) {}
    SchemaRowTag(const PrintItemPtr& item) : m_value(item) {}
    SchemaRowTag(const BandPtr& band) : m_value(PrintItemPtr(band)) {}
    SchemaRowTag(const OXB_DatabaseKit::TableViewInfoPtr& table) : m_value(table) {}
    SchemaRowTag(const OXB_DatabaseKit::FieldInfoPtr& field) : m_value(field) {}

    bool isNone() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    QString text() const { return isText() ? std::get<QString>(m_value) : QString(); }
    // The item, or the band (bands are items too); null for other tags.
    PrintItemPtr item() const
    {
        const auto* p = std::get_if<PrintItemPtr>(&m_value);
        return p ? *p : nullptr;
    }
    BandPtr band() const
    {
        const PrintItemPtr i = item();
        return i && i->isBand() ? std::static_pointer_cast<PrintBand>(i) : nullptr;
    }
    OXB_DatabaseKit::TableViewInfoPtr table() const
    {
        const auto* p = std::get_if<OXB_DatabaseKit::TableViewInfoPtr>(&m_value);
        return p ? *p : nullptr;
    }
    OXB_DatabaseKit::FieldInfoPtr field() const
    {
        const auto* p = std::get_if<OXB_DatabaseKit::FieldInfoPtr>(&m_value);
        return p ? *p : nullptr;
    }

private:
    std::variant<std::monostate, QString, PrintItemPtr, OXB_DatabaseKit::TableViewInfoPtr,
                 OXB_DatabaseKit::FieldInfoPtr>
        m_value;
};

// One row of the tree: its text (the item's text of column 0), whether it is
// a folder, the cell tag of column 0 that says what kind of row it is, and the
// row tag with the object it stands for.
class SchemaRow : public QTreeWidgetItem {
public:
    SchemaRow(const QString& text, bool folder);
    bool IsFolder() const { return m_folder; }
    QString CellTag;
    SchemaRowTag RowTag;

private:
    bool m_folder;
};

// What a drag out of the tree carries: a text and a picture to show under
// the pointer. DropLeft is the left edge of the rectangle the dragged thing
// is dropped with, in the tree's coordinates measured from the edge its rows
// start at (the right edge in a right-to-left layout); it starts at the
// dragged row's start. The dropped item lands where that rectangle lies under
// the pointer, which is where the drag picture is shown.
struct SchemaDragItem {
    QString Text;
    QImage DragPicture;
    qint64 DropLeft = 0;
};

// The private data format of a drag from the tree: "x,y", the point of the
// drag picture that lies under the pointer. The canvas is given the drop at
// the pointer less that point, the picture's top left corner.
inline constexpr char kSchemaDragOffsetFormat[] = "application/x-kestrome-schema-drag-offset";

// The handlers the tree calls; the designer host implements them.
class SchemaListHandlers {
public:
    virtual ~SchemaListHandlers() = default;
    // Fills the folder at that row; rows added meanwhile go below it.
    virtual void lbSchema_ExpandRow(int row) = 0;
    // True lets the drag go ahead with what was put into the drag item.
    virtual bool lbSchema_DragRow(SchemaDragItem& drag, int row) = 0;
    // True when the handler drew the text itself, at the cell's own origin.
    virtual bool lbSchema_CellTextPaint(platform::Graphics& g, int row, int column, int x, int y) = 0;
    virtual void lbSchema_Change() = 0;
    // True reports the key handled: the tree does nothing of its own with it.
    virtual bool lbSchema_KeyDown(int qtKey, const QString& text) = 0;
    // True takes the press: the tree neither selects nor starts a drag. x is
    // measured from the edge the rows start at, as DropLeft is.
    virtual bool lbSchema_MouseDown(int x, int y) = 0;
    virtual void lbSchema_DoubleClick() = 0;
};

// The hierarchical list box of the designer host. Rows are numbered from 0
// down the tree as it shows, children right below their folder. A folder's
// child rows exist only while it is expanded: expanding asks the handlers to
// add them, collapsing removes them. The current row is the first selected
// row, or -1 when none is selected.
class SchemaListBox : public QTreeWidget {
    Q_OBJECT
public:
    explicit SchemaListBox(QWidget* parent = nullptr);
    ~SchemaListBox() override;

    void setHandlers(SchemaListHandlers* handlers);

    // ---- rows
    int RowCount() const;
    SchemaRow* Row(int index) const;
    int RowIndex(const QTreeWidgetItem* item) const;
    QVector<SchemaRow*> Rows() const;
    int ListIndex() const;
    // Adds a row at the end of the top level, or below the folder being
    // expanded while an expansion runs.
    SchemaRow* AddRow(const QString& text);
    SchemaRow* AddFolder(const QString& text);
    void DeleteAllRows();
    bool RowIsFolder(int index) const;
    bool Selected(int index) const;
    void setSelected(int index, bool on);
    bool Expanded(int index) const;
    void setExpanded(int index, bool on);
    SchemaRow* rowForIndex(const QModelIndex& index) const;

    // Runs a drag that its handler let go ahead; the default executes it.
    // Tests install one that looks at the drag instead.
    std::function<Qt::DropAction(QDrag&)> dragRunner;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void rowExpanded(QTreeWidgetItem* item);
    void rowCollapsed(QTreeWidgetItem* item);
    // The rows in their order, kept until rows are added or removed.
    void refreshRows() const;
    // A viewport x as the distance from the edge the rows start at: the left
    // edge, or the right one in a right-to-left layout.
    int leadingX(int x) const;

    mutable bool m_rowsDirty = true;
    mutable QVector<SchemaRow*> m_rows;
    mutable QHash<const QTreeWidgetItem*, int> m_rowIndex;

    SchemaListHandlers* m_handlers = nullptr;
    QTreeWidgetItem* m_filling = nullptr;
    QPersistentModelIndex m_pressed;
    QPoint m_pressPoint;
};

// Paints a row; the tree's cell-text handler may draw the text itself.
class SchemaRowDelegate : public QStyledItemDelegate {
public:
    explicit SchemaRowDelegate(SchemaListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setHandlers(SchemaListHandlers* handlers) { m_handlers = handlers; }

private:
    SchemaListBox* m_list;
    SchemaListHandlers* m_handlers = nullptr;
};

} // namespace OXB_PrintKit
