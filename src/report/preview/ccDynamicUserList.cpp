#include "report/preview/ccDynamicUserList.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "report/common/modGlobals.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QComboBox>
#include <QLabel>

ccDynamicUserList::ccDynamicUserList(QWidget* parent)
    : ccDynamicRow(QSize(400, 50), parent)
{
    const int locks = ui::LockLeft | ui::LockTop | ui::LockRight;
    m_lblPrompt = makePromptLabel(QRect(5, 4, 393, 20), locks);
    m_pmList = new QComboBox(this);
    m_pmList->setObjectName(QStringLiteral("pmList"));
    m_anchors->place(m_pmList, QRect(5, 25, 388, 20), locks);
}

void ccDynamicUserList::Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
                             const std::shared_ptr<OXB_DatabaseKit::DBWrapper>&)
{
    if (!condition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    moQueryCondition = condition;
    m_lblPrompt->setText(condition->sUserLabel);
    m_pmList->clear();
    for (const auto& pair : condition->aroUserValues)
        modPopupMenuExtends::AddRowAndTag(m_pmList, platform::variantToText(pair.first), pair.second);
    if (!condition->Tag.isNull())
        modPopupMenuExtends::SetFromTag(m_pmList, QVariant(platform::variantToText(condition->Tag)));
    else
        m_pmList->setCurrentIndex(-1);
}

void ccDynamicUserList::Save()
{
    if (!moQueryCondition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    const int row = m_pmList->currentIndex();
    moQueryCondition->Tag = row >= 0 ? m_pmList->itemData(row) : QVariant();
    moQueryCondition->TagHumanReadable = QVariant(row >= 0 ? m_pmList->itemText(row) : QString());
}

bool ccDynamicUserList::Validate()
{
    setbError(false);
    if (m_pmList->currentIndex() >= 0)
        return true;
    setbError(true);
    showValidationMessage(mStrings::The_Popup_has_no_selection());
    return false;
}
