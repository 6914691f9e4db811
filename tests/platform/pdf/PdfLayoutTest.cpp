// The PDF layer shapes short plain lines itself; whatever it writes must be
// what Qt's own layout gives for the same text, font and box.
#include "platform/pdf/PdfCairo.h"

#include <QFont>
#include <gtest/gtest.h>

using platform::pdfcairo::FontCache;
using platform::pdfcairo::LaidOutLine;
using platform::pdfcairo::LayoutText;

namespace {

constexpr double kReference = 16.0;

QFont layoutFont(const char* family, int weight, bool italic, double points)
{
    QFont font(QString::fromLatin1(family));
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    font.setPointSizeF(points * kReference);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace

TEST(PdfLayout, ShortLinesGetQtsGlyphsAndPositions)
{
    const struct { const char* family; int weight; bool italic; double size; } faces[] = {
        {"Liberation Sans", 400, false, 10}, {"Arial", 700, true, 7.5}, {"DejaVu Sans", 400, false, 13},
        {"Liberation Serif", 400, false, 11},
    };
    const char* texts[] = {
        "Worked on item 12345", "AVATAR Tokyo Wave", "office flow fi fl ffi", "T.V. Yaw, L'Avenue", "4453600",
        "Sum", "Fa\xc3\xa7" "ade na\xc3\xafve \xc3\x9c" "ber", "trailing space ", " leading space", "tab\there",
        "first line\nsecond line", "a text far too long to fit on one line of this narrow box, so it wraps",
        "\xce\xa9mega and \xe6\xbc\xa2\xe5\xad\x97", "",
    };
    const struct { double w, h; } boxes[] = {{300, 30}, {80, 40}, {300, 5}};
    FontCache fonts;
    for (const auto& f : faces) {
        const QFont font = layoutFont(f.family, f.weight, f.italic, f.size);
        for (const char* raw : texts) {
            const QString text = QString::fromUtf8(raw);
            for (const auto& box : boxes) {
                for (int align = 0; align <= 3; ++align) {
                    const QList<LaidOutLine> qt = LayoutText(fonts, font, align, text, box.w, box.h, kReference, false);
                    const QList<LaidOutLine> ours = LayoutText(fonts, font, align, text, box.w, box.h, kReference, true);
                    const std::string what = std::string(f.family) + " \"" + raw + "\" box " + std::to_string(box.w)
                        + " align " + std::to_string(align);
                    ASSERT_EQ(ours.size(), qt.size()) << what;
                    for (qsizetype l = 0; l < qt.size(); ++l) {
                        EXPECT_EQ(ours[l].text, qt[l].text) << what;
                        ASSERT_EQ(ours[l].runs.size(), qt[l].runs.size()) << what;
                        for (qsizetype r = 0; r < qt[l].runs.size(); ++r) {
                            const QGlyphRun& a = ours[l].runs[r];
                            const QGlyphRun& b = qt[l].runs[r];
                            EXPECT_TRUE(a.rawFont() == b.rawFont()) << what;
                            EXPECT_EQ(a.glyphIndexes(), b.glyphIndexes()) << what;
                            ASSERT_EQ(a.positions().size(), b.positions().size()) << what;
                            for (qsizetype g = 0; g < b.positions().size(); ++g) {
                                // A hundredth of a point, in layout units.
                                EXPECT_NEAR(a.positions()[g].x(), b.positions()[g].x(), 0.01 * kReference) << what;
                                EXPECT_NEAR(a.positions()[g].y(), b.positions()[g].y(), 0.01 * kReference) << what;
                            }
                        }
                    }
                }
            }
        }
    }
}
