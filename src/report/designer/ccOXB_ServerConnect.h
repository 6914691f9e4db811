#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;

// The server pane of the connection window: host, port, database, user and
// password. After every change of a text it tells the window whether the
// entries suffice to try a connection.
class ccOXB_ServerConnect : public QWidget {
    Q_OBJECT
public:
    explicit ccOXB_ServerConnect(QWidget* parent = nullptr);

    // Labels of the set by member (0 host, 2 user, 3 password, 5 database);
    // nullptr for any other member.
    QLabel* stLabel(qint64 index) const;
    QLineEdit* txtHost() const { return m_host; }
    QLineEdit* txtUser() const { return m_user; }
    QLineEdit* txtPass() const { return m_pass; }
    QLabel* lblPort() const { return m_lblPort; }
    QLineEdit* txtPort() const { return m_port; }
    QLineEdit* txtDatabase() const { return m_database; }

    // Hides (true) or shows (false) the port label and field; nothing moves.
    void HidePort(bool hide);
    // Raises ConnectOK: host, port, database and user all hold text.
    void TestCanConnect();

    bool Cancelled = false;

Q_SIGNALS:
    void ConnectOK(bool canConnect);

private:
    QLabel* m_labels[6] = {};
    QLineEdit* m_host = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_pass = nullptr;
    QLabel* m_lblPort = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_database = nullptr;
};
