#include "RunTestSupport.h"

#include "platform/graphics/Color.h"

using namespace runtest;

namespace {

platform::JSONItem bandJson(const QString& type, double top, bool visible = true, const QString& groupBy = QString())
{
    platform::JSONItem b;
    b.setValue(QStringLiteral("type"), type);
    b.setValue(QStringLiteral("top"), top);
    b.setValue(QStringLiteral("visible"), visible);
    if (!groupBy.isEmpty())
        b.setValue(QStringLiteral("groupBy"), groupBy);
    return b;
}

QVariant arrayOf(const QList<platform::JSONItem>& items)
{
    platform::JSONItem a = platform::JSONItem::newArray();
    for (const platform::JSONItem& i : items)
        a.Append(i.toVariant());
    return a.toVariant();
}

TEST(ReportLoadTest, PageLayoutUsesCombinedMarginsOnlyWhenAllSingleOnesAreZero)
{
    ReportZRP run(nullptr, platform::JSONItem());
    EXPECT_EQ(run.GetPageWidth(), 0.0);
    platform::JSONItem layout;
    layout.setValue(QStringLiteral("PageHeight"), 792);
    layout.setValue(QStringLiteral("PageLeftRightMargin"), 36);
    layout.setValue(QStringLiteral("PageTopBottomMargin"), 18);
    run.LoadReportLayout(layout.toVariant());
    EXPECT_EQ(run.GetPageWidth(), 0.0);
    EXPECT_EQ(run.GetPageHeight(), 792.0);
    EXPECT_EQ(run.LeftMargin(), 36.0);
    EXPECT_EQ(run.RightMargin(), 36.0);
    EXPECT_EQ(run.TopMargin(), 18.0);
    EXPECT_EQ(run.BottomMargin(), 18.0);
    layout.setValue(QStringLiteral("PageLeftMargin"), 10);
    run.LoadReportLayout(layout.toVariant());
    EXPECT_EQ(run.LeftMargin(), 10.0);
    EXPECT_EQ(run.RightMargin(), 0.0);
    EXPECT_EQ(run.TopMargin(), 0.0);
    EXPECT_THROW(run.LoadReportLayout(arrayOf({})), platform::TypeMismatchException);
}

TEST(ReportLoadTest, SpecialBandsAreSortedOutAndTheRestSortedByTop)
{
    platform::JSONItem report;
    report.setValue(QStringLiteral("Bands"),
                    arrayOf({bandJson(QStringLiteral("Body"), 50), bandJson(QStringLiteral("Header"), 0),
                             bandJson(QStringLiteral("header"), 5), bandJson(QStringLiteral("Grand Summary Trailing"), 90),
                             bandJson(QStringLiteral("Break"), 20, false, QStringLiteral("entries.activityId")),
                             bandJson(QStringLiteral("ReportHeader"), 1), bandJson(QStringLiteral("Footer"), 99)}));
    ReportZRP run(nullptr, report);
    EXPECT_EQ(run.Bands().size(), 6); // the invisible Break band is left out after construction
    EXPECT_FALSE(run.ReportCanRun());

    ReportZRP loaded(nullptr, platform::JSONItem());
    loaded.ExtractBandInfo(report.Value(QStringLiteral("Bands")));
    ASSERT_EQ(loaded.Bands().size(), 2);
    EXPECT_EQ(loaded.Bands()[0]->BandType(), QStringLiteral("Break")); // invisible bands stay for the run
    EXPECT_EQ(loaded.Bands()[1]->BandType(), QStringLiteral("Body"));
    ASSERT_TRUE(loaded.PageHeader());
    EXPECT_EQ(loaded.PageHeader()->Top(), 5.0); // the later header wins
    ASSERT_TRUE(loaded.ReportFooter());
    EXPECT_EQ(loaded.ReportFooter()->BandType(), QStringLiteral("Grand Summary Trailing"));
    const OXB_PrintKit::BandList all = loaded.AllBands();
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all[2], loaded.PageHeader());
    EXPECT_EQ(all[3], loaded.PageFooter());
    EXPECT_EQ(all[4], loaded.ReportHeader());
    EXPECT_EQ(all[5], loaded.ReportFooter());
}

TEST(ReportLoadTest, BreakAndTrailingBandsLinkOnlyWhenTheyHaveAggregates)
{
    ReportBuilder b;
    BandPtr breakA = b.band(QStringLiteral("Break"), 0, 0, 20, QStringLiteral("entries.activityId"));
    b.band(QStringLiteral("Body"), 1, 20, 20);
    BandPtr trailA = b.band(QStringLiteral("Trailing"), 2, 40, 20, QStringLiteral("entries.activityId"));
    ReportBuilder::field(trailA, QStringLiteral("entries.duration"), 0, 0, QStringLiteral("Sum"));
    BandPtr breakB = b.band(QStringLiteral("Break"), 3, 10, 20, QStringLiteral("entries.tag")); // no trailer
    ReportBuilder::field(breakB, QStringLiteral("entries.tag"), 0, 0);
    ReportZRP run(nullptr, platform::JSONItem());
    run.ExtractBandInfo(b.build().Value(QStringLiteral("Bands")));
    ASSERT_EQ(run.Bands().size(), 4);
    const BandPtr loadedBreak = run.Bands()[0];
    EXPECT_EQ(loadedBreak->BandType(), QStringLiteral("Break"));
    ASSERT_TRUE(loadedBreak->TrailingBand());
    EXPECT_EQ(loadedBreak->TrailingBand()->Index, 2);
    EXPECT_FALSE(loadedBreak->TrailingBand()->HeaderBand()); // the Break band has no aggregate of its own
    EXPECT_FALSE(run.Bands()[1]->TrailingBand());            // a Break band without a trailer stays unlinked
    EXPECT_TRUE(run.ReportCanRun());
    run.ClearBandReferences();
    EXPECT_FALSE(loadedBreak->TrailingBand());
    Q_UNUSED(breakA);
}

TEST(ReportLoadTest, StylesBecomeStyleSetsWithDefaults)
{
    ReportZRP run(nullptr, platform::JSONItem());
    platform::JSONItem loud;
    loud.setValue(QStringLiteral("Name"), QStringLiteral("Loud"));
    loud.setValue(QStringLiteral("TextSize"), QStringLiteral("10.5"));
    loud.setValue(QStringLiteral("TextAlign"), QStringLiteral("right"));
    loud.setValue(QStringLiteral("Bold"), QStringLiteral("True"));
    loud.setValue(QStringLiteral("FillColor"), QStringLiteral("&cFF000000"));
    platform::JSONItem odd;
    odd.setValue(QStringLiteral("name"), QStringLiteral("loud")); // same name, other case: replaces
    odd.setValue(QStringLiteral("TextAlign"), QStringLiteral("Middle"));
    run.SetupVorlenStyles(arrayOf({loud, odd}));
    const platform::Dictionary styles = run.VorlenStyles();
    EXPECT_EQ(styles.Count(), 2);
    const auto set = styles.Value(QStringLiteral("LOUD")).value<ZRP_Vorlen::StylePtr>();
    EXPECT_FALSE(set->HasKey(QStringLiteral("TextAlign")));
    EXPECT_EQ(set->TextSize(), 12.0);
    EXPECT_EQ(set->FillColor().rgba(), platform::colorFromValue(0xFFFFFFFFu).rgba());

    ReportZRP second(nullptr, platform::JSONItem());
    second.SetupVorlenStyles(arrayOf({loud}));
    const auto l = second.VorlenStyles().Value(QStringLiteral("Loud")).value<ZRP_Vorlen::StylePtr>();
    EXPECT_EQ(l->TextSize(), 10.0);
    EXPECT_EQ(l->TextAlign(), ZRP_Vorlen::TextAlignment::Right);
    EXPECT_TRUE(l->TextBold());
    EXPECT_EQ(l->FillColor(), QColor(255, 0, 0));
    const auto def = second.VorlenStyles().Value(QStringLiteral("DefaultStyle")).value<ZRP_Vorlen::StylePtr>();
    EXPECT_EQ(def->TextFont(), QStringLiteral("Arial"));
    EXPECT_EQ(def->TextAlign(), ZRP_Vorlen::TextAlignment::Left);
    EXPECT_EQ(def->LineWidth(), 1.0);

    platform::JSONItem notObjects = platform::JSONItem::newArray();
    notObjects.Append(QStringLiteral("Loud"));
    EXPECT_THROW(second.SetupVorlenStyles(notObjects.toVariant()), platform::TypeMismatchException);
}

TEST(ReportLoadTest, ConditionsLoadIntoTheSchemaModelAndGiveTheParameterText)
{
    auto wrapper = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    platform::JSONItem report;
    auto cond = [](const QString& label, bool runtime) {
        platform::JSONItem c;
        c.setValue(QStringLiteral("field"), QStringLiteral("entries.activityId"));
        c.setValue(QStringLiteral("operator"), QStringLiteral("="));
        c.setValue(QStringLiteral("value"), QStringLiteral("?"));
        c.setValue(QStringLiteral("isruntime"), runtime);
        c.setValue(QStringLiteral("userlabel"), label);
        return c;
    };
    report.setValue(QStringLiteral("WhereConditions"),
                    arrayOf({cond(QStringLiteral("From"), true), cond(QStringLiteral("Plain"), false),
                             cond(QStringLiteral("Project"), true)}));
    ReportZRP run(wrapper, report);
    ASSERT_EQ(wrapper->oDBInfo->aroQueryConditions.size(), 3);
    EXPECT_TRUE(run.HasDynamicVariables());
    wrapper->oDBInfo->aroQueryConditions[0]->TagHumanReadable = QStringLiteral("Monday");
    EXPECT_EQ(run.QueryParameters(), QStringLiteral("From: Monday, Project: "));

    ReportZRP again(wrapper, report); // the model already holds conditions: none are added
    EXPECT_EQ(wrapper->oDBInfo->aroQueryConditions.size(), 3);
}

// The designer writes an empty list as "{}": it loads as an empty list, while
// any other object in a list's place is still refused.
TEST(ReportLoadTest, AnEmptyObjectStandsForAnEmptyList)
{
    auto wrapper = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    platform::JSONItem report;
    report.setValue(QStringLiteral("WhereConditions"), platform::JSONItem().toVariant());
    report.setValue(QStringLiteral("Bands"), platform::JSONItem().toVariant());
    EXPECT_NO_THROW(ReportZRP(wrapper, report));
    EXPECT_TRUE(wrapper->oDBInfo->aroQueryConditions.isEmpty());

    platform::JSONItem notAList;
    notAList.setValue(QStringLiteral("field"), QStringLiteral("entries.id"));
    report.setValue(QStringLiteral("WhereConditions"), notAList.toVariant());
    EXPECT_THROW(ReportZRP(wrapper, report), platform::TypeMismatchException);
}

} // namespace
