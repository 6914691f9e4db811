#include "report/preview/ccDynamicDateTime.h"

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/LenientReaders.h"
#include "report/preview/ccDate.h"
#include "report/preview/ccTime.h"
#include "report/texts/ReportTexts.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QLabel>
#include <QLocale>

namespace {

// Moments compare to the second.
QDateTime toSecond(const QDateTime& dt)
{
    QDateTime out = dt;
    out.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    return out;
}

QDateTime readLimit(const QString& text, bool dateOnly, const QString& error)
{
    if (dateOnly) {
        const std::optional<QDate> d = platform::readSqlDate(text);
        if (!d)
            throw platform::UnsupportedFormatException(error);
        return QDateTime(*d, QTime(0, 0, 0));
    }
    const std::optional<QDateTime> dt = platform::readSqlDateTime(text);
    if (!dt)
        throw platform::UnsupportedFormatException(error);
    return *dt;
}

} // namespace

ccDynamicDateTime::ccDynamicDateTime(QWidget* parent)
    : ccDynamicRow(QSize(450, 218), parent)
{
    m_lblPrompt = makePromptLabel(QRect(5, 1, 443, 20), ui::LockLeft | ui::LockTop | ui::LockRight);

    m_ccDate1 = new ccDate(this);
    m_ccDate1->setObjectName(QStringLiteral("ccDate1"));
    m_ccDate1->setFocusPolicy(Qt::NoFocus);
    m_anchors->place(m_ccDate1, QRect(2, 20, 222, 199), ui::LockLeft | ui::LockTop);

    m_ccTime1 = new ccTime(this);
    m_ccTime1->setObjectName(QStringLiteral("ccTime1"));
    m_ccTime1->setFocusPolicy(Qt::NoFocus);
    m_anchors->place(m_ccTime1, QRect(226, 20, 224, 89), ui::LockLeft | ui::LockTop);
    m_ccTime1->SetTime(0, 0, false);

    m_lblInstructions = new QLabel(this);
    m_lblInstructions->setObjectName(QStringLiteral("lblInstructions"));
    QFont f = m_lblInstructions->font();
    f.setPointSize(10);
    m_lblInstructions->setFont(f);
    m_lblInstructions->setWordWrap(true);
    m_lblInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblInstructions->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette pal = m_lblInstructions->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    m_lblInstructions->setPalette(pal);
    m_lblInstructions->setAttribute(Qt::WA_TranslucentBackground);
    m_anchors->place(m_lblInstructions, QRect(226, 123, 206, 60), ui::LockAll);
}

bool ccDynamicDateTime::isDateOnly() const
{
    // Only the date-time kinds have a time of day; any other kind is a day.
    return sType.compare(QLatin1String("DateTime"), Qt::CaseInsensitive) != 0
           && sType.compare(QLatin1String("TimeStamp"), Qt::CaseInsensitive) != 0;
}

void ccDynamicDateTime::Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
                             const std::shared_ptr<OXB_DatabaseKit::DBWrapper>&)
{
    if (!condition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    QStringList parts;
    moQueryCondition = condition;
    m_lblPrompt->setText(condition->sUserLabel);
    sType = condition->TypeField(2);
    const bool dateOnly = isDateOnly();

    // The limits first: one that does not read stops the row before anything
    // is shown.
    dtmMinDate.reset();
    dtmMaxDate.reset();
    if (!condition->sMin.isEmpty())
        dtmMinDate = readLimit(condition->sMin, dateOnly,
                               dateOnly ? mStrings::The_Min_Value_Not_Recognized_Date_Format()
                                        : mStrings::The_Min_Value_Not_Recognized_DateTime_Format());
    if (!condition->sMax.isEmpty()) {
        dtmMaxDate = readLimit(condition->sMax, dateOnly,
                               dateOnly ? mStrings::The_Max_Value_Not_Recognized_Date_Format()
                                        : mStrings::The_Max_Value_Not_Recognized_DateTime_Format());
        if (dateOnly)
            dtmMaxDate->setTime(QTime(23, 59, 59));
    }

    // Where the pickers open: the answer so far, else the minimum, else now. A
    // text that is not a date opens on now.
    QDateTime opening;
    if (!condition->Tag.isNull())
        opening = platform::variantToDateTime(condition->Tag).value_or(platform::clock().now());
    else if (dtmMinDate)
        opening = readLimit(condition->sMin, dateOnly, QString());
    else
        opening = platform::clock().now();

    m_ccDate1->setVisible(true);
    m_ccTime1->setVisible(!dateOnly);
    m_ccDate1->OpenDate = opening;
    if (!dateOnly)
        m_ccTime1->SetTime(opening.time().hour(), opening.time().minute(), false);

    if (dtmMinDate)
        parts << mStrings::Min_Value() + QLatin1Char(' ') + platform::sqlDateTime(*dtmMinDate);
    if (dtmMaxDate)
        parts << mStrings::Max_Value() + QLatin1Char(' ') + platform::sqlDateTime(*dtmMaxDate);
    m_ccDate1->DidShow();
    m_lblInstructions->setText(parts.join(QStringLiteral(", ")));
}

QDateTime ccDynamicDateTime::Value() const
{
    const QDateTime picked = m_ccDate1->PickedDate();
    if (isDateOnly())
        return picked;
    qint64 hour = 0, minute = 0;
    m_ccTime1->GetTime(hour, minute);
    return QDateTime(picked.date(), QTime(int(hour), int(minute), picked.time().second()));
}

bool ccDynamicDateTime::Validate()
{
    if (!moQueryCondition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    setbError(false);
    const QDateTime value = toSecond(Value());
    if (dtmMinDate && toSecond(*dtmMinDate) > value) {
        setbError(true);
        showValidationMessage(reporttexts::Fill(mStrings::The_value_entered_is_less_than_the_minimum_value(),
                                                moQueryCondition->sMin));
        return false;
    }
    if (dtmMaxDate && value > toSecond(*dtmMaxDate)) {
        setbError(true);
        showValidationMessage(reporttexts::Fill(mStrings::The_value_entered_is_greater_than_the_minimum_value(),
                                                moQueryCondition->sMax));
        return false;
    }
    return true;
}

void ccDynamicDateTime::Save()
{
    if (!moQueryCondition)
        throw platform::NilObjectException(QStringLiteral("The parameter row has no condition."));
    const QDateTime value = Value();
    if (isDateOnly()) {
        const QString text = value.date().toString(QStringLiteral("yyyy-MM-dd"));
        moQueryCondition->Tag = QVariant(text);
        moQueryCondition->TagHumanReadable = QVariant(text);
        return;
    }
    moQueryCondition->Tag = QVariant(value);
    const QLocale locale;
    moQueryCondition->TagHumanReadable = QVariant(locale.toString(value.date(), QLocale::ShortFormat)
                                                  + QLatin1Char(' ')
                                                  + locale.toString(value.time(), QLocale::ShortFormat));
}
