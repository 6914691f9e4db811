#include "report/common/ccOKCancel.h"

#include "report/texts/ReportTexts.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

ccOKCancel::ccOKCancel(QWidget* parent)
    : QWidget(parent)
    , m_left(new QPushButton(this))
    , m_right(new QPushButton(this))
{
    setObjectName(QStringLiteral("ccOKCancel"));
    resize(172, 27);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);

    m_left->setObjectName(QStringLiteral("pbLeft"));
    m_left->setGeometry(0, 4, 80, 20);
    m_right->setObjectName(QStringLiteral("pbRight"));
    m_right->setGeometry(92, 4, 80, 20);
    connect(m_left, &QPushButton::clicked, this, &ccOKCancel::pbLeft_Action);
    connect(m_right, &QPushButton::clicked, this, &ccOKCancel::pbRight_Action);

    // The bar's own opening: its captions and keyboard roles. Captions a dialog
    // writes afterwards stay.
    setCancelButtonCaption(kCancel());
    setDefaultButtonCaption(kOK());
    m_left->setAutoDefault(false);
    m_left->setDefault(true);
    m_right->setAutoDefault(false);
    m_right->setDefault(false);
}

const QString& ccOKCancel::kOK(QStringView language)
{
    static const QString key = QStringLiteral("ccOKCancel.kOK");
    return reporttexts::GetLocalizedString(key, reporttexts::Text(key), language);
}

const QString& ccOKCancel::kCancel(QStringView language)
{
    static const QString key = QStringLiteral("ccOKCancel.kCancel");
    return reporttexts::GetLocalizedString(key, reporttexts::Text(key), language);
}

void ccOKCancel::setCancelButtonCaption(const QString& caption)
{
    m_right->setText(caption);
    m_right->setVisible(!caption.isEmpty());
}

QString ccOKCancel::CancelButtonCaption() const
{
    return m_right->text();
}

void ccOKCancel::setDefaultButtonCaption(const QString& caption)
{
    m_left->setText(caption);
}

QString ccOKCancel::DefaultButtonCaption() const
{
    return m_left->text();
}

void ccOKCancel::pbLeft_Action()
{
    Q_EMIT OKClicked();
}

void ccOKCancel::pbRight_Action()
{
    Q_EMIT CancelClicked();
}

void ccOKCancel::watchWindow()
{
    QWidget* w = window();
    if (w == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = w;
    if (m_window && m_window != this)
        m_window->installEventFilter(this);
}

void ccOKCancel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
    if (!m_opened) {
        m_opened = true;
        Q_EMIT Open();
    }
}

bool ccOKCancel::eventFilter(QObject* watched, QEvent* event)
{
    // Escape anywhere in the window presses the Cancel button instead of
    // letting a dialog reject (close) itself: closing is the dialog's choice.
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_right->isVisible() &&
            m_right->isEnabled()) {
            m_right->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
