#include "RunTestSupport.h"

#include "report/pages/ShapeItems.h"

using namespace runtest;

namespace {

std::shared_ptr<MemoryRows> numbered(int count, int groupSize = 1000000)
{
    QVector<QVector<QVariant>> values;
    for (int i = 0; i < count; ++i)
        values.append({i / groupSize, i});
    return std::make_shared<MemoryRows>(QStringList{QStringLiteral("t.g"), QStringLiteral("t.v")}, values);
}

double bottomOf(const GroupItemPF& row)
{
    return row.Bounds().Top() + row.Bounds().Height();
}

TEST(PaginationTest, PagesCarryHeadersFootersAndPageNumbersAndRowsStayAboveTheFooter)
{
    ReportBuilder b;
    BandPtr header = b.band(QStringLiteral("Header"), 0, 0, 50);
    ReportBuilder::text(header, QStringLiteral("Printed //"), 0, 0);
    BandPtr body = b.band(QStringLiteral("Body"), 1, 60, 20);
    ReportBuilder::field(body, QStringLiteral("t.v"), 0, 0);
    BandPtr footer = b.band(QStringLiteral("Footer"), 2, 100, 30);
    ReportBuilder::text(footer, QStringLiteral("Page #### of %%%% (####)"), 0, 0);
    ReportZRP run(nullptr, b.build());
    Host host;
    const ReportRun::PageList pages = run.CreateReport(numbered(70), &host);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(host.of(QStringLiteral("msg")), QStringList({"Page 0", "Page 1", "Page 2"}));
    // With a page header the rows may reach the page height less the top margin
    // and the footer: 792 - 36 - 30.
    const double limit = 792 - 36 - 30;
    QList<int> bodies;
    QString headerText;
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p]->Width(), 612.0);
        const auto rowsOnPage = instancesOn(pages[p]);
        int count = 0;
        for (const auto& r : rowsOnPage) {
            if (r->GroupType == QLatin1String("Header")) {
                EXPECT_EQ(r->Top(), 36.0);
                if (p == 0)
                    headerText = textsOf(*r).first();
                else
                    EXPECT_EQ(textsOf(*r).first(), headerText); // one report date on every page
            } else if (r->GroupType == QLatin1String("Footer")) {
                EXPECT_EQ(r->Top(), 726.0);
                EXPECT_EQ(textsOf(*r).first(), QStringLiteral("Page %1 of 3 (####)").arg(p + 1));
            } else {
                ++count;
                EXPECT_EQ(r->Left(), 36.0);
                EXPECT_LE(bottomOf(*r), limit);
                if (count == 1) {
                    EXPECT_EQ(r->Top(), 36.0 + 50 + 1);
                }
            }
        }
        bodies << count;
    }
    EXPECT_EQ(bodies, QList<int>({31, 31, 8}));
    EXPECT_FALSE(headerText.contains(QLatin1String("//")));
    EXPECT_TRUE(headerText.startsWith(QLatin1String("Printed ")));
}

TEST(PaginationTest, GroupHeadersRepeatOnOverflowPagesAndPageBreaksStartNewPages)
{
    ReportBuilder b;
    BandPtr group = b.band(QStringLiteral("Break"), 0, 0, 20, QStringLiteral("t.g"));
    ReportBuilder::field(group, QStringLiteral("t.g"), 0, 0);
    group->RepeatEachPage = true;
    group->PageBreak = true;
    BandPtr body = b.band(QStringLiteral("Body"), 1, 30, 20);
    ReportBuilder::field(body, QStringLiteral("t.v"), 0, 0);
    ReportZRP run(nullptr, b.build());
    // Rows may reach y 720: 34 instances of 20 points per page; groups of 50 rows.
    const ReportRun::PageList pages = run.CreateReport(numbered(100, 50), nullptr);
    ASSERT_EQ(pages.size(), 4);
    QStringList firstOfPage;
    for (const auto& page : pages) {
        const auto rowsOnPage = instancesOn(page);
        ASSERT_FALSE(rowsOnPage.isEmpty());
        firstOfPage << rowsOnPage.first()->GroupType + QLatin1Char(':') + textsOf(*rowsOnPage.first()).first();
        EXPECT_EQ(rowsOnPage.first()->Top(), 36.0);
    }
    // Page 2 is an overflow page of group 0 (its header repeated); page 3 is begun
    // by group 1's page break; page 4 overflows group 1 and repeats its header.
    EXPECT_EQ(firstOfPage, QStringList({"Break:0", "Break:0", "Break:1", "Break:1"}));
    EXPECT_EQ(instancesOn(pages[1]).size(), 1 + 17); // the copy and rows 33 to 49
}

TEST(PaginationTest, RowColoursFollowTheBandsAlternation)
{
    ReportBuilder b;
    BandPtr striped = b.band(QStringLiteral("Body"), 0, 0, 20);
    ReportBuilder::field(striped, QStringLiteral("t.v"), 0, 0);
    striped->Alternate = true;
    striped->setFillColor(QColor(255, 255, 255));
    striped->AlternateColor = QColor(200, 220, 255);
    BandPtr plain = b.band(QStringLiteral("Trailing"), 1, 30, 20, QStringLiteral("t.g"));
    ReportBuilder::text(plain, QStringLiteral("end"), 0, 0);
    plain->setFillColor(QColor(0, 0, 0));
    BandPtr white = b.band(QStringLiteral("Footer"), 2, 60, 20);
    ReportBuilder::text(white, QStringLiteral("foot"), 0, 0);
    ReportZRP run(nullptr, b.build());
    const ReportRun::PageList pages = run.CreateReport(numbered(3), nullptr);
    ASSERT_EQ(pages.size(), 1);
    QList<QRgb> colours;
    for (const auto& r : instancesOn(pages[0])) {
        auto rect = std::dynamic_pointer_cast<ZRP_Vorlen::RectItem>(r->Items().first());
        const bool coloured = rect && rect->Width() > 0;
        if (r->GroupType == QLatin1String("Footer")) {
            EXPECT_FALSE(coloured); // opaque white and no alternation: no background
            continue;
        }
        ASSERT_TRUE(coloured) << r->GroupType.toStdString();
        EXPECT_EQ(rect->Width(), 540.0);
        EXPECT_EQ(rect->Height(), 20.0);
        colours << rect->Style()->FillColor().rgba();
    }
    EXPECT_EQ(colours, QList<QRgb>({QColor(255, 255, 255).rgba(), QColor(200, 220, 255).rgba(),
                                    QColor(255, 255, 255).rgba(), QColor(0, 0, 0).rgba()}));
}

// A group header receives its totals only when its group ends; a growing
// total makes it taller, and its rows move down by that much.
TEST(PaginationTest, GroupHeaderThatGrowsWithItsTotalPushesItsRowsDown)
{
    ReportBuilder b;
    BandPtr group = b.band(QStringLiteral("Break"), 0, 0, 20, QStringLiteral("t.g"));
    auto total = ReportBuilder::field(group, QStringLiteral("t.v"), 0, 0, QStringLiteral("Sum"));
    total->setWidth(8); // the total's digits wrap onto several lines
    total->CanGrow = true;
    ReportBuilder::text(group, QStringLiteral("Group total"), 20, 0);
    BandPtr body = b.band(QStringLiteral("Body"), 1, 30, 20);
    ReportBuilder::field(body, QStringLiteral("t.v"), 0, 0);
    BandPtr trailer = b.band(QStringLiteral("Trailing"), 2, 60, 20, QStringLiteral("t.g"));
    ReportBuilder::field(trailer, QStringLiteral("t.v"), 0, 0, QStringLiteral("Sum"));
    auto rows = std::make_shared<MemoryRows>(QStringList{QStringLiteral("t.g"), QStringLiteral("t.v")},
                                             QVector<QVector<QVariant>>{{1, 123456789}, {1, 1}});
    ReportZRP run(nullptr, b.build());
    const ReportRun::PageList pages = run.CreateReport(rows, nullptr);
    ASSERT_EQ(pages.size(), 1);
    const auto placed = instancesOn(pages[0]);
    ASSERT_EQ(placed.size(), 4);
    const auto& header = placed[0];
    ASSERT_EQ(header->GroupType, QStringLiteral("Break"));
    EXPECT_TRUE(textsOf(*header).contains(QStringLiteral("123456790")));
    const double grown = header->Bounds().Height();
    EXPECT_GT(grown, 40.0);
    EXPECT_EQ(placed[1]->Top(), header->Top() + grown);
    EXPECT_EQ(placed[2]->Top(), placed[1]->Top() + 20);
}

TEST(PaginationTest, ReportHeaderWithPageBreakStandsAloneAndReportFooterMovesWhenItDoesNotFit)
{
    ReportBuilder b;
    BandPtr top = b.band(QStringLiteral("ReportHeader"), 0, 0, 100);
    ReportBuilder::text(top, QStringLiteral("Title"), 0, 0);
    top->PageBreak = true;
    BandPtr header = b.band(QStringLiteral("Header"), 1, 110, 20);
    ReportBuilder::text(header, QStringLiteral("Head"), 0, 0);
    BandPtr body = b.band(QStringLiteral("Body"), 2, 140, 20);
    ReportBuilder::field(body, QStringLiteral("t.v"), 0, 0);
    BandPtr end = b.band(QStringLiteral("ReportFooter"), 3, 170, 100);
    ReportBuilder::text(end, QStringLiteral("The end"), 0, 0);
    ReportZRP run(nullptr, b.build());
    // Below the page header 33 rows of 20 points fit; the footer of 100 then does not.
    const ReportRun::PageList pages = run.CreateReport(numbered(33), nullptr);
    ASSERT_EQ(pages.size(), 3);
    const auto first = instancesOn(pages[0]);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0]->GroupType, QStringLiteral("ReportHeader"));
    const auto second = instancesOn(pages[1]);
    EXPECT_EQ(second.first()->GroupType, QStringLiteral("Header"));
    EXPECT_EQ(second.size(), 1 + 33);
    const auto third = instancesOn(pages[2]);
    ASSERT_EQ(third.size(), 2);
    EXPECT_EQ(third[1]->GroupType, QStringLiteral("ReportFooter"));
    EXPECT_EQ(third[1]->Top(), 36.0 + 20 + 1);
}

// The content limit of a page, read from a run: rows of one point show how far
// down a page the content may reach.
TEST(PaginationTest, ContentLimitFollowsTheMarginsHeaderAndFooter)
{
    struct Case {
        double top, bottom;
        bool header, footer;
        double limit;
    };
    const Case cases[] = {
        {36, 36, true, true, 792 - 36 - 30},  // equal margins: the footer's top
        {20, 40, true, false, 772},           // a page header keeps no bottom margin
        {20, 40, false, false, 732},          // without one both margins count
        {0, 0, true, true, 762},
        {72, 36, true, true, 792 - 72 - 30},  // a larger top margin: the page ends early
        {20, 40, true, true, 792 - 40 - 30},  // a larger bottom margin: stop at the footer
        {20, 40, false, true, 792 - 20 - 40 - 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " bottom " << c.bottom << " header " << c.header
                                        << " footer " << c.footer);
        ReportBuilder b;
        qint64 index = 0;
        if (c.header)
            ReportBuilder::text(b.band(QStringLiteral("Header"), index++, 0, 50), QStringLiteral("Head"), 0, 0);
        BandPtr body = b.band(QStringLiteral("Body"), index++, 60, 1);
        ReportBuilder::field(body, QStringLiteral("t.v"), 0, 0)->setHeight(1);
        if (c.footer)
            ReportBuilder::text(b.band(QStringLiteral("Footer"), index++, 100, 30), QStringLiteral("Foot"), 0, 0);
        platform::JSONItem report = b.build();
        platform::JSONItem layout = platform::JSONItem::fromVariant(report.Value(QStringLiteral("PageLayout")));
        layout.setValue(QStringLiteral("PageTopMargin"), c.top);
        layout.setValue(QStringLiteral("PageBottomMargin"), c.bottom);
        ReportZRP run(nullptr, report);
        const ReportRun::PageList pages = run.CreateReport(numbered(1000), nullptr);
        ASSERT_GE(pages.size(), 2);
        double firstTop = -1, lastBottom = 0, footerTop = 792;
        for (const auto& r : instancesOn(pages[0])) {
            if (r->GroupType == QLatin1String("Body")) {
                if (firstTop < 0)
                    firstTop = r->Top();
                lastBottom = bottomOf(*r);
            } else if (r->GroupType == QLatin1String("Footer")) {
                footerTop = r->Top();
            }
        }
        EXPECT_EQ(firstTop, c.header ? c.top + 51 : c.top);
        EXPECT_LE(lastBottom, c.limit);
        EXPECT_GT(lastBottom + 1, c.limit); // the next row of one point did not fit
        EXPECT_LE(lastBottom, footerTop);
    }
}

} // namespace
