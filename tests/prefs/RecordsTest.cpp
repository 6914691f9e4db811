#include "prefs/PrefsRecords.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace prefs;

namespace {

QStringList skipped;
SkipLog recordSkips()
{
    skipped.clear();
    return [](const QString& m) { skipped << m; };
}

} // namespace

TEST(Records, EmptyAndUnreadableTexts)
{
    EXPECT_EQ(ActivityJson({}), QStringLiteral("{}"));
    EXPECT_EQ(PublishTargetJson({}), QStringLiteral("{}"));
    for (const char* text : {"", "   ", "{}", "[]"}) {
        SCOPED_TRACE(text);
        const auto a = ParseActivities(QString::fromLatin1(text), {});
        ASSERT_TRUE(a.has_value());
        EXPECT_TRUE(a->isEmpty());
        const auto t = ParsePublishTargets(QString::fromLatin1(text), {});
        ASSERT_TRUE(t.has_value());
        EXPECT_TRUE(t->isEmpty());
    }
    for (const char* text : {"word", "[{\"id\":", "5", "\"text\""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseActivities(QString::fromLatin1(text), {}).has_value());
        EXPECT_FALSE(ParsePublishTargets(QString::fromLatin1(text), {}).has_value());
    }
}

TEST(Records, ActivitiesWriteCompactAndReadBack)
{
    auto admin = std::make_shared<Activity>();
    admin->ID = 101;
    admin->Activity = QStringLiteral("Admin");
    admin->Mappings.setValue(MappingKey(QStringLiteral("Office"), QStringLiteral("Timesheet")), QStringLiteral("J17"));
    auto support = std::make_shared<Activity>();
    support->ID = 102;
    support->Activity = QStringLiteral("Support \"2\"");
    support->Publish = false;

    const QString json = ActivityJson({admin, support});
    EXPECT_EQ(json, QStringLiteral("[{\"id\":101,\"name\":\"Admin\",\"publish\":true,\"mappings\":{\"Office:Timesheet\":\"J17\"}},"
                                   "{\"id\":102,\"name\":\"Support \\\"2\\\"\",\"publish\":false,\"mappings\":{}}]"));

    const auto back = ParseActivities(json, {});
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2);
    EXPECT_EQ(back->at(0)->ID, 101);
    EXPECT_EQ(back->at(0)->Activity, QStringLiteral("Admin"));
    EXPECT_TRUE(back->at(0)->Publish);
    // Mapping keys ignore case, as every dictionary key does.
    EXPECT_EQ(back->at(0)->Mappings.Value(QStringLiteral("office:timesheet")).toString(), QStringLiteral("J17"));
    EXPECT_EQ(back->at(1)->Activity, QStringLiteral("Support \"2\""));
    EXPECT_FALSE(back->at(1)->Publish);
    EXPECT_EQ(back->at(1)->Mappings.Count(), 0);
}

TEST(Records, IncompleteActivityRecordsAreSkippedOrDefaulted)
{
    const auto read = ParseActivities(QStringLiteral("[{\"id\":101,\"name\":\"No publish\"},"
                                                     "{\"name\":\"No id\",\"publish\":true},"
                                                     "{\"id\":103,\"publish\":false},"
                                                     "7,"
                                                     "{\"id\":\"104\",\"name\":\"Text id\",\"publish\":0}]"),
                                      recordSkips());
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 2);
    EXPECT_EQ(read->at(0)->Activity, QStringLiteral("No publish"));
    EXPECT_TRUE(read->at(0)->Publish);
    EXPECT_EQ(read->at(1)->ID, 104);
    EXPECT_FALSE(read->at(1)->Publish);
    EXPECT_EQ(skipped.size(), 3);
    EXPECT_EQ(skipped.value(0), QStringLiteral("Skipped a stored activity without an id or a name."));

    const auto targets = ParsePublishTargets(QStringLiteral("[{\"name\":\"A\"},{\"tag\":\"T\"},{\"name\":\"B\",\"tag\":\"T\"}]"),
                                             recordSkips());
    ASSERT_TRUE(targets.has_value());
    ASSERT_EQ(targets->size(), 1);
    EXPECT_EQ(targets->at(0)->Name, QStringLiteral("B"));
    EXPECT_EQ(targets->at(0)->Settings.Count(), 0);
    EXPECT_EQ(skipped.size(), 2);
}

TEST(Records, SettingValuesKeepTheirKindAndBooleansComeFromText)
{
    auto t = std::make_shared<PublishTarget>();
    t->Name = QStringLiteral("Office");
    t->BundleName = QStringLiteral("Timesheet");
    t->Settings.setValue(QStringLiteral("account"), QStringLiteral("main"));
    t->Settings.setValue(QStringLiteral("billable"), QStringLiteral("TRUE"));
    t->Settings.setValue(QStringLiteral("archived"), QStringLiteral("False"));
    t->Settings.setValue(QStringLiteral("answer"), QStringLiteral("yes"));
    t->Settings.setValue(QStringLiteral("port"), qint64(8080));
    t->Settings.setValue(QStringLiteral("typed"), QStringLiteral("8080"));
    const QString json = PublishTargetJson({t});
    EXPECT_EQ(json, QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Timesheet\",\"settings\":{\"account\":\"main\","
                                   "\"billable\":true,\"archived\":false,\"answer\":\"yes\",\"port\":8080,\"typed\":\"8080\"}}]"));

    const auto back = ParsePublishTargets(json, {});
    ASSERT_TRUE(back.has_value());
    const platform::Dictionary& s = back->at(0)->Settings;
    EXPECT_EQ(s.Value(QStringLiteral("billable")).typeId(), QMetaType::Bool);
    EXPECT_TRUE(s.Value(QStringLiteral("billable")).toBool());
    EXPECT_EQ(s.Value(QStringLiteral("port")).toLongLong(), 8080);
    EXPECT_EQ(ValueText(s.Value(QStringLiteral("billable"))), QStringLiteral("True"));

    // Mappings are written unchanged: the text true stays a string, and a
    // value of another JSON kind comes back as it was stored.
    auto a = std::make_shared<Activity>();
    a->ID = 5;
    a->Activity = QStringLiteral("A");
    a->Mappings.setValue(QStringLiteral("X:Y"), QStringLiteral("true"));
    EXPECT_EQ(MappingsJson(a->Mappings), QStringLiteral("{\"X:Y\":\"true\"}"));
    const auto nested = ParseActivities(QStringLiteral("[{\"id\":1,\"name\":\"N\",\"publish\":true,"
                                                       "\"mappings\":{\"A:B\":{\"job\":[1,2]},\"C:D\":3}}]"),
                                        {});
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(ActivityJson(*nested), QStringLiteral("[{\"id\":1,\"name\":\"N\",\"publish\":true,"
                                                   "\"mappings\":{\"A:B\":{\"job\":[1,2]},\"C:D\":3}}]"));
}

TEST(Records, SecretSettingNames)
{
    for (const char* name : {"password", "apiKey", "clientSecret", "AccessToken", "KEY"})
        EXPECT_TRUE(IsSecretSetting(QString::fromLatin1(name))) << name;
    for (const char* name : {"userName", "workspace", "url"})
        EXPECT_FALSE(IsSecretSetting(QString::fromLatin1(name))) << name;
}
