#include "propgrid/ValueEditors.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <stdexcept>

wndPLEditList::wndPLEditList(PropertyListChildPtr row, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    if (!row)
        throw std::invalid_argument("wndPLEditList needs a row");
    myNode = std::move(row);
    setWindowTitle(QStringLiteral("Edit Value"));
    setFixedSize(217, 226);
    m_lstValues = new QListWidget(this);
    m_lstValues->setObjectName(QStringLiteral("lstValues"));
    m_lstValues->setGeometry(0, 0, 217, 226);
    m_lstValues->setFrameShape(QFrame::NoFrame);
    m_lstValues->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lstValues->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lstValues->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_lstValues, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { accept(item); });
    connect(m_lstValues, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { accept(item); });
    AddValues(myNode->ListItems);
    FindValue();
    m_lstValues->setFocus();
}

void wndPLEditList::AddValues(const QList<Pair>& items)
{
    for (const Pair& p : items) {
        auto* item = new QListWidgetItem(propgrid::VariantText(p.Left), m_lstValues);
        item->setData(Qt::UserRole, p.Right);
    }
}

void wndPLEditList::FindValue()
{
    m_lstValues->setCurrentRow(-1);
    m_lstValues->clearSelection();
    for (int i = 0; i < myNode->ListItems.size(); ++i) {
        if (propgrid::VariantText(myNode->ListItems.at(i).Left).compare(myNode->Value, Qt::CaseInsensitive) == 0) {
            m_lstValues->setCurrentRow(i);
            m_lstValues->scrollToItem(m_lstValues->item(i), QAbstractItemView::PositionAtTop);
        }
    }
}

void wndPLEditList::accept(QListWidgetItem* item)
{
    if (!item)
        return;
    myNode->Value = item->text();
    myNode->SelListTag = propgrid::VariantText(item->data(Qt::UserRole));
    QDialog::accept();
}

void wndPLEditList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // With nothing selected there is nothing to accept: the window stays.
        const QList<QListWidgetItem*> selected = m_lstValues->selectedItems();
        if (!selected.isEmpty())
            accept(selected.first());
        event->accept();
        return;
    }
    case Qt::Key_Escape:
        reject();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool wndPLEditList::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        m_wasActive = true;
    } else if (event->type() == QEvent::WindowDeactivate && m_wasActive && isVisible()) {
        // Switching to another window cancels the edit.
        reject();
    } else if (event->type() == QEvent::KeyPress) {
        // The list would take Return and Escape itself; the window handles them.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::event(event);
}

wndPLEditString::wndPLEditString(PropertyListChildPtr row, QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    if (!row)
        throw std::invalid_argument("wndPLEditString needs a row");
    myNode = std::move(row);
    setWindowTitle(QStringLiteral("Edit Value"));
    setFixedSize(364, 168);
    m_EditField1 = new QPlainTextEdit(this);
    m_EditField1->setObjectName(QStringLiteral("EditField1"));
    m_EditField1->setGeometry(0, 0, 364, 168);
    m_EditField1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_EditField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_EditField1->setTabChangesFocus(true);
    m_EditField1->setPlainText(myNode->Value);
    m_EditField1->installEventFilter(this);
    m_EditField1->setFocus();
}

bool wndPLEditString::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_EditField1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Enter;
        const bool shiftReturn = key->key() == Qt::Key_Return && (key->modifiers() & Qt::ShiftModifier);
        if (enter || shiftReturn) {
            myNode->Value = m_EditField1->toPlainText();
            accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
