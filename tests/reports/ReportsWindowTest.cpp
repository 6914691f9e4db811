#include "ReportsTestSupport.h"

#include <gtest/gtest.h>

using namespace reportstest;

TEST(ReportsWindow, BuildsOverTheTimeDatabase)
{
    ReportsFixture f;
    ksReports* w = f.open();
    ASSERT_TRUE(w->ctlDesigner()->oDBWrapper);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Wexmoor Zoruvudiror - Reports"));
}
