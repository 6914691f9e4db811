#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;

// The ODBC pane of the connection window: data source name, user and
// password. After every change of a text it tells the window whether the
// entries suffice to try a connection.
class ccOXB_ODBCConnect : public QWidget {
    Q_OBJECT
public:
    explicit ccOXB_ODBCConnect(QWidget* parent = nullptr);

    // Labels of the set by member (0 DSN, 2 user, 3 password); nullptr for any
    // other member.
    QLabel* stLabel(qint64 index) const;
    QLineEdit* txtDSN() const { return m_dsn; }
    QLineEdit* txtUser() const { return m_user; }
    QLineEdit* txtPass() const { return m_pass; }

    // Raises ConnectOK: a DSN naming both UID and PWD, or all three texts filled.
    void TestCanConnect();

    bool Cancelled = false;

Q_SIGNALS:
    void ConnectOK(bool canConnect);

private:
    QLabel* m_labels[4] = {};
    QLineEdit* m_dsn = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_pass = nullptr;
};
