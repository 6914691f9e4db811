#include "propgrid/MarloxPropertyList.h"

#include "propgrid/ButtonPictures.h"
#include "propgrid/PropertyGridDelegate.h"
#include "propgrid/ValueEditors.h"

#include <QColorDialog>
#include <QCursor>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>

Q_DECLARE_METATYPE(PropertyListChildPtr)
Q_DECLARE_METATYPE(PropertyListHeaderPtr)

namespace {

const QString kHDR = QStringLiteral("HDR");

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A picture row's value as a file, or the empty text when it names none.
QString pictureFile(const QString& value)
{
    if (value.isEmpty())
        return QString();
    const QFileInfo info(value);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

void logFailure(int number, const QString& reason, const QString& message)
{
    qInfo().noquote() << QStringLiteral("[%1 - %2] %3").arg(number).arg(reason, message);
}

}  // namespace

// ---- choosers --------------------------------------------------------------

std::optional<QColor> PropertyGridChoosers::chooseColor(QWidget* parent, const QColor& initial, const QString& prompt)
{
    const QColor c = QColorDialog::getColor(initial, parent, prompt);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

// Without a folder of its own, a chooser opens in the documents folder rather
// than the program's working folder.
static QString startOrDocuments(const QString& startFolder)
{
    return startFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : startFolder;
}

QString PropertyGridChoosers::chooseFile(QWidget* parent, const QString& prompt, const QString& startFolder)
{
    return QFileDialog::getOpenFileName(parent, prompt, startOrDocuments(startFolder));
}

QString PropertyGridChoosers::chooseFolder(QWidget* parent, const QString& prompt, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, prompt, startOrDocuments(startFolder));
}

// ---- construction ----------------------------------------------------------

MarloxPropertyList::MarloxPropertyList(QWidget* parent) : QTreeWidget(parent)
{
    mChoosers = std::make_shared<PropertyGridChoosers>();
    mDelegate = new PropertyGridDelegate(this);
    setItemDelegate(mDelegate);
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setAllColumnsShowFocus(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { ExpandRow(item); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { CollapseRow(item); });
    // A check box in the button column: its state is stored as the value.
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles) {
                if (mReloading || topLeft.column() != 2 || !roles.contains(Qt::CheckStateRole))
                    return;
                QTreeWidgetItem* item = itemFromIndex(topLeft);
                if (item && item->data(2, CellTypeRole).toInt() == TypeCheckBox)
                    CellAction(item, 2);
            });
}

MarloxPropertyList::~MarloxPropertyList()
{
    // Cell editors live in the viewport, which QWidget deletes after this
    // object's members are gone: their handlers here must not run on them.
    for (QLineEdit* field : viewport()->findChildren<QLineEdit*>())
        disconnect(field, nullptr, this, nullptr);
    mActiveCell = nullptr;
}

bool MarloxPropertyList::event(QEvent* event)
{
    if (event->type() == QEvent::Polish && !mOpened) {
        mOpened = true;
        Init_Buttons();
        Q_EMIT Open();
    }
    return QTreeWidget::event(event);
}

// ---- style properties -------------------------------------------------------

#define KS_PG_RELOAD(Type, Name) \
    void MarloxPropertyList::set##Name(const Type& value) { m##Name = value; Reload(); }
#define KS_PG_REPAINT(Type, Name) \
    void MarloxPropertyList::set##Name(const Type& value) { m##Name = value; viewport()->update(); }
KS_PG_RELOAD(bool, CustomStyle)
KS_PG_REPAINT(QColor, ExpanderColor)
KS_PG_RELOAD(QColor, HeaderBGColor)
KS_PG_RELOAD(bool, HeaderBold)
KS_PG_RELOAD(bool, HeaderItalic)
KS_PG_RELOAD(QColor, HeaderTextColor)
KS_PG_RELOAD(QString, HeaderTextFont)
KS_PG_RELOAD(qint64, HeaderTextSize)
KS_PG_RELOAD(bool, HeaderUnderline)
KS_PG_REPAINT(QColor, IconColor)
KS_PG_RELOAD(QColor, NameBGColor)
KS_PG_RELOAD(QColor, NameBGHighlight)
KS_PG_RELOAD(bool, NameBold)
KS_PG_RELOAD(bool, NameItalic)
KS_PG_RELOAD(QColor, NameTextColor)
KS_PG_RELOAD(QString, NameTextFont)
KS_PG_RELOAD(qint64, NameTextSize)
KS_PG_RELOAD(bool, NameUnderline)
KS_PG_RELOAD(QColor, UnusedBGColor)
KS_PG_RELOAD(QColor, ValueBGColor)
KS_PG_RELOAD(QColor, ValueBGHighlight)
KS_PG_RELOAD(bool, ValueBold)
KS_PG_RELOAD(bool, ValueItalic)
KS_PG_RELOAD(QColor, ValueTextColor)
KS_PG_RELOAD(QString, ValueTextFont)
KS_PG_RELOAD(qint64, ValueTextSize)
KS_PG_RELOAD(bool, ValueUnderline)
#undef KS_PG_RELOAD
#undef KS_PG_REPAINT

void MarloxPropertyList::setAutoEdit(const bool& value)
{
    mAutoEdit = value;
}

void MarloxPropertyList::setResizeColumns(const bool& value)
{
    mResizeColumns = value;
    mColumnsResizable = value;
    applyColumnModes();
}

void MarloxPropertyList::setRowHeight(const qint64& value)
{
    mRowHeight = value;
    setDefaultRowHeight(int(value));
}

void MarloxPropertyList::setDefaultRowHeight(int height)
{
    mDefaultRowHeight = height;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void MarloxPropertyList::applyColumnModes()
{
    QHeaderView* h = header();
    if (columnCount() < 3) {
        h->setSectionResizeMode(QHeaderView::Interactive);
        return;
    }
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(20);
    h->setSectionResizeMode(0, mColumnsResizable ? QHeaderView::Interactive : QHeaderView::Stretch);
    h->setSectionResizeMode(1, QHeaderView::Stretch);
    h->setSectionResizeMode(2, QHeaderView::Fixed);
    h->resizeSection(2, 20);
    if (mColumnsResizable)
        h->resizeSection(0, qMax(20, (viewport()->width() - 20) / 2));
}

// ---- lock, reload, rows --------------------------------------------------------

void MarloxPropertyList::LockUpdate()
{
    mIsLocked = true;
}

void MarloxPropertyList::UnlockUpdate()
{
    mIsLocked = false;
    Reload();
}

void MarloxPropertyList::UpdateProperty(const QVariant&, const QString&) {}

void MarloxPropertyList::Reload()
{
    if (mIsLocked)
        return;
    const int scroll = verticalScrollBar()->value();
    mReloading = true;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    if (columnCount() != 3)
        setColumnCount(3);
    setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral(" ")});
    header()->setSortIndicatorShown(false);
    header()->setSectionsClickable(false);
    applyColumnModes();
    if (isHeaderHidden())
        setHeaderHidden(false);
    mDefaultRowHeight = int(mRowHeight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    clear();
    for (const PropertyListHeaderPtr& h : Headers)
        if (h && h->Visible)
            AddHeader(h);
    for (int n = topLevelItemCount() - 1; n >= 0; --n)
        topLevelItem(n)->setExpanded(true);
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(scroll);
    setUpdatesEnabled(updates);
    mReloading = false;
}

void MarloxPropertyList::AddHeader(const PropertyListHeaderPtr& header)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, header->Text);
    item->setData(0, CellTagRole, kHDR);
    item->setData(1, CellTagRole, QVariant::fromValue(header));
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    addTopLevelItem(item);
}

QTreeWidgetItem* MarloxPropertyList::AddChild(QTreeWidgetItem*, const PropertyListChildPtr& child)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, child->Name);
    item->setData(0, CellTagRole, QString::number(child->Type));
    item->setData(2, CellTagRole, QVariant::fromValue(child));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (child->Type == PropertyType::Picture && !pictureFile(child->Value).isEmpty()) {
        const QImage picture(pictureFile(child->Value));
        if (!picture.isNull())
            item->setData(1, CellTagRole, picture);
    } else {
        item->setText(1, child->Value);
        item->setData(1, CellTagRole, child->Value);
    }
    if (child->Type == PropertyType::Text || child->Type == PropertyType::Integer) {
        item->setData(1, CellTypeRole, int(TypeEditable));
        flags |= Qt::ItemIsEditable;
    }
    item->setFlags(flags);
    return item;
}

void MarloxPropertyList::ExpandRow(QTreeWidgetItem* item)
{
    if (!item || item->parent() || !IsHeaderRow(item))
        return;
    // The row's own header, as long as it is still one of the grid's.
    const PropertyListHeaderPtr header = item->data(1, CellTagRole).value<PropertyListHeaderPtr>();
    qDeleteAll(item->takeChildren());
    if (!header || !Headers.contains(header))
        return;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(header->Children.size());
    for (const PropertyListChildPtr& child : header->Children)
        if (child && child->Visible())
            rows.append(AddChild(item, child));
    item->addChildren(rows);
    Q_EMIT ExpandHeader(header.get());
}

void MarloxPropertyList::CollapseRow(QTreeWidgetItem* item)
{
    if (!item || item->parent() || !IsHeaderRow(item))
        return;
    const PropertyListHeaderPtr header = item->data(1, CellTagRole).value<PropertyListHeaderPtr>();
    Q_EMIT CollapseHeader(header && Headers.contains(header) ? header.get() : nullptr);
}

bool MarloxPropertyList::RemoveHeader(const QString& text)
{
    for (qsizetype i = 0; i < Headers.size(); ++i) {
        if (Headers.at(i) && sameText(Headers.at(i)->Text, text)) {
            Headers.removeAt(i);
            return true;
        }
    }
    return false;
}

int MarloxPropertyList::ListCount() const
{
    int n = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* h = topLevelItem(i);
        ++n;
        if (h->isExpanded())
            n += h->childCount();
    }
    return n;
}

QTreeWidgetItem* MarloxPropertyList::RowItem(int row) const
{
    if (row < 0)
        return nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* h = topLevelItem(i);
        if (row == 0)
            return h;
        --row;
        if (h->isExpanded()) {
            if (row < h->childCount())
                return h->child(row);
            row -= h->childCount();
        }
    }
    return nullptr;
}

int MarloxPropertyList::RowOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return -1;
    int n = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* h = topLevelItem(i);
        if (h == item)
            return n;
        ++n;
        if (h->isExpanded()) {
            if (item->parent() == h)
                return n + h->indexOfChild(const_cast<QTreeWidgetItem*>(item));
            n += h->childCount();
        }
    }
    return -1;
}

int MarloxPropertyList::ListIndex() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : RowOf(selected.first());
}

bool MarloxPropertyList::IsHeaderRow(const QTreeWidgetItem* item) const
{
    return item && sameText(item->data(0, CellTagRole).toString(), kHDR);
}

PropertyListChild* MarloxPropertyList::RecordOf(const QTreeWidgetItem* item) const
{
    return item ? item->data(2, CellTagRole).value<PropertyListChildPtr>().get() : nullptr;
}

qint64 MarloxPropertyList::rowType(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, CellTagRole).toString().toLongLong() : 0;
}

QLineEdit* MarloxPropertyList::ActiveCell() const
{
    return mActiveCell;
}

// ---- lookups --------------------------------------------------------------

PropertyListChild* MarloxPropertyList::FindChild(const QString& name, const QString& value) const
{
    PropertyListChild* fallback = nullptr;
    for (const PropertyListHeaderPtr& h : Headers) {
        if (!h)
            continue;
        for (const PropertyListChildPtr& c : h->Children) {
            if (!c || !sameText(c->Name, name))
                continue;
            if (sameText(c->Value, value))
                return c.get();
            fallback = c.get();
        }
    }
    return fallback;
}

PropertyListChild* MarloxPropertyList::FindChildInHeader(const QString& headerText, const QString& name) const
{
    for (const PropertyListHeaderPtr& h : Headers) {
        if (!h || !sameText(h->Text, headerText))
            continue;
        for (const PropertyListChildPtr& c : h->Children)
            if (c && sameText(c->Name, name))
                return c.get();
    }
    return nullptr;
}

PropertyListHeader* MarloxPropertyList::FindHeader(const QString& text) const
{
    for (const PropertyListHeaderPtr& h : Headers)
        if (h && sameText(h->Text, text))
            return h.get();
    return nullptr;
}

PropertyListHeader* MarloxPropertyList::FindHeaderByChild(const PropertyListChild* child) const
{
    if (!child)
        return nullptr;
    for (const PropertyListHeaderPtr& h : Headers) {
        if (!h)
            continue;
        for (const PropertyListChildPtr& c : h->Children)
            if (c.get() == child)
                return h.get();
    }
    return nullptr;
}

// ---- button pictures ---------------------------------------------------------

qreal MarloxPropertyList::ScaleFactor() const
{
    return mScaleOverride > 0 ? mScaleOverride : devicePixelRatioF();
}

void MarloxPropertyList::Init_Buttons()
{
    const QColor tint = mCustomStyle ? mIconColor : QColor(Qt::black);
    const auto& set = propgrid::TintedButtons(tint, ScaleFactor() > 1.5);
    for (int i = 0; i < propgrid::ButtonCount; ++i)
        mButtons[i] = set[i];
}

QImage MarloxPropertyList::GetColorPicture(const QColor& color) const
{
    const qreal s = ScaleFactor();
    const QImage& box = Button_Unchecked();
    QImage out(box.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, box);
    int w = int(box.width() - 4 * s);
    int h = int(box.height() - 4 * s);
    if (s < 1.5) {
        --w;
        --h;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(2 * s, 2 * s, w, h), 2 * s, 2 * s);
    return out;
}

// ---- painting ------------------------------------------------------------------

void MarloxPropertyList::DrawGradient(QPainter& g, const QSize& cell, const QColor& first, const QColor& second,
                                      bool vertical)
{
    const int extent = vertical ? cell.height() : cell.width();
    for (int i = extent; i >= 0; --i) {
        const double a = extent > 0 ? double(i) / extent : 1.0;
        const double b = extent > 0 ? double(extent - i) / extent : 0.0;
        const QColor c(int(second.red() * b + first.red() * a), int(second.green() * b + first.green() * a),
                       int(second.blue() * b + first.blue() * a));
        g.setPen(c);
        if (vertical)
            g.drawLine(0, i, cell.width(), i);
        else
            g.drawLine(i, 0, i, cell.height());
    }
}

namespace {
QColor shifted(const QColor& c, qint64 n)
{
    const auto channel = [n](int v) { return int(std::clamp<qint64>(v + n, 0, 255)); };
    return QColor(channel(c.red()), channel(c.green()), channel(c.blue()), c.alpha());
}
}  // namespace

QColor MarloxPropertyList::Darken(const QColor& color, qint64 amount)
{
    return shifted(color, -amount);
}

QColor MarloxPropertyList::Lighten(const QColor& color, qint64 amount)
{
    return shifted(color, amount);
}

void MarloxPropertyList::DrawTriangleH(QPainter& g, const QSize& cell, bool up)
{
    const int W = cell.width(), H = cell.height();
    QPolygon poly;
    if (up)
        poly << QPoint(W / 2, 0) << QPoint(W, H) << QPoint(0, H);
    else
        poly << QPoint(0, 0) << QPoint(W, 0) << QPoint(W / 2, H);
    g.save();
    g.setBrush(Qt::NoBrush);
    g.drawPolygon(poly);
    g.restore();
}

void MarloxPropertyList::FillTriangleH(QPainter& g, const QSize& cell, bool up)
{
    const int W = cell.width(), H = cell.height();
    QPolygon poly;
    if (up)
        poly << QPoint((W - 1) / 2, 0) << QPoint(W - 1, H - 1) << QPoint(0, H - 1);
    else
        poly << QPoint(0, 0) << QPoint(W - 1, 0) << QPoint(W / 2, H - 1);
    g.save();
    g.setBrush(g.pen().color());
    g.drawPolygon(poly);
    g.restore();
}

void MarloxPropertyList::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    // The area below the last row.
    int bottom = 0;
    if (topLevelItemCount() > 0) {
        QTreeWidgetItem* last = topLevelItem(topLevelItemCount() - 1);
        if (last->isExpanded() && last->childCount() > 0)
            last = last->child(last->childCount() - 1);
        const QRect r = visualItemRect(last);
        bottom = r.isValid() ? r.bottom() + 1 : 0;
    }
    const QSize area(viewport()->width(), viewport()->height() - bottom);
    if (area.height() <= 0)
        return;
    Init_Buttons();
    QPainter g(viewport());
    g.translate(0, bottom);
    g.setClipRect(QRect(QPoint(0, 0), area));
    if (UnusedBackgroundPaint && UnusedBackgroundPaint(g, area))
        return;
    g.fillRect(QRect(QPoint(0, 0), area), mCustomStyle ? mUnusedBGColor : QColor(Qt::white));
}

// ---- editing ----------------------------------------------------------------------

void MarloxPropertyList::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    const int column = columnAt(event->position().toPoint().x());
    if (!item || event->button() != Qt::LeftButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    const bool acts = !IsHeaderRow(item) && (column == 2 || (column == 1 && mAutoEdit));
    if (CellClick(RowOf(item), column) || acts) {
        // Handled here; an action may have run a modal window meanwhile.
        event->accept();
        return;
    }
    // The list's own handling: a click on an editable value cell edits it.
    if (column == 1 && !IsHeaderRow(item) && item->data(1, CellTypeRole).toInt() == TypeEditable && !mActiveCell) {
        setCurrentItem(item, 1);
        editItem(item, 1);
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

bool MarloxPropertyList::CellClick(int row, int column)
{
    QTreeWidgetItem* item = RowItem(row);
    if (!item)
        return false;
    setCurrentItem(item, qMax(0, column));
    item->setSelected(true);
    if (IsHeaderRow(item)) {
        item->setExpanded(!item->isExpanded());
        return true;
    }
    if (!(column == 2 || (column == 1 && mAutoEdit)))
        return false;
    EditAction(item, rowType(item), true);
    return false;
}

void MarloxPropertyList::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    DoubleClick();
}

void MarloxPropertyList::DoubleClick()
{
    try {
        QTreeWidgetItem* item = RowItem(ListIndex());
        if (!item) {
            logFailure(0, QStringLiteral("NilObjectException"), QStringLiteral("No row is selected."));
        } else {
            const qint64 type = rowType(item);
            if (type == PropertyType::Text || type == PropertyType::Integer) {
                item->setData(1, CellTypeRole, int(TypeEditable));
                item->setFlags(item->flags() | Qt::ItemIsEditable);
            } else if (type != PropertyType::Picture) {
                EditAction(item, type, false);
            }
        }
    } catch (const std::exception& e) {
        logFailure(0, QStringLiteral("RuntimeException"), QString::fromUtf8(e.what()));
    }
    viewport()->update();
}

void MarloxPropertyList::storeChosenText(QTreeWidgetItem* item, PropertyListChild* record, const QString& text)
{
    if (item) {
        item->setText(1, text);
        item->setData(1, CellTagRole, text);
    }
    record->Value = text;
}

void MarloxPropertyList::EditAction(QTreeWidgetItem* item, qint64 type, bool byClick)
{
    if (type == PropertyType::Text || type == PropertyType::Integer) {
        if (byClick)
            Do_EditCell(RowOf(item));
        return;
    }
    if (type < PropertyType::MultiLine || type > PropertyType::List)
        return;
    // The record is the one the row was built from.
    const PropertyListChildPtr record = item->data(2, CellTagRole).value<PropertyListChildPtr>();
    if (!record) {
        logFailure(0, QStringLiteral("NilObjectException"), QStringLiteral("The row has no record."));
        return;
    }
    const QString oldValue = item->text(1);
    // A modal window runs the event loop: the rows may be rebuilt meanwhile,
    // so the row is found again afterwards (nothing is written to a row that
    // has gone; the record is still stored into).
    const QPersistentModelIndex where = indexFromItem(item, 1);
    const auto rowAgain = [this, &where]() -> QTreeWidgetItem* { return where.isValid() ? itemFromIndex(where) : nullptr; };
    const auto showValue = [&](bool withTag) {
        if (QTreeWidgetItem* again = rowAgain()) {
            again->setText(1, record->Value);
            if (withTag)
                again->setData(1, CellTagRole, record->Value);
        }
    };
    switch (type) {
    case PropertyType::MultiLine: {
        wndPLEditString editor(record, window());
        editor.exec();
        showValue(true);
        Q_EMIT ValueChange(record.get(), QString());
        break;
    }
    case PropertyType::Color: {
        const std::optional<QColor> chosen =
            mChoosers->chooseColor(window(), propgrid::HexToRGB(oldValue), QStringLiteral("Please select a color"));
        if (chosen) {
            storeChosenText(rowAgain(), record.get(), propgrid::RGBToHex(*chosen));
            Q_EMIT ValueChange(record.get(), QString());
        }
        break;
    }
    case PropertyType::File:
    case PropertyType::Folder:
    case PropertyType::Picture: {
        const QFileInfo current(oldValue.isEmpty() && type == PropertyType::Picture ? record->Value : oldValue);
        QString start;
        if (!current.filePath().isEmpty() && current.isAbsolute() && current.exists())
            start = type == PropertyType::Folder ? current.absoluteFilePath() : current.absolutePath();
        if (type == PropertyType::Folder) {
            const QString folder = mChoosers->chooseFolder(window(), QStringLiteral("Select Folder..."), start);
            if (!folder.isEmpty()) {
                storeChosenText(rowAgain(), record.get(), QDir::toNativeSeparators(folder));
                Q_EMIT ValueChange(record.get(), QString());
            }
            break;
        }
        const QString file = mChoosers->chooseFile(
            window(), type == PropertyType::File ? QStringLiteral("Select File...") : QStringLiteral("Select Picture..."),
            start);
        if (file.isEmpty())
            break;
        if (type == PropertyType::File) {
            storeChosenText(rowAgain(), record.get(), QDir::toNativeSeparators(file));
            Q_EMIT ValueChange(record.get(), QString());
            break;
        }
        const QImage picture(file);
        if (picture.isNull())
            break;
        if (QTreeWidgetItem* again = rowAgain())
            again->setData(1, CellTagRole, picture);
        record->setValuePicture(picture);
        record->Value = QDir::toNativeSeparators(file);
        Q_EMIT ValueChange(record.get(), QString());
        break;
    }
    case PropertyType::Boolean: {
        const QString flag = propgrid::CBool(oldValue) ? QStringLiteral("false") : QStringLiteral("true");
        record->Value = flag;
        item->setText(1, flag);
        if (!sameText(record->Value, oldValue))
            Q_EMIT ValueChange(record.get(), QString());
        break;
    }
    case PropertyType::Popup: {
        const std::optional<Pair> chosen = ShowMenu(record.get(), RowOf(item));
        if (chosen) {
            storeChosenText(rowAgain(), record.get(), propgrid::VariantText(chosen->Left));
            Q_EMIT ValueChange(record.get(), byClick ? propgrid::VariantText(chosen->Right) : QString());
        }
        break;
    }
    case PropertyType::List: {
        wndPLEditList editor(record, window());
        mLastListEditorPos = listEditorPosition(item);
        editor.move(mLastListEditorPos);
        editor.exec();
        showValue(true);
        if (!sameText(record->Value, oldValue))
            Q_EMIT ValueChange(record.get(), byClick ? record->SelListTag : QString());
        break;
    }
    default:
        break;
    }
    viewport()->update();
}

QPoint MarloxPropertyList::listEditorPosition(QTreeWidgetItem* item) const
{
    // Just below the row, 10 to the left of the grid's middle.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const int left = origin.x() + int(width() / 2.0 - 10.0);
    const QRect row = visualItemRect(item);
    const int top = viewport()->mapToGlobal(QPoint(0, row.bottom() + 1)).y();
    return QPoint(left, top);
}

std::optional<Pair> MarloxPropertyList::ShowMenu(PropertyListChild* record, int)
{
    if (!record || record->ListItems.isEmpty())
        return std::nullopt;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ListItemMenu"));
    const QList<Pair> items = record->ListItems;
    for (int i = 0; i < items.size(); ++i) {
        QAction* a = menu.addAction(propgrid::VariantText(items.at(i).Left));
        a->setData(i);
    }
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return std::nullopt;
    return items.at(chosen->data().toInt());
}

void MarloxPropertyList::Do_EditCell(int row)
{
    QTreeWidgetItem* item = RowItem(row);
    if (!item || IsHeaderRow(item))
        return;
    item->setData(1, CellTypeRole, int(TypeEditable));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    setCurrentItem(item, 1);
    editItem(item, 1);
    QTimer::singleShot(100, this, [this] { Do_EditCell_Font(); });
}

void MarloxPropertyList::Do_EditCell_Font()
{
    QLineEdit* field = mActiveCell;
    if (!field)
        return;
    QFont f = font();
    if (mCustomStyle) {
        if (!mValueTextFont.isEmpty() && !sameText(mValueTextFont, QStringLiteral("System")))
            f.setFamily(mValueTextFont);
        if (mValueTextSize > 0)
            f.setPointSizeF(double(mValueTextSize));
        f.setBold(mValueBold);
        f.setItalic(mValueItalic);
        f.setUnderline(mValueUnderline);
    } else {
        f.setFamily(QStringLiteral("Helvetica"));
        f.setPointSizeF(14);
        f.setBold(false);
        f.setItalic(false);
        f.setUnderline(false);
    }
    // Point sizes are device independent here: the platform applies the
    // screen's scale factor itself.
    field->setFont(f);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Text, Qt::black);
    field->setPalette(pal);
}

void MarloxPropertyList::CellAction(QTreeWidgetItem* item, int column)
{
    if (!item || IsHeaderRow(item))
        return;
    PropertyListChild* record = RecordOf(item);
    if (column == 2 && item->data(2, CellTypeRole).toInt() == TypeCheckBox) {
        const QString state = item->checkState(2) == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
        item->setText(1, state);
        if (record) {
            record->Value = state;
            Q_EMIT ValueChange(record, QString());
        }
        return;
    }
    if (column != 1 || item->data(1, CellTypeRole).toInt() != TypeEditable)
        return;
    const QString text = item->text(1);
    if (rowType(item) != PropertyType::Integer) {
        if (record) {
            record->Value = text;
            Q_EMIT ValueChange(record, QString());
        }
        return;
    }
    // A whole number only: "2.5" and "2,5" are put back, never stored as 25.
    if (propgrid::IsNumeric(text) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(','))) {
        if (record) {
            record->Value = text;
            item->setData(1, CellTagRole, text);
            Q_EMIT ValueChange(record, QString());
        }
    } else {
        item->setText(1, item->data(1, CellTagRole).toString());
    }
}

bool MarloxPropertyList::CellKeyDown(QTreeWidgetItem* item, QKeyEvent* key)
{
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const int row = RowOf(item);
        const int count = ListCount();
        if (row < 0 || row >= count - 1)
            return true;
        int target = row + 1;
        if (IsHeaderRow(RowItem(target)))
            target = row + 2;
        // The editing never moves into the last row: from the field, Tab
        // stops one row earlier than from the list.
        if (target < count - 1) {
            // The field's text is stored before the editing moves on.
            if (QLineEdit* field = mActiveCell) {
                Q_EMIT mDelegate->commitData(field);
                Q_EMIT mDelegate->closeEditor(field, QAbstractItemDelegate::NoHint);
            }
            tabToRow(row, target);
        }
        return true;
    }
    if (rowType(item) != PropertyType::Integer)
        return false;
    // A point and a comma are taken too, so that the field shows what was
    // typed: dropping them would turn "2.5" or "2,5" into 25. Such a text is
    // no whole number and is put back when the field is left.
    static const QString allowedText = QStringLiteral("0123456789/*-+.,");
    const QString text = key->text();
    if (text.size() == 1 && allowedText.contains(text.at(0)))
        return false;
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Help:
    case Qt::Key_Return:
        return false;
    default:
        return true;
    }
}

void MarloxPropertyList::tabToRow(int current, int target)
{
    if (QTreeWidgetItem* from = RowItem(current))
        from->setSelected(false);
    QTreeWidgetItem* to = RowItem(target);
    if (!to)
        return;
    setCurrentItem(to, 1);
    to->setSelected(true);
    const qint64 type = rowType(to);
    if (!IsHeaderRow(to) && (type == PropertyType::Text || type == PropertyType::Integer))
        Do_EditCell(target);
}

void MarloxPropertyList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Tab || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int count = ListCount();
    const int current = ListIndex();
    int target = current + 1;
    if (target >= count)
        return;
    if (IsHeaderRow(RowItem(target))) {
        ++target;
        if (target >= count - 1)
            return;
    }
    tabToRow(current, target);
}

void MarloxPropertyList::CellTextChange(QTreeWidgetItem* item, QLineEdit* field, bool removedText)
{
    Do_EditCell_Font();
    mLastTextChange = QDateTime::currentMSecsSinceEpoch() * 60 / 1000;
    // Completion follows what the user typed; a deletion leaves the text as
    // it is, so a prefix of a list item can be entered.
    if (!removedText) {
        const PropertyListChild* record = RecordOf(item);
        if (record && !record->ListItems.isEmpty()) {
            const QString proposal = FindInChildValues(record, field->text());
            if (!proposal.isEmpty()) {
                const int p = field->cursorPosition();
                field->setText(proposal);
                field->setSelection(p, int(proposal.size()) - p);
            }
        }
    }
    viewport()->update();
}

QString MarloxPropertyList::FindInChildValues(const PropertyListChild* child, const QString& text) const
{
    if (!child || child->ListItems.isEmpty())
        return QString();
    for (const Pair& p : child->ListItems) {
        const QString left = propgrid::VariantText(p.Left);
        if (sameText(left.left(text.size()), text))
            return left;
    }
    return QString();
}

// ---- hover --------------------------------------------------------------------------

void MarloxPropertyList::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    const int row = item ? RowOf(item) : -1;
    if (row != mLastRow) {
        const QString name = item ? item->text(0) : QString();
        const QString value = item ? item->text(1) : QString();
        PropertyListChild* child = FindChild(name, value);
        Q_EMIT MouseOver(FindHeaderByChild(child), child);
        mLastRow = row;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void MarloxPropertyList::leaveEvent(QEvent* event)
{
    setToolTip(QString());
    QTreeWidget::leaveEvent(event);
}
