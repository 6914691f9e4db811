#include "bundles/wBundle.h"
#include "ui/WindowFit.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundleThread.h"
#include "ui/Anchors.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

std::function<QWidget*()> wBundle::ActivitiesList;
qint64 wBundle::s_cascadeLeft = 50;
qint64 wBundle::s_cascadeTop = 50;

namespace {
const QString kPreferences = QStringLiteral("ksPreferences");
const QString kAutoCloseCaption = QStringLiteral("Auto close when complete");

bool preferencesOpen()
{
    Kestrome* app = App();
    return app && app->Engine && app->Engine->WindowIsOpen(kPreferences);
}
} // namespace

wBundle::wBundle()
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Showing and raising this window never takes the focus from a dialog
    // that the hook has open.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("wBundle"));
    setWindowTitle(QStringLiteral("Bundle Running..."));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::CustomizeWindowHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    CreateControls();
    show();
    Event_Open();
}

wBundle::~wBundle()
{
    // The last reference to a running thread must not end up here: its
    // destructor would wait on the main thread for a hook that may itself
    // wait for the main thread (an input box). Keep it until it finishes.
    ksBundleThread::KeepUntilFinished(std::move(BundleThread));
}

void wBundle::CreateControls()
{
    m_anchors = new ui::Anchors(this);
    m_anchors->resizeContainer(QSize(522, 284));

    m_label = new QLabel(QStringLiteral("Bundle::hook"), this);
    m_triangle = new QToolButton(this);
    m_triangle->setArrowType(Qt::RightArrow);
    m_triangle->setCheckable(true);
    m_triangle->setFocusPolicy(Qt::NoFocus);
    m_triangle->setAutoRaise(true);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_cancel->setDefault(false);
    m_text = new QTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setStyleSheet(QStringLiteral("QTextEdit { background: white; }"));
    m_autoClose = new QCheckBox(kAutoCloseCaption, this);
    m_autoClose->setChecked(true);

    m_anchors->place(m_label, QRect(38, 10, 474, 20), ui::LockLeft | ui::LockTop | ui::LockRight);
    m_anchors->place(m_triangle, QRect(8, 12, 18, 18), ui::LockLeft | ui::LockTop);
    m_anchors->place(m_progress, QRect(10, 42, 410, 20), ui::LockLeft | ui::LockTop | ui::LockRight);
    m_anchors->place(m_cancel, QRect(432, 42, 80, 20), ui::LockTop | ui::LockRight);
    m_anchors->place(m_text, QRect(10, 74, 501, 178), ui::LockAll);
    m_anchors->place(m_autoClose, QRect(10, 257, 218, 20), ui::LockLeft | ui::LockBottom);

    setTabOrder(m_progress, m_label);
    setTabOrder(m_label, m_cancel);
    setTabOrder(m_cancel, m_triangle);
    setTabOrder(m_triangle, m_text);
    setTabOrder(m_text, m_autoClose);

    m_watcher = new QTimer(this);
    m_watcher->setInterval(50);
    m_closeTimer = new QTimer(this);
    m_closeTimer->setInterval(1000);

    connect(m_triangle, &QToolButton::toggled, this, [this] { DisclosureTriangle1_Action(); });
    connect(m_watcher, &QTimer::timeout, this, [this] { tThreadWatcher_Action(); });
    connect(m_closeTimer, &QTimer::timeout, this, [this] { tCloseTimer_Action(); });
    // Cancel (and Escape) has no action: a hook cannot be stopped from here.
}

void wBundle::Event_Open()
{
    move(int(s_cascadeLeft), int(s_cascadeTop));
    s_cascadeLeft += 50;
    s_cascadeTop += 50;
    if (s_cascadeLeft > 300) {
        s_cascadeLeft = 50;
        s_cascadeTop = 50;
    }
    m_anchors->resizeContainer(QSize(width(), kClosedHeight));
    m_text->setVisible(false); // closed up: no room for the output
    ui::FitToScreen(this);
    LastOutLine = -1;
    m_watcher->start();
    m_closeTimer->stop();
}

void wBundle::ResetCascadeForTesting()
{
    s_cascadeLeft = 50;
    s_cascadeTop = 50;
}

void wBundle::DisclosureTriangle1_Action()
{
    const bool open = m_triangle->isChecked();
    m_triangle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_anchors->resizeContainer(QSize(width(), open ? kOpenHeight : kClosedHeight));
    m_text->setVisible(open);
}

QWidget* wBundle::activitiesList() const
{
    if (!preferencesOpen() || !ActivitiesList)
        return nullptr;
    return ActivitiesList();
}

void wBundle::tThreadWatcher_Action()
{
    if (!BundleThread)
        return;
    if (!isVisible())
        show();
    // Bring it to the front, unless a dialog (such as the hook's input box)
    // is up: that keeps its place and the focus.
    if (!QApplication::activeModalWidget())
        raise();
    if (QWidget* list = activitiesList()) {
        list->setEnabled(false);
        m_disabledList = list;
    }

    const ksBundlePtr& bundle = BundleThread->Bundle;
    // The count is read again before every pass; Complete is read only after
    // the last pass, so every line added before completion is shown.
    if (bundle) {
        qint64 i = LastOutLine + 1;
        for (; i < bundle->StatusLineCount(); ++i) {
            const QString line = bundle->StatusLine(i);
            m_label->setText(line);
            m_text->moveCursor(QTextCursor::End);
            m_text->insertPlainText(line + QLatin1Char('\n'));
            m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
        }
        LastOutLine = i - 1;
    }
    if (!BundleThread->Complete())
        return;
    // Lines that came between the last pass and the completion.
    if (bundle) {
        for (qint64 i = LastOutLine + 1; i < bundle->StatusLineCount(); ++i) {
            const QString line = bundle->StatusLine(i);
            m_label->setText(line);
            m_text->moveCursor(QTextCursor::End);
            m_text->insertPlainText(line + QLatin1Char('\n'));
            LastOutLine = i;
        }
        m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
    }

    m_complete = true;
    m_watcher->stop();
    if (QWidget* list = activitiesList())
        list->setEnabled(true);
    if (m_disabledList)
        m_disabledList->setEnabled(true);
    m_disabledList = nullptr;
    if (m_autoClose->isChecked())
        m_closeTimer->start();
}

void wBundle::tCloseTimer_Action()
{
    if (m_autoClose->isChecked()) {
        m_autoClose->setText(QStringLiteral("Auto close in ") + QString::number(m_countdown)
                             + QStringLiteral(" seconds..."));
        --m_countdown;
        if (m_countdown < 0) {
            m_closeTimer->stop();
            close();
        }
    } else {
        m_closeTimer->stop();
        m_autoClose->setText(kAutoCloseCaption);
    }
}

void wBundle::closeEvent(QCloseEvent* e)
{
    m_watcher->stop();
    m_closeTimer->stop();
    // Closed before the run completed: give back the list it disabled.
    if (m_disabledList)
        m_disabledList->setEnabled(true);
    m_disabledList = nullptr;
    QWidget::closeEvent(e);
}
