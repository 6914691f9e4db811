#include "report/common/PageSettings.h"

#include <gtest/gtest.h>
#include <limits>

using ReportFile::PageSettingsProblem;

namespace {

TEST(PageSettings, APrintablePageNeedsItsSizeWithinLimitsAndRoomInsideItsMargins)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double width, height, left, right, top, bottom;
        const char* reasonHas; // empty: printable
    };
    const Case cases[] = {
        {612, 792, 36, 36, 36, 36, ""},
        {72, 72, 0, 0, 0, 0, ""},                // one inch a side
        {14400, 14400, 0, 0, 0, 0, ""},          // 200 inches a side
        {72, 72, 35.9, 36, 0, 71.9, ""},         // a sliver of room is room
        {71.9, 792, 0, 0, 0, 0, "page size of 71.9 by 792"},
        {612, 0, 0, 0, 0, 0, "page size"},
        {-612, -792, 0, 0, 0, 0, "page size"},
        {14401, 792, 0, 0, 0, 0, "page size"},
        {1e308, 792, 36, 36, 36, 36, "page size of 1e+308 by 792"},
        {inf, 792, 0, 0, 0, 0, "page size"},
        {612, nan, 0, 0, 0, 0, "page size"},
        {612, 792, 306, 306, 36, 36, "leave no room"}, // the margins meet
        {612, 792, 36, 36, 400, 400, "leave no room"},
        {612, 792, 1e308, 36, 36, 36, "leave no room"},
        {612, 792, -1, 36, 36, 36, "negative"},
        {612, 792, 36, 36, 36, nan, "negative"},
        {612, 792, 36, inf, 36, 36, "negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", margins " << c.left << " " << c.right
                                        << " " << c.top << " " << c.bottom);
        const QString problem = PageSettingsProblem(c.width, c.height, c.left, c.right, c.top, c.bottom);
        if (*c.reasonHas == 0)
            EXPECT_EQ(problem, QString());
        else
            EXPECT_TRUE(problem.contains(QString::fromLatin1(c.reasonHas))) << problem.toStdString();
    }
}

} // namespace
