#include "report/designer/host/SchemaListBox.h"

#include "platform/graphics/Graphics.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidgetItemIterator>

namespace OXB_PrintKit {

SchemaRow::SchemaRow(const QString& text, bool folder) : QTreeWidgetItem(QStringList{text}), m_folder(folder)
{
    if (folder)
        setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    else
        setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

SchemaListBox::SchemaListBox(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDropIndicatorShown(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformRowHeights(false);
    setAnimated(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    auto* delegate = new SchemaRowDelegate(this);
    setItemDelegate(delegate);

    const auto dirty = [this] { m_rowsDirty = true; };
    QAbstractItemModel* rows = model();
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, dirty);
    connect(rows, &QAbstractItemModel::rowsInserted, this, dirty);
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, dirty);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, dirty);
    connect(rows, &QAbstractItemModel::rowsMoved, this, dirty);
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, dirty);
    connect(rows, &QAbstractItemModel::modelReset, this, dirty);
    connect(rows, &QAbstractItemModel::layoutChanged, this, dirty);
    connect(this, &QTreeWidget::itemExpanded, this, &SchemaListBox::rowExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &SchemaListBox::rowCollapsed);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_handlers)
            m_handlers->lbSchema_Change();
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        if (m_handlers)
            m_handlers->lbSchema_DoubleClick();
    });
}

SchemaListBox::~SchemaListBox()
{
    // QWidget deletes the model after this object's members are gone, and the
    // model resets itself on the way out: its signals must not reach them.
    disconnect(model(), nullptr, this, nullptr);
}

void SchemaListBox::setHandlers(SchemaListHandlers* handlers)
{
    m_handlers = handlers;
    if (auto* delegate = dynamic_cast<SchemaRowDelegate*>(itemDelegate()))
        delegate->setHandlers(handlers);
}

// ---- rows

void SchemaListBox::refreshRows() const
{
    if (!m_rowsDirty)
        return;
    m_rows.clear();
    m_rowIndex.clear();
    for (QTreeWidgetItemIterator it(const_cast<SchemaListBox*>(this)); *it; ++it) {
        m_rowIndex.insert(*it, static_cast<int>(m_rows.size()));
        m_rows.append(static_cast<SchemaRow*>(*it));
    }
    m_rowsDirty = false;
}

QVector<SchemaRow*> SchemaListBox::Rows() const
{
    refreshRows();
    return m_rows;
}

int SchemaListBox::RowCount() const
{
    refreshRows();
    return static_cast<int>(m_rows.size());
}

SchemaRow* SchemaListBox::Row(int index) const
{
    refreshRows();
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

int SchemaListBox::RowIndex(const QTreeWidgetItem* item) const
{
    refreshRows();
    return m_rowIndex.value(item, -1);
}

int SchemaListBox::ListIndex() const
{
    refreshRows();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->isSelected())
            return i;
    return -1;
}

SchemaRow* SchemaListBox::AddRow(const QString& text)
{
    auto* row = new SchemaRow(text, false);
    if (m_filling)
        m_filling->addChild(row);
    else
        addTopLevelItem(row);
    return row;
}

SchemaRow* SchemaListBox::AddFolder(const QString& text)
{
    auto* row = new SchemaRow(text, true);
    if (m_filling)
        m_filling->addChild(row);
    else
        addTopLevelItem(row);
    return row;
}

void SchemaListBox::DeleteAllRows()
{
    m_pressed = QPersistentModelIndex();
    clear();
}

bool SchemaListBox::RowIsFolder(int index) const
{
    const SchemaRow* row = Row(index);
    return row && row->IsFolder();
}

bool SchemaListBox::Selected(int index) const
{
    const SchemaRow* row = Row(index);
    return row && row->isSelected();
}

void SchemaListBox::setSelected(int index, bool on)
{
    if (SchemaRow* row = Row(index))
        row->setSelected(on);
}

bool SchemaListBox::Expanded(int index) const
{
    const SchemaRow* row = Row(index);
    return row && row->isExpanded();
}

void SchemaListBox::setExpanded(int index, bool on)
{
    if (SchemaRow* row = Row(index))
        row->setExpanded(on);
}

SchemaRow* SchemaListBox::rowForIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<SchemaRow*>(itemFromIndex(index)) : nullptr;
}

void SchemaListBox::rowExpanded(QTreeWidgetItem* item)
{
    // A folder lists what its objects hold at this moment.
    qDeleteAll(item->takeChildren());
    if (!m_handlers)
        return;
    QTreeWidgetItem* outer = m_filling;
    m_filling = item;
    struct Restore {
        QTreeWidgetItem*& slot;
        QTreeWidgetItem* value;
        ~Restore() { slot = value; }
    } restore{m_filling, outer};
    m_handlers->lbSchema_ExpandRow(RowIndex(item));
}

void SchemaListBox::rowCollapsed(QTreeWidgetItem* item)
{
    qDeleteAll(item->takeChildren());
}

// ---- input

int SchemaListBox::leadingX(int x) const
{
    return isRightToLeft() ? viewport()->width() - 1 - x : x;
}

void SchemaListBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_handlers && m_handlers->lbSchema_MouseDown(leadingX(p.x()), p.y())) {
        event->accept();
        return;
    }
    m_pressed = QPersistentModelIndex(indexAt(p));
    m_pressPoint = p;
    QTreeWidget::mousePressEvent(event);
}

void SchemaListBox::keyPressEvent(QKeyEvent* event)
{
    if (m_handlers && m_handlers->lbSchema_KeyDown(event->key(), event->text())) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void SchemaListBox::startDrag(Qt::DropActions)
{
    SchemaRow* row = rowForIndex(m_pressed);
    if (!row || !m_handlers)
        return;
    SchemaDragItem payload;
    if (!m_handlers->lbSchema_DragRow(payload, RowIndex(row)))
        return;
    if (payload.Text.isEmpty())
        return;  // nothing that a drop could use
    // The drop rectangle and the press are both measured from the edge the
    // rows start at; the picture hangs that far to the left of the pointer,
    // as the page it is dropped on always runs left to right.
    const QRect rowRect = visualItemRect(row);
    const QPoint hotSpot(static_cast<int>(leadingX(m_pressPoint.x()) - payload.DropLeft),
                         m_pressPoint.y() - rowRect.top());

    auto* mime = new QMimeData;
    mime->setText(payload.Text);
    mime->setData(QString::fromLatin1(kSchemaDragOffsetFormat),
                  QByteArray::number(hotSpot.x()) + ',' + QByteArray::number(hotSpot.y()));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    if (!payload.DragPicture.isNull())
        drag->setPixmap(QPixmap::fromImage(payload.DragPicture));
    drag->setHotSpot(hotSpot);
    if (dragRunner)
        dragRunner(*drag);
    else
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
}

// ---- painting

void SchemaRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    SchemaRow* row = m_list->rowForIndex(index);
    if (!m_handlers || !row) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    if (textRect.width() <= 0 || textRect.height() <= 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The handler draws into a picture of the text area; when it declines,
    // the row is painted the ordinary way.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage text(textRect.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    text.setDevicePixelRatio(dpr);
    text.fill(Qt::transparent);
    bool drawn = false;
    {
        QPainter p(&text);
        platform::Graphics g(&p, textRect.width(), textRect.height());
        g.setTextFont(opt.font.family());
        g.setTextSize(opt.font.pointSizeF() > 0 ? opt.font.pointSizeF() : 12.0);
        g.setForeColor(opt.palette.color(QPalette::Active, QPalette::Text));
        const QFontMetrics fm(opt.font);
        const int baseline = (textRect.height() - fm.height()) / 2 + fm.ascent();
        drawn = m_handlers->lbSchema_CellTextPaint(g, m_list->RowIndex(row), index.column(), 0, baseline);
    }
    if (!drawn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->drawImage(textRect.topLeft(), text);
}

} // namespace OXB_PrintKit
