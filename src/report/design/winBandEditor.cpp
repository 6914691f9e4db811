#include "report/design/winBandEditor.h"

#include "platform/DebugLog.h"
#include "report/common/ccOKCancel.h"
#include "report/common/modGlobals.h"
#include "report/data/DBInfo.h"
#include "report/data/DBWrapper.h"
#include "report/data/TableViewInfo.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"
#include "ui/WindowFit.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>

namespace OXB_PrintKit {

namespace {

bool same(const QString& a, QLatin1String b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
qint64 whole(double v) { return static_cast<qint64>(std::trunc(v)); }

constexpr int kBandKey = Qt::UserRole;

} // namespace

winBandEditor::winBandEditor(QWidget* parent) : QDialog(parent)
{
    Layout();
}

winBandEditor::~winBandEditor() = default;

void winBandEditor::Layout()
{
    setWindowTitle(mStrings::Report_Bands_Editor());
    setWindowFlags((windowFlags() | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
                   & ~(Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowFullscreenButtonHint));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setSizeGripEnabled(true);
    // The lists lie on a body of the designed size; in a smaller window (a
    // small screen) the body scrolls up and down rather than the controls
    // running into each other, and the groups list narrows down to
    // kNarrowestBody before the body scrolls sideways as well. The check box,
    // Remove Group, the hint and OK / Cancel lie on the row below the lists,
    // which stays in view.
    constexpr int kRowTop = 421; // below the lists
    constexpr int kBottomRow = 512 - kRowTop;
    constexpr int kNarrowestBody = 600;
    resize(690, 512);
    m_body = ui::ScrollingBody(this, QSize(kNarrowestBody, 512), kBottomRow);
    m_anchors = new ui::Anchors(m_body);
    m_anchors->resizeContainer(QSize(690, kRowTop));
    QWidget* row = ui::BottomRow(this);
    m_rowAnchors = new ui::Anchors(row);
    m_rowAnchors->resizeContainer(QSize(690, kBottomRow));

    m_lbFields = new QTreeWidget(m_body);
    m_lbFields->setObjectName(QStringLiteral("lbFields"));
    m_lbFields->setColumnCount(1);
    m_lbFields->setHeaderLabels({mStrings::Report_Fields_2()});
    m_lbFields->setRootIsDecorated(true);
    m_lbFields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lbFields->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lbFields->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lbFields->setDragEnabled(false);
    m_lbFields->setExpandsOnDoubleClick(false);
    m_lbFields->viewport()->installEventFilter(this);
    m_anchors->place(m_lbFields, QRect(20, 14, 269, 406), ui::LockLeft | ui::LockTop | ui::LockBottom);

    m_lbGroups = new QTreeWidget(m_body);
    m_lbGroups->setObjectName(QStringLiteral("lbGroups"));
    m_lbGroups->setColumnCount(2);
    m_lbGroups->setHeaderLabels(mStrings::Type_Group().split(QLatin1Char('\t')));
    m_lbGroups->setRootIsDecorated(false);
    m_lbGroups->setItemsExpandable(false);
    m_lbGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lbGroups->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lbGroups->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lbGroups->setDragDropMode(QAbstractItemView::InternalMove);
    m_lbGroups->setDefaultDropAction(Qt::MoveAction);
    m_lbGroups->setDragEnabled(true);
    m_anchors->place(m_lbGroups, QRect(301, 14, 369, 406),
                     ui::LockLeft | ui::LockTop | ui::LockRight | ui::LockBottom);

    m_label1 = new QLabel(mStrings::Double_click_field_a_fie(), row);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_rowAnchors->place(m_label1, QRect(20, 455 - kRowTop, 269, 39), ui::LockLeft | ui::LockTop);

    // Under the fields list, whose left edge it keeps.
    m_cbLimit = new QCheckBox(mStrings::Limit_to_tables_in_repor(), row);
    m_cbLimit->setObjectName(QStringLiteral("cbLimit"));
    m_cbLimit->setChecked(true);
    m_rowAnchors->place(m_cbLimit, QRect(20, 423 - kRowTop, 176, 20), ui::LockLeft | ui::LockBottom);

    m_btnRemoveGroup = new QPushButton(mStrings::Remove_Group(), row);
    m_btnRemoveGroup->setObjectName(QStringLiteral("btnRemoveGroup"));
    m_btnRemoveGroup->setEnabled(false);
    m_btnRemoveGroup->setAutoDefault(false);
    m_btnRemoveGroup->setDefault(false);
    m_rowAnchors->place(m_btnRemoveGroup, QRect(301, 423 - kRowTop, 110, 20), ui::LockLeft | ui::LockBottom);

    m_ok = new ccOKCancel(row);
    m_ok->setObjectName(QStringLiteral("ccOKCancel1"));
    m_ok->setAttribute(Qt::WA_TranslucentBackground);
    m_rowAnchors->place(m_ok, QRect(498, 471 - kRowTop, 172, 27), ui::LockRight | ui::LockBottom);

    // Tab order as listed.
    setTabOrder(m_lbFields, m_lbGroups);
    setTabOrder(m_lbGroups, m_cbLimit);
    setTabOrder(m_cbLimit, m_btnRemoveGroup);
    setTabOrder(m_btnRemoveGroup, m_ok);

    connect(m_lbFields, &QTreeWidget::itemDoubleClicked, this, [this] { lbFields_DoubleClick(); });
    connect(m_lbFields, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) { lbFields_ExpandRow(row); });
    connect(m_lbGroups, &QTreeWidget::itemSelectionChanged, this, [this] { lbGroups_Change(); });
    connect(m_cbLimit, &QCheckBox::clicked, this, [this] { cbLimit_Action(); });
    connect(m_btnRemoveGroup, &QPushButton::clicked, this, [this] { btnRemoveGroup_Action(); });
    connect(m_ok, &ccOKCancel::OKClicked, this, [this] { ccOKCancel1_OKClicked(); });
    connect(m_ok, &ccOKCancel::CancelClicked, this, [this] { ccOKCancel1_CancelClicked(); });
}

bool winBandEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lbFields->viewport() && event->type() == QEvent::MouseButtonPress)
        return lbFields_MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    return QDialog::eventFilter(watched, event);
}

BandPtr winBandEditor::rowBand(int row) const
{
    QTreeWidgetItem* item = m_lbGroups->topLevelItem(row);
    if (!item)
        return nullptr;
    return m_bandTags.value(item->data(0, kBandKey).value<quintptr>());
}

QTreeWidgetItem* winBandEditor::groupRow(const BandPtr& band)
{
    auto* row = new QTreeWidgetItem;
    row->setText(0, band->BandType());
    if (same(band->BandType(), QLatin1String("Break")) || same(band->BandType(), QLatin1String("Trailing")))
        row->setText(1, band->GroupBy());
    const auto key = reinterpret_cast<quintptr>(band.get());
    row->setData(0, kBandKey, QVariant::fromValue(key));
    // Rows are moved between rows, never dropped into one another.
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren);
    m_bandTags.insert(key, band);
    return row;
}

std::optional<BandList> winBandEditor::Setup(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                                                    const BandList& bands)
{
    oDBWrapper = db;
    for (const BandPtr& b : bands)
        aroBands.append(b->Clone());
    for (const BandPtr& b : aroBands)
        m_lbGroups->addTopLevelItem(groupRow(b));
    FillFieldListbox();
    if (winParent && winParent != parentWidget())
        setParent(winParent, windowFlags() | Qt::Sheet);
    setWindowModality(winParent ? Qt::WindowModal : Qt::ApplicationModal);
    if (exec() != QDialog::Accepted)
        aroNewBands.reset();
    return aroNewBands;
}

void winBandEditor::addFolder(const std::shared_ptr<OXB_DatabaseKit::TableViewInfo>& table)
{
    auto* row = new QTreeWidgetItem(m_lbFields, QStringList{table->Name});
    row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_tableTags.insert(row, table);
}

void winBandEditor::FillFieldListbox()
{
    m_lbFields->clear();
    m_tableTags.clear();
    m_fieldTags.clear();
    iFieldRow = nullptr;
    if (!oDBWrapper || !oDBWrapper->oDBInfo)
        return;
    const OXB_DatabaseKit::DBInfo& schema = *oDBWrapper->oDBInfo;
    if (m_cbLimit->isChecked()) {
        const QStringList names = ExtractReportTables(aroBands);
        for (const QString& name : names) {
            const auto table = schema.LookupTableView(name);
            if (table && names.contains(table->Name, Qt::CaseInsensitive))
                addFolder(table);
        }
    } else {
        for (const auto& table : schema.ListTablesAndViews())
            addFolder(table);
    }
}

void winBandEditor::lbFields_ExpandRow(QTreeWidgetItem* row)
{
    const auto table = m_tableTags.value(row);
    if (!table || row->childCount() > 0)
        return;
    for (const auto& field : table->ListFields()) {
        auto* child = new QTreeWidgetItem(row, QStringList{field->FieldName});
        child->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        m_fieldTags.insert(child, field);
    }
}

bool winBandEditor::lbFields_MouseDown(const QPoint& point)
{
    iFieldRow = m_lbFields->itemAt(point);
    return false;
}

void winBandEditor::lbFields_DoubleClick()
{
    // A group needs the canvas of the bands and a field under the pointer.
    if (aroBands.isEmpty() || !iFieldRow || m_tableTags.contains(iFieldRow))
        return;
    const auto field = m_fieldTags.value(m_lbFields->currentItem());
    if (!field)
        return;
    IDesigner* canvas = aroBands.first()->Designer();
    auto band = PrintBand::Create(canvas);
    band->setBandType(QStringLiteral("Break"));
    band->setGroupBy(field->GetFullName());
    band->setHeight(30.0);
    if (canvas) {
        band->setLeft(canvas->LeftMargin());
        band->setWidth(canvas->GetWidth() - canvas->LeftMargin() - canvas->RightMargin());
    }
    InsertBand(band);
}

int winBandEditor::GetBodyPosition() const
{
    for (int i = 0; i < m_lbGroups->topLevelItemCount(); ++i)
        if (same(m_lbGroups->topLevelItem(i)->text(0), QLatin1String("Body")))
            return i;
    return -1;
}

void winBandEditor::InsertBand(const BandPtr& band)
{
    const int p = GetBodyPosition();
    if (p < 0) {
        platform::DebugLog(QStringLiteral("Band editor: the report has no Body band to group around"));
        return;
    }
    const BandPtr body = rowBand(p);
    body->setTop(body->Top() + 30.0);
    BandPtr trailing = band->Clone();
    trailing->setBandType(QStringLiteral("Trailing"));
    const qint64 shift = whole(body->Height() + 30.0);
    const int count = m_lbGroups->topLevelItemCount();
    for (int i = p + 2; i < count; ++i)
        if (const BandPtr b = rowBand(i))
            b->setTop(b->Top() + double(shift));
    m_lbGroups->insertTopLevelItem(p, groupRow(band));
    m_lbGroups->insertTopLevelItem(p + 2, groupRow(trailing));
}

void winBandEditor::lbGroups_Change()
{
    const QList<QTreeWidgetItem*> selected = m_lbGroups->selectedItems();
    if (selected.isEmpty()) {
        m_btnRemoveGroup->setEnabled(false);
        return;
    }
    const BandPtr band = rowBand(m_lbGroups->indexOfTopLevelItem(selected.first()));
    m_btnRemoveGroup->setEnabled(band && same(band->BandType(), QLatin1String("Break")));
}

void winBandEditor::RemoveBand()
{
    const QList<QTreeWidgetItem*> selected = m_lbGroups->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.first();
    const int p = GetBodyPosition();
    const BandPtr band = rowBand(m_lbGroups->indexOfTopLevelItem(row));
    if (!band)
        return;
    const qint64 answer = modGlobals::Alert(
        modGlobals::AlertTypes::Caution, mStrings::Delete_this_Band(),
        mStrings::Are_you_sure_you_want_to_6() + QLatin1Char(' ') + band->GroupBy() + QLatin1Char(' ') + mStrings::band_(),
        mStrings::Delete(), mStrings::Cancel(), QString(), this);
    if (answer != modGlobals::kAlertAction)
        return;
    if (p >= 0) {
        for (int i = p + 1; i < m_lbGroups->topLevelItemCount(); ++i) {
            const BandPtr b = rowBand(i);
            if (b && same(b->BandType(), QLatin1String("Trailing")) && same(b->GroupBy(), band->GroupBy())) {
                delete m_lbGroups->takeTopLevelItem(i);
                break;
            }
        }
    }
    delete m_lbGroups->takeTopLevelItem(m_lbGroups->indexOfTopLevelItem(row));
    lbGroups_Change();
}

void winBandEditor::ccOKCancel1_CancelClicked()
{
    aroNewBands.reset();
    reject();
}

void winBandEditor::Save()
{
    BandList out;
    qint64 y = aroBands.isEmpty() ? 0 : whole(aroBands.first()->Top());
    for (int i = 0; i < m_lbGroups->topLevelItemCount(); ++i) {
        const BandPtr b = rowBand(i);
        if (!b)
            continue;
        b->setTop(double(y));
        out.append(b);
        y = whole(double(y) + b->Height());
    }
    aroNewBands = out;
    accept();
}

} // namespace OXB_PrintKit
