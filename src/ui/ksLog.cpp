#include "ui/ksLog.h"
#include "ui/WindowFit.h"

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
        ui::FitToScreen(s_instance);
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
    m_renderedLog = nullptr;
    m_renderedDropped = 0;
    m_renderedEnd = 0;
    m_noteChars = 0;
    m_lineChars.clear();
    m_textChars = 0;
    m_lengthsKnown = true;
}

namespace {
// A line as the text area stores it: CR LF and a lone CR become one line
// break, as the text area itself would make them, so its length in the text
// is its length here.
QString textLine(const QString& line)
{
    QString out = line;
    if (out.contains(QLatin1Char('\r'))) {
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    out += QLatin1Char('\n');
    return out;
}
} // namespace

void ksLog::renderFresh(const AppLogList* log)
{
    resetText();
    m_renderedLog = log;
}

void ksLog::RenderLog()
{
    Engine* e = engine();
    const AppLogList* log = e ? &e->AppLog : nullptr;
    if (log != m_renderedLog) {
        // Another engine's log (or none): start again from its first line.
        if (m_renderedEnd > 0 || !m_txtLog->document()->isEmpty())
            resetText();
        m_renderedLog = log;
    }
    if (!log)
        return;

    AppLogList::Tail tail = log->tailFrom(m_renderedEnd);
    if (tail.end < m_renderedEnd) {
        // Fewer lines than shown: a log that started again.
        renderFresh(log);
        tail = log->tailFrom(0);
    }
    if (tail.dropped == m_renderedDropped && tail.lines.isEmpty())
        return;

    QTextCursor cursor(m_txtLog->document());
    if (tail.dropped != m_renderedDropped) {
        // Older lines were dropped: cut them and the old note from the top,
        // then put the new note there. When every shown line went (or the
        // lengths are not known), start again from what is kept.
        const qint64 gone = tail.dropped - m_renderedDropped;
        if (!m_lengthsKnown || gone >= qint64(m_lineChars.size())) {
            renderFresh(log);
            tail = log->tailFrom(0);
            cursor = QTextCursor(m_txtLog->document());
        } else {
            qint64 chars = m_noteChars;
            for (qint64 i = 0; i < gone; ++i) {
                chars += m_lineChars.front();
                m_lineChars.pop_front();
            }
            cursor.setPosition(0);
            cursor.setPosition(int(chars), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            m_textChars -= chars;
            m_noteChars = 0;
        }
        if (!tail.note.isEmpty()) {
            const QString note = textLine(tail.note);
            cursor.setPosition(0);
            cursor.insertText(note);
            m_noteChars = int(note.size());
            m_textChars += m_noteChars;
        }
        m_renderedDropped = tail.dropped;
    }

    QString text;
    qsizetype chars = 0;
    for (const QString& line : tail.lines)
        chars += line.size() + 1;
    text.reserve(chars);
    for (const QString& line : tail.lines) {
        const QString shown = textLine(line);
        m_lineChars.push_back(int(shown.size()));
        text += shown;
    }
    if (!text.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        m_textChars += text.size();
    }
    m_renderedEnd = tail.end;
    // The text area may store a character differently from the line; then
    // the next drop starts again from what is kept rather than cutting wrong.
    if (m_textChars + 1 != m_txtLog->document()->characterCount())
        m_lengthsKnown = false;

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
