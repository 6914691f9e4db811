#pragma once
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollBar;

namespace ui {
class Anchors;
}

// A small canvas that shows a picture as its backdrop and reports presses and
// double clicks. The date picker's header canvases are of this kind.
class ccDateCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ccDateCanvas(QWidget* parent = nullptr);
    void setBackdrop(const QImage& picture);
    const QImage& Backdrop() const { return m_backdrop; }

Q_SIGNALS:
    void MouseDown(int x, int y);
    void DoubleClick(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage m_backdrop;
};

// One day cell of the month grid. Its name holds the day number it shows; the
// day number is drawn into its backdrop. A cell of the neighbouring months is
// marked not enabled but still reports clicks, so that a click on it can move
// the picker to that month.
class ccDateLC : public ccDateCanvas {
    Q_OBJECT
public:
    ccDateLC(int index, QWidget* parent);
    int Index() const { return m_index; }
    const QString& Name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    bool DayEnabled() const { return m_dayEnabled; }
    void setDayEnabled(bool enabled) { m_dayEnabled = enabled; }

private:
    int m_index;
    QString m_name = QStringLiteral("LC");
    bool m_dayEnabled = true;
};

// Month-calendar date picker: one month as 6 x 7 day cells (Monday first) under
// the weekday names, with canvases to step by month and by year and to return
// to the current month. The host sets OpenDate (or leaves it unset for today),
// calls DidShow once and reads PickedDate.
class ccDate : public QWidget {
    Q_OBJECT
public:
    // The displayed month as one number: (year - 1980) * 12 + (month - 1).
    static constexpr int kMinMonthIndex = 0;                   // January 1980
    static constexpr int kMaxMonthIndex = (2099 - 1980) * 12 + 11;  // December 2099
    static int MonthIndexOf(const QDate& date) { return (date.year() - 1980) * 12 + (date.month() - 1); }

    explicit ccDate(QWidget* parent = nullptr);
    ~ccDate() override;

    // Input: the date to open on; DidShow takes it over and unsets it.
    std::optional<QDateTime> OpenDate;
    // True once a day has been double-clicked; nothing sets it back.
    bool meclose = false;

    // Opens the picker on OpenDate, or on today when it is unset.
    void DidShow();
    // The picked date. Picking a day changes its day, month and year only; its
    // time of day stays as it came in through OpenDate.
    const QDateTime& PickedDate() const { return m_pickedDate; }

    // The localised name lists: an empty first item, then Monday to Sunday, or
    // January to December, separated by commas.
    static const QString& daylangage(QStringView language = {});
    static const QString& monthlangage(QStringView language = {});

    // Child controls.
    QLabel* lblMonth() const { return m_lblMonth; }
    QLabel* lblday(int column) const { return m_lblday[column]; }  // 0 = Monday
    ccDateCanvas* lblYear_Prev() const { return m_lblYear_Prev; }
    ccDateCanvas* lblMonth_Prev() const { return m_lblMonth_Prev; }
    ccDateCanvas* lblToday() const { return m_lblToday; }
    ccDateCanvas* lblMonth_Next() const { return m_lblMonth_Next; }
    ccDateCanvas* lblYaer_Next() const { return m_lblYaer_Next; }
    ccDateLC* LC(int index) const { return m_LC[index]; }
    QScrollBar* ScrollBar1() const { return m_scrollBar1; }
    QLabel* lblDate() const { return m_lblDate; }

    // What the last drawing left: the range of cells that hold the displayed
    // month, and the displayed month and year.
    int PreviousMonth() const { return m_previousMonth; }
    int NextMonth() const { return m_nextMonth; }
    int PickedDay() const { return m_pickedDay; }
    int PickedMonth() const { return m_pickedMonth; }
    int PickedYear() const { return m_pickedYear; }
    const QDate& DateDuJour() const { return m_dateDuJour; }
    const QDate& WorkingDate() const { return m_now; }
    const QStringList& Days() const { return m_days; }
    const QStringList& Months() const { return m_months; }

    // The handlers of the child controls' events.
    bool lblYear_Prev_MouseDown();
    bool lblMonth_Prev_MouseDown();
    bool lblToday_MouseDown();
    bool lblMonth_Next_MouseDown();
    bool lblYaer_Next_MouseDown();
    bool LC_MouseDown(ccDateLC* cell);
    void LC_DoubleClick(ccDateLC* cell);

Q_SIGNALS:
    // Raised by a double click on a day cell, with the picked date.
    void NewDate(const QDateTime& pickedDate);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void Event_Open();
    void SizeMonthCaption();
    void ScrollBar1_ValueChanged();
    void CalendarPicker_draw_Select_Canvas();
    void setPickedDay(const QDate& date);

    ui::Anchors* m_anchors = nullptr;
    QLabel* m_lblMonth = nullptr;
    QLabel* m_lblday[7] = {};
    ccDateCanvas* m_lblYear_Prev = nullptr;
    ccDateCanvas* m_lblMonth_Prev = nullptr;
    ccDateCanvas* m_lblToday = nullptr;
    ccDateCanvas* m_lblMonth_Next = nullptr;
    ccDateCanvas* m_lblYaer_Next = nullptr;
    ccDateLC* m_LC[42] = {};
    QScrollBar* m_scrollBar1 = nullptr;
    QLabel* m_lblDate = nullptr;
    QImage m_backdrop;

    QDate m_dateDuJour;
    QStringList m_days = QStringList(8);
    QStringList m_months = QStringList(13);
    int m_nextMonth = 0;
    QDate m_now;
    QDateTime m_pickedDate;
    int m_pickedDay = 0;
    int m_pickedMonth = 0;
    int m_pickedYear = 0;
    int m_previousMonth = 0;
};
