#include "BundleTestSupport.h"
#include "bundles/ksBundleManager.h"
#include "platform/Exceptions.h"

#include <QProcess>

namespace {

class ManagerTest : public BundleFixture {
protected:
    QString appFile() const { return path(QStringLiteral("app/kestrome")); }
    QString shared() const { return path(QStringLiteral("app/SharedSupport")); }
    QString sharedBundles() const { return path(QStringLiteral("app/SharedSupport/Bundles")); }
    QString data() const { return path(QStringLiteral("data")); }
    QString userBundles() const { return path(QStringLiteral("data/Bundles")); }
    void SetUp() override
    {
        BundleFixture::SetUp();
        writeFile(appFile(), "#!/bin/sh\n");
    }
    static QStringList names(const QVector<ksBundlePtr>& list)
    {
        QStringList out;
        for (const auto& b : list)
            out << b->Name;
        return out;
    }
};

TEST_F(ManagerTest, NothingToScanLogsTheThreePlaces)
{
    QDir().mkpath(data());
    ksBundleManager m(appFile(), data());
    EXPECT_EQ(log(), (QStringList{QStringLiteral("1/3 No application bundle to check for this platform"),
                                  QStringLiteral("2/3 Check for Bundles folder at ") + native(shared()),
                                  QStringLiteral("3/3 Check for Bundles folder at ") + native(data())}));
    EXPECT_TRUE(m.Bundles.isEmpty());
    EXPECT_EQ(m.RunHook(QStringLiteral("app:startup"), false), QString());
    EXPECT_EQ(m.BundleNamed(QStringLiteral("Export")), nullptr);
    EXPECT_TRUE(m.BundlesForHook(QStringLiteral("app:startup")).isEmpty());
}

TEST_F(ManagerTest, NoOrMissingAppDataFolder)
{
    for (const QString& folder : {QString(), path(QStringLiteral("missing"))}) {
        const qsizetype before = log().size();
        ksBundleManager m(appFile(), folder);
        EXPECT_EQ(log().mid(before).last(), QStringLiteral("3/3 No appDataItem to check"));
    }
}

TEST_F(ManagerTest, SearchOrderSkipsAndReplacement)
{
    makeBundle(QDir(sharedBundles()).filePath(QStringLiteral("Export.ksbundle")), QStringLiteral("Export"),
               {{QStringLiteral("entry:publish"), QStringLiteral("publish.xs")}});
    makeBundle(QDir(sharedBundles()).filePath(QStringLiteral("Plain.KSBUNDLE")), QStringLiteral("Plain"),
               {{QStringLiteral("app:startup"), QStringLiteral("start.xs")}});
    makeBundle(QDir(sharedBundles()).filePath(QStringLiteral("Export.ksbundle.old")), QStringLiteral("Old"));
    makeBundle(QDir(sharedBundles()).filePath(QStringLiteral("Empty.ksbundle")), QString());
    QDir().mkpath(QDir(sharedBundles()).filePath(QStringLiteral("NoInfo.ksbundle")));
    writeFile(QDir(sharedBundles()).filePath(QStringLiteral("File.ksbundle")), "not a folder");
    const QString user = QDir(userBundles()).filePath(QStringLiteral("Mine.ksBundle"));
    makeBundle(user, QStringLiteral("export"), {{QStringLiteral("entry:publish"), QStringLiteral("p.xs")}});

    ksBundleManager m(appFile(), data());
    const QString exportPath = native(QDir(sharedBundles()).filePath(QStringLiteral("Export.ksbundle")));
    EXPECT_EQ(log(),
              (QStringList{QStringLiteral("1/3 No application bundle to check for this platform"),
                           QStringLiteral("2/3 Check for Bundles folder at ") + native(shared()),
                           QStringLiteral("- Found Bundles folder, scanning: ") + native(sharedBundles()),
                           QStringLiteral("Unable to load bundle: ")
                               + native(QDir(sharedBundles()).filePath(QStringLiteral("Empty.ksbundle"))),
                           QStringLiteral("Loaded bundle: Export from ") + exportPath,
                           QStringLiteral("Loaded bundle: Plain from ")
                               + native(QDir(sharedBundles()).filePath(QStringLiteral("Plain.KSBUNDLE"))),
                           QStringLiteral("3/3 Check for Bundles folder at ") + native(data()),
                           QStringLiteral("- Found Bundles folder, scanning: ") + native(userBundles()),
                           QStringLiteral("Unload bundle: Export from ") + exportPath,
                           QStringLiteral("Loaded bundle: export from ") + native(user)}));
    EXPECT_EQ(names(m.Bundles), (QStringList{QStringLiteral("Plain"), QStringLiteral("export")}));
    ASSERT_NE(m.BundleNamed(QStringLiteral("EXPORT")), nullptr);
    EXPECT_EQ(m.BundleNamed(QStringLiteral("EXPORT"))->BundleItem, QFileInfo(user).absoluteFilePath());
    EXPECT_EQ(m.BundleNamed(QStringLiteral("Old")), nullptr);
    EXPECT_EQ(names(m.BundlesForHook(QStringLiteral("ENTRY:PUBLISH"))), QStringList{QStringLiteral("export")});
    QVector<ksBundlePtr> copy = m.BundlesForHook(QStringLiteral("app:startup"));
    copy.clear();
    EXPECT_EQ(m.Bundles.size(), 2);
}

TEST_F(ManagerTest, ABundleThatThrowsWhileLoadingIsLoggedAndTheScanGoesOn)
{
    for (const char* n : {"A", "B", "C"})
        makeBundle(QDir(sharedBundles()).filePath(QString::fromLatin1(n) + QStringLiteral(".ksbundle")),
                   QString::fromLatin1(n));
    ksBundleManager m(appFile(), QString(), [](const QString& info) -> ksBundlePtr {
        if (info.contains(QStringLiteral("/B.ksbundle/")))
            throw platform::IOException(QStringLiteral("unreadable"));
        return std::make_shared<ksBundle>(info);
    });
    EXPECT_EQ(names(m.Bundles), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_TRUE(log().contains(QStringLiteral("Unable to load bundle: ")
                               + native(QDir(sharedBundles()).filePath(QStringLiteral("B.ksbundle")))
                               + QStringLiteral(" (IOException: unreadable)")));
}

// A bundle whose hook run throws, as a failing host call would.
class ThrowingBundle : public ksBundle {
public:
    using ksBundle::ksBundle;
    QString RunHook(const QString&, bool, const QString&) override
    {
        ++calls;
        throw platform::NilObjectException(QStringLiteral("boom"));
    }
    int calls = 0;
};

TEST_F(ManagerTest, RunHookChainsResultsAndSurvivesAFailingBundle)
{
    const QString hook = QStringLiteral("app:startup");
    auto a = scriptBundle(QStringLiteral("A"), hook, QStringLiteral("Print \"a\""));
    auto b = scriptBundle(QStringLiteral("B"), hook, QStringLiteral("Print \"b\""));
    const QString bad = makeBundle(path(QStringLiteral("Bad.ksbundle")), QStringLiteral("Bad"), {{hook, QStringLiteral("x.xs")}});
    auto thrower = std::make_shared<ThrowingBundle>(QDir(bad).filePath(QStringLiteral("info.plist")));
    auto without = scriptBundle(QStringLiteral("W"), QStringLiteral("entry:publish"), QStringLiteral("Print \"w\""));
    auto c = scriptBundle(QStringLiteral("C"), hook, QStringLiteral("Print \"c\""));

    ksBundleManager m(appFile(), QString());
    m.Bundles = {a, b, thrower, without, c};
    EXPECT_EQ(m.RunHook(hook, false), QStringLiteral("c\n"));
    EXPECT_EQ(a->LastResult, QString());
    EXPECT_EQ(b->LastResult, QStringLiteral("a\n"));
    EXPECT_EQ(thrower->calls, 1);
    EXPECT_EQ(c->LastResult, QStringLiteral("b\n")); // the failing bundle passed the text on
    EXPECT_TRUE(without->StatusLines().isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("Error running hook app:startup of bundle Bad: NilObjectException: boom")));
}

} // namespace

namespace {

TEST_F(ManagerTest, EndToEndStartupAndJobListFromBundlesOnDisk)
{
    makeBundle(QDir(sharedBundles()).filePath(QStringLiteral("Tracker.ksbundle")), QStringLiteral("Tracker"),
               {{QStringLiteral("app:startup"), QStringLiteral("hooks/startup.xs")},
                {QStringLiteral("entry:listJobs"), QStringLiteral("hooks/jobs.xs")}},
               {{QStringLiteral("hooks/startup.xs"), QStringLiteral("Status(\"hello from \" + Setting(\"service\"))\r\nPrint \"started\"\r\n")},
                {QStringLiteral("hooks/jobs.xs"),
                 QStringLiteral("Dim jobs() As String = Array(\"Design\", \"Build\")\nFor Each j As String In jobs\n  PrintLn(j)\nNext\n")}},
               {{QStringLiteral("service"), QStringLiteral("Timesheets")}});
    makeBundle(QDir(userBundles()).filePath(QStringLiteral("Second.ksbundle")), QStringLiteral("Second"),
               {{QStringLiteral("app:startup"), QStringLiteral("s.xs")}},
               {{QStringLiteral("s.xs"), QStringLiteral("Print \"second\"\n")}});

    ksBundleManager m(appFile(), data());
    ASSERT_EQ(m.Bundles.size(), 2);
    EXPECT_EQ(m.RunHook(QStringLiteral("app:startup"), false), QStringLiteral("second\n"));
    ksBundlePtr tracker = m.BundleNamed(QStringLiteral("tracker"));
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->StatusLines(),
              (QStringList{QStringLiteral("[Script] hello from Timesheets"), QStringLiteral("app:startup done")}));
    EXPECT_EQ(m.BundleNamed(QStringLiteral("Second"))->LastResult, QStringLiteral("started\n"));
    EXPECT_EQ(tracker->RunHook(QStringLiteral("entry:listJobs"), true, QString()), QStringLiteral("Design\nBuild\n"));
    EXPECT_EQ(tracker->GetHookCache(QStringLiteral("entry:listJobs"), true, QString()), QStringLiteral("Design\nBuild\n"));
}

} // namespace

namespace {

TEST_F(ManagerTest, UnreadableDescriptionsAreNotLoaded)
{
    const QString garbage = QDir(sharedBundles()).filePath(QStringLiteral("Garbage.ksbundle"));
    writeFile(QDir(garbage).filePath(QStringLiteral("info.plist")), "not a property list <dict");
    const QString binary = QDir(sharedBundles()).filePath(QStringLiteral("Binary.ksbundle"));
    writeFile(QDir(binary).filePath(QStringLiteral("info.plist")), "bplist00\x01\x02");
    makeBundle(QDir(sharedBundles()).filePath(QStringLiteral("Good.ksbundle")), QStringLiteral("Good"));
    ksBundleManager m(appFile(), QString());
    EXPECT_EQ(names(m.Bundles), QStringList{QStringLiteral("Good")});
    EXPECT_TRUE(log().contains(QStringLiteral("Unable to load bundle: ") + native(garbage)));
    EXPECT_TRUE(log().contains(QStringLiteral("Unable to load bundle: ") + native(binary)));
}

TEST_F(ManagerTest, LoadingWritesNothingIntoABundleFolder)
{
    // A binary description (as Python's plistlib writes it) loads like its
    // XML form, and reading it (at every start) leaves no copy or other file
    // behind; read-only installed bundle folders load as well as writable ones.
    const QString binary = makeBundle(QDir(sharedBundles()).filePath(QStringLiteral("Binary.ksbundle")),
                                      QString::fromUtf8("Binär"), {{QStringLiteral("app:startup"), QStringLiteral("b.xs")}},
                                      {{QStringLiteral("b.xs"), QStringLiteral("Print \"binary\"\n")}},
                                      {{QStringLiteral("Workspace"), QStringLiteral("Main")}});
    const QString info = QDir(binary).filePath(QStringLiteral("info.plist"));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib, sys\n"
                                 "value = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                 "open(sys.argv[1], 'wb').write(plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=False))\n"),
                  info});
    ASSERT_TRUE(python.waitForFinished(120000)) << python.errorString().toStdString();
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    auto contents = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray description = contents(info);
    ASSERT_TRUE(description.startsWith("bplist00"));
    const QString good = makeBundle(QDir(sharedBundles()).filePath(QStringLiteral("Good.ksbundle")), QStringLiteral("Good"),
                                    {{QStringLiteral("app:startup"), QStringLiteral("s.xs")}},
                                    {{QStringLiteral("s.xs"), QStringLiteral("Print \"ok\"\n")}});
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(good, readOnly));
    ASSERT_TRUE(QFile::setPermissions(binary, readOnly));
    for (int start = 0; start < 2; ++start) {
        ksBundleManager m(appFile(), QString());
        EXPECT_EQ(names(m.Bundles), (QStringList{QString::fromUtf8("Binär"), QStringLiteral("Good")}));
        const ksBundlePtr fromBinary = m.BundleNamed(QString::fromUtf8("Binär"));
        ASSERT_NE(fromBinary, nullptr);
        EXPECT_EQ(fromBinary->UUID, QString::fromUtf8("1234-Binär"));
        EXPECT_EQ(fromBinary->Settings.Value(QStringLiteral("Workspace")).toString(), QStringLiteral("Main"));
        EXPECT_EQ(fromBinary->RunHook(QStringLiteral("app:startup"), false, QString()), QStringLiteral("binary\n"));
        EXPECT_EQ(m.BundleNamed(QStringLiteral("Good"))->RunHook(QStringLiteral("app:startup"), false, QString()),
                  QStringLiteral("ok\n"));
    }
    const QFileDevice::Permissions writable = readOnly | QFileDevice::WriteOwner;
    QFile::setPermissions(good, writable);
    QFile::setPermissions(binary, writable);
    EXPECT_EQ(contents(info), description);
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    EXPECT_EQ(QDir(binary).entryList(all, QDir::Name), (QStringList{QStringLiteral("b.xs"), QStringLiteral("info.plist")}));
    EXPECT_EQ(QDir(good).entryList(all, QDir::Name), (QStringList{QStringLiteral("info.plist"), QStringLiteral("s.xs")}));
}

} // namespace
