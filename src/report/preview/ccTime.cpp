#include "report/preview/ccTime.h"

#include "report/common/modGlobals.h"
#include "ui/Anchors.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

ccTime::ccTime(QWidget* parent) : QWidget(parent)
{
    Layout();
    CreateControls();
    pmMinutes_Open();
    pmAMPM_Open();
}

void ccTime::Layout()
{
    resize(224, 89);
    setFocusPolicy(Qt::NoFocus);
}

void ccTime::CreateControls()
{
    m_anchors = new ui::Anchors(this);
    const int fixed = ui::LockLeft | ui::LockTop;
    auto label = [&](const char* name, const QString& text, const QRect& r, Qt::Alignment align) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(align | Qt::AlignVCenter);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        m_anchors->place(l, r, fixed);
        return l;
    };
    auto popup = [&](const char* name, const QRect& r) {
        auto* p = new QComboBox(this);
        p->setObjectName(QString::fromLatin1(name));
        p->setFocusPolicy(Qt::StrongFocus);
        m_anchors->place(p, r, fixed);
        connect(p, &QComboBox::currentIndexChanged, this, [this] { UpdateTime(); });
        return p;
    };
    // Created in tab order: hour, minute, AM/PM.
    m_label1 = label("Label1", QStringLiteral("Hours"), QRect(7, 7, 68, 20), Qt::AlignLeft);
    m_pmHour = popup("pmHour", QRect(7, 31, 55, 20));
    m_label2 = label("Label2", QStringLiteral("Minutes"), QRect(87, 7, 70, 20), Qt::AlignLeft);
    m_pmMinutes = popup("pmMinutes", QRect(87, 31, 55, 20));
    m_lblAMPM = label("lblAMPM", QStringLiteral("AM/PM"), QRect(161, 7, 55, 20), Qt::AlignLeft);
    m_pmAMPM = popup("pmAMPM", QRect(161, 31, 55, 20));
    m_lblTime = label("lblTime", QStringLiteral("*"), QRect(0, 63, 224, 20), Qt::AlignHCenter);
    setTabOrder(m_pmHour, m_pmMinutes);
    setTabOrder(m_pmMinutes, m_pmAMPM);
}

void ccTime::pmMinutes_Open()
{
    {
        const QSignalBlocker block(m_pmMinutes);
        m_pmMinutes->clear();
    }
    for (int m = 0; m < 60; ++m)
        modPopupMenuExtends::AddRowAndTag(m_pmMinutes, QString::number(m), qint64(m));
}

void ccTime::pmAMPM_Open()
{
    {
        const QSignalBlocker block(m_pmAMPM);
        m_pmAMPM->clear();
    }
    modPopupMenuExtends::AddRowAndTag(m_pmAMPM, QStringLiteral("AM"), QVariant());
    modPopupMenuExtends::AddRowAndTag(m_pmAMPM, QStringLiteral("PM"), QVariant());
}

void ccTime::LoadHours()
{
    // Removing the rows is a change of the selection like any other.
    m_pmHour->clear();
    if (bIs24Hour) {
        m_pmAMPM->setVisible(false);
        m_lblAMPM->setEnabled(false);
        for (int h = 0; h < 24; ++h)
            modPopupMenuExtends::AddRowAndTag(m_pmHour, QString::number(h), qint64(h));
    } else {
        m_pmAMPM->setVisible(true);
        m_lblAMPM->setEnabled(true);
        modPopupMenuExtends::AddRowAndTag(m_pmHour, QStringLiteral("12"), qint64(0));
        for (int h = 1; h < 12; ++h)
            modPopupMenuExtends::AddRowAndTag(m_pmHour, QString::number(h), qint64(h));
    }
}

void ccTime::UpdateTime()
{
    const bool hourSelected = m_pmHour->currentIndex() >= 0;
    const qint64 shownHour = hourSelected ? m_pmHour->currentText().toLongLong() : 0;
    if (hourSelected) {
        if (bIs24Hour)
            iHour = shownHour;
        else if (m_pmAMPM->currentIndex() == 0)
            iHour = shownHour > 11 ? shownHour - 12 : shownHour;
        else
            iHour = shownHour == 12 ? 12 : shownHour + 12;
    }
    const bool minuteSelected = m_pmMinutes->currentIndex() >= 0;
    const qint64 shownMinute = minuteSelected ? m_pmMinutes->currentText().toLongLong() : 0;
    if (minuteSelected)
        iMinute = shownMinute;

    QString text = QStringLiteral("%1:%2").arg(shownHour, 2, 10, QLatin1Char('0')).arg(shownMinute, 2, 10, QLatin1Char('0'));
    if (!bIs24Hour)
        text += u' ' + (m_pmAMPM->currentIndex() >= 0 ? m_pmAMPM->currentText() : QString());
    m_lblTime->setText(text);
    Q_EMIT NewTime(iHour, iMinute);
}

void ccTime::SetTime(qint64 hour, qint64 minute, bool is24Hour)
{
    bIs24Hour = is24Hour;
    LoadHours();
    // A value no row stands for is kept as the 0 that the label shows, so that
    // the time handed out never differs from the time shown.
    iHour = hour >= 0 && hour <= 23 ? hour : 0;
    iMinute = minute >= 0 && minute <= 59 ? minute : 0;
    if (bIs24Hour)
        modPopupMenuExtends::SetFromTag(m_pmHour, QVariant(hour));
    else
        modPopupMenuExtends::SetFromTag(m_pmHour, QVariant(hour >= 12 ? hour - 12 : hour));
    if (!bIs24Hour)
        m_pmAMPM->setCurrentIndex(hour >= 12 ? 1 : 0);
    modPopupMenuExtends::SetFromTag(m_pmMinutes, QVariant(minute));
    if (m_pmHour->currentIndex() < 0)
        iHour = 0;
    if (m_pmMinutes->currentIndex() < 0)
        iMinute = 0;
}

void ccTime::GetTime(qint64& hour, qint64& minute) const
{
    hour = iHour;
    minute = iMinute;
}
