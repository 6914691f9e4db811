#include "report/preview/ccDynamicQueryList.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "report/common/modGlobals.h"
#include "report/data/ReportCursor.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QComboBox>
#include <QLabel>

ccDynamicQueryList::ccDynamicQueryList(QWidget* parent)
    : ccDynamicRow(QSize(400, 60), parent)
{
    // Unlike the other rows this one takes no focus and erases its background.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground, false);
    setAutoFillBackground(true);

    const int locks = ui::LockLeft | ui::LockTop;
    m_lblPrompt = makePromptLabel(QRect(7, 0, 393, 20), locks);
    m_pmList = new QComboBox(this);
    m_pmList->setObjectName(QStringLiteral("pmList"));
    m_anchors->place(m_pmList, QRect(7, 20, 382, 20), locks);
    m_lblOptional = new QLabel(mStrings::kOptional(), this);
    m_lblOptional->setObjectName(QStringLiteral("lblOptional"));
    QFont f = m_lblOptional->font();
    f.setItalic(true);
    f.setBold(false);
    m_lblOptional->setFont(f);
    QPalette pal = m_lblOptional->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    m_lblOptional->setPalette(pal);
    m_lblOptional->setAttribute(Qt::WA_TranslucentBackground);
    m_anchors->place(m_lblOptional, QRect(7, 40, 393, 20), locks);
}

std::optional<QVector<QPair<QString, QVariant>>> ccDynamicQueryList::runQuery(
    const QString& sql, const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db)
{
    if (!db || !db->db())
        return std::nullopt;
    // The cursor refuses anything but exactly one statement that only reads.
    std::unique_ptr<OXB_DatabaseKit::ReportCursor> cursor =
        OXB_DatabaseKit::ReportCursor::Open(db->db(), SQLGeneratorZRP::BoundSQL{sql, {}});
    if (!cursor || cursor->ColumnCount() < 2)
        return std::nullopt;
    QVector<QPair<QString, QVariant>> records;
    while (cursor->Next())
        records.append({platform::variantToText(cursor->Value(0)), cursor->Value(1)});
    if (cursor->Error())
        return std::nullopt;
    return records;
}

void ccDynamicQueryList::Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
                              const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db)
{
    if (!condition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    moQueryCondition = condition;
    m_lblPrompt->setText(condition->sUserLabel);
    m_pmList->clear();
    m_lblOptional->setVisible(condition->bOptionalSelect);

    const std::optional<QVector<QPair<QString, QVariant>>> records = runQuery(condition->sQuery, db);
    if (!records) {
        m_pmList->setCurrentIndex(-1);
        return;
    }
    if (condition->bOptionalSelect)
        modPopupMenuExtends::AddRowAndTag(m_pmList, mStrings::ALL(), QVariant());
    for (const auto& record : *records)
        modPopupMenuExtends::AddRowAndTag(m_pmList, record.first, record.second);
    if (!condition->Tag.isNull())
        modPopupMenuExtends::SetFromTag(m_pmList, condition->Tag);
    else
        m_pmList->setCurrentIndex(-1);
}

void ccDynamicQueryList::Save()
{
    if (!moQueryCondition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    const int row = m_pmList->currentIndex();
    if (row < 0) {
        // Only an optional parameter gets here without a choice: it means ALL.
        moQueryCondition->Tag = QVariant();
        moQueryCondition->TagHumanReadable = QVariant(mStrings::ALL());
        return;
    }
    moQueryCondition->Tag = m_pmList->itemData(row);
    moQueryCondition->TagHumanReadable = QVariant(m_pmList->itemText(row));
}

bool ccDynamicQueryList::Validate()
{
    if (!moQueryCondition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    setbError(false);
    if (moQueryCondition->bOptionalSelect)
        return true;
    if (m_pmList->currentIndex() >= 0)
        return true;
    setbError(true);
    showValidationMessage(mStrings::The_Popup_has_no_selection());
    return false;
}
