#include "report/preview/ccDynamicNumeric.h"

#include "platform/Exceptions.h"
#include "platform/LenientReaders.h"
#include "platform/Variant.h"
#include "report/texts/ReportTexts.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// A limit as stored: none when empty, else the number it begins with.
std::optional<double> readLimit(const QString& text, const QString& notANumber)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<double> value = platform::leadingNumber(text);
    if (!value)
        throw platform::UnsupportedFormatException(notANumber);
    return value;
}

} // namespace

ccDynamicNumeric::ccDynamicNumeric(QWidget* parent)
    : ccDynamicRow(QSize(400, 66), parent)
{
    const int locks = ui::LockLeft | ui::LockTop | ui::LockRight;
    m_lblPrompt = makePromptLabel(QRect(5, 4, 393, 20), locks);
    m_txtData = new QLineEdit(this);
    m_txtData->setObjectName(QStringLiteral("txtData"));
    m_anchors->place(m_txtData, QRect(5, 24, 393, 22), locks);
    m_lblMinMax = new QLabel(this);
    m_lblMinMax->setObjectName(QStringLiteral("lblMinMax"));
    QFont f = m_lblMinMax->font();
    f.setPointSize(10);
    m_lblMinMax->setFont(f);
    QPalette pal = m_lblMinMax->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    m_lblMinMax->setPalette(pal);
    m_lblMinMax->setAttribute(Qt::WA_TranslucentBackground);
    m_anchors->place(m_lblMinMax, QRect(5, 46, 393, 20), locks);
}

void ccDynamicNumeric::Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
                            const std::shared_ptr<OXB_DatabaseKit::DBWrapper>&)
{
    if (!condition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    moQueryCondition = condition;
    const QString kind = condition->TypeField(2);
    bDouble = kind.compare(QLatin1String("Double"), Qt::CaseInsensitive) == 0
              || kind.compare(QLatin1String("Decimal"), Qt::CaseInsensitive) == 0;
    m_lblPrompt->setText(condition->sUserLabel);
    if (!condition->Tag.isNull())
        m_txtData->setText(platform::variantToText(condition->Tag));

    m_min = readLimit(condition->sMin, mStrings::The_Min_value_Is_Not_A_Numeric_Value());
    m_max = readLimit(condition->sMax, mStrings::The_Max_value_Is_Not_A_Numeric_Value());

    QStringList parts;
    if (!condition->sMin.isEmpty())
        parts << QStringLiteral("Minimum Value: ") + condition->sMin;
    if (!condition->sMax.isEmpty())
        parts << QStringLiteral("Maximum Value: ") + condition->sMax;
    m_lblMinMax->setText(parts.join(QLatin1Char(' ')));
}

bool ccDynamicNumeric::Validate()
{
    if (!moQueryCondition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    setbError(false);
    const QString text = m_txtData->text();
    // An integer entry must fit 64 bits, a real one a real.
    std::optional<qint64> whole;
    std::optional<double> real;
    if (bDouble)
        real = platform::numericTextToDouble(text);
    else
        whole = platform::numericTextToInt64(text);
    if (!whole && !real) {
        showValidationMessage(mStrings::What_you_entered_is_Not_a_Numeric_value());
        return false;
    }
    const auto below = [&](double limit) {
        return bDouble ? *real < limit : *whole < platform::clampToInt64(limit);
    };
    const auto above = [&](double limit) {
        return bDouble ? *real > limit : *whole > platform::clampToInt64(limit);
    };
    if (m_min && below(*m_min)) {
        setbError(true);
        showValidationMessage(reporttexts::Fill(mStrings::The_value_entered_is_less_than_the_minimum_value(),
                                                moQueryCondition->sMin));
        return false;
    }
    if (m_max && above(*m_max)) {
        setbError(true);
        showValidationMessage(reporttexts::Fill(mStrings::The_value_entered_is_greater_than_the_minimum_value(),
                                                moQueryCondition->sMax));
        return false;
    }
    return true;
}

void ccDynamicNumeric::Save()
{
    if (!moQueryCondition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    const QString text = m_txtData->text();
    if (bDouble) {
        const double value = platform::numericTextToDouble(text).value_or(platform::textToNumber(text));
        moQueryCondition->Tag = QVariant(value);
    } else {
        const qint64 value =
            platform::numericTextToInt64(text).value_or(platform::clampToInt64(platform::textToNumber(text)));
        moQueryCondition->Tag = QVariant::fromValue<qint64>(value);
    }
    moQueryCondition->TagHumanReadable = QVariant(text);
}
