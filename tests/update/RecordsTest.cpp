#include "update/BinaryInformation.h"
#include "update/TembraException.h"
#include "update/UpdateInformation.h"

#include <gtest/gtest.h>

using namespace Tembra;

namespace {
Json parse(const char* text)
{
    return Json::parse(text);
}
} // namespace

TEST(BinaryInformation, FileNameFromTheAddress)
{
    BinaryInformation b(true);
    EXPECT_EQ(b.FileName(), QString());
    b.URL = QStringLiteral("https://h/x/My%20App.zip");
    EXPECT_EQ(b.FileName(), QStringLiteral("My App.zip"));
    b.URL = QStringLiteral("https://h/x/");
    EXPECT_EQ(b.FileName(), QString());
    b.URL = QStringLiteral("file%2Ezip");
    EXPECT_EQ(b.FileName(), QStringLiteral("file.zip"));
    b.URL = QStringLiteral("https://h/a.zip?x=1");
    EXPECT_EQ(b.FileName(), QStringLiteral("a.zip?x=1"));
}

TEST(BinaryInformation, ValidityReasonsInOrder)
{
    BinaryInformation b(true);
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.InvalidReason(), QStringLiteral("Missing Hash"));
    b.Hash = QStringLiteral("  ");
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.InvalidReason(), QStringLiteral("Missing Hash"));
    b.Hash = QStringLiteral("abc");
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.InvalidReason(), QStringLiteral("Missing URL"));
    b.URL = QStringLiteral("https://h/a.zip");
    b.ExecutableName = QStringLiteral(" ");
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.InvalidReason(), QStringLiteral("Missing Executable Name"));
    EXPECT_EQ(b.ToJSON().dump(), R"({"Hash":"abc","URL":"https://h/a.zip","ExecutableName":" "})");
    b.ExecutableName = QStringLiteral("Kestrome");
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.InvalidReason(), QString());

    BinaryInformation mac(false, parse(R"({"URL":"https://h/m.zip","Hash":"1"})"));
    EXPECT_TRUE(mac.IsValid());
    EXPECT_EQ(mac.ToJSON().dump(), R"({"Hash":"1","URL":"https://h/m.zip"})");
    // The object may override the flag given to the constructor.
    BinaryInformation over(false, parse(R"({"URL":"u","Hash":"1","IsExecutableNameRequired":true})"));
    EXPECT_FALSE(over.IsValid());
    EXPECT_EQ(BinaryInformation(true).ToJSON().dump(), R"({"Hash":"","URL":""})");
}

TEST(UpdateInformation, DefaultsFromAMinimalObject)
{
    UpdateInformation u(parse(R"({"AppName":"Kestrome","Version":"1.4"})"));
    EXPECT_EQ(u.ImageScale, 1);
    EXPECT_TRUE(u.UseTransparency);
    EXPECT_FALSE(u.RequiresPayment);
    EXPECT_EQ(u.ReleaseNotes(), QString());
    EXPECT_EQ(u.DisplayReleaseNotes(), QString());
    EXPECT_FALSE(u.PlatformBinaryAny());
    EXPECT_TRUE(u.IsValid());
    UpdateInformation blank(parse(R"({"AppName":"K","Version":"1","ReleaseNotes":"  "})"));
    EXPECT_EQ(blank.ReleaseNotes(), QStringLiteral("<b>NO UPDATE INFORMATION</b>"));
    EXPECT_EQ(blank.DisplayReleaseNotes(), QStringLiteral("<b>NO UPDATE INFORMATION</b>"));
    // Letter case counts when the object is read.
    UpdateInformation cased(parse(R"({"appname":"K","Version":"1"})"));
    EXPECT_EQ(cased.AppName, QString());
}

TEST(UpdateInformation, ValidityStagesAndBinaries)
{
    const struct {
        const char* version;
        bool valid;
        qint64 stage;
    } cases[] = {{"1.2B4", true, 2}, {"1.3.4 (232)", true, 3}, {"1.2d4", true, 0}, {"1.2a1", true, 1},
                 {"1.2.3.4", false, 3}, {" 1.2", false, 3}, {"1.2 ", false, 3}};
    for (const auto& c : cases) {
        UpdateInformation u;
        u.AppName = QStringLiteral("K");
        u.Version = QString::fromUtf8(c.version);
        EXPECT_EQ(u.IsValid(), c.valid) << c.version;
        EXPECT_EQ(u.StageCode(), c.stage) << c.version;
        if (!c.valid) {
            EXPECT_TRUE(u.InvalidReason().startsWith(QStringLiteral("Version must be in one of these forms: 1, 1.2, ")));
        }
    }
    UpdateInformation both(parse(R"({"AppName":" ","Version":"x"})"));
    EXPECT_FALSE(both.IsValid());
    EXPECT_TRUE(both.InvalidReason().startsWith(QStringLiteral("Version must")));

    UpdateInformation u(parse(R"({"AppName":"K","Version":"1.4",
        "MacBinary":{"URL":"https://h/m.zip"},
        "LinuxBinary":{"URL":"https://h/l32.zip","Hash":"1","ExecutableName":"k"},
        "LinuxBinary64bit":{"URL":"https://h/l.zip","Hash":"1"}})"));
    EXPECT_FALSE(u.IsValid());
    EXPECT_EQ(u.InvalidReason(), QStringLiteral("Mac Binary information is not valid: Missing Hash"));
    u.RemoveBinary(QStringLiteral("macbinary"));
    EXPECT_FALSE(u.IsValid());
    EXPECT_EQ(u.InvalidReason(), QStringLiteral("Linux Binary information is not valid: Missing Executable Name"));
    EXPECT_EQ(u.PlatformBinarySameBitness()->FileName(), QStringLiteral("l.zip"));
    EXPECT_EQ(u.PlatformBinaryAny(), u.PlatformBinary64bit());
    EXPECT_EQ(u.PlatformBinary32bit()->FileName(), QStringLiteral("l32.zip"));

    UpdateInformation only32(parse(R"({"AppName":"K","Version":"1","LinuxBinary":{"URL":"u","Hash":"1","ExecutableName":"k"}})"));
    EXPECT_TRUE(only32.PlatformBinaryAny());
    EXPECT_FALSE(only32.PlatformBinarySameBitness());

    EXPECT_THROW(UpdateInformation(parse(R"({"MacBinary":"text"})")), platform::RuntimeException);
}

TEST(UpdateInformation, JSONFormAndAccessByName)
{
    UpdateInformation u(parse(R"({"AppName":"K","Version":"1.4","ImageScale":2,"Security Token":"t","Other":1,"ReleaseNotes":"<p>n</p>",
        "LinuxBinary64bit":{"URL":"https://h/l.zip","Hash":"1","ExecutableName":"k"}})"));
    u.FetchBinary(QStringLiteral("macbinary"))->URL = QStringLiteral("m");
    u.FetchBinary(QStringLiteral("Elsewhere"))->URL = QStringLiteral("never written");
    const Json j = u.ToJSON();
    EXPECT_EQ(j.dump(),
              R"({"AppName":"K","ImageScale":2,"ImageURL":"","MinimumRequiredVersion":"","ReleaseNotes":"<p>n</p>","RequiresPayment":false,"UseTransparency":true,"Version":"1.4","MacBinary":{"Hash":"","URL":"m"},"LinuxBinary64bit":{"Hash":"1","URL":"https://h/l.zip","ExecutableName":"k"}})");
    UpdateInformation back(j);
    EXPECT_EQ(back.ToJSON().dump(), j.dump());

    u.SetByName(QStringLiteral("RequiresPayment"), QStringLiteral("YES"));
    EXPECT_TRUE(u.RequiresPayment);
    u.SetByName(QStringLiteral("appname"), QStringLiteral("yes"));
    EXPECT_EQ(u.AppName, QStringLiteral("yes"));
    EXPECT_EQ(u.GetByName(QStringLiteral("version")).toString(), QStringLiteral("1.4"));
    EXPECT_THROW(u.GetByName(QStringLiteral("nothing")), platform::KeyNotFoundException);
}

TEST(BinaryInformation, CopiesAreDeepAndOfLikeTypesOnly)
{
    BinaryInformation b(false, parse(R"({"URL":"https://h/a%20b.zip","Hash":"","ExecutableName":"k"})"));
    EXPECT_FALSE(b.IsValid());
    const BinaryInformation copy(static_cast<const Information&>(b));
    EXPECT_EQ(copy.URL, b.URL);
    EXPECT_EQ(copy.FileName(), QStringLiteral("a b.zip"));
    EXPECT_EQ(copy.ExecutableName, QStringLiteral("k"));
    EXPECT_FALSE(copy.IsExecutableNameRequired());
    EXPECT_EQ(copy.InvalidReason(), QStringLiteral("Missing Hash"));
    UpdateInformation other;
    try {
        BinaryInformation wrong(static_cast<const Information&>(other));
        ADD_FAILURE();
    } catch (const TembraException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Must clone from like types"));
        EXPECT_EQ(e.Stack().last(), QStringLiteral("Tembra.Information.Constructor"));
    }
}
