#include "report/preview/ccDynamicStrings.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "ui/Anchors.h"

#include <QLabel>
#include <QLineEdit>

ccDynamicStrings::ccDynamicStrings(QWidget* parent)
    : ccDynamicRow(QSize(400, 50), parent)
{
    m_lblPrompt = makePromptLabel(QRect(5, 4, 393, 20), ui::LockLeft | ui::LockTop | ui::LockRight);
    m_txtData = new QLineEdit(this);
    m_txtData->setObjectName(QStringLiteral("txtData"));
    m_anchors->place(m_txtData, QRect(5, 24, 393, 22), ui::LockLeft | ui::LockTop | ui::LockRight);
}

void ccDynamicStrings::Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
                            const std::shared_ptr<OXB_DatabaseKit::DBWrapper>&)
{
    if (!condition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    moQueryCondition = condition;
    m_lblPrompt->setText(condition->sUserLabel);
    if (!condition->Tag.isNull())
        m_txtData->setText(platform::variantToText(condition->Tag));
}

void ccDynamicStrings::Save()
{
    if (!moQueryCondition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    const QString text = m_txtData->text();
    moQueryCondition->Tag = QVariant(text);
    moQueryCondition->TagHumanReadable = QVariant(text);
}

bool ccDynamicStrings::Validate()
{
    setbError(false);
    return true;
}
