#pragma once
#include "prefs/PrefsRecords.h"
#include "propgrid/MarloxPropertyList.h"
#include "ui/WindowSupport.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ksPublishTranslation;
namespace ui { class Anchors; }

// The preferences window: capture and general settings, the activities with
// their job mappings, and the publish destinations with their settings. Every
// change is stored through the engine as soon as it is made; there is no OK or
// Cancel step. One instance at a time, reached through Instance().
class ksPreferences : public QWidget {
    Q_OBJECT
public:
    // The accessor: the open window, or a new one (built, opened and shown).
    static ksPreferences* Instance();
    // The open window, or nullptr; never creates one.
    static ksPreferences* Existing();

    // How a secret destination setting is asked for: a prompt with password
    // echo; the answer, or the empty text on Cancel. Tests replace it.
    using SecretPrompt = std::function<QString(const QString& prompt, QWidget* parent)>;
    static SecretPrompt setSecretPrompt(SecretPrompt prompt);

    // ---- control accessors
    QTabWidget* TabPanel1() const { return m_TabPanel1; }
    QCheckBox* chkLaunchAtLogin() const { return m_chkLaunchAtLogin; }
    QLabel* Label11() const { return m_Label11; }
    QLineEdit* txtQuality() const { return m_txtQuality; }
    QLabel* lblSpaceNeeded() const { return m_lblSpaceNeeded; }
    QLineEdit* txtCleanupDays() const { return m_txtCleanupDays; }
    QLabel* Label9() const { return m_Label9; }
    QLabel* Label8() const { return m_Label8; }
    QLabel* Label3() const { return m_Label3; }
    QLabel* Label2() const { return m_Label2; }
    QLineEdit* txtInterval() const { return m_txtInterval; }
    QLabel* Label1() const { return m_Label1; }
    QLabel* Label7() const { return m_Label7; }
    QLabel* Label10() const { return m_Label10; }
    QLabel* Label12() const { return m_Label12; }
    QLabel* Label14() const { return m_Label14; }
    QComboBox* popWeekStart() const { return m_popWeekStart; }
    QLabel* Label15() const { return m_Label15; }
    QFrame* Rectangle1() const { return m_Rectangle1; }
    QToolButton* btnAddActivity() const { return m_btnAddActivity; }
    QToolButton* btnRemoveActivity() const { return m_btnRemoveActivity; }
    QToolButton* btnActivityActions() const { return m_btnActivityActions; }
    QTreeWidget* lstActivities() const { return m_lstActivities; }
    QCheckBox* chkActPublish() const { return m_chkActPublish; }
    QLabel* lblPublishTranslations() const { return m_lblPublishTranslations; }
    QLabel* Label16() const { return m_Label16; }
    QComboBox* popRoundTo() const { return m_popRoundTo; }
    QLabel* Label17() const { return m_Label17; }
    QTreeWidget* lstPublishTargets() const { return m_lstPublishTargets; }
    QFrame* Rectangle2() const { return m_Rectangle2; }
    QToolButton* btnRemovePublishTarget() const { return m_btnRemovePublishTarget; }
    QToolButton* btnPublishTargetActions() const { return m_btnPublishTargetActions; }
    QTreeWidget* lstTargetSettings() const { return m_lstTargetSettings; }
    QCheckBox* chkCheckForUpdates() const { return m_chkCheckForUpdates; }
    QPushButton* btnCheckNow() const { return m_btnCheckNow; }
    QToolButton* btnAddPublishTarget() const { return m_btnAddPublishTarget; }
    QCheckBox* chkAppAnalyticsEnabled() const { return m_chkAppAnalyticsEnabled; }
    QLineEdit* txtFocus() const { return m_txtFocus; }
    QComboBox* cbAddTargetType() const { return m_cbAddTargetType; }
    QPushButton* btnAddPublishTarget2() const { return m_btnAddPublishTarget2; }
    QLabel* Label13() const { return m_Label13; }
    // The parked property grid of an earlier design: out of sight, never
    // filled, and out of the keyboard order.
    MarloxPropertyList* lstPublishTargets_old() const { return m_lstPublishTargets_old; }

    // The Visible property of a control of the tab panel: whether it shows
    // while its page is the one shown (the panel hides the other pages).
    bool controlVisible(const QWidget* control) const;

    bool Loading = true;
    QList<ksPublishTranslation*> PublishTranslations;

    // ---- handlers (public so that tests and other windows can drive them)
    void TabPanel1_Change();
    void chkLaunchAtLogin_Action();
    void chkLaunchAtLogin_Open();
    void txtQuality_LostFocus();
    void txtCleanupDays_LostFocus();
    void txtInterval_LostFocus();
    void popWeekStart_Change();
    void btnAddActivity_Action();
    void btnRemoveActivity_Action();
    bool btnActivityActions_ConstructContextualMenu(QMenu* base, int x, int y);
    void lstActivities_Change();
    void chkActPublish_Action();
    void popRoundTo_Change();
    void lstPublishTargets_Change();
    void btnRemovePublishTarget_Action();
    void lstTargetSettings_DoubleClick();
    void chkCheckForUpdates_Action();
    void btnCheckNow_Action();
    void btnAddPublishTarget_Action();
    void chkAppAnalyticsEnabled_Action();
    void cbAddTargetType_Open();
    void lstPublishTargets_old_ValueChange(MarloxPropertyList* grid, PropertyListChild* row, const QString& value);
    const ui::MenuHandlers& menuHandlers() const { return m_menuHandlers; }

    // ---- the window's methods
    void ActivitiesFromJson(const QString& json);
    QString ActivitiesToJson();
    void AppearanceChanged();
    void CalculateStorageRequirements();
    void DisplayActivity(const prefs::ActivityPtr& activity);
    void DisplayTarget(const prefs::PublishTargetPtr& target);
    void DoAddActivity(const QString& unused);
    void DoAddPublishTarget(const QString& defaultName);
    void PublishTargetsFromJson(const QString& json);
    QString PublishTargetsToJson();
    void SaveActivities();
    void SavePublishTargets();

    // The records of the rows, in row order.
    QList<prefs::ActivityPtr> activities() const;
    QList<prefs::PublishTargetPtr> publishTargets() const;
    prefs::ActivityPtr selectedActivity() const;
    prefs::PublishTargetPtr selectedPublishTarget() const;
    // Selects the row (nullptr: no row); the list's change handler follows.
    static void selectRow(QTreeWidget* list, int row);

    // The text shown for a secret setting's value.
    static QString MaskedValue(const QVariant& value);

    static constexpr int kDesignWidth = 558;
    static constexpr int kDesignHeight = 515;
    // The smallest height at which every page still shows its controls.
    static constexpr int kMinimumHeight = 420;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ksPreferences();
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void AddMenuHandlers();
    bool Event_CancelClose();
    void Event_Close();
    void Event_Open();

    // Places a control on a page of the tab panel (page -1: on the window).
    void placeOnPage(QWidget* control, int page, const QRect& designRect);
    // Locks the controls to the window's edges for resizing.
    void anchorControls();
    void setControlVisible(QWidget* control, bool visible);
    // Shows the next (step 1) or previous (step -1) page, going round.
    void stepPage(int step);
    void applyPageVisibility();
    void numberFieldLostFocus(QLineEdit* field, qint64 low, qint64 high, const QString& action);
    void sendEvent(const QString& action, const QString& value, const QString& label) const;
    void closeTranslationRows();
    QString askSecret(const QString& prompt);
    // Removes the selected row after the confirmation; false when none.
    bool removeSelectedRow(QTreeWidget* list, const QString& question);

    ui::Anchors* m_anchors = nullptr;
    QWidget* m_body = nullptr; // holds the controls
    QTabWidget* m_TabPanel1 = nullptr;
    QCheckBox* m_chkLaunchAtLogin = nullptr;
    QLabel* m_Label11 = nullptr;
    QLineEdit* m_txtQuality = nullptr;
    QLabel* m_lblSpaceNeeded = nullptr;
    QLineEdit* m_txtCleanupDays = nullptr;
    QLabel* m_Label9 = nullptr;
    QLabel* m_Label8 = nullptr;
    QLabel* m_Label3 = nullptr;
    QLabel* m_Label2 = nullptr;
    QLineEdit* m_txtInterval = nullptr;
    QLabel* m_Label1 = nullptr;
    QLabel* m_Label7 = nullptr;
    QLabel* m_Label10 = nullptr;
    QLabel* m_Label12 = nullptr;
    QLabel* m_Label14 = nullptr;
    QComboBox* m_popWeekStart = nullptr;
    QLabel* m_Label15 = nullptr;
    QFrame* m_Rectangle1 = nullptr;
    QToolButton* m_btnAddActivity = nullptr;
    QToolButton* m_btnRemoveActivity = nullptr;
    QToolButton* m_btnActivityActions = nullptr;
    QTreeWidget* m_lstActivities = nullptr;
    QCheckBox* m_chkActPublish = nullptr;
    QLabel* m_lblPublishTranslations = nullptr;
    QLabel* m_Label16 = nullptr;
    QComboBox* m_popRoundTo = nullptr;
    QLabel* m_Label17 = nullptr;
    QTreeWidget* m_lstPublishTargets = nullptr;
    QFrame* m_Rectangle2 = nullptr;
    QToolButton* m_btnRemovePublishTarget = nullptr;
    QToolButton* m_btnPublishTargetActions = nullptr;
    QTreeWidget* m_lstTargetSettings = nullptr;
    QCheckBox* m_chkCheckForUpdates = nullptr;
    QPushButton* m_btnCheckNow = nullptr;
    QToolButton* m_btnAddPublishTarget = nullptr;
    QCheckBox* m_chkAppAnalyticsEnabled = nullptr;
    QLineEdit* m_txtFocus = nullptr;
    QComboBox* m_cbAddTargetType = nullptr;
    QPushButton* m_btnAddPublishTarget2 = nullptr;
    QLabel* m_Label13 = nullptr;
    MarloxPropertyList* m_lstPublishTargets_old = nullptr;

    struct PageControl {
        int page = -1;
        bool visible = true;
    };
    QHash<const QWidget*, PageControl> m_pageControls;
    ui::MenuHandlers m_menuHandlers;
    int m_focusOutsSeen = 0;

    static QPointer<ksPreferences> s_instance;
};
