#include "report/preview/ccDynamicBoolean.h"

#include "platform/Exceptions.h"
#include "platform/LenientReaders.h"
#include "platform/Variant.h"
#include "ui/Anchors.h"

#include <QCheckBox>

ccDynamicBoolean::ccDynamicBoolean(QWidget* parent)
    : ccDynamicRow(QSize(400, 40), parent)
{
    m_chkDynamic = new QCheckBox(this);
    m_chkDynamic->setObjectName(QStringLiteral("chkDynamic"));
    QFont f = m_chkDynamic->font();
    f.setBold(true);
    m_chkDynamic->setFont(f);
    m_anchors->place(m_chkDynamic, QRect(1, 11, 399, 20), ui::LockLeft | ui::LockTop | ui::LockRight);
}

void ccDynamicBoolean::Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
                            const std::shared_ptr<OXB_DatabaseKit::DBWrapper>&)
{
    if (!condition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    moQueryCondition = condition;
    m_chkDynamic->setText(condition->sUserLabel);
    if (!condition->Tag.isNull())
        m_chkDynamic->setChecked(platform::variantToBoolean(condition->Tag));
}

void ccDynamicBoolean::Save()
{
    if (!moQueryCondition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    const bool ticked = m_chkDynamic->isChecked();
    if (moQueryCondition->TypeField(2).compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0) {
        moQueryCondition->Tag = QVariant(ticked);
        moQueryCondition->TagHumanReadable = QVariant(ticked ? QStringLiteral("true") : QStringLiteral("false"));
    } else {
        moQueryCondition->Tag = QVariant(qint64(ticked ? 1 : 0));
        moQueryCondition->TagHumanReadable = QVariant(ticked ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

bool ccDynamicBoolean::Validate()
{
    setbError(false);
    return true;
}
