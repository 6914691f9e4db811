#pragma once
#include "prefs/PrefsBundles.h"
#include "prefs/PrefsRecords.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

// One job mapping row: maps an activity to a job of one publish destination,
// chosen from the destination bundle's job list ("entry:listJobs") in a
// pop-up, or typed into a text field when the bundle lists no jobs.
class ksPublishTranslation : public QWidget {
    Q_OBJECT
public:
    explicit ksPublishTranslation(QWidget* parent);

    QLabel* lblLabel() const { return m_lblLabel; }
    QLineEdit* txtValue() const { return m_txtValue; }
    QComboBox* popMenu() const { return m_popMenu; }
    QTimer* tJobListTimer() const { return m_timer; }

    prefs::ActivityPtr Activity;
    QString PublishTargetName;
    QString PublishTargetBundle;
    QVariant Value;
    prefs::JobListRunPtr BundleThread;
    bool Loading = false;
    bool UpdatingEntry = false;
    // Stores every activity; set by the window that shows the row.
    std::function<void()> saveActivities;

    // Shows the pop-up (the bundle lists jobs) or the text field.
    void showJobList(bool popup);
    // Starts the row's content; called once, with Loading set.
    void Load();
    void SaveValue(const QString& value);

    void txtValue_LostFocus();
    void popMenu_Change();
    void tJobListTimer_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void showTextField();

    QLabel* m_lblLabel = nullptr;
    QLineEdit* m_txtValue = nullptr;
    QComboBox* m_popMenu = nullptr;
    QTimer* m_timer = nullptr;
};
