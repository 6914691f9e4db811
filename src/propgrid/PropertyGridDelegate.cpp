#include "propgrid/PropertyGridDelegate.h"

#include "propgrid/MarloxPropertyList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace {

const QColor kSeparator(200, 200, 200);
const QColor kHeaderGrey(225, 225, 225);
const QColor kHighlight(66, 134, 244);
const QColor kNameRed(255, 0, 0);
const QColor kGutterBlue(0, 0, 225);
constexpr int kGutter = 28;
// The disclosure triangle's box in a header row's name cell, and where the
// header text starts after it.
constexpr int kWidgetBox = 10;
constexpr int kWidgetLeft = 6;
constexpr int kHeaderTextLeft = 22;
constexpr int kNameTextLeft = kGutter + 4;
constexpr int kValueTextLeft = 4;

enum class TextKind { Header, Name, Value };

QFont styledFont(const MarloxPropertyList& grid, TextKind kind, const QFont& base)
{
    QFont f = base;
    if (!grid.CustomStyle()) {
        f.setFamily(QStringLiteral("Helvetica"));
        f.setPointSizeF(14);
        f.setBold(kind == TextKind::Header);
        f.setItalic(false);
        f.setUnderline(false);
        return f;
    }
    QString family;
    qint64 size = 0;
    bool bold = false, italic = false, underline = false;
    switch (kind) {
    case TextKind::Header:
        family = grid.HeaderTextFont(); size = grid.HeaderTextSize();
        bold = grid.HeaderBold(); italic = grid.HeaderItalic(); underline = grid.HeaderUnderline();
        break;
    case TextKind::Name:
        family = grid.NameTextFont(); size = grid.NameTextSize();
        bold = grid.NameBold(); italic = grid.NameItalic(); underline = grid.NameUnderline();
        break;
    case TextKind::Value:
        family = grid.ValueTextFont(); size = grid.ValueTextSize();
        bold = grid.ValueBold(); italic = grid.ValueItalic(); underline = grid.ValueUnderline();
        break;
    }
    // An empty name or "System" keeps the system font; a size of 0 its size.
    if (!family.isEmpty() && family.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        f.setFamily(family);
    if (size > 0)
        f.setPointSizeF(double(size));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

QColor styledTextColor(const MarloxPropertyList& grid, TextKind kind, bool selected)
{
    if (!grid.CustomStyle())
        return (kind != TextKind::Header && selected) ? QColor(Qt::white) : QColor(Qt::black);
    switch (kind) {
    case TextKind::Header: return grid.HeaderTextColor();
    case TextKind::Name: return grid.NameTextColor();
    case TextKind::Value: return grid.ValueTextColor();
    }
    return Qt::black;
}

void drawCellText(QPainter& g, const QString& text, int left, const QSize& cell, const QFont& font, const QColor& color)
{
    g.setFont(font);
    g.setPen(color);
    const QFontMetrics fm(font);
    const int width = cell.width() - left - 2;
    if (width <= 0)
        return;
    const QString shown = fm.elidedText(text.split(QLatin1Char('\n')).value(0), Qt::ElideRight, width);
    const int baseline = (cell.height() - fm.height()) / 2 + fm.ascent();
    g.drawText(left, baseline, shown);
}

// A header's text: on one line, shortened with an ellipsis, its baseline
// from the height the text would take wrapped to the cell's width, so a
// long text sits higher than a short one.
void drawHeaderText(QPainter& g, const QString& text, int left, const QSize& cell, const QFont& font,
                    const QColor& color)
{
    g.setFont(font);
    g.setPen(color);
    const QFontMetrics fm(font);
    const int width = cell.width() - left - 2;
    if (width <= 0)
        return;
    const int wrapped = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
    const int baseline = int(cell.height() / 2.0 - wrapped / 2.0 + fm.ascent());
    g.drawText(left, baseline, fm.elidedText(text, Qt::ElideRight, width));
}

void hline(QPainter& g, int x1, int y, int x2)
{
    g.drawLine(x1, y, x2, y);
}

}  // namespace

PropertyGridDelegate::PropertyGridDelegate(MarloxPropertyList* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QSize PropertyGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int h = m_grid->DefaultRowHeight() > 0 ? m_grid->DefaultRowHeight() : option.fontMetrics.height() + 6;
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), h);
}

void PropertyGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    MarloxPropertyList& grid = *m_grid;
    QTreeWidgetItem* item = grid.itemFromIndex(index);
    if (!item)
        return;
    grid.Init_Buttons();
    const int column = index.column();
    const QSize cell = option.rect.size();
    const int W = cell.width();
    const int H = cell.height();
    const bool custom = grid.CustomStyle();
    const bool selected = item->isSelected();

    QPainter& g = *painter;
    g.save();
    g.translate(option.rect.topLeft());
    g.setClipRect(QRect(QPoint(0, 0), cell));

    if (grid.IsHeaderRow(item)) {
        if (!(grid.HeaderBackgroundPaint && grid.HeaderBackgroundPaint(g, cell)))
            g.fillRect(QRect(0, 0, W, H), custom ? grid.HeaderBGColor() : kHeaderGrey);
        g.setPen(kSeparator);
        hline(g, 0, 0, W);
        hline(g, 0, H - 1, W);
        if (column == 0) {
            // The disclosure triangle, the same for open and closed headers.
            const qreal top = (H - kWidgetBox) / 2.0;
            g.save();
            g.setRenderHint(QPainter::Antialiasing);
            g.setPen(Qt::NoPen);
            g.setBrush(custom ? grid.ExpanderColor() : QColor(Qt::black));
            const QPointF tri[3] = {QPointF(kWidgetLeft, top), QPointF(kWidgetLeft + kWidgetBox, top),
                                    QPointF(kWidgetLeft + kWidgetBox / 2.0, top + kWidgetBox)};
            g.drawPolygon(tri, 3);
            g.restore();
            drawHeaderText(g, item->text(0), kHeaderTextLeft, cell, styledFont(grid, TextKind::Header, option.font),
                         styledTextColor(grid, TextKind::Header, selected));
        }
        g.restore();
        return;
    }

    const QColor valueFill = selected ? (custom ? grid.ValueBGHighlight() : kHighlight)
                                      : (custom ? grid.ValueBGColor() : QColor(Qt::white));
    const qint64 type = item->data(0, MarloxPropertyList::CellTagRole).toString().toLongLong();

    if (column == 0) {
        if (!(grid.NameBackgroundPaint && grid.NameBackgroundPaint(g, cell, selected)))
            g.fillRect(QRect(0, 0, W, H), selected ? (custom ? grid.NameBGHighlight() : kHighlight)
                                                   : (custom ? grid.NameBGColor() : kNameRed));
        g.fillRect(QRect(0, 0, kGutter, H), custom ? grid.HeaderBGColor() : kGutterBlue);
        g.setPen(kSeparator);
        g.drawLine(kGutter, 0, kGutter, H);
        g.drawLine(W - 1, 0, W - 1, H);
        hline(g, kGutter, H - 1, W);
        drawCellText(g, item->text(0), kNameTextLeft, cell, styledFont(grid, TextKind::Name, option.font),
                     styledTextColor(grid, TextKind::Name, selected));
    } else if (column == 1) {
        if (!(grid.ValueBackgroundPaint && grid.ValueBackgroundPaint(g, cell, selected)))
            g.fillRect(QRect(0, 0, W, H), valueFill);
        g.setPen(kSeparator);
        hline(g, 0, H - 1, W);
        const QVariant tag = item->data(1, MarloxPropertyList::CellTagRole);
        if (type == PropertyType::Picture && tag.typeId() == QMetaType::QImage) {
            const QImage pic = tag.value<QImage>();
            g.drawImage(QRectF(0, 0, W, H - 1), pic, QRectF(0, 0, pic.width(), pic.height()));
        } else if (!(grid.mEditing.isValid() && grid.mEditing == index)) {
            drawCellText(g, item->text(1), kValueTextLeft, cell, styledFont(grid, TextKind::Value, option.font),
                         styledTextColor(grid, TextKind::Value, selected));
        }
    } else {
        if (!(grid.ValueBackgroundPaint && grid.ValueBackgroundPaint(g, cell, selected)))
            g.fillRect(QRect(0, 0, W, H), valueFill);
        QImage pic;
        switch (type) {
        case PropertyType::Plain:
            break;
        case PropertyType::Color:
            if (!item->text(1).isEmpty())
                pic = grid.GetColorPicture(propgrid::HexToRGB(item->text(1)));
            break;
        case PropertyType::Boolean:
            // The same reading as the toggle.
            pic = propgrid::CBool(item->text(1)) ? grid.Button_Checked() : grid.Button_Unchecked();
            break;
        case PropertyType::Integer:
            pic = grid.Button_Int();
            break;
        case PropertyType::Popup:
        case PropertyType::List:
            pic = grid.Button_Popup();
            break;
        default:
            pic = grid.Button_Edit();
            break;
        }
        if (!pic.isNull()) {
            const qreal s = grid.ScaleFactor();
            const qreal w = pic.width() / s;
            const qreal h = pic.height() / s;
            g.setRenderHint(QPainter::SmoothPixmapTransform);
            g.drawImage(QRectF(W / 2.0 - w / 2, H / 2.0 - h / 2, w, h), pic, QRectF(0, 0, pic.width(), pic.height()));
        }
        g.setPen(kSeparator);
        hline(g, 0, H - 1, W);
    }
    g.restore();
}

QWidget* PropertyGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    QTreeWidgetItem* item = m_grid->itemFromIndex(index);
    if (!item || index.column() != 1 || m_grid->IsHeaderRow(item)
        || item->data(1, MarloxPropertyList::CellTypeRole).toInt() != MarloxPropertyList::TypeEditable)
        return nullptr;
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setObjectName(QStringLiteral("ActiveCell"));
    MarloxPropertyList* grid = m_grid;
    grid->mActiveCell = field;
    grid->mEditing = index;
    QPersistentModelIndex where(index);
    connect(field, &QLineEdit::textEdited, grid, [grid, field, where](const QString&) {
        if (QTreeWidgetItem* it = grid->itemFromIndex(where))
            grid->CellTextChange(it, field, field->property("ks_erasing").toBool());
    });
    connect(field, &QObject::destroyed, grid, [grid, field] {
        if (grid->mActiveCell == field) {
            grid->mActiveCell = nullptr;
            grid->mEditing = QPersistentModelIndex();
        }
    });
    grid->Do_EditCell_Font();
    return field;
}

void PropertyGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* item = m_grid->itemFromIndex(index);
    if (!field || !item)
        return;
    field->setText(item->text(1));
}

void PropertyGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* field = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* item = m_grid->itemFromIndex(index);
    if (!field || !item)
        return;
    item->setText(1, field->text());
    m_grid->CellAction(item, 1);
}

void PropertyGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const
{
    editor->setGeometry(option.rect.adjusted(kValueTextLeft - 2, 1, 0, -1));
}

bool PropertyGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && object == m_grid->mActiveCell) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Whether the text change this key makes takes text away.
        object->setProperty("ks_erasing", key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
                                              || key->matches(QKeySequence::Cut)
                                              || key->matches(QKeySequence::DeleteEndOfWord)
                                              || key->matches(QKeySequence::DeleteStartOfWord));
        if (QTreeWidgetItem* item = m_grid->itemFromIndex(m_grid->mEditing)) {
            if (m_grid->CellKeyDown(item, key))
                return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
