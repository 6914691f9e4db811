#pragma once
#include "ui/ScrollSteps.h"
#include "ui/WindowSupport.h"
#include "platform/db/SQLiteDatabase.h"

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QTimer;
class QWheelEvent;
class EntryBrowserToolbar;
class ksEntryBrowserHeader;
class ksEntryBrowserPublish;
class ksEntryBrowserRow;
namespace ui {
class Anchors;
class SegmentedControl;
} // namespace ui

// The entry browser: the time entries of one week, chosen by year, month and
// week, one editable row per entry under a column header and above the
// publish pane. One window at a time, reached through Instance().
class ksEntryBrowser : public QMainWindow {
    Q_OBJECT
public:
    // The open entry browser, or a new one (created and shown).
    static ksEntryBrowser* Instance();
    // The open entry browser, or nullptr.
    static ksEntryBrowser* Existing();
    // The tray command "Show Entry Browser": the window, in front.
    static ksEntryBrowser* ShowEntryBrowser();

    // Where the window opens on a main screen of that size: a quarter in from
    // the left and the top, half as wide and half as high.
    static QRect OpenBounds(const QSize& screen);

    QColor bgColor;
    QColor bgFooterColor;
    QColor bgHeaderColor;
    QColor fgColor;
    QPointer<ksEntryBrowserHeader> Header;
    QPointer<ksEntryBrowserPublish> Publish;
    QList<ksEntryBrowserRow*> Rows;
    bool Updating = false;
    platform::db::RecordSetPtr WeekRows;

    // Fills the year, month and week pop-ups; afterwards no week is chosen.
    // The year list is read again only when the entries changed, the month
    // list also when another year is chosen. Returns at once when called
    // while it runs.
    void RefreshDateLists();
    // Reads the chosen week's entries into WeekRows (kept when the store fails).
    void QueryWeek();
    // Rebuilds header, rows and publish pane from WeekRows. The first
    // kRowsPerStep rows are made at once, the others in steps of as many
    // from the event loop, so that a long week never holds the window up.
    void DisplayWeek();
    // Makes the rows of the shown week not made yet, at once: for code that
    // reads every row.
    void FinishRows();
    // True while rows of the shown week are still to be made.
    bool RowsPending() const { return m_fillNext >= 0; }
    // Places the rows for the scroll bar's value.
    void DoScroll();
    // Fits the scroll bar to the space above the publish pane; a content
    // bottom above 0 becomes its maximum.
    void UpdateScrollbar(qint64 contentBottom);
    // Saves every row that shows what time.db does not hold: an edit not yet
    // taken by a focus loss, and each row whose save failed. Once a lock held
    // by another program refuses one, the others are not tried (each try
    // would wait for it again). Run before the window closes, another week
    // is shown, the week is published and the program quits. Returns the
    // rows still not saved.
    QList<ksEntryBrowserRow*> SaveUnsavedRows();
    // Saves the rows before the shown week is published; false when one of
    // them still cannot be saved, after telling the user that the week was
    // not published and why: what would be sent is not what the window shows.
    bool SaveRowsForPublishing();
    // "the entry for Tuesday 9:30 could not be saved: the disk is full",
    // naming each row (the reason of the first that has one).
    static QString UnsavedText(const QList<ksEntryBrowserRow*>& rows);
    // Gives the header and the publish pane the current colours.
    void AppearanceChanged();
    // Scrolls the rows for a turn of the wheel over the list (the rows, the
    // gaps between them, the header or the scroll bar); nothing while the
    // rows fit and the bar is hidden.
    void ScrollByWheel(const QWheelEvent& e);
    bool DoKey(const QString& key) { return false; }

    // The window's content area above the publish pane: the pop-ups, the
    // header, the rows and their scroll bar are placed in it. It lies on a
    // body that scrolls only in a window smaller than kNarrowestContent.
    QWidget* content() const { return m_content; }
    // The strip along the window's bottom that holds the publish pane: it
    // never scrolls, so the pane stays in view.
    QWidget* publishRow() const { return m_publishRow; }
    // Gives the strip the height the publish pane needs at its width (a
    // line more where the pane's note has no room beside its controls).
    void FitPublishRow();
    QLineEdit* txtNavKeys() const { return m_txtNavKeys; }
    QComboBox* popYear() const { return m_popYear; }
    QComboBox* popMonth() const { return m_popMonth; }
    QComboBox* popWeek() const { return m_popWeek; }
    QLabel* lblFilename() const { return m_lblFilename; }
    QLabel* lblDisplay() const { return m_lblDisplay; }
    ui::SegmentedControl* tbNavButtons() const { return m_tbNavButtons; }
    EntryBrowserToolbar* EntryBrowserToolbar1() const { return m_toolbar; }
    QScrollBar* ScrollBar1() const { return m_scrollBar; }
    QLabel* lblNoSelection() const { return m_lblNoSelection; }
    // The layer that holds the rows: it covers the content area, with the
    // rows in its coordinates, and shows only the list's band between the
    // header and the publish pane (left of the scroll bar).
    QWidget* rowArea() const { return m_rowArea; }
    // The band the rows show in, in content coordinates.
    QRect RowBand() const;
    const ui::MenuHandlers& menuHandlers() const { return m_menuHandlers; }

    static constexpr int kHeaderHeight = 50;
    static constexpr int kRowHeight = 25;
    static constexpr int kRowGap = 10;
    static constexpr int kPublishHeight = 52;
    static constexpr int kRowsPerStep = 20;
    // The smallest content the window keeps before its body scrolls: every
    // column of a row in view with the entry and activity columns narrowed
    // (ksEntryBrowserHeader.h), the pop-ups, the header and three rows.
    static const QSize kNarrowestContent;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

public:
    ~ksEntryBrowser() override;

private:
    ksEntryBrowser();
    void createControls();
    void eventOpen();
    void refreshColors();
    void contentResized();
    void popYear_Change();
    void popWeek_Change();
    void reportQueryError();
    // A row's save ended: a save that worked may be followed by the rows
    // whose saves failed; a failure is told once while it lasts.
    void rowSaveEnded(ksEntryBrowserRow* row, bool alone);
    void saveFailedRows();
    void tellFailure(ksEntryBrowserRow* row);
    // Unsaved rows about to go (the window closing, another week shown):
    // true when they may go. The user is asked; a shutdown asks no one. What
    // goes is written to the log, so that it can be typed again.
    bool letUnsavedGo(const QList<ksEntryBrowserRow*>& rows, bool closing);
    void logUnsaved(const QList<ksEntryBrowserRow*>& rows, const QString& why);
    void closeRows();
    // Makes up to count more rows of WeekRows.
    void addRows(qsizetype count);
    void addRowsStep();
    void deleteOldRows(qsizetype count);
    void fitRowArea();
    void fitStartNote();
    void scrollIntoView(QWidget* focused);

    QWidget* m_content = nullptr;
    ui::Anchors* m_anchors = nullptr;
    QLineEdit* m_txtNavKeys = nullptr;
    QComboBox* m_popYear = nullptr;
    QComboBox* m_popMonth = nullptr;
    QComboBox* m_popWeek = nullptr;
    QLabel* m_lblFilename = nullptr;
    QLabel* m_lblDisplay = nullptr;
    ui::SegmentedControl* m_tbNavButtons = nullptr;
    EntryBrowserToolbar* m_toolbar = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    QLabel* m_lblNoSelection = nullptr;
    QWidget* m_rowArea = nullptr;
    QWidget* m_publishRow = nullptr;
    ui::Anchors* m_publishAnchors = nullptr;
    ui::WheelSteps m_wheelSteps;
    // The rows still to be made: the next record's index (-1: none) and top.
    QTimer* m_rowFill = nullptr;
    qsizetype m_fillNext = -1;
    int m_fillTop = 0;
    // Rows of the week shown before, hidden, still to be deleted.
    QList<ksEntryBrowserRow*> m_oldRows;
    ui::MenuHandlers m_menuHandlers;
    // What the year and month lists were read for: the entries' data stamp
    // and the year whose months are listed.
    bool m_listsFilled = false;
    QString m_listsStamp;
    QString m_monthsYear;
    // Set while the window saves several rows itself: the rows' own save
    // ends are not told one by one.
    bool m_savingRows = false;
    // The failure the user was last told of; empty once every row is saved.
    QString m_toldFailure;
    // The week the rows show (its tag in popWeek).
    QVariant m_shownWeek;

    static QPointer<ksEntryBrowser> s_instance;
    friend class EntryBrowserContent;
    friend class EntryBrowserRowArea;
};
