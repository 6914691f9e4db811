#pragma once
#include "report/data/DBWrapper.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class ccOXB_ODBCConnect;
class ccOXB_ServerConnect;
namespace ui {
class Anchors;
}

// The connection window: the user picks the report's data source (an SQLite
// file; the server and ODBC types can only be loaded from a stored
// connection, their panes filled, but the report engine does not connect to
// them), keeps named favourites, and gets back a connected data source or
// nothing.
class winDBConnection : public QDialog {
    Q_OBJECT
public:
    explicit winDBConnection(QWidget* parent = nullptr);
    ~winDBConnection() override;

    // Given an empty string or a stored server/ODBC connection, shows the
    // window modally; given a stored SQLite connection, connects without
    // showing it. The connected data source, or nothing.
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> Connect(const QString& connectionString);

    // The steps of Connect up to the modal loop (tests drive the window
    // afterwards and read Result once it has closed).
    void Begin(const QString& connectionString);
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> Result() const;
    bool IsClosed() const { return m_closed; }

    // The connection string of what the window holds (never a password).
    QString BuildConnectionString() const;
    // Applies a connection string to the window.
    void LoadConnectionString(const QString& connectionString);

    bool Cancelled = false;
    // True when the user ended the window (Cancel, Escape, the close box)
    // without connecting: the caller owes no failure message.
    bool UserCancelled = false;
    bool LoadingFavorite = false;
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper;

    ccOXB_ODBCConnect* ODBCHostCC = nullptr;
    ccOXB_ServerConnect* HostCC = nullptr;
    QPushButton* pbCancel = nullptr;
    QPushButton* pbConnect = nullptr;
    QRadioButton* rbConnectionType[6] = {};
    QFrame* Separator1 = nullptr;
    QComboBox* pmFavorites = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Separator2 = nullptr;
    QPushButton* bbAddFavorite = nullptr;
    QPushButton* bbDeleteFavorite = nullptr;
    QCheckBox* cbAddToFavorites = nullptr;

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void EnableConnect(bool canConnect);
    void CheckConnection(bool closeWithFavorite);
    void ClearEntry();
    void AddFavorite();
    void LoadFavorites();
    void pbConnect_Action();
    void pbCancel_Action();
    void rbConnectionType_Action(int member);
    void pmFavorites_Change();
    void bbAddFavorite_Action();
    void bbDeleteFavorite_Action();
    void Event_Close();
    void endDialog();
    void setWindowHeight(int height);
    int selectedMember() const;

    ui::Anchors* m_anchors = nullptr;
    bool m_closed = false;
};
