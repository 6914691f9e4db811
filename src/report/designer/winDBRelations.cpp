#include "report/designer/winDBRelations.h"
#include "ui/WindowFit.h"

#include "report/designer/DialogControls.h"

#include "report/common/ccOKCancel.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

using namespace OXB_DatabaseKit;

namespace {

// The designed window; Delete and OK / Cancel lie on the row along its
// bottom, below the relations list.
constexpr int kDesignWidth = 727;
constexpr int kDesignHeight = 594;
constexpr int kRowTop = 548;
constexpr int kBottomRow = kDesignHeight - kRowTop;
// Narrower than designed, the room between the two tables' boxes gives way
// until Add keeps 6 points to either side, then the boxes narrow; the
// narrowest body still holds the row of the filter field and the check box.
constexpr int kRoomBetweenBoxes = 115;
constexpr int kNarrowestBody = 580;

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool listed(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (same(n, name))
            return true;
    return false;
}

int selectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> sel = list->selectedItems();
    return sel.isEmpty() ? -1 : list->indexOfTopLevelItem(sel.first());
}

QTreeWidget* makeList(QWidget* parent, const char* name, int columns)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setColumnCount(columns);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSortingEnabled(false);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->header()->setSectionsMovable(false);
    return l;
}
} // namespace

winDBRelations::winDBRelations(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("winDBRelations"));
    setWindowTitle(mStrings::Table_Relations());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(727, 594);
    CreateControls();
}

winDBRelations::~winDBRelations() = default;

void winDBRelations::CreateControls()
{
    using namespace ui;
    // The controls lie on a body of the designed size, which scrolls up and
    // down when a small screen makes the window lower; narrower than
    // designed, the second table's box moves left, down to kNarrowestBody.
    // Delete and OK / Cancel lie on the row below it, which stays in view.
    m_body = ui::ScrollingBody(this, QSize(kNarrowestBody, kDesignHeight), kBottomRow);
    m_anchors = new ui::Anchors(m_body);
    m_anchors->resizeContainer(QSize(kDesignWidth, kRowTop));
    QWidget* row = ui::BottomRow(this);
    auto* rowAnchors = new ui::Anchors(row);
    rowAnchors->resizeContainer(QSize(kDesignWidth, kBottomRow));
    auto button = [this](const char* name, const QString& caption) {
        return designer::plainButton(m_body, name, caption);
    };

    lbRelations = makeList(m_body, "lbRelations", 4);
    lbRelations->setHeaderLabels(mStrings::Table_Key_Related_Table().split(QLatin1Char('\t')));
    lbRelations->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_anchors->place(lbRelations, QRect(20, 353, 687, 189), LockAll);
    btnAdd = button("btnAdd", mStrings::Add());
    btnAdd->setEnabled(false);
    m_anchors->place(btnAdd, QRect(323, 227, 80, 20), LockLeft | LockTop);
    btnDelete = designer::plainButton(row, "btnDelete", mStrings::Delete());
    btnDelete->setEnabled(false);
    rowAnchors->place(btnDelete, QRect(20, 554 - kRowTop, 80, 20), LockLeft | LockBottom);
    cbLimit = new QCheckBox(mStrings::Limit_to_tables_in_repor(), m_body);
    cbLimit->setObjectName(QStringLiteral("cbLimit"));
    cbLimit->setChecked(true);
    m_anchors->place(cbLimit, QRect(277, 43, 173, 20), LockLeft | LockTop);

    GroupBox1 = new QGroupBox(mStrings::Table_1(), m_body);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_anchors->place(GroupBox1, QRect(20, 21, 240, 288), LockLeft | LockTop);
    lbFields1 = makeList(GroupBox1, "lbFields1", 1);
    lbFields1->setHeaderHidden(true);
    lbFields1->setGeometry(31 - 20, 73 - 21, 219, 229);
    pmTable1 = new QComboBox(GroupBox1);
    pmTable1->setObjectName(QStringLiteral("pmTable1"));
    pmTable1->setGeometry(31 - 20, 46 - 21, 219, 20);

    GroupBox2 = new QGroupBox(mStrings::Table_2(), m_body);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    m_anchors->place(GroupBox2, QRect(467, 20, 240, 290), LockTop | LockRight);
    lbFields2 = makeList(GroupBox2, "lbFields2", 1);
    lbFields2->setHeaderHidden(true);
    lbFields2->setGeometry(478 - 467, 73 - 20, 219, 229);
    pmTable2 = new QComboBox(GroupBox2);
    pmTable2->setObjectName(QStringLiteral("pmTable2"));
    pmTable2->setGeometry(478 - 467, 45 - 20, 219, 20);

    ccOKCancel1 = new ccOKCancel(row);
    ccOKCancel1->setObjectName(QStringLiteral("ccOKCancel1"));
    rowAnchors->place(ccOKCancel1, QRect(535, 554 - kRowTop, 172, 27), LockRight | LockBottom);
    txtFilter = new QLineEdit(m_body);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    m_anchors->place(txtFilter, QRect(20, 321, 240, 22), LockLeft | LockTop);
    btnFilter = button("btnFilter", mStrings::Filter());
    m_anchors->place(btnFilter, QRect(277, 322, 80, 20), LockLeft | LockTop);

    QWidget* order[] = {lbFields1, pmTable1, lbFields2, pmTable2, lbRelations, btnAdd, btnDelete, cbLimit,
                        ccOKCancel1->pbLeft(), ccOKCancel1->pbRight(), txtFilter, btnFilter};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(lbRelations, &QTreeWidget::itemSelectionChanged, this, &winDBRelations::lbRelations_Change);
    connect(btnAdd, &QPushButton::clicked, this, &winDBRelations::btnAdd_Action);
    connect(btnDelete, &QPushButton::clicked, this, &winDBRelations::btnDelete_Action);
    connect(cbLimit, &QCheckBox::clicked, this, &winDBRelations::cbLimit_Action);
    connect(lbFields1, &QTreeWidget::itemSelectionChanged, this, &winDBRelations::lbFields_Change);
    connect(pmTable1, &QComboBox::currentIndexChanged, this, [this] { pmTable_Change(1); });
    connect(lbFields2, &QTreeWidget::itemSelectionChanged, this, &winDBRelations::lbFields_Change);
    connect(pmTable2, &QComboBox::currentIndexChanged, this, [this] { pmTable_Change(2); });
    connect(ccOKCancel1, &ccOKCancel::CancelClicked, this, &winDBRelations::ccOKCancel1_CancelClicked);
    connect(ccOKCancel1, &ccOKCancel::OKClicked, this, &winDBRelations::ccOKCancel1_OKClicked);
    connect(btnFilter, &QPushButton::clicked, this, &winDBRelations::btnFilter_Action);
    m_body->installEventFilter(this);
}

bool winDBRelations::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        fitToWidth();
    return QDialog::eventFilter(watched, event);
}

void winDBRelations::fitToWidth()
{
    const int narrower = std::clamp(kDesignWidth - m_body->width(), 0, kDesignWidth - kNarrowestBody);
    // The second table's box moves left with the right edge; past the room
    // Add needs between the boxes, both boxes narrow.
    const int thinner = std::max(0, narrower - kRoomBetweenBoxes);
    const int thinner1 = thinner / 2;
    const int thinner2 = thinner - thinner1;
    m_anchors->setGeometry(GroupBox1, QRect(20, 21, 240 - thinner1, 288));
    lbFields1->setGeometry(31 - 20, 73 - 21, 219 - thinner1, 229);
    pmTable1->setGeometry(31 - 20, 46 - 21, 219 - thinner1, 20);
    m_anchors->setGeometry(GroupBox2, QRect(467 - narrower + thinner2, 20, 240 - thinner2, 290));
    lbFields2->setGeometry(478 - 467, 73 - 20, 219 - thinner2, 229);
    pmTable2->setGeometry(478 - 467, 45 - 20, 219 - thinner2, 20);
    // Add in the middle between the boxes.
    m_anchors->setGeometry(btnAdd, QRect((260 - thinner1 + 467 - narrower + thinner2) / 2 - 40, 227, 80, 20));
    // The check box leaves the room between the boxes for the row of the
    // filter field, below the boxes.
    m_anchors->setGeometry(cbLimit, narrower > 0 ? QRect(369, 322, 173, 20) : QRect(277, 43, 173, 20));
}

void winDBRelations::Prepare(const std::shared_ptr<DBWrapper>& db, const QStringList& tables)
{
    if (!db)
        throw platform::NilObjectException();
    oDBWrapper = db;
    arsTable = tables;
    aroLocalForeignKeys.clear();
    if (const ForeignKeyListPtr keys = db->ForeignKeys())
        for (const ForeignKeyPtr& key : *keys)
            if (key)
                aroLocalForeignKeys.append(key->Clone());
    LoadTables();
    LoadRelations();
}

void winDBRelations::Display(const std::shared_ptr<DBWrapper>& db, const QStringList& tables)
{
    Prepare(db, tables);
    if (winParent && parentWidget() != winParent)
        setParent(winParent, windowFlags());
    setWindowModality(winParent ? Qt::WindowModal : Qt::ApplicationModal);
    exec();
}

ForeignKeyPtr winDBRelations::RowKey(int row) const
{
    return row >= 0 && row < m_relationRows.size() ? m_relationRows[row] : nullptr;
}

void winDBRelations::LoadTables()
{
    {
        const QSignalBlocker b1(pmTable1), b2(pmTable2);
        pmTable1->clear();
        pmTable2->clear();
        m_tableRows.clear();
        for (const TableViewInfoPtr& tv : oDBWrapper->ListTablesAndViews()) {
            if (!tv || (cbLimit->isChecked() && !listed(arsTable, tv->Name)))
                continue;
            m_tableRows << tv;
            pmTable1->addItem(tv->Name);
            pmTable2->addItem(tv->Name);
        }
        pmTable1->setCurrentIndex(-1);
        pmTable2->setCurrentIndex(-1);
    }
    {
        const QSignalBlocker b1(lbFields1), b2(lbFields2), b3(lbRelations);
        lbFields1->clear();
        lbFields2->clear();
        lbRelations->clear();
        m_fieldRows1.clear();
        m_fieldRows2.clear();
        m_relationRows.clear();
    }
    lbFields_Change();
    lbRelations_Change();
}

void winDBRelations::pmTable_Change(int side)
{
    QComboBox* table = side == 1 ? pmTable1 : pmTable2;
    QTreeWidget* fields = side == 1 ? lbFields1 : lbFields2;
    QVector<FieldInfoPtr>& rows = side == 1 ? m_fieldRows1 : m_fieldRows2;
    const int index = table->currentIndex();
    if (index < 0 || index >= m_tableRows.size())
        return;
    {
        const QSignalBlocker block(fields);
        fields->clear();
        rows.clear();
        for (const FieldInfoPtr& f : m_tableRows[index]->ListFields()) {
            rows << f;
            fields->addTopLevelItem(new QTreeWidgetItem(QStringList{f->FieldName}));
        }
    }
    lbFields_Change();
}

void winDBRelations::lbFields_Change()
{
    btnAdd->setEnabled(selectedRow(lbFields1) >= 0 && selectedRow(lbFields2) >= 0);
}

void winDBRelations::LoadRelations()
{
    {
        const QSignalBlocker block(lbRelations);
        lbRelations->clear();
        m_relationRows.clear();
        const QString filter = txtFilter->text().trimmed();
        for (const ForeignKeyPtr& key : aroLocalForeignKeys) {
            bool show;
            if (cbLimit->isChecked())
                show = listed(arsTable, key->Table) || listed(arsTable, key->ForeignTable);
            else if (filter.isEmpty())
                show = true;
            else
                show = key->Table.contains(filter, Qt::CaseInsensitive)
                       || key->Column.contains(filter, Qt::CaseInsensitive)
                       || key->ForeignTable.contains(filter, Qt::CaseInsensitive)
                       || key->ForeignColumn.contains(filter, Qt::CaseInsensitive);
            if (!show)
                continue;
            auto* item = new QTreeWidgetItem(QStringList{key->Table, key->Column, key->ForeignTable, key->ForeignColumn});
            if (key->ManualEntry) {
                // Keys added by hand are told apart by italics.
                for (int c = 0; c < 4; ++c) {
                    QFont f = lbRelations->font();
                    f.setItalic(true);
                    item->setFont(c, f);
                }
            }
            m_relationRows << key;
            lbRelations->addTopLevelItem(item);
        }
    }
    lbRelations_Change();
}

void winDBRelations::lbRelations_Change()
{
    btnDelete->setEnabled(selectedRow(lbRelations) >= 0);
}

void winDBRelations::selectRelationRow(int row)
{
    QTreeWidgetItem* item = lbRelations->topLevelItem(row);
    if (!item)
        return;
    lbRelations->setCurrentItem(item);
    item->setSelected(true);
    lbRelations->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void winDBRelations::btnAdd_Action()
{
    const int t1 = pmTable1->currentIndex(), t2 = pmTable2->currentIndex();
    const int f1 = selectedRow(lbFields1), f2 = selectedRow(lbFields2);
    if (t1 < 0 || t2 < 0 || f1 < 0 || f2 < 0 || t1 >= m_tableRows.size() || t2 >= m_tableRows.size()
        || f1 >= m_fieldRows1.size() || f2 >= m_fieldRows2.size())
        return;
    const TableViewInfoPtr table1 = m_tableRows[t1], table2 = m_tableRows[t2];
    const FieldInfoPtr field1 = m_fieldRows1[f1], field2 = m_fieldRows2[f2];
    for (int row = 0; row < m_relationRows.size(); ++row) {
        const ForeignKeyPtr& k = m_relationRows[row];
        if (same(k->Table, table1->Name) && same(k->Column, field1->FieldName) && same(k->ForeignTable, table2->Name)
            && same(k->ForeignColumn, field2->FieldName)) {
            selectRelationRow(row);
            return;
        }
    }
    auto key = std::make_shared<ForeignKey>();
    key->Table = table1->Name;
    key->Column = field1->FieldName;
    key->ForeignTable = table2->Name;
    key->ForeignColumn = field2->FieldName;
    key->ManualEntry = true;
    key->CreateName();
    aroLocalForeignKeys.append(key);
    LoadRelations();
    selectRelationRow(lbRelations->topLevelItemCount() - 1);
}

void winDBRelations::btnDelete_Action()
{
    const ForeignKeyPtr key = RowKey(selectedRow(lbRelations));
    if (!key)
        return;
    for (qsizetype i = 0; i < aroLocalForeignKeys.size(); ++i) {
        if (aroLocalForeignKeys[i] == key) {
            aroLocalForeignKeys.removeAt(i);
            break;
        }
    }
    LoadRelations();
}

void winDBRelations::cbLimit_Action()
{
    LoadTables();
    LoadRelations();
}

void winDBRelations::btnFilter_Action()
{
    LoadRelations();
}

void winDBRelations::Save()
{
    oDBWrapper->ForeignKeysClear();
    for (const ForeignKeyPtr& key : aroLocalForeignKeys)
        oDBWrapper->ForeignKeysAppend(key);
    oDBWrapper->oDBInfo->BuildPathingCells();
}

void winDBRelations::ccOKCancel1_OKClicked()
{
    Save();
    accept();
}

void winDBRelations::ccOKCancel1_CancelClicked()
{
    reject();
}
