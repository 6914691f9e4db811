#include "StyleTestSupport.h"

#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/json/JSONItem.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace OXB_PrintKit;
using styletest::color;

namespace {

class StyleSheet : public styletest::StyleSheetFixture {
protected:
    void writeSheet(const QByteArray& text)
    {
        QFile f(StylesFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    void removeSheet() { QFile::remove(StylesFilePath()); }

    testsupport::TempAppData appData;
};

} // namespace

TEST_F(StyleSheet, NoFileSeedsTheDefaultStyle)
{
    ASSERT_EQ(DictStyles(), nullptr);
    StylesLoad();
    ASSERT_NE(DictStyles(), nullptr);
    ASSERT_EQ(DictStyles()->Keys(), QStringList{QStringLiteral("DefaultStyle")});
    const PrintStylePtr seed = DictStyles()->Lookup(QStringLiteral("defaultstyle"));
    ASSERT_TRUE(seed);
    EXPECT_EQ(seed->TextFont, QStringLiteral("Arial"));
    EXPECT_EQ(seed->TextSize, 10);
    EXPECT_EQ(seed->Type, QString());

    // Opening again without the file puts a fresh seed over an edited one.
    seed->TextSize = 30;
    DictStyles()->setValue(QStringLiteral("Mine"), PrintStyle::Create());
    StylesLoad();
    EXPECT_EQ(DictStyles()->Lookup(QStringLiteral("DefaultStyle"))->TextSize, 10);
    EXPECT_TRUE(DictStyles()->HasKey(QStringLiteral("Mine")));
}

TEST_F(StyleSheet, EmptySheetsAddNothing)
{
    for (const QByteArray &text : {QByteArray("[]"), QByteArray(""), QByteArray(" \r\n\t "), QByteArray("\xEF\xBB\xBF[]")}) {
        SCOPED_TRACE(text.toStdString());
        ResetDictStyles();
        writeSheet(text);
        StylesLoad();
        ASSERT_NE(DictStyles(), nullptr);
        EXPECT_EQ(DictStyles()->Count(), 0);
        // Items still find a default style.
        const PrintStylePtr fallback = CurrentDefaultStyle();
        EXPECT_EQ(fallback->Name, QStringLiteral("DefaultStyle"));
        EXPECT_EQ(fallback->TextFont, QStringLiteral("Verdana"));
        EXPECT_EQ(fallback->TextSize, 11);
        EXPECT_EQ(fallback->Type, QStringLiteral("Text"));
    }
}

TEST_F(StyleSheet, FirstOfEqualNamesWinsAndLoadedEntriesStay)
{
    writeSheet(R"([{"Name":"Title","TextSize":"20"},{"Name":"title","TextSize":"8"},)"
               R"({"Name":"Body","TextFont":"Verdana"},{"TextSize":"7"}])");
    StylesLoad();
    EXPECT_EQ(DictStyles()->Keys(), (QStringList{QStringLiteral("Title"), QStringLiteral("Body"), QString()}));
    EXPECT_EQ(DictStyles()->Lookup(QStringLiteral("TITLE"))->TextSize, 20);
    EXPECT_EQ(DictStyles()->Lookup(QString())->TextSize, 7);
    EXPECT_FALSE(DictStyles()->HasKey(QStringLiteral("DefaultStyle")));

    // A later load (another reports window) keeps the edits made meanwhile.
    DictStyles()->Lookup(QStringLiteral("Body"))->TextFont = QStringLiteral("Courier New");
    StylesLoad();
    EXPECT_EQ(DictStyles()->Count(), 3);
    EXPECT_EQ(DictStyles()->Lookup(QStringLiteral("Body"))->TextFont, QStringLiteral("Courier New"));
}

TEST_F(StyleSheet, MalformedSheetsFailClearlyAndKeepWhatWasRead)
{
    struct Case {
        const char* text;
        const char* errorPart;
        QStringList keptKeys;
    };
    const Case cases[] = {
        {"[{\"Name\":\"A\"},", "not JSON", {}},
        {"{\"Name\":\"A\"}", "array", {}},
        {"[{\"Name\":\"A\"},\"B\",{\"Name\":\"C\"}]", "element 1", {QStringLiteral("A")}},
        {"[{\"Name\":\"A\"},[1],{\"Name\":\"C\"}]", "element 1", {QStringLiteral("A")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResetDictStyles();
        writeSheet(c.text);
        try {
            StylesLoad();
            ADD_FAILURE() << "no error";
        } catch (const platform::RuntimeException& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.errorPart))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String("Styles"))) << "the message names the file";
        }
        ASSERT_NE(DictStyles(), nullptr);
        EXPECT_EQ(DictStyles()->Keys(), c.keptKeys);  // and no seed
    }
}

// A socket in the sheet's place: it exists and is no folder, but nobody can
// open it for reading (not even root, which reads files without rights).
TEST_F(StyleSheet, UnreadableSheetReportsAnError)
{
    const QString path = StylesFilePath();
    removeSheet();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Bound by its short name from inside the folder: the full path may be
    // longer than a socket address holds.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(path).absolutePath()));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    ASSERT_LT(size_t(name.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    QDir::setCurrent(before);
    ASSERT_EQ(bound, 0) << std::strerror(errno);
    ASSERT_TRUE(QFileInfo::exists(path));
    try {
        StylesLoad();
        ADD_FAILURE() << "no error";
    } catch (const platform::IOException& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    ::close(fd);
    QFile::remove(path);
}

TEST_F(StyleSheet, DefaultStyleMakesANewRecordEachTime)
{
    const PrintStylePtr a = DefaultStyle();
    const PrintStylePtr b = DefaultStyle();
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a->CompareAllButName(*b));
    EXPECT_EQ(a->Name, QStringLiteral("DefaultStyle"));
    EXPECT_EQ(a->TextFont, QStringLiteral("Verdana"));
    EXPECT_EQ(a->TextSize, 11);
    EXPECT_EQ(a->Type, QStringLiteral("Text"));
    EXPECT_EQ(DictStyles(), nullptr) << "DefaultStyle does not make the sheet";
    EXPECT_EQ(CurrentDefaultStyle()->TextFont, QStringLiteral("Verdana")) << "nor does the fallback need it";

    EnsureDictStyles().setValue(QStringLiteral("DefaultStyle"), a);
    EXPECT_EQ(CurrentDefaultStyle().get(), a.get());
}

TEST_F(StyleSheet, ReportStylesFillOnlyWhatTheSheetLacks)
{
    writeSheet(R"([{"Name":"Body","TextSize":"9"}])");
    StylesLoad();
    const platform::JSONItem report = platform::JSONItem::parse(
        QByteArray(R"([{"Name":"body","TextSize":"30"},{"Name":"Total","Bold":"True"}])"));
    AddReportStyles(report);
    EXPECT_EQ(DictStyles()->Keys(),
              (QStringList{QStringLiteral("Body"), QStringLiteral("Total"), QStringLiteral("DefaultStyle")}));
    EXPECT_EQ(DictStyles()->Lookup(QStringLiteral("Body"))->TextSize, 9);
    EXPECT_TRUE(DictStyles()->Lookup(QStringLiteral("Total"))->Bold);
    EXPECT_EQ(DictStyles()->Lookup(QStringLiteral("DefaultStyle"))->TextFont, QStringLiteral("Verdana"));
}

TEST_F(StyleSheet, RunSnapshotIsItsOwnAndAlwaysHasADefault)
{
    // The styles of a report definition without a default style.
    const platform::JSONItem array = platform::JSONItem::parse(
        QByteArray(R"([{"Name":"Body","TextSize":"9"},42,{"Name":"BODY","TextSize":"1"}])"));
    const StyleDictionary run = StyleDictionary::FromJSON(array, true);
    EXPECT_EQ(run.Keys(), (QStringList{QStringLiteral("Body"), QStringLiteral("DefaultStyle")}));
    EXPECT_EQ(run.Lookup(QStringLiteral("body"))->TextSize, 9);
    EXPECT_EQ(StyleDictionary::FromJSON(array, false).Count(), 1);

    // Written back, the array reads to the same bytes again.
    const QString written = run.ToJSON().ToString();
    EXPECT_EQ(StyleDictionary::FromJSON(platform::JSONItem::parse(written), true).ToJSON().ToString(), written);

    // Edits of the sheet after the snapshot do not reach it.
    StyleDictionary& sheet = EnsureDictStyles();
    sheet.setValue(QStringLiteral("Body"), PrintStyle::Create());
    sheet.Lookup(QStringLiteral("Body"))->TextSize = 9;
    const StyleSnapshot snapshot = sheet.Snapshot();
    sheet.Lookup(QStringLiteral("Body"))->TextSize = 40;
    sheet.setValue(QStringLiteral("Later"), PrintStyle::Create());
    EXPECT_EQ(snapshot->Lookup(QStringLiteral("Body"))->TextSize, 9);
    EXPECT_FALSE(snapshot->HasKey(QStringLiteral("Later")));

    // A worker reads the snapshot while the main thread edits the sheet.
    qint64 seen = 0;
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 2000; ++i)
            seen += snapshot->Lookup(QStringLiteral("Body"))->TextSize;
    });
    worker->start();
    for (int i = 0; i < 2000; ++i)
        sheet.Lookup(QStringLiteral("Body"))->TextSize = i;
    worker->wait();
    delete worker;
    EXPECT_EQ(seen, 9 * 2000);
}
