#include "DesignerTestSupport.h"

#include "platform/DebugLog.h"
#include "report/common/PreferencesModule.h"
#include "report/designer/ConnectionStrings.h"
#include "report/designer/ccOXB_ODBCConnect.h"
#include "report/designer/ccOXB_ServerConnect.h"
#include "report/designer/winDBConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace OXB_DatabaseKit;

namespace {

class ConnectionWindow : public designertest::DesignerTest {
protected:
    QString copyOfDatabase(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(dbPath, path)) << path.toStdString();
        return path;
    }
};

TEST(ConnectionStringsTest, LocationRoundTripsEveryPath)
{
    const QString long60 = QStringLiteral("/tmp/") + QString(60, QLatin1Char('x')) + QStringLiteral(".db");
    const QString paths[] = {
        QStringLiteral("/tmp/a,b,c.db"),
        QStringLiteral("/tmp/with blanks/and more.sqlite"),
        QString::fromUtf8("/tmp/\u00e9t\u00e9/\u65e5\u672c/\u0434\u0430\u043d\u043d\u044b\u0435.db"),
        long60,
        QStringLiteral("/tmp/a||b.db"),
    };
    for (const QString& p : paths) {
        const QString field = ConnectionStrings::EncodeLocation(p);
        EXPECT_FALSE(field.contains(QLatin1Char(','))) << p.toStdString();
        for (const QString& line : field.split(QStringLiteral("\r\n")))
            EXPECT_LE(line.size(), 76);
        EXPECT_EQ(ConnectionStrings::DecodeLocation(field), p);
        const QString s = ConnectionStrings::SQLiteConnectionString(p);
        EXPECT_EQ(ConnectionStrings::DecodeLocation(s.section(QLatin1Char(','), 1)), p);
    }
    EXPECT_TRUE(ConnectionStrings::EncodeLocation(long60).contains(QStringLiteral("\r\n")));
    EXPECT_EQ(ConnectionStrings::SQLiteConnectionString(QString()), QStringLiteral("SQLite,"));
    EXPECT_EQ(ConnectionStrings::DecodeLocation(QStringLiteral("/plain/path.db")), QStringLiteral("/plain/path.db"));
    EXPECT_TRUE(ConnectionStrings::DecodeLocation(QStringLiteral("%%%")).isEmpty());
}

TEST(ConnectionStringsTest, PasswordsAreStrippedAndFavouritesReadBack)
{
    EXPECT_EQ(ConnectionStrings::StripPassword(QStringLiteral("ODBC,DSN=Sales;UID=bob;PWD=secret;X=1,bob")),
              QStringLiteral("ODBC,DSN=Sales;UID=bob;X=1,bob"));
    EXPECT_EQ(ConnectionStrings::StripPassword(QStringLiteral("MySQL,h,3306,db,u,secret")),
              QStringLiteral("MySQL,h,3306,db,u"));
    EXPECT_EQ(ConnectionStrings::StripPassword(QStringLiteral("SQLite,abc")), QStringLiteral("SQLite,abc"));

    const auto list = ConnectionStrings::ParseFavorites(QStringLiteral("broken||Sales,MySQL,h,3306,db,u||Local,SQLite,"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, QStringLiteral("Sales"));
    EXPECT_EQ(list[0].connection, QStringLiteral("MySQL,h,3306,db,u"));
    EXPECT_EQ(list[1].connection, QStringLiteral("SQLite,"));
    EXPECT_EQ(ConnectionStrings::FormatFavorites(list), QStringLiteral("Sales,MySQL,h,3306,db,u||Local,SQLite,"));
    EXPECT_TRUE(ConnectionStrings::ParseFavorites(QString()).isEmpty());
    EXPECT_TRUE(ConnectionStrings::NameHasSeparator(QStringLiteral("a,b")));
    EXPECT_TRUE(ConnectionStrings::NameHasSeparator(QStringLiteral("a||b")));
    EXPECT_FALSE(ConnectionStrings::NameHasSeparator(QStringLiteral("a|b")));
}

TEST_F(ConnectionWindow, NewWindowOffersOnlySqlite)
{
    winDBConnection w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Database Connection"));
    EXPECT_TRUE(w.rbConnectionType[0]->isChecked());
    EXPECT_TRUE(w.rbConnectionType[0]->isEnabled());
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE(w.rbConnectionType[i]->isEnabled()) << i;
    EXPECT_EQ(w.height(), 164);
    EXPECT_EQ(w.pbConnect->text(), QStringLiteral("Select"));
    EXPECT_TRUE(w.pbConnect->isEnabled());
    EXPECT_TRUE(w.pbConnect->isDefault());
    EXPECT_FALSE(w.bbAddFavorite->isEnabled());
    EXPECT_FALSE(w.bbDeleteFavorite->isEnabled());
    EXPECT_FALSE(w.HostCC->isVisible());
    EXPECT_EQ(w.pmFavorites->count(), 0);
    EXPECT_EQ(w.pmFavorites->currentIndex(), -1);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.rbConnectionType[2], Qt::LeftButton);
    EXPECT_TRUE(w.rbConnectionType[0]->isChecked());
}

TEST_F(ConnectionWindow, StoredSqliteStringConnectsWithoutShowingTheWindow)
{
    const QString path = copyOfDatabase(QString::fromUtf8("a, b \u00e9t\u00e9 with a rather long name to pass 57 bytes.db"));
    winDBConnection w;
    // Were it shown, this would end its modal loop.
    QTimer::singleShot(2000, &w, [&w] {
        if (w.isVisible())
            w.close();
    });
    const auto db = w.Connect(ConnectionStrings::SQLiteConnectionString(path));
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(db->db()->isConnected());
    EXPECT_EQ(db->SQLiteDatabaseFile(), path);
    EXPECT_TRUE(ask.boxes.isEmpty());
    // And the window writes the same connection again.
    EXPECT_EQ(w.BuildConnectionString(), ConnectionStrings::SQLiteConnectionString(path));
}

TEST_F(ConnectionWindow, SqliteFailuresReturnNothing)
{
    const QString garbage = dir.filePath(QStringLiteral("garbage.db"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'G'));
    }
    // A file that begins like an SQLite database but cannot be read: what a
    // file encrypted with a key looks like to this SQLite.
    const QString locked = dir.filePath(QStringLiteral("locked.db"));
    {
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("SQLite format 3", 16) + QByteArray(4080, '\xA5'));
    }
    struct Case {
        QString connection;
        const char* messageHas;
    } cases[] = {
        {ConnectionStrings::SQLiteConnectionString(garbage), "not an SQLite database"},
        {ConnectionStrings::SQLiteConnectionString(locked), "appears to be encrypted"},
        {QStringLiteral("SQLite,"), "No database file"},
        {ConnectionStrings::SQLiteConnectionString(dir.filePath(QStringLiteral("missing.db"))), "unable to open"},
    };
    for (const Case& k : cases) {
        ask.boxes.clear();
        winDBConnection w;
        EXPECT_EQ(w.Connect(k.connection), nullptr) << k.connection.toStdString();
        ASSERT_EQ(ask.boxes.size(), 1);
        EXPECT_TRUE(ask.boxes[0].contains(QString::fromUtf8(k.messageHas), Qt::CaseInsensitive))
            << ask.boxes[0].toStdString();
        EXPECT_TRUE(w.Cancelled);
    }
    // Nothing was created where a file was missing.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.db"))));
}

TEST_F(ConnectionWindow, EmptyStringShowsTheWindowAndEscapeCancels)
{
    winDBConnection w;
    bool shown = false;
    designertest::whenModal([&](QWidget* modal) {
        shown = modal == &w;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(w.Connect(QString()), nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(w.Cancelled);
}

TEST_F(ConnectionWindow, SelectAsksForAFileAndConnectsIt)
{
    winDBConnection w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Cancelled file dialog: the message, and the window stays open.
    QTest::mouseClick(w.pbConnect, Qt::LeftButton);
    EXPECT_EQ(ask.boxes, QStringList{QStringLiteral("No file selected")});
    EXPECT_FALSE(w.IsClosed());
    EXPECT_EQ(w.oDBWrapper, nullptr);
    // A chosen file connects and closes the window.
    ask.files.push_back(dbPath);
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(ask.fileDialogs, 2);
    EXPECT_TRUE(w.IsClosed());
    const auto db = w.Result();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->db()->isConnected());
}

TEST_F(ConnectionWindow, ServerAndOdbcStringsFillTheirPanesButNeverConnect)
{
    struct Case {
        const char* connection;
        int member;
        int height;
        QStringList fields; // host, port, database, user, password  |  dsn, user
        bool malformed;
    } cases[] = {
        {"MySQL,dbhost,3306,sales,reports", 4, 330, {"dbhost", "3306", "sales", "reports", ""}, false},
        {"mysql,dbhost,1,sales,reports,pw,extra", 4, 330, {"dbhost", "1", "sales", "reports", "pw"}, false},
        {"POSTGRESQL,h,5,d,u", 2, 330, {"h", "5", "d", "u", ""}, false},
        {"CubeSQL,onlyhost", 1, 330, {"onlyhost", "4430", "", "", ""}, true},
        {"ODBC,Sales,reports", 3, 266, {"Sales", "reports"}, false},
        {"ODBC,Sales", 3, 266, {"Sales", ""}, true},
        {"Informix,ifx,me", 5, 330, {"ifx", "me"}, false},
    };
    for (const Case& k : cases) {
        ask.boxes.clear();
        winDBConnection w;
        bool connectEnabled = true;
        designertest::whenModal([&](QWidget*) {
            connectEnabled = w.pbConnect->isEnabled();
            QTest::mouseClick(w.pbCancel, Qt::LeftButton);
        });
        EXPECT_EQ(w.Connect(QString::fromUtf8(k.connection)), nullptr);
        EXPECT_FALSE(connectEnabled) << k.connection;
        EXPECT_TRUE(w.rbConnectionType[k.member]->isChecked()) << k.connection;
        EXPECT_EQ(w.height(), k.height) << k.connection;
        EXPECT_EQ(ask.boxes.size(), k.malformed ? 1 : 0) << k.connection;
        if (k.malformed) {
            EXPECT_EQ(ask.boxes[0], QStringLiteral("Connection string was malformed."));
        }
        if (k.fields.size() == 5) {
            const QLineEdit* f[] = {w.HostCC->txtHost(), w.HostCC->txtPort(), w.HostCC->txtDatabase(),
                                    w.HostCC->txtUser(), w.HostCC->txtPass()};
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(f[i]->text(), k.fields[i]) << k.connection << " field " << i;
        } else {
            EXPECT_EQ(w.ODBCHostCC->txtDSN()->text(), k.fields[0]);
            EXPECT_EQ(w.ODBCHostCC->txtUser()->text(), k.fields[1]);
        }
    }
}

TEST_F(ConnectionWindow, WriterLeavesPasswordsOutAndTypeChangesSetPorts)
{
    winDBConnection w;
    w.LoadConnectionString(QStringLiteral("MySQL,dbhost,3306,sales,reports,topsecret"));
    EXPECT_EQ(w.HostCC->txtPass()->text(), QStringLiteral("topsecret"));
    EXPECT_EQ(w.BuildConnectionString(), QStringLiteral("MySQL,dbhost,3306,sales,reports"));
    // The taller window keeps the bottom row 20 pixels above its bottom edge.
    EXPECT_EQ(w.height(), 330);
    EXPECT_EQ(w.pbConnect->geometry().bottom() + 1, 330 - 20);
    EXPECT_EQ(w.cbAddToFavorites->y(), w.pbConnect->y());
    w.rbConnectionType[2]->setChecked(true);
    EXPECT_EQ(w.HostCC->txtPort()->text(), QStringLiteral("5432"));
    EXPECT_EQ(w.HostCC->txtHost()->text(), QStringLiteral("dbhost"));
    w.rbConnectionType[5]->setChecked(true);
    EXPECT_TRUE(w.HostCC->txtPort()->isHidden());
    EXPECT_EQ(w.HostCC->txtPort()->text(), QStringLiteral("3306"));

    w.LoadConnectionString(QStringLiteral("ODBC,DSN=Sales;UID=bob;PWD=secret,bob"));
    EXPECT_EQ(w.BuildConnectionString(), QStringLiteral("ODBC,DSN=Sales;UID=bob,bob"));
    w.rbConnectionType[0]->setChecked(true);
    EXPECT_EQ(w.BuildConnectionString(), QStringLiteral("SQLite,"));
}

TEST_F(ConnectionWindow, PanesReportWhetherTheyCanConnect)
{
    ccOXB_ServerConnect server;
    QSignalSpy s(&server, &ccOXB_ServerConnect::ConnectOK);
    server.txtHost()->setText(QStringLiteral("h"));
    server.txtPort()->setText(QStringLiteral("x"));
    server.txtDatabase()->setText(QStringLiteral(" "));
    EXPECT_FALSE(s.last().at(0).toBool());
    server.txtUser()->setText(QStringLiteral("u"));
    EXPECT_TRUE(s.last().at(0).toBool());
    server.txtPass()->setText(QStringLiteral("p"));
    EXPECT_EQ(s.size(), 5);
    EXPECT_TRUE(s.last().at(0).toBool());
    server.HidePort(true);
    EXPECT_EQ(s.size(), 5);
    EXPECT_EQ(server.stLabel(1), nullptr);
    EXPECT_EQ(server.txtPass()->echoMode(), QLineEdit::Password);

    ccOXB_ODBCConnect odbc;
    QSignalSpy o(&odbc, &ccOXB_ODBCConnect::ConnectOK);
    odbc.txtDSN()->setText(QStringLiteral("Sales"));
    odbc.txtUser()->setText(QStringLiteral("u"));
    EXPECT_FALSE(o.last().at(0).toBool());
    odbc.txtPass()->setText(QStringLiteral("p"));
    EXPECT_TRUE(o.last().at(0).toBool());
    odbc.txtUser()->clear();
    odbc.txtPass()->clear();
    odbc.txtDSN()->setText(QStringLiteral("dsn=x;uid=a;pwd=b"));
    EXPECT_TRUE(o.last().at(0).toBool());
    odbc.txtDSN()->setText(QStringLiteral("dsn=x;uid=a"));
    EXPECT_FALSE(o.last().at(0).toBool());
}

TEST_F(ConnectionWindow, FavouritesLiveInTheSettingsFileWithoutPasswords)
{
    const QString path = copyOfDatabase(QStringLiteral("fav, one.db"));
    {
        // An ODBC favourite whose data source names its password, added by hand.
        winDBConnection w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.LoadConnectionString(QStringLiteral("ODBC,DSN=Sales;UID=bob;PWD=hunter2,bob"));
        w.ODBCHostCC->txtPass()->setText(QStringLiteral("hunter3"));
        EXPECT_TRUE(w.bbAddFavorite->isEnabled());
        ask.inputs = {QStringLiteral("a,b"), QStringLiteral("x||y"), QStringLiteral("Sales ODBC")};
        QTest::mouseClick(w.bbAddFavorite, Qt::LeftButton);
        EXPECT_EQ(ask.inputRequests.size(), 3);
        EXPECT_EQ(ask.explanations().size(), 2);
        EXPECT_EQ(ask.explanations().first(), QStringLiteral("A favorite name cannot hold \",\" or \"||\"."));
        EXPECT_EQ(w.pmFavorites->count(), 1);
        EXPECT_EQ(w.pmFavorites->currentText(), QStringLiteral("Sales ODBC"));
        EXPECT_TRUE(w.bbDeleteFavorite->isEnabled());

        // A duplicate name in other letter case is refused, Cancel adds nothing.
        ask.inputs = {QStringLiteral("sales odbc"), QString()};
        QTest::mouseClick(w.bbAddFavorite, Qt::LeftButton);
        EXPECT_EQ(ask.boxes.last(), QStringLiteral("There is already a favorite with that name"));
        EXPECT_EQ(w.pmFavorites->count(), 1);

        // An SQLite connection with "Add to favorites" ticked.
        w.rbConnectionType[0]->setChecked(true);
        EXPECT_EQ(w.pmFavorites->currentIndex(), -1);
        QTest::mouseClick(w.cbAddToFavorites, Qt::LeftButton);
        ask.files.push_back(path);
        ask.inputs = {QStringLiteral("Local")};
        QTest::mouseClick(w.pbConnect, Qt::LeftButton);
        EXPECT_TRUE(w.IsClosed());
        ASSERT_NE(w.Result(), nullptr);
    }
    const QByteArray file = prefsText();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.contains("ConnectionFavorites"));
    EXPECT_FALSE(file.contains("hunter2"));
    EXPECT_FALSE(file.contains("hunter3"));
    EXPECT_FALSE(file.contains("PWD"));

    // The next run reads them back; picking the SQLite one connects at once.
    restart();
    winDBConnection again;
    ASSERT_EQ(again.pmFavorites->count(), 2);
    EXPECT_EQ(again.pmFavorites->itemText(1), QStringLiteral("Local"));
    EXPECT_EQ(again.pmFavorites->currentIndex(), -1);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    again.pmFavorites->setCurrentIndex(1);
    EXPECT_FALSE(again.IsClosed()); // stays open, connected
    ASSERT_NE(again.oDBWrapper, nullptr);
    EXPECT_EQ(again.oDBWrapper->SQLiteDatabaseFile(), path);
    QTest::mouseClick(again.pbConnect, Qt::LeftButton);
    EXPECT_TRUE(again.IsClosed());
    ASSERT_NE(again.Result(), nullptr);

    // Deleting asks first.
    restart();
    winDBConnection third;
    third.pmFavorites->setCurrentIndex(0);
    ask.answers = {platform::DialogButton::Cancel, platform::DialogButton::Action};
    QTest::mouseClick(third.bbDeleteFavorite, Qt::LeftButton);
    EXPECT_EQ(third.pmFavorites->count(), 2);
    QTest::mouseClick(third.bbDeleteFavorite, Qt::LeftButton);
    EXPECT_EQ(third.pmFavorites->count(), 1);
    EXPECT_EQ(third.pmFavorites->currentIndex(), -1);
    EXPECT_FALSE(third.bbDeleteFavorite->isEnabled());
    EXPECT_TRUE(third.ODBCHostCC->txtDSN()->text().isEmpty());
    third.close();
    restart();
    EXPECT_EQ(PreferencesModule::GetPref(QStringLiteral("ConnectionFavorites")).toString().count(QStringLiteral("||")), 0);
}

TEST_F(ConnectionWindow, InformixLogsItsDataSourceWithoutThePassword)
{
    platform::DebugLogCapture log;
    winDBConnection w;
    w.LoadConnectionString(QStringLiteral("Informix,ifx,me"));
    w.HostCC->txtHost()->setText(QStringLiteral("server1"));
    w.HostCC->txtPass()->setText(QStringLiteral("hidden"));
    w.rbConnectionType[5]->setEnabled(true);
    w.HostCC->txtDatabase()->setText(QStringLiteral("db"));
    w.HostCC->txtUser()->setText(QStringLiteral("me"));
    ASSERT_TRUE(w.pbConnect->isEnabled());
    QTest::mouseClick(w.pbConnect, Qt::LeftButton);
    EXPECT_TRUE(w.IsClosed());
    EXPECT_EQ(w.Result(), nullptr); // nothing is connected for this type
    const QString lines = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("oDBWrapper.DatabaseName : Informix:Server=server1;Database=db")));
    EXPECT_FALSE(lines.contains(QStringLiteral("hidden")));
}

} // namespace
