#pragma once
#include <QWidget>

class QComboBox;
class QLabel;

namespace ui {
class Anchors;
}

// Time-of-day picker: hour, minute and AM/PM pop-ups over a label that shows
// the chosen time. In 12-hour mode the hours read "12", "1" .. "11" with an
// AM/PM choice; in 24-hour mode "0" .. "23" and the AM/PM choice is hidden.
// Whatever the mode, the time is kept and handed out with the hour in 24-hour
// form.
class ccTime : public QWidget {
    Q_OBJECT
public:
    explicit ccTime(QWidget* parent = nullptr);

    bool bIs24Hour = false;
    qint64 iHour = 0;    // 0 to 23
    qint64 iMinute = 0;  // 0 to 59

    // Shows the time (hour in 24-hour form in both modes) in the given mode.
    // An hour or a minute that no row stands for selects no row and is kept
    // as 0, as the label shows it.
    void SetTime(qint64 hour, qint64 minute, bool is24Hour);
    void GetTime(qint64& hour, qint64& minute) const;

    QLabel* Label1() const { return m_label1; }
    QComboBox* pmHour() const { return m_pmHour; }
    QLabel* Label2() const { return m_label2; }
    QComboBox* pmMinutes() const { return m_pmMinutes; }
    QLabel* lblAMPM() const { return m_lblAMPM; }
    QComboBox* pmAMPM() const { return m_pmAMPM; }
    QLabel* lblTime() const { return m_lblTime; }

Q_SIGNALS:
    // Raised after every change of a pop-up's selection.
    void NewTime(qint64 hour, qint64 minute);

private:
    void Layout();
    void CreateControls();
    void pmMinutes_Open();
    void pmAMPM_Open();
    void LoadHours();
    void UpdateTime();

    ui::Anchors* m_anchors = nullptr;
    QLabel* m_label1 = nullptr;
    QComboBox* m_pmHour = nullptr;
    QLabel* m_label2 = nullptr;
    QComboBox* m_pmMinutes = nullptr;
    QLabel* m_lblAMPM = nullptr;
    QComboBox* m_pmAMPM = nullptr;
    QLabel* m_lblTime = nullptr;
};
