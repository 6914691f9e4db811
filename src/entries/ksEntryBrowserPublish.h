#pragma once
#include "platform/db/SQLiteDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class ksEntryBrowser;
namespace ui { class Anchors; }

// The strip along the bottom of the entry browser: the publish destination,
// "Calculate Durations" and "Publish Now".
class ksEntryBrowserPublish : public QWidget {
    Q_OBJECT
public:
    explicit ksEntryBrowserPublish(ksEntryBrowser* window, QWidget* parent = nullptr);

    // The first day of the shown week.
    QDate PublishWeekStart;
    // The shown week's entries as the window read them.
    platform::db::RecordSetPtr WeekRows;
    // Takes the shown week and says how many of its entries publishing
    // leaves out.
    void SetWeekRows(const platform::db::RecordSetPtr& rows);

    // The destination index last accepted, shared by every pane of the run.
    static int LastTargetIndex;

    // Refills the destinations: the names of the publish targets, then
    // "Manage Integrations..."; afterwards no destination is selected and the
    // buttons are as they were.
    void RefreshPublishTargets();

    void popPublishTargets_Change();
    void btnPublish_Action();
    void btnCalculate_Action();

    QFrame* Rectangle1() const { return m_rect; }
    QComboBox* popPublishTargets() const { return m_popPublishTargets; }
    QLabel* Label5() const { return m_label5; }
    // The note on entries left out of publishing; hidden when there are none.
    QLabel* lblLeftOut() const { return m_lblLeftOut; }
    QPushButton* btnPublish() const { return m_btnPublish; }
    QPushButton* btnCalculate() const { return m_btnCalculate; }
    QLineEdit* txtNavKeys() const { return m_txtNavKeys; }
    QLineEdit* txtNavKeys1() const { return m_txtNavKeys1; }

    // The height the pane needs at that width: the bar's own, or more where
    // the note on entries left out has no room beside the controls and takes
    // a line of its own above them.
    int HeightForWidth(int width) const;

    // "Calculate Durations" reads the names of a day folder larger than this
    // (the folder's own size, which grows with its entries) on a worker, and
    // fills in the durations once they are read.
    static qint64 DayFolderWorkerBytes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ksEntryBrowser* m_window = nullptr;
    QFrame* m_rect = nullptr;
    QComboBox* m_popPublishTargets = nullptr;
    QLabel* m_label5 = nullptr;
    QLabel* m_lblLeftOut = nullptr;
    QPushButton* m_btnPublish = nullptr;
    QPushButton* m_btnCalculate = nullptr;
    QLineEdit* m_txtNavKeys = nullptr;
    QLineEdit* m_txtNavKeys1 = nullptr;
    ui::Anchors* m_anchors = nullptr;
    bool m_filling = false;

    void showLeftOut(qint64 leftOut);
    // Does the note fit beside the controls at that width?
    bool noteBeside(int width) const;
    // Where the note goes in a pane of that size.
    QRect noteRect(int width, int height) const;
    void layoutNote();
    // Counts the week's entries without a known activity again.
    void recountLeftOut();

    // The days' last capture moments, read on a worker for one click of
    // "Calculate Durations".
    struct DayEndLookup {
        QDate week;
        QHash<QDate, std::optional<QDateTime>> ends;
    };
    std::shared_ptr<DayEndLookup> m_dayEndLookup;
    // Fills in the durations from the days' last capture moments.
    void calculateDurations(const QHash<QDate, std::optional<QDateTime>>& dayEnds);
};
