#include "ksPublishTranslation.h"

#include "ui/ControlHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

ksPublishTranslation::ksPublishTranslation(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ksPublishTranslation"));

    m_lblLabel = new QLabel(this);
    m_lblLabel->setObjectName(QStringLiteral("lblLabel"));
    m_lblLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_txtValue = new QLineEdit(this);
    m_txtValue->setObjectName(QStringLiteral("txtValue"));
    m_txtValue->setPlaceholderText(QStringLiteral("Blank for activity name"));
    m_txtValue->hide();
    m_txtValue->installEventFilter(this);

    m_popMenu = new QComboBox(this);
    m_popMenu->setObjectName(QStringLiteral("popMenu"));
    m_popMenu->hide();
    connect(m_popMenu, &QComboBox::currentIndexChanged, this, [this](int) { popMenu_Change(); });

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tJobListTimer"));
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &ksPublishTranslation::tJobListTimer_Action);
    m_timer->start();

    setFocusPolicy(Qt::NoFocus);
}

void ksPublishTranslation::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int h = height();
    m_lblLabel->setGeometry(0, 0, 138, h);
    const QRect valueRect(150, 0, qMax(0, width() - 155), qMin(h, 22));
    m_txtValue->setGeometry(valueRect);
    m_popMenu->setGeometry(valueRect);
}

void ksPublishTranslation::showJobList(bool popup)
{
    m_popMenu->setVisible(popup);
    m_txtValue->setVisible(!popup);
}

void ksPublishTranslation::showTextField()
{
    m_timer->stop();
    showJobList(false);
    m_txtValue->setText(prefs::ValueText(Value));
}

void ksPublishTranslation::Load()
{
    if (!m_popMenu->isVisibleTo(this)) {
        showTextField();
        return;
    }
    BundleThread = prefs::RequestJobList(PublishTargetName, PublishTargetBundle);
    // Without a bundle to ask, the row keeps the stored mapping in the text
    // field rather than an empty pop-up.
    if (!BundleThread)
        showTextField();
}

void ksPublishTranslation::tJobListTimer_Action()
{
    if (!BundleThread || !BundleThread->isComplete())
        return;
    m_timer->stop();
    // One job per line, empty lines included; any line end is accepted.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList jobs = BundleThread->result().split(lineEnd);
    const bool wasLoading = Loading;
    Loading = true;
    m_popMenu->clear();
    m_popMenu->addItems(jobs);
    m_popMenu->setCurrentIndex(-1);
    Loading = wasLoading;
    // Choosing the matching job stores it with the list's own spelling; a
    // mapping that is not listed selects nothing and stays as stored.
    const qint64 match = ControlHelpers::ListFind(m_popMenu, prefs::ValueText(Value), true);
    if (match >= 0)
        m_popMenu->setCurrentIndex(static_cast<int>(match));
}

bool ksPublishTranslation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtValue && event->type() == QEvent::FocusOut)
        txtValue_LostFocus();
    return QWidget::eventFilter(watched, event);
}

void ksPublishTranslation::txtValue_LostFocus()
{
    // Also while the row is being closed: a typed mapping is not lost when
    // another activity or page is shown.
    if (Loading)
        return;
    SaveValue(m_txtValue->text());
}

void ksPublishTranslation::popMenu_Change()
{
    if (Loading)
        return;
    const int i = m_popMenu->currentIndex();
    SaveValue(i >= 0 ? m_popMenu->itemText(i) : QString());
}

void ksPublishTranslation::SaveValue(const QString& value)
{
    if (!Activity)
        return;
    Activity->Mappings.setValue(prefs::MappingKey(PublishTargetName, PublishTargetBundle), value);
    if (saveActivities)
        saveActivities();
}
