#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolButton;
class ksBundleThread;
namespace ui { class Anchors; }

// The progress window of one hook run on a ksBundleThread: shows the bundle's
// status lines as they come, keeps the preferences window's activities list
// disabled until the run completes and then closes itself after a countdown.
// A new window for every run; they open at staggered positions.
class wBundle : public QWidget {
    Q_OBJECT
public:
    wBundle();
    ~wBundle() override;

    // The run the window follows; the creator sets it right after creating
    // the window and starts the thread.
    std::shared_ptr<ksBundleThread> BundleThread;
    // Index of the last status line shown; -1 before the first.
    qint64 LastOutLine = -1;

    QProgressBar* ProgressBar2() const { return m_progress; }
    QLabel* Label1() const { return m_label; }
    QPushButton* btnCancel() const { return m_cancel; }
    QToolButton* DisclosureTriangle1() const { return m_triangle; }
    QTextEdit* TextArea1() const { return m_text; }
    QTimer* tThreadWatcher() const { return m_watcher; }
    QTimer* tCloseTimer() const { return m_closeTimer; }
    QCheckBox* chkAutoClose() const { return m_autoClose; }
    qint64 countdown() const { return m_countdown; }

    // The handlers; public so that tests can drive the ticks.
    void DisclosureTriangle1_Action();
    void tThreadWatcher_Action();
    void tCloseTimer_Action();

    // The activities list of the preferences window, which the preferences
    // window provides; asked only while the engine marks "ksPreferences" open.
    static std::function<QWidget*()> ActivitiesList;
    static void ResetCascadeForTesting();

    static constexpr int kClosedHeight = 102;
    static constexpr int kOpenHeight = 300;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateControls();
    void Event_Open();
    QWidget* activitiesList() const;

    QProgressBar* m_progress = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
    QToolButton* m_triangle = nullptr;
    QTextEdit* m_text = nullptr;
    QCheckBox* m_autoClose = nullptr;
    QTimer* m_watcher = nullptr;
    QTimer* m_closeTimer = nullptr;
    ui::Anchors* m_anchors = nullptr;
    qint64 m_countdown = 5;
    bool m_complete = false;
    // The list this window disabled and has not enabled again.
    QPointer<QWidget> m_disabledList;

    static qint64 s_cascadeLeft;
    static qint64 s_cascadeTop;
};
