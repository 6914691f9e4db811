#include "platform/PrinterSetup.h"

#include <QSizeF>
#include <gtest/gtest.h>

using platform::PrinterSetup;

TEST(PrinterSetup, DefaultsToLetterAtSeventyTwoDots)
{
    PrinterSetup s;
    EXPECT_EQ(s.HorizontalResolution(), 72);
    EXPECT_EQ(s.PageWidth(), 612);
    EXPECT_EQ(s.PageHeight(), 792);
    EXPECT_FALSE(s.Landscape());
}

TEST(PrinterSetup, ResolutionIsCappedAndClamped)
{
    PrinterSetup s;
    s.setResolution(1200);
    s.MaxHorizontalResolution = 300;
    EXPECT_EQ(s.HorizontalResolution(), 300);
    EXPECT_EQ(s.VerticalResolution(), 1200);
    EXPECT_EQ(s.PageWidth(), 2550);
    EXPECT_EQ(s.PageHeight(), 13200);
    s.setResolution(0);
    EXPECT_EQ(s.Resolution(), PrinterSetup::kMinResolution);
    s.setResolution(1 << 30);
    EXPECT_EQ(s.Resolution(), PrinterSetup::kMaxResolution);
}

TEST(PrinterSetup, SettingsTextRoundTrips)
{
    PrinterSetup s;
    s.setPrinterName(QStringLiteral("Office\nSecond floor"));
    s.setResolution(600);
    s.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 20, 30, 40),
                                QPageLayout::Point));
    const QString text = s.SetupString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("KestromePrinterSetup 1\n")));

    PrinterSetup back;
    back.setSetupString(text);
    EXPECT_EQ(back.PrinterName(), QStringLiteral("Office Second floor"));
    EXPECT_EQ(back.Resolution(), 600);
    EXPECT_TRUE(back.Landscape());
    EXPECT_EQ(back.PageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(back.PageLayout().margins(QPageLayout::Point), QMarginsF(10, 20, 30, 40));
    EXPECT_EQ(back.SetupString(), text);

    // A custom size survives too.
    PrinterSetup custom;
    custom.setPageLayout(QPageLayout(QPageSize(QSizeF(300, 500), QPageSize::Point), QPageLayout::Portrait,
                                     QMarginsF(), QPageLayout::Point));
    PrinterSetup customBack;
    customBack.setSetupString(custom.SetupString());
    EXPECT_EQ(customBack.PageWidth(), 300);
    EXPECT_EQ(customBack.PageHeight(), 500);
}

TEST(PrinterSetup, ForeignOrBadTextKeepsWhatItCannotUse)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"empty", ""},
        {"another program's data", "\x01\x02binary DEVMODE"},
        {"a later version", "KestromePrinterSetup 2\nresolution=300\npageSizeId=0"},
        {"version zero", "KestromePrinterSetup 0\nresolution=300"},
    };
    for (const auto& c : cases) {
        PrinterSetup s;
        s.setSetupString(QString::fromLatin1(c.text));
        EXPECT_EQ(s.Resolution(), 72) << c.name;
        EXPECT_EQ(s.PageWidth(), 612) << c.name;
    }

    PrinterSetup s;
    s.setSetupString(QStringLiteral("KestromePrinterSetup 1\r\npageSizeId=99999\r\npageWidth=1e308\r\n"
                                    "pageHeight=nan\r\nmargins=500,500,500,500\r\nresolution=-5\r\nnoise"));
    EXPECT_EQ(s.PageWidth(), 9); // resolution clamped to 1 dot per inch: 612 / 72, rounded
    EXPECT_EQ(s.Resolution(), 1);
    EXPECT_EQ(s.PageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(s.PageLayout().margins(), QMarginsF());
}
