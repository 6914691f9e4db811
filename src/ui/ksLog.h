#pragma once
#include "ui/WindowSupport.h"

#include <QMainWindow>
#include <QPointer>
#include <deque>

class AppLogList;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;
namespace ui { class Anchors; }

// The log window: the application log as one read-only text, refreshed every
// ten seconds while the window is open. Error paths bring it up with
// ShowAndScrollToBottom. One instance at a time, reached through Instance().
class ksLog : public QMainWindow {
    Q_OBJECT
public:
    // The accessor: the open log window, or a new one (created and shown).
    static ksLog* Instance();
    // The open log window, or nullptr.
    static ksLog* Existing();

    // Brings the text up to date with the engine's log; scrolls to the end
    // when the text changed and "Auto scroll" is checked. Only the lines added
    // since the last render are appended.
    void RenderLog();
    // RenderLog, then scrolls to the last line whatever the check box says.
    void ScrollToBottom();
    // Shows the window in front, writes the request for help into the log on
    // the first call of the run, then ScrollToBottom.
    void ShowAndScrollToBottom();
    // Shows the window and brings it to the front; no banner, no scrolling.
    void Show();

    QPlainTextEdit* txtLog() const { return m_txtLog; }
    QCheckBox* chkAutoScroll() const { return m_chkAutoScroll; }
    QPushButton* btnBottom() const { return m_btnBottom; }
    QTimer* tRefresh() const { return m_tRefresh; }
    const ui::MenuHandlers& menuHandlers() const { return m_menuHandlers; }

    // The once-per-run banner flag.
    static bool BannerWritten();
    static void ResetBannerForTesting();

    static constexpr int kRefreshMs = 10000;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    ksLog();
    ~ksLog() override;
    void layoutControls();
    void eventOpen();
    void scrollTextToEnd();
    void resetText();

    QPlainTextEdit* m_txtLog = nullptr;
    QCheckBox* m_chkAutoScroll = nullptr;
    QPushButton* m_btnBottom = nullptr;
    QTimer* m_tRefresh = nullptr;
    ui::Anchors* m_anchors = nullptr;
    ui::MenuHandlers m_menuHandlers;

    void renderFresh(const AppLogList* log);

    // What the text area holds: the line about dropped lines (when
    // m_renderedDropped > 0), then the lines of m_renderedLog numbered from
    // m_renderedDropped up to m_renderedEnd. The text's length of each is kept
    // so that lines the log dropped can be cut from the top.
    const AppLogList* m_renderedLog = nullptr;
    qint64 m_renderedDropped = 0;
    qint64 m_renderedEnd = 0;
    int m_noteChars = 0;
    std::deque<int> m_lineChars;
    qint64 m_textChars = 0;
    bool m_lengthsKnown = true;

    static QPointer<ksLog> s_instance;
};

namespace ui {
// Shows the log window scrolled to its end; from any thread (off the main
// thread the call is queued there).
void ShowLogWindowScrolled();
} // namespace ui
