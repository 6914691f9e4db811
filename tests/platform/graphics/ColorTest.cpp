#include "platform/graphics/Color.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ColorText, WritesRgbThenTransparencyInUpperCaseHex)
{
    EXPECT_EQ(colorToText(QColor(255, 0, 0)), "&cFF000000");
    EXPECT_EQ(colorToText(QColor(0x12, 0xAB, 0xEF, 255 - 0x7F)), "&c12ABEF7F");
    EXPECT_EQ(colorToText(QColor(0, 0, 0, 0)), "&c000000FF");
}

TEST(ColorText, ReadsEveryAcceptedForm)
{
    struct Case {
        const char* text;
        QColor expected;
    } cases[] = {
        {"&cFF0000", QColor(255, 0, 0)},
        {"&cff000000", QColor(255, 0, 0)},
        {"&c12ABEF7F", QColor(0x12, 0xAB, 0xEF, 255 - 0x7F)},
        {"  &c7F7F7F  ", QColor(127, 127, 127)},
        {"&hFF0000", QColor(255, 0, 0)},
        {"&hFF00FF00", QColor(0, 255, 0, 0)},
        {"&h0", QColor(0, 0, 0)},
        {"16711680", QColor(255, 0, 0)},
        {"0", QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const auto color = colorFromText(QString::fromLatin1(c.text));
        ASSERT_TRUE(color.has_value()) << c.text;
        EXPECT_EQ(color->rgba(), c.expected.rgba()) << c.text;
    }
}

TEST(ColorText, RefusesMalformedText)
{
    for (const char* bad : {"", "&c", "&cFF00", "&cFF00000", "&cGG0000", "&h", "&h123456789", "red", "12.5", "#FF0000",
             "99999999999"}) {
        EXPECT_FALSE(colorFromText(QString::fromLatin1(bad)).has_value()) << bad;
    }
}

TEST(ColorText, RoundTripsAndConvertsValues)
{
    for (const QColor& c : {QColor(1, 2, 3), QColor(200, 100, 50, 10), QColor(0, 0, 0, 0)}) {
        EXPECT_EQ(colorFromText(colorToText(c))->rgba(), c.rgba());
        EXPECT_EQ(colorFromValue(colorToValue(c)).rgba(), c.rgba());
    }
    EXPECT_EQ(colorToValue(QColor(0x7F, 0x7F, 0x7F)), 0x007F7F7Fu);
    EXPECT_EQ(colorFromValue(0xFF000000u).alpha(), 0);
    EXPECT_EQ(colorFromVariant(QVariant(QStringLiteral("&c00FF00")))->rgba(), QColor(0, 255, 0).rgba());
    EXPECT_EQ(colorFromVariant(QVariant(0x0000FF))->rgba(), QColor(0, 0, 255).rgba());
    EXPECT_FALSE(colorFromVariant(QVariant(1.5)).has_value());
}
