#include "ui/ksLog.h"

#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "ui/Anchors.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

QPointer<ksLog> ksLog::s_instance;

namespace {
bool g_bannerWritten = false;

Engine* engine()
{
    Kestrome* app = App();
    return app ? app->Engine.get() : nullptr;
}
} // namespace

ksLog* ksLog::Instance()
{
    if (!s_instance) {
        s_instance = new ksLog();
        s_instance->show();
    }
    return s_instance;
}

ksLog* ksLog::Existing()
{
    return s_instance;
}

bool ksLog::BannerWritten()
{
    return g_bannerWritten;
}

void ksLog::ResetBannerForTesting()
{
    g_bannerWritten = false;
}

ksLog::ksLog()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ksLog"));

    // The shared tool-window menu bar comes first, before the window's own settings.
    setMenuBar(BuildMenuBar(ToolWindowMenu(), this, &m_menuHandlers));
    m_menuHandlers.Add(QStringLiteral("CloseWindow"), [this] { return ui::SharedCloseWindowAction(this); });
    m_menuHandlers.Add(QStringLiteral("FileClose"), [this] { return ui::SharedCloseWindowAction(this); });

    setWindowTitle(QStringLiteral("Wexmoor Zoruvudiror - Log"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    layoutControls();
    eventOpen();
}

ksLog::~ksLog() = default;

void ksLog::layoutControls()
{
    auto* content = new QWidget(this);
    content->resize(492, 644);
    m_anchors = new ui::Anchors(content);

    m_txtLog = new QPlainTextEdit(content);
    m_txtLog->setObjectName(QStringLiteral("txtLog"));
    m_txtLog->setReadOnly(true);
    m_txtLog->setUndoRedoEnabled(false);
    m_txtLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtLog->setFont(ui::MakeFont(QStringLiteral("System"), 0));
    m_anchors->place(m_txtLog, QRect(0, 0, 492, 624), ui::LockAll);

    m_chkAutoScroll = new QCheckBox(QStringLiteral("Auto scroll"), content);
    m_chkAutoScroll->setObjectName(QStringLiteral("chkAutoScroll"));
    m_chkAutoScroll->setChecked(false);
    m_anchors->place(m_chkAutoScroll, QRect(0, 624, 100, 20), ui::LockLeft | ui::LockBottom);

    m_btnBottom = new QPushButton(QStringLiteral("Bottom"), content);
    m_btnBottom->setObjectName(QStringLiteral("btnBottom"));
    m_btnBottom->setAutoDefault(false);
    m_btnBottom->setDefault(false);
    m_anchors->place(m_btnBottom, QRect(412, 624, 80, 20), ui::LockRight | ui::LockBottom);
    connect(m_btnBottom, &QPushButton::clicked, this, [this] { ScrollToBottom(); });

    setTabOrder(m_txtLog, m_chkAutoScroll);
    setTabOrder(m_chkAutoScroll, m_btnBottom);

    setCentralWidget(content);
    const int barHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    resize(492, 644 + barHeight);

    m_tRefresh = new QTimer(this);
    m_tRefresh->setObjectName(QStringLiteral("tRefresh"));
    m_tRefresh->setInterval(kRefreshMs);
    connect(m_tRefresh, &QTimer::timeout, this, [this] { RenderLog(); });
    m_tRefresh->start();
}

void ksLog::eventOpen()
{
    if (Engine* e = engine(); e && e->GA)
        e->GA->AddPageView(QStringLiteral("Log"));
    ui::MarkWindowOpen(this);
}

void ksLog::resetText()
{
    m_txtLog->clear();
    m_renderedLines = 0;
    m_renderedLog = nullptr;
}

void ksLog::RenderLog()
{
    Engine* e = engine();
    const AppLogList* log = e ? &e->AppLog : nullptr;
    if (log != m_renderedLog) {
        // Another engine's log (or none): start again from its first line.
        if (m_renderedLines > 0 || !m_txtLog->document()->isEmpty())
            resetText();
        m_renderedLog = log;
        if (!log)
            return;
    }
    if (!log)
        return;
    if (log->size() < m_renderedLines) {
        resetText();
        m_renderedLog = log;
    }

    // The log only grows: the lines past the rendered ones are all that can differ.
    const QStringList added = log->linesFrom(m_renderedLines);
    if (added.isEmpty())
        return;
    QString tail;
    qsizetype chars = 0;
    for (const QString& line : added)
        chars += line.size() + 1;
    tail.reserve(chars);
    for (const QString& line : added) {
        tail += line;
        tail += QLatin1Char('\n');
    }
    QTextCursor cursor(m_txtLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(tail);
    m_renderedLines += added.size();

    if (m_chkAutoScroll->isChecked())
        scrollTextToEnd();
}

void ksLog::scrollTextToEnd()
{
    QScrollBar* bar = m_txtLog->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ksLog::ScrollToBottom()
{
    RenderLog();
    scrollTextToEnd();
}

void ksLog::Show()
{
    show();
    raise();
    activateWindow();
}

void ksLog::ShowAndScrollToBottom()
{
    Show();
    if (!g_bannerWritten) {
        g_bannerWritten = true;
        if (Engine* e = engine()) {
            const QString stars(40, QLatin1Char('*'));
            const QString app = QStringLiteral("APP");
            e->Log(app, QString(), false);
            e->Log(app, QString(), false);
            e->Log(app, stars, false);
            e->Log(app, QStringLiteral("   The application has run into an unexpected error."), false);
            e->Log(app, QString(), false);
            e->Log(app, QStringLiteral("   Please send the full contents of this window to:"), false);
            e->Log(app, QStringLiteral("   ") + AppInfo::kSupportEmail, false);
            e->Log(app, stars, false);
            e->Log(app, QString(), false);
            e->Log(app, QString(), false);
        }
    }
    ScrollToBottom();
}

bool ksLog::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        RenderLog();
    return QMainWindow::event(e);
}

void ksLog::closeEvent(QCloseEvent* e)
{
    ui::SharedWindowClose(this);
    e->accept();
}

namespace ui {
void ShowLogWindowScrolled()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return; // no windows without a GUI
    postToMainThread([] { ksLog::Instance()->ShowAndScrollToBottom(); });
}
} // namespace ui
