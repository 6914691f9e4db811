#include "ReportCommonTestSupport.h"

#include "platform/DebugLog.h"

#include <QFileInfo>
#include <QThread>
#include <nlohmann/json.hpp>

using namespace reporttest;
using json = nlohmann::ordered_json;

namespace {
json parseFile(const QByteArray& text)
{
    return json::parse(text.constData(), text.constData() + text.size());
}
} // namespace

TEST(PreferencesAppName, DerivedFromTheProgramName)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Kestrome.exe", "Kestrome"},       {"Kestrome.debug.exe", "Kestrome"}, {"DebugKestrome.exe", "Kestrome"},
        {"debugKestrome", "Kestrome"},      {"Kes.EXEtrome.Debug", "Kestrome"}, {"Kestrome", "Kestrome"},
        {"Debug", ""},                      {"Debugger", "ger"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreferencesModule::AppNameFrom(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

class PreferencesModuleTest : public ReportSettingsTest {};

TEST_F(PreferencesModuleTest, FoldersAndFileLocation)
{
    EXPECT_EQ(PreferencesModule::AppName(), QStringLiteral("Kestrome"));
    const QString file = PreferencesModule::GetPreferencesFile();
    EXPECT_EQ(QFileInfo(file).absoluteFilePath(), QFileInfo(prefsPath()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(dataFolder()).isDir());
    EXPECT_FALSE(QFileInfo::exists(file));

    const QString images = PreferencesModule::AppImageDirectory();
    EXPECT_EQ(QFileInfo(images).fileName(), QStringLiteral("Images"));
    EXPECT_TRUE(QFileInfo(images).isDir());
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(PreferencesModuleTest, FoldersAndFileFollowTheApplicationName)
{
    const QString home = QFileInfo(dataFolder()).absolutePath(); // XDG_DATA_HOME
    QCoreApplication::setApplicationName(QStringLiteral("Report Desk"));
    restart();
    EXPECT_EQ(PreferencesModule::AppName(), QStringLiteral("Report Desk"));
    const QString folder = QDir(home).filePath(QStringLiteral("Report Desk"));

    EXPECT_EQ(PreferencesModule::GetPreferencesFile(), QDir(folder).filePath(QStringLiteral("Report Desk Preferences.json")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_EQ(PreferencesModule::AppDataDirectory(), folder);
    EXPECT_EQ(PreferencesModule::AppImageDirectory(), QDir(folder).filePath(QStringLiteral("Images")));
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("Images"))).isDir());

    PreferencesModule::SetPref("ServerAddress", "String", QStringLiteral("mail.example.test"));
    ASSERT_TRUE(PreferencesModule::WritePrefs());
    QFile file(QDir(folder).filePath(QStringLiteral("Report Desk Preferences.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("mail.example.test"));
    // Nothing lands under the program's own name.
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("Report Desk")});
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(PreferencesModuleTest, WithoutTheUserDataFolderTheFileIsMissingAndSaidSo)
{
    const QString home = QDir(QFileInfo(dataFolder()).absolutePath()).filePath(QStringLiteral("not-there"));
    qputenv("XDG_DATA_HOME", home.toUtf8());
    restart();
    const QString message = QStringLiteral("System Error\n\nApplicationData directory is missing.");
    const auto boxes = [&] { return prompter.boxes.size(); };

    EXPECT_EQ(PreferencesModule::GetPreferencesFile(), QString());
    ASSERT_EQ(boxes(), 1u);
    EXPECT_EQ(prompter.boxes[0], message);
    EXPECT_EQ(prompter.boxIcons[0], platform::MessageDialogSpec::Icon::Stop);

    // The first use of the store looks for the file, and says so once.
    PreferencesModule::SetPref("ServerAddress", "String", QStringLiteral("mail"));
    EXPECT_EQ(boxes(), 2u);
    EXPECT_EQ(PreferencesModule::GetPref("ServerAddress").toString(), QStringLiteral("mail")); // kept in memory
    EXPECT_EQ(boxes(), 2u);
    // Saving looks again.
    EXPECT_FALSE(PreferencesModule::WritePrefs());
    EXPECT_EQ(boxes(), 3u);
    // A save as the first use looks twice: once to load, once to save.
    restart();
    EXPECT_FALSE(PreferencesModule::WritePrefs());
    EXPECT_EQ(boxes(), 5u);
    for (const QString& b : prompter.boxes)
        EXPECT_EQ(b, message);

    // The data folders are named all the same, without a message; nothing is
    // made on the way.
    EXPECT_EQ(PreferencesModule::AppDataDirectory(), QDir(home).filePath(QStringLiteral("Kestrome")));
    EXPECT_EQ(PreferencesModule::AppImageDirectory(), QDir(home).filePath(QStringLiteral("Kestrome/Images")));
    EXPECT_EQ(boxes(), 5u);
    EXPECT_FALSE(QFileInfo::exists(home));

    // Once the user's data folder is there, the same run saves what it holds.
    PreferencesModule::SetPref("ServerAddress", "String", QStringLiteral("mail"));
    ASSERT_TRUE(QDir().mkpath(home));
    EXPECT_EQ(PreferencesModule::GetPreferencesFile(), QDir(home).filePath(QStringLiteral("Kestrome/Kestrome Preferences.json")));
    EXPECT_TRUE(QFileInfo(QDir(home).filePath(QStringLiteral("Kestrome"))).isDir());
    ASSERT_TRUE(PreferencesModule::WritePrefs());
    EXPECT_EQ(boxes(), 5u);
    QFile file(QDir(home).filePath(QStringLiteral("Kestrome/Kestrome Preferences.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"mail\""));
}

TEST_F(PreferencesModuleTest, AFileInThePlaceOfTheDataFolderIsLeftAlone)
{
    const QString home = QFileInfo(dataFolder()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(home));
    {
        QFile blocker(dataFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("keep me");
    }
    EXPECT_EQ(PreferencesModule::GetPreferencesFile(), prefsPath()); // the location, though it cannot be used
    EXPECT_EQ(PreferencesModule::AppDataDirectory(), dataFolder());
    EXPECT_EQ(PreferencesModule::AppImageDirectory(), QDir(dataFolder()).filePath(QStringLiteral("Images")));
    PreferencesModule::SetPref("ServerAddress", "String", QStringLiteral("mail"));
    EXPECT_FALSE(PreferencesModule::WritePrefs());
    EXPECT_TRUE(prompter.boxes.empty()); // the user's data folder is there
    QFile blocker(dataFolder());
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), QByteArray("keep me"));
}

TEST_F(PreferencesModuleTest, RoundTripKeepsTypesAndKeepsThePasswordOutOfTheFile)
{
    PreferencesModule::SetPref("DontSortFieldnames", "boolean", true);
    PreferencesModule::SetPref("ConnectionType", "Integer", qint64(5));
    PreferencesModule::SetPref("ServerAddress", "String", QStringLiteral("smtp.example.test"));
    PreferencesModule::SetPref("ConnectionFavorites", "Array", QStringLiteral("a,x||b,y"));
    PreferencesModule::SetPref("ServerPassword", "String", QStringLiteral("c2VjcmV0LXBhc3M="));
    ASSERT_TRUE(PreferencesModule::WritePrefs());

    const QByteArray text = prefsText();
    EXPECT_FALSE(text.contains("ServerPassword"));
    EXPECT_FALSE(text.contains("c2VjcmV0LXBhc3M="));
    const json root = parseFile(text);
    ASSERT_TRUE(root.is_array());
    ASSERT_EQ(root.size(), 4u);
    EXPECT_EQ(root[0]["name"], "DontSortFieldnames");
    EXPECT_EQ(root[0]["type"], "boolean");
    EXPECT_TRUE(root[0]["data"].is_boolean());
    EXPECT_TRUE(root[1]["data"].is_number_integer());
    EXPECT_EQ(root[1]["data"].get<int>(), 5);
    EXPECT_TRUE(root[2]["data"].is_string());
    settle();
    EXPECT_EQ(store.entries.value("Kestrome/ServerPassword"), QStringLiteral("c2VjcmV0LXBhc3M="));
    EXPECT_EQ(QFileInfo(prefsPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    restart();
    const QVariant sort = PreferencesModule::GetPref("dontsortfieldnames");
    EXPECT_EQ(sort.typeId(), QMetaType::Bool);
    EXPECT_TRUE(sort.toBool());
    const QVariant type = PreferencesModule::GetPref("ConnectionType");
    EXPECT_EQ(type.typeId(), QMetaType::LongLong);
    EXPECT_EQ(type.toLongLong(), 5);
    EXPECT_EQ(PreferencesModule::GetPref("ServerAddress").toString(), QStringLiteral("smtp.example.test"));
    EXPECT_EQ(PreferencesModule::GetPref("ConnectionFavorites").toString(), QStringLiteral("a,x||b,y"));
    settle();
    EXPECT_EQ(PreferencesModule::GetPref("ServerPassword").toString(), QStringLiteral("c2VjcmV0LXBhc3M="));
    EXPECT_FALSE(PreferencesModule::PasswordIsKeptForThisRunOnly());
}

TEST_F(PreferencesModuleTest, NamesAndTypesIgnoreCaseAndTheFirstTypeStays)
{
    EXPECT_TRUE(PreferencesModule::GetPref("Never").isNull());
    EXPECT_EQ(PreferencesModule::GetPref("Never").toString(), QString());
    EXPECT_EQ(PreferencesModule::GetPref("Never").toLongLong(), 0);
    EXPECT_FALSE(PreferencesModule::GetPref("Never").toBool());

    PreferencesModule::SetPref("ServerPort", "String", QStringLiteral("25"));
    PreferencesModule::SetPref("SERVERPORT", "Integer", qint64(587));
    const QVariant port = PreferencesModule::GetPref("serverport");
    EXPECT_EQ(port.typeId(), QMetaType::QString);
    EXPECT_EQ(port.toString(), QStringLiteral("587"));

    PreferencesModule::SetPref("Odd", "Colour", QStringLiteral("red"));
    EXPECT_TRUE(PreferencesModule::GetPref("Odd").isNull());
    ASSERT_TRUE(PreferencesModule::WritePrefs());
    const json root = parseFile(prefsText());
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0]["name"], "ServerPort");
    EXPECT_EQ(root[0]["type"], "String");
    EXPECT_EQ(root[0]["data"], 587);  // the value in its own kind, under the first type
    EXPECT_EQ(root[1]["type"], "Colour");

    restart();
    EXPECT_EQ(PreferencesModule::GetPref("ServerPort").toString(), QStringLiteral("587"));
    EXPECT_TRUE(PreferencesModule::GetPref("Odd").isNull());
    ASSERT_TRUE(PreferencesModule::WritePrefs());
    EXPECT_EQ(parseFile(prefsText()).size(), 2u);  // still saved and loaded
}

TEST_F(PreferencesModuleTest, EmptyStoreIsAnEmptyObject)
{
    ASSERT_TRUE(PreferencesModule::WritePrefs());
    const json root = parseFile(prefsText());
    EXPECT_TRUE(root.is_object());
    EXPECT_TRUE(root.empty());
    restart();
    EXPECT_TRUE(PreferencesModule::GetPref("Anything").isNull());
    EXPECT_TRUE(PreferencesModule::SetAsideFile().isEmpty());
}

TEST_F(PreferencesModuleTest, UnreadableFileIsKeptAsideBeforeAnythingIsWritten)
{
    struct Case { const char* what; QByteArray text; };
    const Case cases[] = {
        {"not JSON", QByteArray("[{\"name\": \"ConnectionFavorites\", \"type\": \"Array\", \"data\": \"fav,conn")},
        {"record without data", QByteArray("[{\"name\": \"ConnectionFavorites\", \"type\": \"Array\"}]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        QDir(dataFolder()).removeRecursively();
        writePrefsText(c.text);

        EXPECT_TRUE(PreferencesModule::GetPref("ConnectionFavorites").isNull());
        const QString aside = PreferencesModule::SetAsideFile();
        ASSERT_FALSE(aside.isEmpty());
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.text);
        EXPECT_FALSE(QFileInfo::exists(prefsPath()));

        PreferencesModule::SetPref("ServerAddress", "String", QStringLiteral("mail"));
        ASSERT_TRUE(PreferencesModule::WritePrefs());
        EXPECT_TRUE(QFileInfo::exists(aside));
        EXPECT_TRUE(parseFile(prefsText()).is_array());
    }
}

TEST_F(PreferencesModuleTest, FileWrittenByHandReadsAsText)
{
    writePrefsText(R"([{"name":"EMailSecureConnection","type":"boolean","data":true},
                      {"name":"ConnectionType","type":"Integer","data":"3"},
                      {"name":"ServerPort","type":"String","data":465},
                      {"name":"ServerPassword","type":"String","data":"leaked"}])");
    EXPECT_TRUE(PreferencesModule::GetPref("EMailSecureConnection").toBool());
    EXPECT_EQ(PreferencesModule::GetPref("ConnectionType").toLongLong(), 3);
    EXPECT_EQ(PreferencesModule::GetPref("ServerPort").toString(), QStringLiteral("465"));
    // A password found in the file is not taken; the next save drops it.
    EXPECT_TRUE(PreferencesModule::GetPref("ServerPassword").isNull());
    ASSERT_TRUE(PreferencesModule::WritePrefs());
    EXPECT_FALSE(prefsText().contains("leaked"));
}

TEST_F(PreferencesModuleTest, WithoutCredentialStoreThePasswordLivesForTheRunOnly)
{
    platform::DebugLogCapture log;
    const QString once = QStringLiteral("No credential store answered: the mail-server password is kept in memory "
                                        "for this run only.");
    store.available = false;
    PreferencesModule::SetPref("ServerPassword", "String", QStringLiteral("cnVub25seQ=="));
    settle();
    EXPECT_TRUE(PreferencesModule::PasswordIsKeptForThisRunOnly());
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(PreferencesModule::WritePrefs());
        settle();
    }
    EXPECT_FALSE(prefsText().contains("cnVub25seQ=="));
    EXPECT_FALSE(prefsText().contains("ServerPassword"));
    EXPECT_EQ(PreferencesModule::GetPref("ServerPassword").toString(), QStringLiteral("cnVub25seQ=="));
    EXPECT_TRUE(PreferencesModule::PasswordIsKeptForThisRunOnly());
    EXPECT_EQ(log.lines().count(once), 1) << log.lines().join(u'\n').toStdString();

    restart();
    loadAndSettle();
    EXPECT_TRUE(PreferencesModule::GetPref("ServerPassword").isNull());
    EXPECT_EQ(log.lines().count(once), 2);  // once in each run

    // Once the desktop has its store again, the next save keeps the password there.
    store.available = true;
    restart();
    PreferencesModule::SetPref("ServerPassword", "String", QStringLiteral("YmFjaw=="));
    settle();
    EXPECT_FALSE(PreferencesModule::PasswordIsKeptForThisRunOnly());
    ASSERT_TRUE(PreferencesModule::WritePrefs());
    settle();
    restart();
    loadAndSettle();
    EXPECT_EQ(PreferencesModule::GetPref("ServerPassword").toString(), QStringLiteral("YmFjaw=="));
    EXPECT_EQ(log.lines().count(once), 2);
}

// A desktop store that takes its time (or never answers) holds up neither the
// first use of the settings nor a save; the answers are taken when they come.
TEST_F(PreferencesModuleTest, ASlowCredentialStoreHoldsNoOneUp)
{
    store.entries.insert(QStringLiteral("Kestrome/ServerPassword"), QStringLiteral("c3RvcmVk"));
    store.held = true;
    int known = 0;
    QObject context;
    PreferencesModule::WhenPasswordKnown(&context, [&] { ++known; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.callsWaiting == 1; }, 30000));
    EXPECT_FALSE(PreferencesModule::PasswordKnown());
    EXPECT_TRUE(PreferencesModule::GetPref("ServerPassword").isNull());
    PreferencesModule::SetPref("ServerAddress", "String", QStringLiteral("mail"));
    ASSERT_TRUE(PreferencesModule::WritePrefs());  // nothing of the password to hand over yet
    EXPECT_EQ(known, 0);

    store.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return known == 1; }, 30000));
    EXPECT_EQ(PreferencesModule::GetPref("ServerPassword").toString(), QStringLiteral("c3RvcmVk"));

    // A password set before the store's answer is the one that counts.
    restart();
    PreferencesModule::SetPref("ServerAddress", "String", QStringLiteral("mail"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.callsWaiting == 1; }, 30000));
    PreferencesModule::SetPref("ServerPassword", "String", QStringLiteral("dHlwZWQ="));
    EXPECT_TRUE(PreferencesModule::PasswordKnown());
    ASSERT_TRUE(PreferencesModule::WritePrefs());  // queued behind the read
    EXPECT_EQ(PreferencesModule::GetPref("ServerPassword").toString(), QStringLiteral("dHlwZWQ="));
    store.release(2);
    settle();
    EXPECT_EQ(PreferencesModule::GetPref("ServerPassword").toString(), QStringLiteral("dHlwZWQ="));
    EXPECT_EQ(store.entries.value("Kestrome/ServerPassword"), QStringLiteral("dHlwZWQ="));

    // A waiter that is gone when the answer comes is not called.
    restart();
    {
        QObject gone;
        PreferencesModule::WhenPasswordKnown(&gone, [&] { ADD_FAILURE() << "called for a deleted context"; });
    }
    store.release();
    settle();
    EXPECT_TRUE(PreferencesModule::PasswordKnown());
}

TEST_F(PreferencesModuleTest, StoreIsSafeFromSeveralThreads)
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < 200; ++i) {
                PreferencesModule::SetPref(QStringLiteral("Key%1").arg(i % 10), "Integer", qint64(t * 1000 + i));
                (void)PreferencesModule::GetPref(QStringLiteral("Key%1").arg((i + 3) % 10));
            }
        }));
        threads.back()->start();
    }
    for (auto& th : threads)
        th->wait();
    ASSERT_TRUE(PreferencesModule::WritePrefs());
    EXPECT_EQ(parseFile(prefsText()).size(), 10u);
}

TEST(KeychainCredentialStore, AnswersWithoutHangingWhetherOrNotTheDesktopHasAStore)
{
    // Only reads an entry that no one writes; on CI there is no secret service
    // and the answer is Unavailable, on a desktop NotFound.
    reportcommon::KeychainCredentialStore store;
    QString secret;
    const auto r = store.read(QStringLiteral("Kestrome test of an absent entry"), QStringLiteral("none"), &secret);
    EXPECT_NE(r, reportcommon::CredentialStore::Result::Ok);
    EXPECT_TRUE(secret.isEmpty());
}
