#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;

// The OK/Cancel bar at the bottom-right corner of the report dialogs: OK on the
// left (the default button, Return), Cancel on the right (Escape). The bar only
// reports which button was pressed; checking, applying and closing are the
// dialog's work.
class ccOKCancel : public QWidget {
    Q_OBJECT
public:
    explicit ccOKCancel(QWidget* parent = nullptr);

    // Sets the Cancel caption; an empty caption hides the Cancel button.
    void setCancelButtonCaption(const QString& caption);
    QString CancelButtonCaption() const;
    // Sets the OK caption; the OK button stays visible whatever its caption.
    void setDefaultButtonCaption(const QString& caption);
    QString DefaultButtonCaption() const;

    QPushButton* pbLeft() const { return m_left; }
    QPushButton* pbRight() const { return m_right; }

    static const QString& kOK(QStringView language = {});
    static const QString& kCancel(QStringView language = {});

Q_SIGNALS:
    void OKClicked();
    void CancelClicked();
    // Raised once, when the bar is first shown with its window.
    void Open();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pbLeft_Action();
    void pbRight_Action();
    void watchWindow();

    QPushButton* m_left;
    QPushButton* m_right;
    QPointer<QWidget> m_window;
    bool m_opened = false;
};
