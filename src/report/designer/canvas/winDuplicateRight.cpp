#include "report/designer/canvas/winDuplicateRight.h"

#include "report/common/ccOKCancel.h"
#include "report/data/DBInfo.h"
#include "report/data/DBWrapper.h"
#include "report/data/TableViewInfo.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

namespace OXB_PrintKit {

namespace {
// The "Report Fields" list: a dragged row carries its entry as text, which
// is what "Fields to add" (or any other target that takes text) accepts.
class FieldsList : public QTreeWidget {
public:
    explicit FieldsList(QWidget* parent) : QTreeWidget(parent) {}

protected:
    QStringList mimeTypes() const override
    {
        QStringList types = QTreeWidget::mimeTypes();
        types << QStringLiteral("text/plain");
        return types;
    }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        QMimeData* data = QTreeWidget::mimeData(items);
        if (!data)
            data = new QMimeData;
        const QList<QTreeWidgetItem*> selected = selectedItems();
        const QTreeWidgetItem* row = !selected.isEmpty() ? selected.first() : (items.isEmpty() ? nullptr : items.first());
        if (row)
            data->setText(row->text(0));
        return data;
    }
};

// The "Fields to add" list: takes dropped text as a new last row.
class DupesList : public QTreeWidget {
public:
    explicit DupesList(winDuplicateRight* owner) : QTreeWidget(owner), m_owner(owner) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasText())
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (e->mimeData()->hasText())
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override
    {
        if (e->mimeData()->hasText()) {
            m_owner->lbDupes_DropText(e->mimeData()->text());
            // A copy: whatever offered the text keeps it.
            e->setDropAction(Qt::CopyAction);
            e->accept();
        }
    }

private:
    winDuplicateRight* m_owner;
};
} // namespace

winDuplicateRight::winDuplicateRight(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(mStrings::Duplicate_Right());
    setModal(true);
    setMinimumSize(64, 64);
    // Designed for 600 x 400: in a smaller window (a small screen) the lists
    // give up room, while OK and Cancel keep their margins to the right and
    // bottom edges and so stay in view.
    auto* anchors = new ui::Anchors(this);
    anchors->resizeContainer(QSize(600, 400));
    m_fields = new FieldsList(this);
    anchors->place(m_fields, QRect(20, 14, 269, 334), ui::LockLeft | ui::LockTop | ui::LockBottom);
    m_fields->setHeaderLabels({mStrings::Report_Fields()});
    m_fields->setRootIsDecorated(false);
    m_fields->setDragEnabled(true);
    m_fields->setDragDropMode(QAbstractItemView::DragOnly);
    m_fields->setDefaultDropAction(Qt::CopyAction); // the field list keeps what is dragged
    m_fields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dupes = new DupesList(this);
    anchors->place(m_dupes, QRect(301, 14, 279, 334), ui::LockAll);
    m_dupes->setHeaderLabels({mStrings::Fields_to_add()});
    m_dupes->setRootIsDecorated(false);
    m_dupes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ok = new ccOKCancel(this);
    anchors->place(m_ok, QRect(408, 360, 172, 27), ui::LockRight | ui::LockBottom);
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this] { lbFields_DoubleClick(); });
    connect(m_dupes, &QTreeWidget::itemDoubleClicked, this, [this] { lbDupes_DoubleClick(); });
    connect(m_ok, &ccOKCancel::OKClicked, this, &winDuplicateRight::ccOKCancel1_OKClicked);
    connect(m_ok, &ccOKCancel::CancelClicked, this, &winDuplicateRight::ccOKCancel1_CancelClicked);
}

void winDuplicateRight::Fill(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db)
{
    oDBWrapper = db;
    m_fields->clear();
    if (!db || !db->oDBInfo)
        return;
    for (const auto& table : db->ListTablesAndViews()) {
        if (!table)
            continue;
        for (const auto& field : table->ListFields())
            if (field)
                new QTreeWidgetItem(m_fields, QStringList{field->GetFullName()});
    }
}

QStringList winDuplicateRight::Setup(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db)
{
    Fill(db);
    fieldNames.clear();
    exec();
    return fieldNames;
}

void winDuplicateRight::lbFields_DoubleClick()
{
    if (QTreeWidgetItem* row = m_fields->currentItem())
        new QTreeWidgetItem(m_dupes, QStringList{row->text(0)});
}

void winDuplicateRight::lbDupes_DoubleClick()
{
    if (QTreeWidgetItem* row = m_dupes->currentItem())
        delete row;
}

void winDuplicateRight::lbDupes_DropText(const QString& text)
{
    new QTreeWidgetItem(m_dupes, QStringList{text});
}

void winDuplicateRight::ccOKCancel1_OKClicked()
{
    fieldNames.clear();
    for (int i = 0; i < m_dupes->topLevelItemCount(); ++i)
        fieldNames << m_dupes->topLevelItem(i)->text(0);
    accept();
}

void winDuplicateRight::ccOKCancel1_CancelClicked()
{
    fieldNames.clear();
    reject();
}

} // namespace OXB_PrintKit
