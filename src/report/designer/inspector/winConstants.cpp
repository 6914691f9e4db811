#include "report/designer/inspector/winConstants.h"

#include "platform/Variant.h"
#include "report/common/ccOKCancel.h"
#include "report/common/modGlobals.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace OXB_PropertyListKit {

namespace {

// Cells edited in a one-line field whose Tab keys the window handles.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(winConstants* window, QObject* parent) : QStyledItemDelegate(parent), m_window(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setProperty("ks_row", index.row());
        editor->setProperty("ks_column", index.column());
        return editor;
    }

    // Rows are 28 pixels high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 28);
    }

protected:
    // Tab and Shift+Tab move between the cells as the window says, before the
    // view's own handling of the keys.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && m_window->cellKey(watched, event))
                return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    winConstants* m_window;
};

} // namespace

winConstants::winConstants(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(mDesignerStrings::Constants_Editor());
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(350, 200);
    setMaximumSize(32000, 32000);
    setSizeGripEnabled(true);
    m_anchors = new ui::Anchors(this);
    m_anchors->resizeContainer(QSize(600, 390));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lst"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Key"), mDesignerStrings::Value()});
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    m_list->setItemDelegate(new CellDelegate(this, m_list));
    m_list->header()->setSectionsMovable(false);
    m_anchors->place(m_list, QRect(0, 0, 600, 334), ui::LockAll);

    m_ok = new ccOKCancel(this);
    m_ok->setObjectName(QStringLiteral("ccOKCancel1"));
    m_anchors->place(m_ok, QRect(408, 345, 172, 27), ui::LockRight | ui::LockBottom);

    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_add->setAutoDefault(false);
    m_anchors->place(m_add, QRect(20, 350, 80, 20), ui::LockLeft | ui::LockBottom);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(QStringLiteral("btnRemove"));
    m_remove->setAutoDefault(false);
    m_anchors->place(m_remove, QRect(112, 350, 80, 20), ui::LockLeft | ui::LockBottom);

    m_builtIn = new QLabel(QStringLiteral("        // - Current timestamp\r\n  #### - Page number\r\n%%%% - Page count"), this);
    m_builtIn->setObjectName(QStringLiteral("lblBuiltIn"));
    QFont f = m_builtIn->font();
    f.setPointSize(10);
    m_builtIn->setFont(f);
    // At least the design size, and as large as the three lines need, with
    // its bottom edge where the design puts it.
    const QSize need = m_builtIn->sizeHint();
    const int height = std::max(40, need.height());
    m_anchors->place(m_builtIn, QRect(222, 381 - height, std::max(156, need.width()), height),
                     ui::LockLeft | ui::LockBottom);
    // Three lines taller than their designed room make the window taller, so
    // that they start below the list rather than on it.
    if (const int overlap = m_list->geometry().bottom() + 1 + 4 - m_builtIn->y(); overlap > 0) {
        const QRect list = m_list->geometry();
        m_anchors->resizeContainer(QSize(width(), this->height() + overlap));
        m_anchors->setGeometry(m_list, list);
    }

    setTabOrder(m_list, m_ok);
    setTabOrder(m_ok, m_add);
    setTabOrder(m_add, m_remove);

    connect(m_add, &QPushButton::clicked, this, &winConstants::Handle_Add);
    connect(m_remove, &QPushButton::clicked, this, &winConstants::Handle_Delete);
    connect(m_ok, &ccOKCancel::OKClicked, this, [this] {
        if (!Validate())
            return;
        Save();
        hide();
        done(QDialog::Accepted);
    });
    connect(m_ok, &ccOKCancel::CancelClicked, this, [this] {
        mKeyValueDictionary = platform::Dictionary::nil();
        hide();
        done(QDialog::Rejected);
    });
    Event_Open();
}

namespace {
winConstants::MenuBarFactory& menuBarFactory()
{
    static winConstants::MenuBarFactory factory;
    return factory;
}
} // namespace

winConstants::MenuBarFactory winConstants::setMenuBarFactory(MenuBarFactory factory)
{
    MenuBarFactory old = std::move(menuBarFactory());
    menuBarFactory() = std::move(factory);
    return old;
}

void winConstants::Event_Open()
{
    // The application's menu bar on top; the list starts below it and the
    // window grows by its height, so the rows keep their room.
    if (!menuBarFactory())
        return;
    m_menuBar = menuBarFactory()(this);
    if (!m_menuBar)
        return;
    m_menuBar->setParent(this);
    // The bar's Close Window (Ctrl+W) closes the editor as Escape does: with
    // its Cancel.
    if (auto* close = m_menuBar->findChild<QAction*>(QStringLiteral("FileClose")))
        connect(close, &QAction::triggered, this, [this] {
            QPushButton* cancel = m_ok->pbRight();
            if (cancel->isVisible() && cancel->isEnabled())
                cancel->click();
        });
    const int bar = m_menuBar->sizeHint().height();
    const QRect list = m_list->geometry();
    m_anchors->resizeContainer(QSize(width(), height() + bar));
    m_anchors->place(m_menuBar, QRect(0, 0, width(), bar), ui::LockLeft | ui::LockTop | ui::LockRight);
    m_anchors->setGeometry(m_list, list.translated(0, bar));
    setMinimumHeight(minimumHeight() + bar);
}

platform::Dictionary winConstants::Display(const platform::Dictionary& constants)
{
    mKeyValueDictionary = constants;
    Load();
    exec();
    return mKeyValueDictionary;
}

void winConstants::Load()
{
    m_list->clear();
    if (mKeyValueDictionary.isNil())
        return;
    for (qint64 i = 0; i < mKeyValueDictionary.Count(); ++i) {
        const QVariant key = mKeyValueDictionary.Key(i);
        auto* item = new QTreeWidgetItem(
            {platform::variantToText(key), platform::variantToText(mKeyValueDictionary.Value(key))});
        item->setFlags((item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
        m_list->addTopLevelItem(item);
    }
}

void winConstants::Save()
{
    platform::Dictionary d;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        d.setValue(item->text(0).trimmed(), item->text(1).trimmed());
    }
    mKeyValueDictionary = d;
}

bool winConstants::Validate()
{
    const int n = m_list->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (!item->text(1).trimmed().isEmpty() && item->text(0).trimmed().isEmpty()) {
            modGlobals::MessageBox(mStrings::Validation_Error(), mStrings::Have_Value_But_Missing_Key());
            openCell(i, 0);
            return false;
        }
    }
    for (int j = 0; j < n; ++j) {
        const QString a = m_list->topLevelItem(j)->text(0).trimmed();
        for (int k = j + 1; k < n; ++k) {
            if (a.compare(m_list->topLevelItem(k)->text(0).trimmed(), Qt::CaseInsensitive) == 0) {
                modGlobals::MessageBox(mStrings::Validation_Error(), mStrings::You_cannot_have_Duplicate_keys());
                openCell(k, 0);
                return false;
            }
        }
    }
    return true;
}

void winConstants::Handle_Add()
{
    auto* item = new QTreeWidgetItem({QStringLiteral("New Key"), QStringLiteral("New Value")});
    item->setFlags((item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
    m_list->addTopLevelItem(item);
    openCell(m_list->topLevelItemCount() - 1, 0);
}

void winConstants::Handle_Delete()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected())
        return;
    delete m_list->takeTopLevelItem(m_list->indexOfTopLevelItem(item));
    m_edited = {-1, -1};
}

void winConstants::openCell(int row, int column)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return;
    m_list->setCurrentItem(item, column);
    m_edited = {row, column};
    m_list->editItem(item, column);
}

bool winConstants::lst_CellKeyDown(int row, int column, bool tab, bool shift)
{
    if (!tab)
        return false;
    const int last = m_list->topLevelItemCount() - 1;
    if (last < 0)
        return false;
    int r = row, c = column;
    if (!shift) {
        if (column == 0)
            c = 1;
        else {
            c = 0;
            r = row < last ? row + 1 : 0;
        }
    } else {
        if (column == 1)
            c = 0;
        else {
            c = 1;
            r = row > 0 ? row - 1 : last;
        }
    }
    openCell(r, c);
    return true;
}

bool winConstants::cellKey(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(watched);
    if (!editor)
        return false;
    const auto* k = static_cast<QKeyEvent*>(event);
    const int row = editor->property("ks_row").toInt();
    const int column = editor->property("ks_column").toInt();
    const bool shift = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier) ||
                       (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    // The typed text goes into its cell before the next one opens.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        if (QTreeWidgetItem* item = m_list->topLevelItem(row))
            item->setText(column, line->text());
    Q_EMIT m_list->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return lst_CellKeyDown(row, column, true, shift);
}

} // namespace OXB_PropertyListKit
