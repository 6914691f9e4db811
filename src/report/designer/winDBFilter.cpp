#include "report/designer/winDBFilter.h"

#include "report/designer/DialogControls.h"

#include "report/common/ccOKCancel.h"
#include "report/common/modGlobals.h"
#include "report/designer/dlgDynamicParametersSetup.h"
#include "report/texts/ReportTexts.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

using namespace OXB_DatabaseKit;

namespace {

bool sameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

const char* const kOperators[] = {"=", "<>", "<", "<=", ">", ">=", "Starts With", "Contains", "Ends With",
                                  "Is Null", "Is Not Null"};

// Selects the first row whose text equals the text, case ignored; -1 when
// the menu has no such row.
bool selectRowByText(QComboBox* menu, const QString& text)
{
    for (int i = 0; i < menu->count(); ++i) {
        if (menu->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            menu->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QFont boldFont(const QWidget* w)
{
    QFont f = w->font();
    f.setBold(true);
    return f;
}

// Draws the "Edit" button of the Dynamic Edit column; it looks pressed-in
// and dark while the row's Dynamic box is ticked, pale otherwise.
class EditCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QFont labelFont(const QFont& base)
    {
        QFont font = base;
        font.setPointSize(10);
        return font;
    }
    // The rows are tall and the column wide enough for the whole button.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics fm(labelFont(option.font));
        const QString label = QString(mStrings::Edit()).remove(QLatin1Char('&'));
        size.setHeight(qMax(size.height(), fm.height() + 4));
        size.setWidth(qMax(size.width(), fm.horizontalAdvance(label) + 12));
        return size;
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem bg = option;
        initStyleOption(&bg, index);
        bg.text.clear();
        QStyledItemDelegate::paint(p, bg, index);
        const bool ticked = index.siblingAtColumn(0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const QFont font = labelFont(option.font);
        const QFontMetrics fm(font);
        const QString label = QString(mStrings::Edit()).remove(QLatin1Char('&'));
        const int w = fm.horizontalAdvance(label);
        const QRect cell = option.rect;
        const int left = qMax(0, (cell.width() - w) / 2);
        const QRectF button(cell.left() + left + 0.5, cell.top() + 0.5, w + 10 - 1, cell.height() - 1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(ticked ? QColor(0x7F, 0x7F, 0x7F) : QColor(0xB3, 0xB3, 0xB3));
        p->setBrush(ticked ? QColor(0xB3, 0xB3, 0xB3) : QColor(0xE6, 0xE6, 0xE6));
        p->drawRoundedRect(button, 5, 5);
        p->setFont(font);
        p->setPen(ticked ? Qt::black : Qt::white);
        // The label sits in the middle of the row, its ascent and descent whole.
        const int baseline = cell.top() + (cell.height() - fm.height()) / 2 + fm.ascent();
        p->drawText(QPointF(cell.left() + left + 5, baseline), label);
        p->restore();
    }
};

} // namespace

winDBFilter::winDBFilter(QWidget* parent) : QDialog(parent)
{
    popupMenu = [](QMenu& menu, const QPoint& pos) { return menu.exec(pos); };
    runParameterSetup = [this](QueryCondition& c) {
        dlgDynamicParametersSetup dlg(this);
        dlg.Display(c);
    };
    Layout();
    CreateControls();
    AttachHandlers();
    // The controls' own opening.
    Label3_Open();
    lstWhere_Open();
}

winDBFilter::~winDBFilter() = default;

void winDBFilter::Layout()
{
    setObjectName(QStringLiteral("winDBFilter"));
    setWindowTitle(mStrings::Data_Filter_Conditions());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setMinimumSize(500, 366);
    setMaximumSize(32000, 32000);
    resize(kDesignWidth, kDesignHeight);
}

void winDBFilter::CreateControls()
{
    m_anchors = new ui::Anchors(this);
    using namespace ui;
    auto name = [](QWidget* w, const char* n) {
        w->setObjectName(QLatin1String(n));
        return w;
    };
    auto button = [](QWidget* parent, const char* n, const QString& caption) { return designer::plainButton(parent, n, caption); };
    auto label = [&](QWidget* parent, const char* n, const QString& caption) {
        auto* l = new QLabel(caption, parent);
        name(l, n);
        l->setFont(boldFont(l));
        return l;
    };

    ccOKCancel1 = new ccOKCancel(this);
    name(ccOKCancel1, "ccOKCancel1");
    m_anchors->place(ccOKCancel1, QRect(408, 355, 172, 27), LockRight | LockBottom);

    GroupBox1 = new QGroupBox(mStrings::Add_Edit_Condition(), this);
    name(GroupBox1, "GroupBox1");
    GroupBox1->setFont(boldFont(GroupBox1));
    m_anchors->place(GroupBox1, QRect(20, 12, 560, 163), LockLeft | LockTop | LockRight);
    m_groupAnchors = new ui::Anchors(GroupBox1);
    // Controls of the group box are designed in window coordinates.
    auto inGroup = [&](QWidget* w, int left, int top, int width, int height, int locks) {
        QFont f = w->font();
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QRadioButton*>(w))
            f.setBold(false);
        w->setFont(f);
        m_groupAnchors->place(w, QRect(left - 20, top - 12, width, height), locks);
    };

    pmOperator = new QComboBox(GroupBox1);
    name(pmOperator, "pmOperator");
    for (const char* op : kOperators)
        pmOperator->addItem(QLatin1String(op));
    pmOperator->setCurrentIndex(0);
    inGroup(pmOperator, 104, 102, 102, 22, LockLeft | LockTop);

    rbAndOr[0] = new QRadioButton(mStrings::And_(), GroupBox1);
    name(rbAndOr[0], "rbAndOr0");
    rbAndOr[0]->setFont(boldFont(rbAndOr[0]));
    rbAndOr[0]->setChecked(true);
    inGroup(rbAndOr[0], 104, 136, 58, 20, LockLeft | LockTop);
    rbAndOr[1] = new QRadioButton(mStrings::Or_(), GroupBox1);
    name(rbAndOr[1], "rbAndOr1");
    rbAndOr[1]->setFont(boldFont(rbAndOr[1]));
    inGroup(rbAndOr[1], 167, 136, 57, 20, LockLeft | LockTop);

    Label1 = label(GroupBox1, "Label1", mStrings::Field());
    inGroup(Label1, 34, 70, 58, 20, LockLeft | LockTop);

    pbWhereAddSave = button(GroupBox1, "pbWhereAddSave", mStrings::Add());
    pbWhereAddSave->setEnabled(false);
    inGroup(pbWhereAddSave, 495, 135, 70, 22, LockTop | LockRight);
    pbWhereReset = button(GroupBox1, "pbWhereReset", mStrings::Reset());
    inGroup(pbWhereReset, 413, 135, 70, 22, LockTop | LockRight);

    pmTableField = new QComboBox(GroupBox1);
    name(pmTableField, "pmTableField");
    inGroup(pmTableField, 104, 69, 461, 22, LockLeft | LockTop | LockRight);

    pmShow = new QComboBox(GroupBox1);
    name(pmShow, "pmShow");
    pmShow->addItems(mStrings::All_Report_Table_Fields().split(QLatin1Char('\n')));
    pmShow->setCurrentIndex(0);
    inGroup(pmShow, 104, 38, 461, 20, LockLeft | LockTop | LockRight);

    Label4 = label(GroupBox1, "Label4", mStrings::Show());
    inGroup(Label4, 34, 39, 58, 20, LockLeft | LockTop);
    Label2 = label(GroupBox1, "Label2", mStrings::Operator());
    inGroup(Label2, 34, 103, 68, 20, LockLeft | LockTop);
    Label3 = label(GroupBox1, "Label3", mDesignerStrings::Value());
    inGroup(Label3, 236, 104, 44, 20, LockLeft | LockTop);

    txtWhereValue = new QLineEdit(GroupBox1);
    name(txtWhereValue, "txtWhereValue");
    inGroup(txtWhereValue, 281, 103, 284, 22, LockLeft | LockTop | LockRight);

    Label5 = label(GroupBox1, "Label5", QStringLiteral("Logic:"));
    inGroup(Label5, 34, 136, 58, 20, LockLeft | LockTop);

    lstWhere = new QTreeWidget(this);
    name(lstWhere, "lstWhere");
    lstWhere->setColumnCount(3);
    lstWhere->setRootIsDecorated(false);
    lstWhere->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstWhere->setSortingEnabled(false);
    lstWhere->setDragEnabled(false);
    lstWhere->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstWhere->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lstWhere->header()->setSectionsMovable(false);
    lstWhere->header()->setSectionResizeMode(QHeaderView::Fixed);
    lstWhere->header()->setStretchLastSection(true);
    // Pressing a heading never sorts.
    lstWhere->header()->setSectionsClickable(false);
    lstWhere->setItemDelegateForColumn(1, new EditCellDelegate(lstWhere));
    m_anchors->place(lstWhere, QRect(20, 187, 560, 116), LockAll);

    pbWhereDelete = button(this, "pbWhereDelete", mStrings::Delete());
    pbWhereDelete->setEnabled(false);
    m_anchors->place(pbWhereDelete, QRect(20, 307, 101, 22), LockLeft | LockBottom);
    btnClearGroupings = button(this, "btnClearGroupings", mStrings::Clear_All_Groupings());
    btnClearGroupings->setEnabled(false);
    m_anchors->place(btnClearGroupings, QRect(20, 360, 146, 20), LockLeft | LockBottom);
    btnGroup = button(this, "btnGroup", QStringLiteral("Group"));
    btnGroup->setEnabled(false);
    m_anchors->place(btnGroup, QRect(368, 307, 100, 20), LockRight | LockBottom);
    btnUngroup = button(this, "btnUngroup", QStringLiteral("Ungroup"));
    btnUngroup->setEnabled(false);
    m_anchors->place(btnUngroup, QRect(480, 308, 100, 20), LockRight | LockBottom);

    // Focus order: the editor, the list, Delete, the bar, the grouping buttons.
    QWidget* order[] = {pmShow,        pmTableField, rbAndOr[0],         rbAndOr[1],        pmOperator,
                        pbWhereReset,  pbWhereAddSave, txtWhereValue,    lstWhere,          pbWhereDelete,
                        ccOKCancel1->pbLeft(), ccOKCancel1->pbRight(), btnClearGroupings, btnGroup, btnUngroup};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void winDBFilter::AttachHandlers()
{
    connect(ccOKCancel1, &ccOKCancel::CancelClicked, this, &winDBFilter::ccOKCancel1_CancelClicked);
    connect(ccOKCancel1, &ccOKCancel::OKClicked, this, &winDBFilter::ccOKCancel1_OKClicked);
    connect(pmOperator, &QComboBox::currentIndexChanged, this, &winDBFilter::pmOperator_Change);
    connect(pbWhereAddSave, &QPushButton::clicked, this, &winDBFilter::pbWhereAddSave_Action);
    connect(pbWhereReset, &QPushButton::clicked, this, &winDBFilter::pbWhereReset_Action);
    pmTableField->installEventFilter(this);
    connect(pmTableField, &QComboBox::currentIndexChanged, this, &winDBFilter::pmTableField_Change);
    connect(pmShow, &QComboBox::currentIndexChanged, this, &winDBFilter::pmShow_Change);
    connect(txtWhereValue, &QLineEdit::textChanged, this, &winDBFilter::txtWhereValue_TextChange);
    connect(lstWhere, &QTreeWidget::itemSelectionChanged, this, &winDBFilter::lstWhere_Change);
    connect(lstWhere, &QTreeWidget::itemChanged, this, &winDBFilter::lstWhere_CellAction);
    lstWhere->viewport()->installEventFilter(this);
    connect(pbWhereDelete, &QPushButton::clicked, this, &winDBFilter::pbWhereDelete_Action);
    connect(btnClearGroupings, &QPushButton::clicked, this, &winDBFilter::btnClearGroupings_Action);
    connect(btnGroup, &QPushButton::clicked, this, &winDBFilter::btnGroup_Action);
    connect(btnUngroup, &QPushButton::clicked, this, &winDBFilter::btnUngroup_Action);
}

// ---------------------------------------------------------------- entry points

void winDBFilter::fill(const std::shared_ptr<DBWrapper>& db, const Conditions& conditions,
                       const QStringList& reportFields, bool json)
{
    if (!db || !db->oDBInfo)
        throw platform::NilObjectException();
    oDBWrapper = db;
    aroResult.reset();
    m_resultJSON.reset();
    m_finished = false;
    for (int i = 0; i < conditions.size(); ++i) {
        if (!conditions[i])
            throw platform::NilObjectException();
        // The window edits its own copies; the caller's objects stay as they are.
        const QueryConditionPtr c = conditions[i]->Clone();
        QTreeWidgetItem* item = AppendRow(c);
        if (json)
            item->setText(2, c->bIsRuntime ? QStringLiteral("Runtime")
                                           : c->AndOr + QLatin1Char(' ') + c->ConditionString(QString()));
        else
            item->setText(2, GenerateConditionStringForDisplay(*c, i != 0));
        SetRowChecked(i, c->bIsRuntime);
    }
    SetupMenus(reportFields);
    BuildWhereTableFieldsMenu();
    if (!json) {
        for (const QueryConditionPtr& c : conditions) {
            if (c->Leading > 0 || c->Trailing > 0) {
                btnClearGroupings->setEnabled(true);
                break;
            }
        }
    }
}

void winDBFilter::Prepare(const std::shared_ptr<DBWrapper>& db, const Conditions& conditions,
                          const QStringList& reportFields)
{
    fill(db, conditions, reportFields, false);
}

std::optional<winDBFilter::Conditions> winDBFilter::Display(const std::shared_ptr<DBWrapper>& db,
                                                            const Conditions& conditions,
                                                            const QStringList& reportFields)
{
    fill(db, conditions, reportFields, false);
    if (winParent && parentWidget() != winParent)
        setParent(winParent, windowFlags());
    setWindowModality(winParent ? Qt::WindowModal : Qt::ApplicationModal);
    exec();
    return aroResult;
}

std::optional<nlohmann::ordered_json> winDBFilter::SetupJSON(const std::shared_ptr<DBWrapper>& db,
                                                             const Conditions& conditions,
                                                             const QStringList& reportFields)
{
    fill(db, conditions, reportFields, true);
    setWindowModality(Qt::ApplicationModal);
    exec();
    return m_resultJSON;
}

void winDBFilter::SetupMenus(const QStringList& reportFields)
{
    arsReportFields = reportFields;
    mnuAllSchema = oDBWrapper->BuildSchemaMenu();
    mnuReportFieldsOnly = oDBWrapper->BuildSchemaMenu(reportFields, false);
    mnuReportTables = oDBWrapper->BuildSchemaMenu(reportFields, true);
}

const MenuItem& winDBFilter::ChosenMenu() const
{
    switch (pmShow->currentIndex()) {
    case 0: return mnuReportTables;
    case 1: return mnuReportFieldsOnly;
    default: return mnuAllSchema;
    }
}

void winDBFilter::BuildWhereTableFieldsMenu()
{
    const bool hadSelection = pmTableField->currentIndex() >= 0;
    {
        const QSignalBlocker block(pmTableField);
        pmTableField->clear();
        for (const MenuItem& table : ChosenMenu().children)
            for (const MenuItem& field : table.children)
                pmTableField->addItem(field.Name);
        pmTableField->setCurrentIndex(-1);
    }
    if (hadSelection)
        pmTableField_Change();
}

QString winDBFilter::GenerateConditionStringForDisplay(const QueryCondition& c, bool showJoin)
{
    QStringList parts;
    if (c.bIsRuntime)
        parts << QStringLiteral("Runtime Decision:");
    if (showJoin)
        parts << c.AndOr;
    parts << c.ConditionString(c.bIsRuntime ? QStringLiteral("^1") : QString());
    return parts.join(QLatin1Char(' '));
}

void winDBFilter::UpdateList()
{
    for (int i = 0; i < lstWhere->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstWhere->topLevelItem(i);
        if (const QueryConditionPtr c = RowCondition(i))
            item->setText(2, GenerateConditionStringForDisplay(*c, i != 0));
    }
    lstWhere->clearSelection();
}

QTreeWidgetItem* winDBFilter::AppendRow(const QueryConditionPtr& c)
{
    const QSignalBlocker block(lstWhere);
    auto* item = new QTreeWidgetItem(QStringList{QString(), QStringLiteral(" "), QString()});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    lstWhere->addTopLevelItem(item);
    m_rowConditions.insert(item, c);
    return item;
}

QueryConditionPtr winDBFilter::RowCondition(int row) const
{
    QTreeWidgetItem* item = lstWhere->topLevelItem(row);
    return item ? m_rowConditions.value(item) : nullptr;
}

int winDBFilter::RowCount() const
{
    return lstWhere->topLevelItemCount();
}

bool winDBFilter::RowChecked(int row) const
{
    QTreeWidgetItem* item = lstWhere->topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void winDBFilter::SetRowChecked(int row, bool checked)
{
    QTreeWidgetItem* item = lstWhere->topLevelItem(row);
    if (!item)
        return;
    m_settingChecks = true;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    m_settingChecks = false;
}

winDBFilter::Conditions winDBFilter::SelectedConditions() const
{
    Conditions list;
    for (int i = 0; i < RowCount(); ++i)
        if (lstWhere->topLevelItem(i)->isSelected())
            list << RowCondition(i);
    return list;
}

// ---------------------------------------------------------------- OK / Cancel

void winDBFilter::SaveFiltersToJSON()
{
    Conditions result;
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (int i = 0; i < RowCount(); ++i) {
        const QueryConditionPtr c = RowCondition(i);
        result << c;
        json.push_back(c->SerializeJSON());
    }
    aroResult = result;
    m_resultJSON = json;
}

void winDBFilter::finish(bool ok)
{
    if (m_finished)
        return;
    m_finished = true;
    if (ok) {
        SaveFiltersToJSON();
    } else {
        aroResult.reset();
        m_resultJSON.reset();
    }
    QDialog::done(ok ? QDialog::Accepted : QDialog::Rejected);
}

void winDBFilter::ccOKCancel1_OKClicked()
{
    finish(true);
}

void winDBFilter::ccOKCancel1_CancelClicked()
{
    finish(false);
}

void winDBFilter::reject()
{
    finish(false);
}

void winDBFilter::closeEvent(QCloseEvent* event)
{
    // A close by the window manager counts as Cancel.
    finish(false);
    event->accept();
}

// ---------------------------------------------------------------- condition editor

void winDBFilter::ApplyAddSaveRule()
{
    const QString op = pmOperator->currentText();
    const bool nullTest = sameText(op, "Is Null") || sameText(op, "Is Not Null");
    const bool ok = !pmTableField->currentText().isEmpty() && !op.isEmpty()
                    && (nullTest || !txtWhereValue->text().isEmpty());
    pbWhereAddSave->setEnabled(ok);
}

void winDBFilter::pmOperator_Change()
{
    const QString op = pmOperator->currentText();
    if (sameText(op, "Is Null") || sameText(op, "Is Not Null")) {
        txtWhereValue->clear();
        txtWhereValue->setEnabled(false);
    } else {
        txtWhereValue->setEnabled(true);
    }
    ApplyAddSaveRule();
}

void winDBFilter::pmTableField_Change()
{
    ApplyAddSaveRule();
}

void winDBFilter::txtWhereValue_TextChange()
{
    ApplyAddSaveRule();
}

void winDBFilter::pmShow_Change()
{
    BuildWhereTableFieldsMenu();
}

void winDBFilter::Label3_Open()
{
    Label3->setText(mDesignerStrings::Value() + QLatin1Char(':'));
}

bool winDBFilter::pmTableField_MouseDown()
{
    const MenuItem& root = ChosenMenu();
    QMenu menu(this);
    for (const MenuItem& table : root.children) {
        if (table.Text == QLatin1String("-")) {
            menu.addSeparator();
            continue;
        }
        QMenu* sub = menu.addMenu(table.Text);
        for (const MenuItem& field : table.children) {
            QAction* a = sub->addAction(field.Text);
            a->setData(field.Name);
        }
    }
    const QPoint pos = pmTableField->mapToGlobal(QPoint(0, 0));
    QAction* chosen = popupMenu ? popupMenu(menu, pos) : nullptr;
    if (chosen && !chosen->text().isEmpty())
        selectRowByText(pmTableField, chosen->data().toString());
    return true;
}

void winDBFilter::pbWhereReset_Action()
{
    ClearWhereCondition();
}

void winDBFilter::pbWhereAddSave_Action()
{
    HandleConditionSaveUpdate();
}

QueryConditionPtr winDBFilter::ApplyConditions(QueryConditionPtr c)
{
    if (!c) {
        c = std::make_shared<QueryCondition>();
        if (txtWhereValue->text() == QLatin1String("?")) {
            c->bIsRuntime = true;
            c->sInterfaceType = QStringLiteral("Default");
        }
    }
    c->Field = pmTableField->currentText();
    c->Operator = pmOperator->currentText();
    c->Value = txtWhereValue->text();
    const QStringList parts = c->Field.split(QLatin1Char('.'));
    const QString tableName = parts.value(0);
    const QString fieldName = parts.size() > 1 ? parts.value(1) : QString();
    if (const TableViewInfoPtr tv = oDBWrapper->oDBInfo->LookupTableView(tableName)) {
        if (const FieldInfoPtr f = tv->LookupField(fieldName))
            c->Type = oDBWrapper->Type + QLatin1Char('|') + f->XojoType;
    }
    if (RowCount() > 0)
        c->AndOr = rbAndOr[1]->isChecked() ? QStringLiteral("OR") : QStringLiteral("AND");
    return c;
}

bool winDBFilter::RefuseValue(const QueryConditionPtr& target)
{
    // Judged on a copy: a refused value changes no condition.
    const QueryConditionPtr probe = ApplyConditions(target ? target->Clone() : nullptr);
    if (!probe->HasNonNumericValue())
        return false;
    // The run-time prompt's refusal; the value stays for the user to correct.
    modGlobals::MessageBox(mStrings::Validation_Error(), mStrings::What_you_entered_is_Not_a_Numeric_value());
    txtWhereValue->setFocus(Qt::OtherFocusReason);
    return true;
}

void winDBFilter::HandleConditionSaveUpdate()
{
    const QList<QTreeWidgetItem*> selected = lstWhere->selectedItems();
    if (selected.isEmpty()) {
        if (RefuseValue(nullptr))
            return;
        QTreeWidgetItem* item = AppendRow(nullptr);
        const QueryConditionPtr c = ApplyConditions(nullptr);
        m_rowConditions.insert(item, c);
        if (c->Value == QLatin1String("?"))
            SetRowChecked(RowCount() - 1, true);
        UpdateList();
        return;
    }
    int row = RowCount();
    for (QTreeWidgetItem* item : selected)
        row = qMin(row, lstWhere->indexOfTopLevelItem(item));
    if (RefuseValue(RowCondition(row)))
        return;
    ApplyConditions(RowCondition(row));
    UpdateList();
    lstWhere->topLevelItem(row)->setSelected(true);
}

void winDBFilter::ClearWhereCondition()
{
    pmTableField->setCurrentIndex(-1);
    pmOperator->setCurrentIndex(-1);
    txtWhereValue->clear();
    rbAndOr[0]->setChecked(true);
    lstWhere->clearSelection();
    // Nothing may have changed, so no handler ran: the rule holds anyway.
    txtWhereValue->setEnabled(true);
    ApplyAddSaveRule();
}

// ---------------------------------------------------------------- list events

void winDBFilter::lstWhere_Open()
{
    lstWhere->setHeaderLabels({mStrings::Dynamic(), mStrings::Dynamic_Edit(), mStrings::Condition()});
    lstWhere->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    const int width = lstWhere->viewport()->width() > 0 ? lstWhere->width() : 560;
    lstWhere->setColumnWidth(0, width * 10 / 100);
    lstWhere->setColumnWidth(1, width * 15 / 100);
}

void winDBFilter::lstWhere_Change()
{
    QVector<int> rows;
    for (int i = 0; i < RowCount(); ++i)
        if (lstWhere->topLevelItem(i)->isSelected())
            rows << i;
    if (rows.isEmpty()) {
        pbWhereAddSave->setText(mStrings::Add());
        pbWhereDelete->setEnabled(false);
    } else {
        pbWhereAddSave->setText(mStrings::Update());
        pbWhereDelete->setEnabled(true);
        const QueryConditionPtr c = RowCondition(rows.first());
        if (sameText(c->AndOr, "Or"))
            rbAndOr[1]->setChecked(true);
        else
            rbAndOr[0]->setChecked(true);
        // A field or operator the menus do not offer leaves no choice behind,
        // so an Update cannot write a stale one into the condition.
        if (!selectRowByText(pmTableField, c->Field))
            pmTableField->setCurrentIndex(-1);
        if (!selectRowByText(pmOperator, c->Operator))
            pmOperator->setCurrentIndex(-1);
        txtWhereValue->setText(c->Value);
        ApplyAddSaveRule();
    }

    btnClearGroupings->setEnabled(false);
    for (int i = 0; i < RowCount(); ++i) {
        const QueryConditionPtr c = RowCondition(i);
        if (c && (c->Leading > 0 || c->Trailing > 0)) {
            btnClearGroupings->setEnabled(true);
            break;
        }
    }

    const bool oneRun = rows.size() >= 2 && rows.last() - rows.first() + 1 == rows.size();
    if (oneRun) {
        btnGroup->setEnabled(true);
        btnUngroup->setEnabled(HasMatchingPair(rows.first(), rows.last()));
    } else {
        btnGroup->setEnabled(false);
        btnUngroup->setEnabled(false);
    }
}

void winDBFilter::lstWhere_CellAction(QTreeWidgetItem* item, int column)
{
    if (m_settingChecks || column != 0 || !item)
        return;
    const int row = lstWhere->indexOfTopLevelItem(item);
    const QueryConditionPtr c = RowCondition(row);
    if (!c)
        return;
    lstWhere->viewport()->update(lstWhere->visualItemRect(item));
    const bool ticked = item->checkState(0) == Qt::Checked;
    if (ticked && sameText(c->Operator, "IN")) {
        modGlobals::MessageBox(mStrings::Validation_Error(), mStrings::The_IN_Clause_Cannot_be_used_Dynamically());
        // The refused mark does not stay on screen either.
        SetRowChecked(row, false);
        return;
    }
    c->bIsRuntime = ticked;
    // A parameter not set up yet asks for a value of its field's type.
    if (ticked && c->sInterfaceType.trimmed().isEmpty())
        c->sInterfaceType = QStringLiteral("Default");
}

bool winDBFilter::lstWhere_CellClick(int row, int column)
{
    if (column != 1 || row < 0 || row >= RowCount() || !RowChecked(row))
        return false;
    const QueryConditionPtr c = RowCondition(row);
    if (runParameterSetup)
        runParameterSetup(*c);
    UpdateList();
    return true;
}

bool winDBFilter::lstWhere_MouseDown(const QPoint& pos, Qt::MouseButton button)
{
    if (button != Qt::RightButton || lstWhere->selectedItems().size() < 2)
        return false;
    Conditions run;
    int runTop = -1;
    int state = 0; // 0 before the run, 1 in it, 2 after it
    for (int i = 0; i < RowCount(); ++i) {
        QTreeWidgetItem* item = lstWhere->topLevelItem(i);
        if (state == 0 && item->isSelected()) {
            state = 1;
            runTop = i;
        }
        if (state == 1) {
            if (item->isSelected()) {
                run << RowCondition(i);
                continue;
            }
            state = 2;
        }
        if (state == 2)
            item->setSelected(false);
    }
    if (run.size() < 2)
        return false;
    const QueryConditionPtr first = run.first();
    const QueryConditionPtr last = run.last();
    const bool removable = HasMatchingPair(runTop, runTop + int(run.size()) - 1);
    QMenu menu(this);
    if (removable) {
        menu.addAction(QStringLiteral("Remove grouping"));
        menu.addSeparator();
    }
    menu.addAction(QStringLiteral("Add grouping"));
    QAction* chosen = popupMenu ? popupMenu(menu, lstWhere->viewport()->mapToGlobal(pos)) : nullptr;
    if (!chosen)
        return false;
    if (sameText(chosen->text(), "Add Grouping")) {
        first->Leading += 1;
        last->Trailing += 1;
    } else if (sameText(chosen->text(), "Remove Grouping") && removable) {
        first->Leading -= 1;
        last->Trailing -= 1;
    }
    UpdateList();
    return true;
}

bool winDBFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pmTableField && event->type() == QEvent::MouseButtonPress)
        return pmTableField_MouseDown();
    if (lstWhere && watched == lstWhere->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        if (lstWhere_MouseDown(pos, mouse->button()))
            return true;
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = lstWhere->indexAt(pos);
            if (index.isValid() && lstWhere_CellClick(index.row(), index.column()))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void winDBFilter::pbWhereDelete_Action()
{
    QTreeWidgetItem* current = nullptr;
    for (int i = 0; i < RowCount() && !current; ++i)
        if (lstWhere->topLevelItem(i)->isSelected())
            current = lstWhere->topLevelItem(i);
    if (current) {
        m_rowConditions.remove(current);
        delete current;
    }
    lstWhere->clearSelection();
    lstWhere_Change();
    ClearWhereCondition();
    // The editor is ready for the next condition as when the window opened:
    // the first operator is chosen, so a field and a value are all that Add
    // waits for. The remaining rows are written anew (a new first row shows
    // no join) and the buttons follow them.
    pmOperator->setCurrentIndex(0);
    UpdateList();
    lstWhere_Change();
}

// ---------------------------------------------------------------- grouping

void winDBFilter::btnGroup_Action()
{
    HandleGroup();
}

void winDBFilter::btnUngroup_Action()
{
    HandleUngroup();
}

void winDBFilter::btnClearGroupings_Action()
{
    HandleClearGroupings();
}

void winDBFilter::HandleGroup()
{
    const Conditions sel = SelectedConditions();
    if (sel.size() < 2)
        return;
    sel.first()->Leading += 1;
    sel.last()->Trailing += 1;
    btnGroup->setEnabled(false);
    btnUngroup->setEnabled(false);
    UpdateList();
}

bool winDBFilter::HasMatchingPair(int top, int bottom) const
{
    if (top < 0 || bottom <= top || bottom >= RowCount())
        return false;
    const QueryConditionPtr first = RowCondition(top);
    const QueryConditionPtr last = RowCondition(bottom);
    if (!first || !last || first->Leading < 1 || last->Trailing < 1)
        return false;
    // Walk the parentheses from the top row to the bottom row: the pair may
    // go only when one of the top row's "(" is closed by one of the bottom
    // row's ")". Parentheses opened before the top row do not take part.
    QVector<bool> open; // true: opened by the top row
    for (int row = top; row <= bottom; ++row) {
        const QueryConditionPtr c = RowCondition(row);
        for (qint64 i = 0; i < c->Leading; ++i)
            open << (row == top);
        for (qint64 i = 0; i < c->Trailing; ++i) {
            if (open.isEmpty())
                continue;
            const bool fromTop = open.takeLast();
            if (fromTop && row == bottom)
                return true;
        }
    }
    return false;
}

void winDBFilter::HandleUngroup()
{
    const Conditions sel = SelectedConditions();
    if (sel.size() < 2)
        return;
    int top = -1, bottom = -1;
    for (int i = 0; i < RowCount(); ++i) {
        if (lstWhere->topLevelItem(i)->isSelected()) {
            if (top < 0)
                top = i;
            bottom = i;
        }
    }
    // Only a pair that belongs together is taken away, so the parentheses of
    // the list stay balanced.
    if (HasMatchingPair(top, bottom)) {
        sel.first()->Leading -= 1;
        sel.last()->Trailing -= 1;
    }
    btnGroup->setEnabled(false);
    btnUngroup->setEnabled(false);
    UpdateList();
}

void winDBFilter::HandleClearGroupings()
{
    for (int i = 0; i < RowCount(); ++i) {
        const QueryConditionPtr c = RowCondition(i);
        c->Leading = 0;
        c->Trailing = 0;
    }
    btnClearGroupings->setEnabled(false);
    UpdateList();
}
