#pragma once
#include "browser/BrowserToolbar.h"
#include "browser/ksMomentPicture.h"
#include "browser/ksTimelineSlider.h"
#include "capture/ImageSet.h"
#include "ui/WindowSupport.h"

#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QMainWindow>
#include <QPointer>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
namespace ui {
class Anchors;
class SegmentedControl;
} // namespace ui

// The screenshot browser: the capture moments of one chosen day, one at a
// time, scaled into the window; stepping, playing and jumping through them;
// and the time entry of the moment shown. One instance at a time.
class ksBrowser : public QMainWindow {
    Q_OBJECT
public:
    // The open browser window, or a new one (built, opened and shown).
    static ksBrowser* Instance();
    // The open browser window, or nullptr.
    static ksBrowser* Existing();
    ~ksBrowser() override;
    // Shows the window in front.
    void Show();

    // What "Manage Activities..." opens: the preferences window on its
    // activities tab. The program sets it; unset, the choice only puts the
    // pop-up back.
    static std::function<void()> ShowActivitiesPreferences;

    // ---- members
    QDateTime ImageDateTime; // invalid: no moment loaded
    qint64 ImageIndex = 0;
    QVector<ImageSet> Images; // [0] is an empty slot once a day is listed
    qint64 OldActivityIdx = -1;
    QVector<ksMomentPicture> OriginalImages;
    qint64 ShowDisplay = 0;
    bool UpdatingEntry = false;

    // ---- controls
    QLabel* ImageView() const { return m_ImageView; }
    QLabel* lblNoScreenshots() const { return m_lblNoScreenshots; }
    QComboBox* popYear() const { return m_popYear; }
    QPushButton* btnPrevious() const { return m_btnPrevious; }
    QPushButton* btnNext() const { return m_btnNext; }
    QComboBox* popMonth() const { return m_popMonth; }
    QComboBox* popDay() const { return m_popDay; }
    QPushButton* btnNextFaster() const { return m_btnNextFaster; }
    QPushButton* btnNextVeryFast() const { return m_btnNextVeryFast; }
    QPushButton* btnPreviousVeryFast() const { return m_btnPreviousVeryFast; }
    QPushButton* btnPreviousFaster() const { return m_btnPreviousFaster; }
    QComboBox* popDisplay() const { return m_popDisplay; }
    QToolButton* btnPlay() const { return m_btnPlay; }
    QTimer* tPlay() const { return m_tPlay; }
    QLabel* lblDisplay() const { return m_lblDisplay; }
    QLabel* lblFilename() const { return m_lblFilename; }
    BrowserToolbar* BrowserToolbar1() const { return m_BrowserToolbar1; }
    ui::SegmentedControl* tbNavButtons() const { return m_tbNavButtons; }
    QLineEdit* txtFocus() const { return m_txtFocus; }
    QLineEdit* txtNavKeys() const { return m_txtNavKeys; }
    QLineEdit* txtEntry() const { return m_txtEntry; }
    QLineEdit* txtDuration() const { return m_txtDuration; }
    QLabel* Label1() const { return m_Label1; }
    QLabel* Label2() const { return m_Label2; }
    QLabel* Label3() const { return m_Label3; }
    ksTimelineSlider* TimelineSlider() const { return m_TimelineSlider; }
    QComboBox* popActivity() const { return m_popActivity; }
    const ui::MenuHandlers& menuHandlers() const { return m_menuHandlers; }

    // ---- menu items: the item of that name anywhere in the window's menu
    // bar (a menu as its menu action), nullptr when the bar has none of that
    // name. Throws platform::NilObjectException without a menu bar.
    QAction* MenuItem(const QString& name) const;
    QAction* EditMenu() const { return MenuItem(QStringLiteral("EditMenu")); }
    QAction* EditSelectAll() const { return MenuItem(QStringLiteral("EditSelectAll")); }
    QAction* EditSeparator2() const { return MenuItem(QStringLiteral("EditSeparator2")); }
    QAction* EditClear() const { return MenuItem(QStringLiteral("EditClear")); }
    QAction* EditPaste() const { return MenuItem(QStringLiteral("EditPaste")); }
    QAction* EditCopy() const { return MenuItem(QStringLiteral("EditCopy")); }
    QAction* EditCut() const { return MenuItem(QStringLiteral("EditCut")); }
    QAction* EditSeparator1() const { return MenuItem(QStringLiteral("EditSeparator1")); }
    QAction* EditUndo() const { return MenuItem(QStringLiteral("EditUndo")); }
    QAction* FileMenu() const { return MenuItem(QStringLiteral("FileMenu")); }
    QAction* CloseWindow() const { return MenuItem(QStringLiteral("CloseWindow")); }

    // ---- control events
    void popYear_Change();
    void btnPrevious_Action();
    void btnNext_Action();
    void popMonth_Change();
    void popDay_Change();
    void btnNextFaster_Action();
    void btnNextVeryFast_Action();
    void btnPreviousVeryFast_Action();
    void btnPreviousFaster_Action();
    void popDisplay_Change();
    // A row chosen in the display pop-up, also the row it already shows.
    void popDisplay_Activated(int row);
    void btnPlay_Action();
    void tPlay_Action();
    void tbNavButtons_Action(int index);
    bool txtNavKeys_KeyDown(const QString& key);
    bool txtEntry_KeyDown(const QString& key);
    void txtEntry_LostFocus();
    bool txtDuration_KeyDown(const QString& key) { return txtEntry_KeyDown(key); }
    void txtDuration_LostFocus();
    void TimelineSlider_ValueChange();
    void popActivity_Change();
    bool ImageView_MouseDown();
    bool Event_KeyDown(const QString& key);
    void Event_Activate();
    void Event_Resizing();
    void Event_Resized();

    // ---- operations
    void AppearanceChanged();
    bool DoJumpTo(const QDateTime& date, const QString& text);
    bool DoKey(const QString& key);
    void DoSaveEntry();
    // The moments (their keys, "2024-03-07 09:30:00") of entries the time
    // database refused, oldest first: each is written under its own moment
    // by the next save that works.
    QStringList UnsavedEntryKeys() const { return m_unsaved.keys(); }
    // Before the program quits: writes what is still unsaved. When something
    // still cannot be written the user is asked whether to quit all the same
    // (askUser; false: stay) or, at a shutdown, the log says what is lost.
    bool SaveBeforeQuit(bool askUser);
    // width x height in the view's own pixels, composed at devicePixelRatio.
    QImage DrawImageSet(qint64 width, qint64 height, qreal devicePixelRatio = 1.0);
    QString GetCurrentImage(qint64 index);
    void GetImage();
    bool GoNext();
    bool GoNextVeryFast();
    bool GoPrev();
    bool GoPrevVeryFast();
    void RefreshDateLists();
    // The date lists after a clean-up pass deleted days; the day on show
    // stays, with its pictures, while it still exists.
    void RefreshDateListsAfterCleanup();
    void RefreshImage(bool withEntry);
    void RefreshImageList();
    static QImage ScaleImage(const QImage& source, qint64 maxWidth, qint64 maxHeight);

    // The display the shown moment is drawn with: ShowDisplay while the
    // moment has that display, else 0 (all of its displays).
    qint64 ShownDisplay() const;
    // Whether the picture of the moment a key stepped to is still to be made.
    bool PicturePending() const { return m_pictureWanted; }
    // How many moment pictures the window has composed so far.
    qint64 PicturesMade() const { return m_picturesMade; }

    // Whether the light or the dark pictures are in force (the palette's
    // window colour).
    static bool IsDarkMode();
    // The framework's key text of a key press: the control codes of the
    // arrow, page and escape keys, else the typed text.
    static QString KeyText(int qtKey, const QString& text);

    // Once-per-run records of the analytics events (tests).
    static void ResetOnceOnlyRecordsForTesting();

    // The top row: where the timeline starts, the least width at which it is
    // usable beside the pop-ups (else it takes a row of its own), and where
    // the picture starts below one row.
    static constexpr int kTimelineLeft = 237;
    static constexpr int kTimelineMinimumWidth = 220;
    static constexpr int kImageTop = 40;
    static constexpr int kRowGap = 4;
    // The entry field's least width before the activity pop-up gives up some
    // of its own (down to its least width) in a window narrower than designed.
    static constexpr int kEntryMinimumWidth = 160;
    static constexpr int kActivityMinimumWidth = 120;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ksBrowser();
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    void BindEvents();
    void ImageView_Open();
    void BrowserToolbar1_Open();
    void popActivity_Open();
    void popActivity_Close();
    void Event_Open();

    void stepBy(qint64 delta);
    bool goTo(qint64 delta);
    // A step by a key: the position, the time and the entry follow at once;
    // the picture is made once the keys already waiting are handled, so that
    // a held key never queues a picture per press.
    bool keyStep(qint64 delta);
    // What names the moment at ImageIndex: the display pop-up's rows, the
    // timeline, the position label and ImageDateTime.
    void showPosition();
    void fillDisplayRows(const ImageSet& set);
    // Makes the picture a key step wants once the input waiting is handled.
    void requestPicture();
    // Whether the user has typed into the entry or duration field since the
    // entry was loaded or saved.
    bool entryChanged() const;
    // Saves the entry when the user changed it: called before anything shows
    // another moment, reloads the fields or closes the window.
    void saveChangedEntry();
    // The stored duration (hours) of the entry of that moment, 0 without one;
    // none when time.db cannot be read.
    std::optional<double> storedDuration(const QDateTime& moment);
    // Refills the year, month and day pop-ups from the folder tree. Each keeps
    // its row index, or, with wanted texts (year, month, day), selects the row
    // of that text; false when one of them is not listed (the pop-ups below it
    // are then filled for what is selected).
    bool fillDateMenus(const QStringList& wanted);
    // Places the top row for the current width: the pop-ups at the right edge
    // and the "Display:" label beside them, the timeline in the room left.
    void layoutTopRow();
    void layoutBottomRow();
    void showNoScreenshots();
    void setPlaySegmentIcon(bool playing);
    void stopPlay();
    void centreNoScreenshots();
    void sendEvent(const QString& action, const QString& value, const QString& label);
    void log(const QString& message);

    QLabel* m_ImageView = nullptr;
    QLabel* m_lblNoScreenshots = nullptr;
    QComboBox* m_popYear = nullptr;
    QPushButton* m_btnPrevious = nullptr;
    QPushButton* m_btnNext = nullptr;
    QComboBox* m_popMonth = nullptr;
    QComboBox* m_popDay = nullptr;
    QPushButton* m_btnNextFaster = nullptr;
    QPushButton* m_btnNextVeryFast = nullptr;
    QPushButton* m_btnPreviousVeryFast = nullptr;
    QPushButton* m_btnPreviousFaster = nullptr;
    QComboBox* m_popDisplay = nullptr;
    // The display pop-up's designed distance from the right edge (the top
    // row's layout moves it into the timeline's row of a window too narrow).
    int m_popDisplayRightMargin = 0;
    QToolButton* m_btnPlay = nullptr;
    QTimer* m_tPlay = nullptr;
    QLabel* m_lblDisplay = nullptr;
    QLabel* m_lblFilename = nullptr;
    BrowserToolbar* m_BrowserToolbar1 = nullptr;
    ui::SegmentedControl* m_tbNavButtons = nullptr;
    QLineEdit* m_txtFocus = nullptr;
    QLineEdit* m_txtNavKeys = nullptr;
    QLineEdit* m_txtEntry = nullptr;
    QLineEdit* m_txtDuration = nullptr;
    QLabel* m_Label1 = nullptr;
    QLabel* m_Label2 = nullptr;
    QLabel* m_Label3 = nullptr;
    ksTimelineSlider* m_TimelineSlider = nullptr;
    QComboBox* m_popActivity = nullptr;

    QWidget* m_content = nullptr;
    ui::Anchors* m_anchors = nullptr;
    ui::MenuHandlers m_menuHandlers;
    std::shared_ptr<const ksTimelineMoments> m_momentsView;
    bool m_opened = false;
    bool m_restoringActivity = false;
    bool m_savingEntry = false;
    // The moment whose entry the entry fields hold (invalid: none loaded).
    QDateTime m_entryKey;
    // The duration the fields were filled with (none: time.db could not be read).
    std::optional<double> m_loadedHours;

    // An entry the time database refused (a full disk, a lock held by
    // another program), kept under its moment's key until a save writes it.
    struct UnsavedEntry {
        qint64 activityId = 0;
        QString text;
        QString durationText; // as the field showed it
        std::optional<double> hours; // none: the stored one, not readable when typed
    };
    QMap<QString, UnsavedEntry> m_unsaved;
    QString m_saveFailure;    // why the last write failed, in the user's words
    QString m_toldFailure;    // the failure the user was told of; empty: none
    QPointer<QWidget> m_focusAfterBox; // where the user was typing when that box came
    // Writes every unsaved entry, first the one of that key; stops at the
    // first refusal. A retry while the user knows of the fault waits only
    // briefly for a lock, unless patient; so does every try at a shutdown.
    // True when nothing is left unsaved.
    bool writeUnsaved(const QString& first, bool patient);
    // "The entry for 9:30" / "The entries for 9:30 and 9:31".
    QString unsavedMomentsText() const;
    // Closing or quitting with entries unsaved: asks (true: go on), or logs
    // what is lost when no one can be asked.
    bool mayLoseUnsaved(bool askUser, bool quitting);
    void logLostEntries();

    // The last composed picture, so a redraw at an unchanged size, moment and
    // device pixel ratio scales nothing.
    struct ComposedKey {
        const void* pictures = nullptr;
        qint64 index = -1, display = 0, width = -1, height = -1, generation = -1;
        qreal devicePixelRatio = 0;
        bool operator==(const ComposedKey&) const = default;
    };
    ComposedKey m_composedKey;
    qint64 m_pictureGeneration = 0;
    // A key step's picture is wanted, and the call that makes it is queued.
    bool m_pictureWanted = false;
    bool m_pictureQueued = false;
    qint64 m_picturesMade = 0;

    static bool s_dateListsRunning;
    static bool s_sliderBusy;
    static QPointer<ksBrowser> s_instance;
};
