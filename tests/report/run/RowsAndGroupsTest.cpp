#include "RunTestSupport.h"

using namespace runtest;

namespace {

std::shared_ptr<MemoryRows> rows(const QVector<QVector<QVariant>>& values)
{
    return std::make_shared<MemoryRows>(QStringList{QStringLiteral("t.a"), QStringLiteral("t.b"), QStringLiteral("t.v")},
                                        values);
}

// "H"/"R"/"T" for header, body and trailer rows, the row's first text, and "e"/"o".
QStringList outline(const ReportZRP& run)
{
    QStringList out;
    for (const auto& r : run.Rows()) {
        const QString kind = r->GroupType == QLatin1String("Break") ? QStringLiteral("H")
                           : r->GroupType == QLatin1String("Body")  ? QStringLiteral("R")
                                                                    : QStringLiteral("T");
        const QStringList texts = textsOf(*r);
        out << kind + QLatin1Char(':') + (texts.isEmpty() ? QString() : texts.first()) + QLatin1Char(':')
                   + (r->EvenRow ? QLatin1Char('e') : QLatin1Char('o'));
    }
    return out;
}

struct NestedReport {
    ReportBuilder b;
    NestedReport()
    {
        BandPtr ha = b.band(QStringLiteral("Break"), 0, 0, 14, QStringLiteral("t.a"));
        ReportBuilder::field(ha, QStringLiteral("t.a"), 0, 0);
        BandPtr hb = b.band(QStringLiteral("Break"), 1, 20, 14, QStringLiteral("t.b"));
        ReportBuilder::field(hb, QStringLiteral("t.b"), 0, 0);
        BandPtr body = b.band(QStringLiteral("Body"), 2, 40, 14);
        ReportBuilder::field(body, QStringLiteral("t.v"), 0, 0);
        BandPtr tb = b.band(QStringLiteral("Trailing"), 3, 60, 14, QStringLiteral("t.b"));
        ReportBuilder::field(tb, QStringLiteral("t.v"), 0, 0, QStringLiteral("Sum"));
        BandPtr ta = b.band(QStringLiteral("Trailing"), 4, 80, 14, QStringLiteral("t.a"));
        ReportBuilder::field(ta, QStringLiteral("t.v"), 0, 0, QStringLiteral("sum"));
    }
};

TEST(RowsAndGroupsTest, NestedGroupsCloseInnermostFirstAndSkipOuterTrailers)
{
    NestedReport r;
    ReportZRP run(nullptr, r.b.build());
    Host host;
    const ReportRun::PageList pages = run.CreateReport(
        rows({{QStringLiteral("a1"), QStringLiteral("b1"), 1}, {QStringLiteral("a1"), QStringLiteral("B1"), 2},
              {QStringLiteral("a1"), QStringLiteral("b2"), 4}, {QStringLiteral("a2"), QStringLiteral("b3"), 8}}),
        &host);
    EXPECT_EQ(outline(run), QStringList({"H:a1:e", "H:b1:e", "R:1:e", "R:2:o", "T:3:e", "H:b2:o", "R:4:e", "T:4:o",
                                         "T:7:e", "H:a2:o", "H:b3:e", "R:8:o", "T:8:e", "T:8:o"}));
    EXPECT_EQ(run.HighestBreak(), 1); // the innermost (last) Break band
    EXPECT_EQ(pages.size(), 1);
    EXPECT_EQ(host.of(QStringLiteral("error")), QStringList());
    EXPECT_EQ(host.of(QStringLiteral("msg")), QStringList({QStringLiteral("Page 0")}));
}

TEST(RowsAndGroupsTest, WithoutBreakBandsEveryRecordIsOneRowAndTrailersComeOnce)
{
    ReportBuilder b;
    BandPtr body = b.band(QStringLiteral("Body"), 0, 0, 14);
    ReportBuilder::field(body, QStringLiteral("t.v"), 0, 0);
    BandPtr total = b.band(QStringLiteral("Trailing"), 1, 20, 14, QStringLiteral("t.a"));
    ReportBuilder::text(total, QStringLiteral("end"), 0, 0);
    ReportZRP run(nullptr, b.build());
    run.CreateReport(rows({{1, 1, 5}, {1, 1, 6}, {2, 2, 7}}), nullptr);
    EXPECT_EQ(outline(run), QStringList({"R:5:e", "R:6:o", "R:7:e", "T:end:e"}));
}

TEST(RowsAndGroupsTest, EmptyMemorySetGivesNoPagesAtAll)
{
    NestedReport r;
    ReportZRP run(nullptr, r.b.build());
    bool isNil = false;
    EXPECT_TRUE(run.CreateReport(rows({}), nullptr, &isNil).isEmpty());
    EXPECT_TRUE(isNil);
}

TEST(RowsAndGroupsTest, UnknownBandTypeEndsTheRowsAndIsReported)
{
    ReportBuilder b;
    BandPtr body = b.band(QStringLiteral("Body"), 0, 0, 14);
    ReportBuilder::field(body, QStringLiteral("t.v"), 0, 0);
    ReportBuilder::text(b.band(QStringLiteral("Detail"), 1, 20, 14), QStringLiteral("x"), 0, 0);
    ReportZRP run(nullptr, b.build());
    Host host;
    const ReportRun::PageList pages = run.CreateReport(rows({{1, 1, 5}, {1, 1, 6}}), &host);
    EXPECT_EQ(pages.size(), 1);
    EXPECT_EQ(outline(run), QStringList({"R:5:e", "R:6:o"}));
    EXPECT_EQ(host.of(QStringLiteral("error")), QStringList({QStringLiteral("Unknown bandtype found: Detail")}));
}

TEST(RowsAndGroupsTest, ReportWithoutBodyBandEnds)
{
    ReportBuilder b;
    BandPtr head = b.band(QStringLiteral("Break"), 0, 0, 14, QStringLiteral("t.a"));
    ReportBuilder::field(head, QStringLiteral("t.a"), 0, 0);
    ReportZRP run(nullptr, b.build());
    run.CreateReport(rows({{1, 1, 5}, {2, 1, 6}}), nullptr);
    EXPECT_EQ(outline(run), QStringList({"H:1:e"}));
}

// Sets the style of the band's field item to "Loud" on the second row of the
// band, and fails to compile for bands whose script says so.
class StyleStep : public ReportRun::IBandScriptStep {
public:
    QString Run(const OXB_PrintKit::BandPtr& band, const QStringList& names, const QVector<QVariant>& values,
                qint64 counter) override
    {
        seenNames = names;
        counters << counter;
        if (band->Script() == QLatin1String("broken"))
            return QStringLiteral("Syntax error");
        if (counter == 2)
            for (const auto& item : band->Items())
                if (auto* t = dynamic_cast<OXB_PrintKit::PrintText*>(item.get()))
                    t->VorlenStyle = QStringLiteral("Loud");
        return QString();
    }
    QStringList seenNames;
    QList<qint64> counters;
};

TEST(RowsAndGroupsTest, BandScriptChangesOneRowOnlyAndCompileErrorsAreReportedOnce)
{
    ReportBuilder b;
    BandPtr head = b.band(QStringLiteral("Break"), 0, 0, 14, QStringLiteral("t.a"));
    ReportBuilder::field(head, QStringLiteral("t.a"), 0, 0);
    head->setScript(QStringLiteral("broken"));
    BandPtr body = b.band(QStringLiteral("Body"), 1, 20, 14);
    ReportBuilder::field(body, QStringLiteral("t.v"), 0, 0);
    body->setScript(QStringLiteral("style it"));
    platform::JSONItem loud;
    loud.setValue(QStringLiteral("Name"), QStringLiteral("Loud"));
    loud.setValue(QStringLiteral("Bold"), QStringLiteral("True"));
    b.extraStyles << loud;
    ReportZRP run(nullptr, b.build());
    auto step = std::make_shared<StyleStep>();
    run.SetBandScriptStep(step);
    Host host;
    run.CreateReport(rows({{1, 1, 5}, {1, 1, 6}, {1, 1, 7}, {2, 1, 8}, {2, 1, 9}}), &host);

    QList<bool> bold;
    for (const auto& r : run.Rows()) {
        if (r->GroupType != QLatin1String("Body"))
            continue;
        for (const auto& item : r->Items())
            if (auto* t = dynamic_cast<ZRP_Vorlen::TextItem*>(item.get()))
                bold << t->Style()->TextBold();
    }
    // The body counter starts again with each group: the second row of each group is loud.
    EXPECT_EQ(bold, QList<bool>({false, true, false, false, true}));
    EXPECT_EQ(step->seenNames, QStringList({QStringLiteral("t.a"), QStringLiteral("t.b"), QStringLiteral("t.v")}));
    for (const auto& item : run.Bands()[1]->Items())
        EXPECT_EQ(static_cast<OXB_PrintKit::PrintText*>(item.get())->VorlenStyle, QStringLiteral("DefaultStyle"));
    EXPECT_EQ(host.of(QStringLiteral("error")), QStringList({QStringLiteral("Script Error: Break_t.a\nSyntax error")}));
}

// The run's own script runner: a script that sets a style on one row of each
// group, and a script with an undefined name, reported once over all its rows.
TEST(RowsAndGroupsTest, BandScriptsRunOnTheReportScriptRunner)
{
    ReportBuilder b;
    BandPtr head = b.band(QStringLiteral("Break"), 0, 0, 14, QStringLiteral("t.a"));
    ReportBuilder::field(head, QStringLiteral("t.a"), 0, 0);
    head->setScript(QStringLiteral("Dim x As Integer = NoSuchThing\n"));
    BandPtr body = b.band(QStringLiteral("Body"), 1, 20, 14);
    const auto value = ReportBuilder::field(body, QStringLiteral("t.v"), 0, 0);
    body->setScript(QStringLiteral("If SC_GetCounter = 2 Then\nSC_SetStyle(\"") + value->UID()
                    + QStringLiteral("\", \"Loud\")\nEnd If\n"));
    platform::JSONItem loud;
    loud.setValue(QStringLiteral("Name"), QStringLiteral("Loud"));
    loud.setValue(QStringLiteral("Bold"), QStringLiteral("True"));
    b.extraStyles << loud;
    ReportZRP run(nullptr, b.build());
    Host host;
    QVector<QVector<QVariant>> values;
    for (int i = 0; i < 50; ++i)
        values.append({i < 25 ? 1 : 2, 1, i});
    run.CreateReport(rows(values), &host);

    QList<int> boldRows;
    int n = 0;
    for (const auto& r : run.Rows()) {
        if (r->GroupType != QLatin1String("Body"))
            continue;
        for (const auto& item : r->Items())
            if (auto* t = dynamic_cast<ZRP_Vorlen::TextItem*>(item.get()); t && t->Style()->TextBold())
                boldRows << n;
        ++n;
    }
    EXPECT_EQ(n, 50);
    EXPECT_EQ(boldRows, QList<int>({1, 26}));
    const QStringList errors = host.of(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Script Error: Break_t.a\n"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral(" Line (1)"))) << errors[0].toStdString();
}

} // namespace
