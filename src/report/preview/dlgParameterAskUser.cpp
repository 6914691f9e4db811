#include "report/preview/dlgParameterAskUser.h"

#include "report/common/ccOKCancel.h"
#include "report/preview/ccDynamicBoolean.h"
#include "report/preview/ccDynamicDateTime.h"
#include "report/preview/ccDynamicList.h"
#include "report/preview/ccDynamicNumeric.h"
#include "report/preview/ccDynamicQueryList.h"
#include "report/preview/ccDynamicStrings.h"
#include "report/preview/ccDynamicUserList.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kMaxWindowHeight = 600;

bool is(const QString& text, const char* word)
{
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

dlgParameterAskUser::RowKind dlgParameterAskUser::RowKindFor(const OXB_DatabaseKit::QueryCondition& condition)
{
    if (!condition.bIsRuntime)
        return RowKind::None;
    if (is(condition.sInterfaceType, "Query"))
        return RowKind::QueryList;
    if (is(condition.sInterfaceType, "User"))
        return RowKind::UserList;
    // "Default", and a parameter never set up (or of a kind not known here):
    // an input for the field's value type, and a text field for any other
    // type, so that every parameter can be answered.
    const QString type = condition.TypeField(2);
    if (is(type, "Integer") || is(type, "Double"))
        return RowKind::Numeric;
    if (is(type, "Boolean") || is(type, "Byte"))
        return RowKind::Boolean;
    if (is(type, "Date") || is(type, "DateTime") || is(type, "Timestamp"))
        return RowKind::DateTime;
    return RowKind::Strings;
}

ccDynamicRow* dlgParameterAskUser::CreateRow(RowKind kind)
{
    switch (kind) {
    case RowKind::Numeric: return new ccDynamicNumeric;
    case RowKind::Strings: return new ccDynamicStrings;
    case RowKind::Boolean: return new ccDynamicBoolean;
    case RowKind::DateTime: return new ccDynamicDateTime;
    case RowKind::QueryList: return new ccDynamicQueryList;
    case RowKind::UserList: return new ccDynamicUserList;
    case RowKind::None: break;
    }
    return nullptr;
}

dlgParameterAskUser::dlgParameterAskUser(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Report Parameters"));
    setSizeGripEnabled(false);
    resize(550, 200);
    setMinimumSize(550, 200);
    setMaximumSize(32000, 32000);
    m_anchors = new ui::Anchors(this);

    m_label1 = new QLabel(mStrings::This_Report_Has_Required_Parameters(), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    m_label1->setWordWrap(true);
    m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_anchors->place(m_label1, QRect(20, 7, 510, 55), ui::LockLeft | ui::LockTop | ui::LockRight);

    m_ccDynamicList1 = new ccDynamicList(this);
    m_ccDynamicList1->setObjectName(QStringLiteral("ccDynamicList1"));
    m_anchors->place(m_ccDynamicList1, QRect(0, 60, 550, 92), ui::LockAll);
    connect(m_ccDynamicList1, &ccDynamicList::ListResized, this, [this] { ccDynamicList1_ListResized(); });

    m_ccOKCancel1 = new ccOKCancel(this);
    m_ccOKCancel1->setObjectName(QStringLiteral("ccOKCancel1"));
    m_anchors->place(m_ccOKCancel1, QRect(358, 162, 172, 27), ui::LockRight | ui::LockBottom);
    connect(m_ccOKCancel1, &ccOKCancel::OKClicked, this, [this] { ccOKCancel1_OKClicked(); });
    connect(m_ccOKCancel1, &ccOKCancel::CancelClicked, this, [this] { ccOKCancel1_CancelClicked(); });

    // Tab order: the buttons, the rows, the explanation.
    setTabOrder(m_ccOKCancel1, m_ccDynamicList1);
    setTabOrder(m_ccDynamicList1, m_label1);
}

bool dlgParameterAskUser::Display(const QVector<OXB_DatabaseKit::QueryConditionPtr>& conditions,
                                  const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, QWidget* parent)
{
    Prepare(conditions, db);
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    exec();
    return bSave;
}

void dlgParameterAskUser::Prepare(const QVector<OXB_DatabaseKit::QueryConditionPtr>& conditions,
                                  const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db)
{
    maroConditions = conditions;
    moDBWrapper = db;
    Load();
    SizeWindow();
}

void dlgParameterAskUser::Load()
{
    for (const OXB_DatabaseKit::QueryConditionPtr& condition : maroConditions) {
        if (!condition)
            continue;
        ccDynamicRow* row = CreateRow(RowKindFor(*condition));
        if (!row)
            continue;
        m_ccDynamicList1->AppendRow(row);
        condition->Tag = QVariant(condition->Value);
        row->Load(condition, moDBWrapper);
    }
}

void dlgParameterAskUser::SizeWindow()
{
    const int listHeight = m_ccDynamicList1->height();
    const int frameHeight = height() - listHeight;
    const int rowsHeight = m_ccDynamicList1->ccScroller1()->height();
    const int newListHeight =
        rowsHeight > listHeight ? std::min(kMaxWindowHeight - frameHeight, rowsHeight) : rowsHeight;
    m_anchors->resizeContainer(QSize(width(), frameHeight + newListHeight));
    m_ccDynamicList1->Event_Resized();
}

bool dlgParameterAskUser::Validate()
{
    return m_ccDynamicList1->Validate();
}

void dlgParameterAskUser::Save()
{
    m_ccDynamicList1->Save();
}

void dlgParameterAskUser::ccOKCancel1_OKClicked()
{
    if (!Validate())
        return;
    Save();
    bSave = true;
    hide();
}

void dlgParameterAskUser::ccOKCancel1_CancelClicked()
{
    bSave = false;
    hide();
}
