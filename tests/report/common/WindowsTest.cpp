#include "ReportCommonTestSupport.h"

#include "report/common/ccOKCancel.h"
#include "report/common/winImageViewer.h"
#include "report/common/winPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <nlohmann/json.hpp>

using namespace reporttest;
using platform::DialogButton;

namespace {
QComboBox* connectionTypes(winPreferences& w) { return w.findChild<QComboBox*>(); }
QList<QLineEdit*> fields(winPreferences& w) { return w.findChildren<QLineEdit*>(); }  // address, port, user, password
} // namespace

class WinPreferencesTest : public ReportSettingsTest {};

TEST_F(WinPreferencesTest, EmptyStoreOpensWithDefaultsAndStoresWhatTheLoadingChanged)
{
    {
        winPreferences w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Preferences"));
        EXPECT_EQ(w.size(), QSize(440, 320));
        EXPECT_EQ(w.lblEmailServer()->text(), QStringLiteral("EMail Server Address:"));
        EXPECT_EQ(w.chkUseSecureConnection()->text(), QStringLiteral("Use Secure Connection"));
        for (QLineEdit* f : fields(w))
            EXPECT_TRUE(f->text().isEmpty());
        EXPECT_EQ(fields(w).at(3)->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(w.chkSortDBColumns()->isChecked());
        EXPECT_FALSE(w.chkUseSecureConnection()->isChecked());
        QComboBox* types = connectionTypes(w);
        ASSERT_EQ(types->count(), 4);
        EXPECT_EQ(types->itemText(0), QStringLiteral("SSL v2.3"));
        EXPECT_EQ(types->itemData(0).toLongLong(), 1);
        EXPECT_EQ(types->itemData(1).toLongLong(), 3);
        EXPECT_EQ(types->itemData(2).toLongLong(), 4);
        EXPECT_EQ(types->currentText(), QStringLiteral("TLS v1.2"));
        EXPECT_FALSE(types->isEnabled());
        w.ccOKCancelInstance()->pbRight()->click();  // Cancel
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_FALSE(QFileInfo::exists(prefsPath()));
    EXPECT_EQ(PreferencesModule::GetPref("ConnectionType").toLongLong(), 5);
    EXPECT_EQ(PreferencesModule::GetPref("DontSortFieldnames").typeId(), QMetaType::Bool);
    EXPECT_FALSE(PreferencesModule::GetPref("DontSortFieldnames").toBool());
}

TEST_F(WinPreferencesTest, StoredValuesAreShownAndEveryChangeIsStoredAtOnce)
{
    PreferencesModule::SetPref("EMailSecureConnection", "boolean", true);
    PreferencesModule::SetPref("ConnectionType", "Integer", qint64(2));
    PreferencesModule::SetPref("DontSortFieldnames", "boolean", true);
    PreferencesModule::SetPref("ServerAddress", "String", QStringLiteral("mail.example.test"));
    PreferencesModule::SetPref("ServerPort", "String", QStringLiteral("587"));
    winPreferences w;
    QComboBox* types = connectionTypes(w);
    EXPECT_TRUE(types->isEnabled());
    EXPECT_EQ(types->currentText(), QStringLiteral("TLS v1.2"));
    EXPECT_EQ(PreferencesModule::GetPref("ConnectionType").toLongLong(), 5);
    EXPECT_FALSE(w.chkSortDBColumns()->isChecked());
    EXPECT_EQ(fields(w).at(0)->text(), QStringLiteral("mail.example.test"));
    EXPECT_EQ(fields(w).at(1)->text(), QStringLiteral("587"));

    w.chkSortDBColumns()->setChecked(true);
    EXPECT_FALSE(PreferencesModule::GetPref("DontSortFieldnames").toBool());
    w.chkSortDBColumns()->setChecked(false);
    EXPECT_TRUE(PreferencesModule::GetPref("DontSortFieldnames").toBool());

    types->setCurrentIndex(1);
    EXPECT_EQ(PreferencesModule::GetPref("ConnectionType").toLongLong(), 3);
    w.chkUseSecureConnection()->setChecked(false);
    EXPECT_FALSE(types->isEnabled());
    EXPECT_EQ(types->currentIndex(), 1);
    EXPECT_EQ(PreferencesModule::GetPref("ConnectionType").toLongLong(), 3);
    w.chkUseSecureConnection()->setChecked(true);
    EXPECT_TRUE(types->isEnabled());

    fields(w).at(1)->setText(QStringLiteral("abc"));  // taken as typed
    EXPECT_EQ(PreferencesModule::GetPref("ServerPort").toString(), QStringLiteral("abc"));

    w.ccOKCancelInstance()->pbLeft()->click();  // OK writes the whole store
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const QByteArray text = prefsText();
    EXPECT_TRUE(text.contains("\"abc\""));
    EXPECT_TRUE(text.contains("mail.example.test"));
}

TEST_F(WinPreferencesTest, PasswordIsKeptAsBase64AndReadsBackUnchanged)
{
    const QString password = QStringLiteral("p\u00e4ss-") + QString(70, u'x');  // more than 57 bytes
    {
        winPreferences w;
        EXPECT_FALSE(w.lblPasswordRunOnly()->isVisibleTo(&w));
        fields(w).at(3)->setText(password);
        const QString stored = PreferencesModule::GetPref("ServerPassword").toString();
        const QStringList lines = stored.split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0].size(), 76);
        EXPECT_EQ(winPreferences::decodePassword(stored), password);
        w.ccOKCancelInstance()->pbLeft()->click();
    }
    EXPECT_FALSE(prefsText().contains("ServerPassword"));
    restart();
    winPreferences again;
    settle();
    EXPECT_EQ(fields(again).at(3)->text(), password);
}

// The credential store may take seconds to answer (or never do, on a desktop
// without one): the window opens and closes at once, and a password typed
// before the store's answer is the one kept.
TEST_F(WinPreferencesTest, TheWindowNeverWaitsForTheCredentialStore)
{
    const QString older = winPreferences::encodePassword(QStringLiteral("older"));
    store.entries.insert(QStringLiteral("Kestrome/ServerPassword"), older);
    store.held = true;
    {
        winPreferences w;
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.callsWaiting == 1; }, 30000)); // the read, unanswered
        EXPECT_TRUE(fields(w).at(3)->text().isEmpty());
        store.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fields(w).at(3)->text() == QStringLiteral("older"); }, 30000));
        EXPECT_FALSE(w.lblPasswordRunOnly()->isVisible());
    }
    restart();
    {
        winPreferences w;
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.callsWaiting == 1; }, 30000));
        const int answered = store.answers;
        fields(w).at(3)->clear();
        QTest::keyClicks(fields(w).at(3), QStringLiteral("typed-early"));
        w.ccOKCancelInstance()->pbLeft()->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(store.answers, answered);  // neither the read nor the save has been answered
        store.release();                     // the read answers, with the older password
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.answers == answered + 1 && store.callsWaiting == 1; }, 30000));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(fields(w).at(3)->text(), QStringLiteral("typed-early"));
        EXPECT_EQ(store.entries.value(QStringLiteral("Kestrome/ServerPassword")), older);
    }
    store.release();  // the save
    settle();
    EXPECT_EQ(store.entries.value(QStringLiteral("Kestrome/ServerPassword")),
              winPreferences::encodePassword(QStringLiteral("typed-early")));
}

// Typing in every field and then leaving without OK keeps nothing of it: the
// store, the file and the credential store hold what the window opened with.
TEST_F(WinPreferencesTest, CancelEscapeAndTheCloseBoxPutBackWhatTheWindowOpenedWith)
{
    const QString oldPassword = winPreferences::encodePassword(QStringLiteral("old-secret"));
    struct Way {
        const char* name;
        std::function<void(winPreferences&)> leave;
    } ways[] = {
        {"Cancel", [](winPreferences& w) { QTest::mouseClick(w.ccOKCancelInstance()->pbRight(), Qt::LeftButton); }},
        {"Escape", [](winPreferences& w) { QTest::keyClick(fields(w).at(0), Qt::Key_Escape); }},
        {"close box", [](winPreferences& w) { w.close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        restart();
        PreferencesModule::SetPref("EMailSecureConnection", "boolean", true);
        PreferencesModule::SetPref("ConnectionType", "Integer", qint64(3));
        PreferencesModule::SetPref("DontSortFieldnames", "boolean", false);
        PreferencesModule::SetPref("ServerAddress", "String", QStringLiteral("mail.example.test"));
        PreferencesModule::SetPref("ServerPort", "String", QStringLiteral("587"));
        PreferencesModule::SetPref("ServerUserName", "String", QStringLiteral("me@example.test"));
        PreferencesModule::SetPref("ServerPassword", "String", oldPassword);
        ASSERT_TRUE(PreferencesModule::WritePrefs());
        settle();
        restart();  // a new run reads the file and the credential store
        loadAndSettle();
        {
            // What the window opens with, as OK without a change saves it.
            winPreferences unchanged;
            settle();
            unchanged.ccOKCancelInstance()->pbLeft()->click();
        }
        settle();
        const QByteArray file = prefsText();
        const int writes = store.writes;
        {
            winPreferences w;
            w.show();
            settle();
            ASSERT_EQ(fields(w).at(3)->text(), QStringLiteral("old-secret"));
            for (QLineEdit* f : fields(w)) {
                f->setFocus();
                f->selectAll();
                QTest::keyClicks(f, QStringLiteral("typed"));
            }
            QTest::mouseClick(w.chkUseSecureConnection(), Qt::LeftButton);
            QTest::mouseClick(w.chkSortDBColumns(), Qt::LeftButton);
            connectionTypes(w)->setCurrentIndex(0);
            ASSERT_EQ(PreferencesModule::GetPref("ServerAddress").toString(), QStringLiteral("typed"));
            way.leave(w);
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(w.result(), QDialog::Rejected);
        }
        EXPECT_EQ(prefsText(), file);
        EXPECT_EQ(PreferencesModule::GetPref("ServerAddress").toString(), QStringLiteral("mail.example.test"));
        EXPECT_EQ(PreferencesModule::GetPref("ServerPort").toString(), QStringLiteral("587"));
        EXPECT_EQ(PreferencesModule::GetPref("ServerUserName").toString(), QStringLiteral("me@example.test"));
        EXPECT_EQ(PreferencesModule::GetPref("ServerPassword").toString(), oldPassword);
        EXPECT_TRUE(PreferencesModule::GetPref("EMailSecureConnection").toBool());
        EXPECT_EQ(PreferencesModule::GetPref("ConnectionType").toLongLong(), 3);
        EXPECT_FALSE(PreferencesModule::GetPref("DontSortFieldnames").toBool());
        {
            winPreferences again;
            settle();
            EXPECT_EQ(fields(again).at(0)->text(), QStringLiteral("mail.example.test"));
            EXPECT_EQ(fields(again).at(3)->text(), QStringLiteral("old-secret"));
            EXPECT_EQ(connectionTypes(again)->currentText(), QStringLiteral("TLS v1"));
            EXPECT_TRUE(again.chkSortDBColumns()->isChecked());
        }
        // The next save by anyone writes what the window opened with.
        ASSERT_TRUE(PreferencesModule::WritePrefs());
        settle();
        EXPECT_EQ(prefsText(), file);
        EXPECT_EQ(store.entries.value(QStringLiteral("Kestrome/ServerPassword")), oldPassword);
        EXPECT_EQ(store.writes, writes + 1);
    }
}

// Settings the store did not hold before the window are not held after a
// Cancel either; OK keeps what was typed.
TEST_F(WinPreferencesTest, CancelDropsSettingsThatWereNotStoredAndOKKeepsTheTyping)
{
    loadAndSettle();
    {
        winPreferences w;
        QTest::keyClicks(fields(w).at(0), QStringLiteral("smtp.example.test"));
        QTest::keyClicks(fields(w).at(3), QStringLiteral("new-secret"));
        w.ccOKCancelInstance()->pbRight()->click();
    }
    EXPECT_TRUE(PreferencesModule::GetPref("ServerAddress").isNull());
    EXPECT_TRUE(PreferencesModule::GetPref("ServerPassword").isNull());
    ASSERT_TRUE(PreferencesModule::WritePrefs());
    settle();
    EXPECT_FALSE(prefsText().contains("ServerAddress"));
    EXPECT_TRUE(store.entries.isEmpty());
    {
        winPreferences w;
        QTest::keyClicks(fields(w).at(0), QStringLiteral("smtp.example.test"));
        w.ccOKCancelInstance()->pbLeft()->click();
    }
    EXPECT_EQ(PreferencesModule::GetPref("ServerAddress").toString(), QStringLiteral("smtp.example.test"));
    EXPECT_TRUE(prefsText().contains("smtp.example.test"));
}

// A password typed before the credential store answered and then cancelled
// leaves the stored password in force once the answer comes.
TEST_F(WinPreferencesTest, CancelBeforeTheCredentialStoreAnsweredKeepsTheStoredPassword)
{
    const QString older = winPreferences::encodePassword(QStringLiteral("older"));
    store.entries.insert(QStringLiteral("Kestrome/ServerPassword"), older);
    store.held = true;
    {
        winPreferences w;
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.callsWaiting == 1; }, 30000));
        QTest::keyClicks(fields(w).at(3), QStringLiteral("typed-early"));
        w.ccOKCancelInstance()->pbRight()->click();
        EXPECT_FALSE(PreferencesModule::PasswordKnown());
    }
    store.release();
    settle();
    EXPECT_TRUE(PreferencesModule::PasswordKnown());
    EXPECT_EQ(PreferencesModule::GetPref("ServerPassword").toString(), older);
    store.held = false;
    ASSERT_TRUE(PreferencesModule::WritePrefs());
    settle();
    EXPECT_EQ(store.entries.value(QStringLiteral("Kestrome/ServerPassword")), older);
}

TEST_F(WinPreferencesTest, WithoutCredentialStoreTheWindowSaysThePasswordIsForThisRun)
{
    store.available = false;
    winPreferences w;
    settle();
    EXPECT_TRUE(w.lblPasswordRunOnly()->isVisibleTo(&w));
    fields(w).at(3)->setText(QStringLiteral("secret"));
    w.ccOKCancelInstance()->pbLeft()->click();
    EXPECT_FALSE(prefsText().contains("ServerPassword"));
    EXPECT_FALSE(prefsText().contains(winPreferences::encodePassword(QStringLiteral("secret")).toLatin1()));
}

TEST_F(WinPreferencesTest, OnlyTheButtonBarFollowsTheCorner)
{
    winPreferences w;
    w.show();
    const QPoint bar = w.ccOKCancelInstance()->pos();
    const QPoint box = w.grpEmailSettings()->pos();
    w.resize(640, 420);
    EXPECT_EQ(w.ccOKCancelInstance()->pos(), bar + QPoint(200, 100));
    EXPECT_EQ(w.grpEmailSettings()->pos(), box);
}

// ---- winImageViewer ---------------------------------------------------------

class WinImageViewerTest : public ReportSettingsTest {
protected:
    void SetUp() override
    {
        ReportSettingsTest::SetUp();
        folder = PreferencesModule::AppImageDirectory();
        m_oldOpen = winImageViewer::setOpenFolderHandler([this](const QString& f) { opened << f; });
        m_oldStore = winImageViewer::setStoreImageHandler([this] { ++storeCalls; });
    }
    void TearDown() override
    {
        winImageViewer::setOpenFolderHandler(m_oldOpen);
        winImageViewer::setStoreImageHandler(m_oldStore);
        ReportSettingsTest::TearDown();
    }
    void picture(const QString& name, const char* format, QColor colour, QSize size = {8, 6})
    {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(QDir(folder).filePath(name), format));
    }
    QStringList rows(winImageViewer& w)
    {
        QStringList out;
        for (int i = 0; i < w.lst()->topLevelItemCount(); ++i)
            out << w.lst()->topLevelItem(i)->text(0);
        return out;
    }
    QString selected(winImageViewer& w)
    {
        const auto items = w.lst()->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text(0);
    }

    QString folder;
    QStringList opened;
    int storeCalls = 0;

private:
    winImageViewer::OpenFolderHandler m_oldOpen;
    winImageViewer::StoreImageHandler m_oldStore;
};

TEST_F(WinImageViewerTest, ListsPngFilesSortedAndShowsTheFirst)
{
    picture("zeta.png", "PNG", Qt::red, {5, 4});
    picture("B.PNG", "PNG", Qt::blue, {7, 3});
    picture("c.jpg", "JPEG", Qt::green);
    QFile notes(QDir(folder).filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("x");
    notes.close();
    ASSERT_TRUE(QDir(folder).mkdir("album.png"));

    winImageViewer w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Manage Stored Images"));
    EXPECT_EQ(w.lst()->headerItem()->text(0), QStringLiteral("Images"));
    EXPECT_EQ(rows(w), (QStringList{"album.png", "B.PNG", "zeta.png"}));
    EXPECT_EQ(selected(w), QStringLiteral("album.png"));
    EXPECT_TRUE(w.imgDisplay()->pixmap().isNull());  // a folder has no picture of its own
    EXPECT_EQ(w.imgDisplay()->height(), w.lst()->height());

    w.lst()->setCurrentItem(w.lst()->topLevelItem(1));
    EXPECT_EQ(w.imgDisplay()->pixmap().size(), QSize(7, 3));
    w.lst()->setCurrentItem(w.lst()->topLevelItem(0));  // the folder: no picture of its own
    EXPECT_TRUE(w.imgDisplay()->pixmap().isNull());
}

// A row whose file does not read as a picture shows an empty preview, never
// the picture of the row selected before it.
TEST_F(WinImageViewerTest, ARowThatDoesNotReadShowsAnEmptyPreview)
{
    picture("a.png", "PNG", Qt::red, {5, 4});
    QFile junk(QDir(folder).filePath("b.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("\x89PNG\r\n\x1a\nthis is no picture at all");
    junk.close();
    picture("c.png", "PNG", Qt::blue, {7, 3});
    QFile empty(QDir(folder).filePath("d.png"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    picture("e.png", "PNG", Qt::green, {2, 9});

    winImageViewer w;
    ASSERT_EQ(rows(w), (QStringList{"a.png", "b.png", "c.png", "d.png", "e.png"}));
    EXPECT_EQ(w.imgDisplay()->pixmap().size(), QSize(5, 4));
    w.lst()->setCurrentItem(w.lst()->topLevelItem(1));  // garbage bytes
    EXPECT_TRUE(w.imgDisplay()->pixmap().isNull());
    w.lst()->setCurrentItem(w.lst()->topLevelItem(2));
    EXPECT_EQ(w.imgDisplay()->pixmap().size(), QSize(7, 3));
    w.lst()->setCurrentItem(w.lst()->topLevelItem(3));  // an empty file
    EXPECT_TRUE(w.imgDisplay()->pixmap().isNull());
    w.lst()->setCurrentItem(w.lst()->topLevelItem(4));
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath("c.png")));
    w.lst()->setCurrentItem(w.lst()->topLevelItem(2));  // gone since the list was made
    EXPECT_TRUE(w.imgDisplay()->pixmap().isNull());
}

TEST_F(WinImageViewerTest, EmptyFolderAndAdd)
{
    winImageViewer w;
    EXPECT_TRUE(rows(w).isEmpty());
    EXPECT_TRUE(selected(w).isEmpty());
    EXPECT_TRUE(w.imgDisplay()->pixmap().isNull());

    winImageViewer::setStoreImageHandler([this] {
        ++storeCalls;
        picture("b.png", "PNG", Qt::black);
        picture("a.png", "PNG", Qt::white);
    });
    w.segAddEditDelete1_Action(0);
    EXPECT_EQ(rows(w), (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(selected(w), QStringLiteral("a.png"));  // the first row, not the picture just stored
    w.segAddEditDelete1_Action(7);
    EXPECT_EQ(rows(w).size(), 2);
}

TEST_F(WinImageViewerTest, OnlyAClickOnDeleteDeletes)
{
    picture("a.png", "PNG", Qt::red);
    picture("b.png", "PNG", Qt::blue);
    winImageViewer w;
    w.lst()->setCurrentItem(w.lst()->topLevelItem(1));

    // No button (a box that could not be shown), Cancel (also Escape and the
    // close box), Go To Images Folder.
    prompter.answers = {DialogButton::None, DialogButton::Cancel, DialogButton::Action};
    w.Handle_Delete();
    EXPECT_EQ(selected(w), QStringLiteral("a.png"));  // rebuilt
    w.lst()->setCurrentItem(w.lst()->topLevelItem(1));
    w.Handle_Delete();
    EXPECT_EQ(selected(w), QStringLiteral("b.png"));  // Cancel changes nothing
    w.Handle_Delete();
    EXPECT_EQ(opened, QStringList{folder});
    EXPECT_EQ(rows(w), (QStringList{"a.png", "b.png"}));

    ASSERT_EQ(prompter.dialogs.size(), 3u);
    const platform::MessageDialogSpec& q = prompter.dialogs[0];
    EXPECT_EQ(q.icon, platform::MessageDialogSpec::Icon::Question);
    EXPECT_EQ(q.message, QStringLiteral("Remove Image?"));
    EXPECT_EQ(q.explanation, QStringLiteral("Do wish to delete the image from the stored images folder?"));
    EXPECT_EQ(q.actionCaption, QStringLiteral("Go To Images Folder"));
    EXPECT_EQ(q.alternateCaption, QStringLiteral("Delete"));
    EXPECT_EQ(q.cancelCaption, QStringLiteral("Cancel"));  // what Escape and the close box answer
    EXPECT_TRUE(q.alternateVisible);
    EXPECT_TRUE(q.cancelVisible);

    w.lst()->setCurrentItem(w.lst()->topLevelItem(1));
    prompter.answers = {DialogButton::Alternate};
    w.Handle_Delete();
    EXPECT_EQ(rows(w), QStringList{"a.png"});
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("b.png")));
}

// The program's own question box, answered with keys and its close box as a
// user does.
TEST_F(WinImageViewerTest, EscapeOrClosingTheQuestionDeletesAndOpensNothing)
{
    picture("a.png", "PNG", Qt::red);
    picture("b.png", "PNG", Qt::blue);
    winImageViewer w;
    w.show();
    platform::Prompter* fake = platform::setPrompter(nullptr);

    enum class Way { Escape, CloseBox, Return };
    struct Case { const char* what; Way way; bool opens; };
    const Case cases[] = {
        {"Escape", Way::Escape, false},
        {"close box", Way::CloseBox, false},
        {"Return answers Cancel", Way::Return, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        w.lst()->setCurrentItem(w.lst()->topLevelItem(1));
        QStringList buttons;
        QString defaultButton;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            answer.stop();
            for (QAbstractButton* b : box->buttons())
                if (b->isVisible())
                    buttons << b->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (c.way == Way::Escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (c.way == Way::Return)
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->close();
        });
        answer.start();
        w.Handle_Delete();
        answer.stop();
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"Cancel", "Delete", "Go To Images Folder"}));
        EXPECT_EQ(defaultButton, QStringLiteral("Cancel"));
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("b.png")));
        EXPECT_EQ(rows(w), (QStringList{"a.png", "b.png"}));
        EXPECT_EQ(opened, c.opens ? QStringList{folder} : QStringList());
    }
    platform::setPrompter(fake);
}

TEST_F(WinImageViewerTest, DeletingAFolderNamedLikeAPictureLeavesItAlone)
{
    ASSERT_TRUE(QDir(folder).mkpath("x.png/inner"));
    QFile inside(QDir(folder).filePath("x.png/inner/keep.png"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("data");
    inside.close();

    winImageViewer w;
    ASSERT_EQ(selected(w), QStringLiteral("x.png"));
    prompter.answers = {DialogButton::Alternate};
    w.Handle_Delete();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("x.png/inner/keep.png")));
    EXPECT_EQ(rows(w), QStringList{"x.png"});

    // Nothing selected: no question at all.
    w.lst()->clearSelection();
    const std::size_t asked = prompter.dialogs.size();
    w.Handle_Delete();
    EXPECT_EQ(prompter.dialogs.size(), asked);
}
