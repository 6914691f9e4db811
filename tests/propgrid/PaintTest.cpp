// Pixels of the painted grid: backgrounds in both looks, the host's paint
// handlers, separator lines, button pictures and swatches.
#include "GridTestSupport.h"

namespace {

class PaintTest : public GridTest {
protected:
    QImage shot()
    {
        grid->viewport()->update();
        return grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // A point inside a cell, dx from its right edge (negative) or left edge.
    QPoint inCell(int row, int column, int dx) const
    {
        const QRect r = grid->visualItemRect(grid->RowItem(row));
        const int left = grid->header()->sectionViewportPosition(column);
        const int x = dx < 0 ? left + grid->header()->sectionSize(column) + dx : left + dx;
        return QPoint(x, r.center().y());
    }
    QColor at(const QImage& img, const QPoint& p) const { return QColor(img.pixel(p)); }

    // Pixels of the button cell of a row darker than mid grey.
    int darkPixels(const QImage& img, int row) const
    {
        const QRect r = grid->visualItemRect(grid->RowItem(row));
        const int left = grid->header()->sectionViewportPosition(2);
        int n = 0;
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = left; x < left + 20; ++x)
                if (qGray(img.pixel(x, y)) < 100)
                    ++n;
        return n;
    }
    int pixelsLike(const QImage& img, int row, int column, const QColor& c) const
    {
        const QRect r = grid->visualItemRect(grid->RowItem(row));
        const int left = grid->header()->sectionViewportPosition(column);
        int n = 0;
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = left; x < left + grid->header()->sectionSize(column); ++x)
                if (QColor(img.pixel(x, y)) == c)
                    ++n;
        return n;
    }

    void fill()
    {
        auto h = header(QStringLiteral("General"));
        row(h, QStringLiteral("A"), QStringLiteral("x"), PropertyType::Text);           // 1
        row(h, QStringLiteral("On"), QStringLiteral("True"), PropertyType::Boolean);    // 2
        row(h, QStringLiteral("Off"), QStringLiteral("FALSE"), PropertyType::Boolean);  // 3
        row(h, QStringLiteral("Col"), QStringLiteral("#00FF00"), PropertyType::Color);  // 4
        row(h, QStringLiteral("N"), QStringLiteral("3"), PropertyType::Integer);        // 5
        row(h, QStringLiteral("Plain"), QStringLiteral(""), PropertyType::Plain);       // 6
        row(h, QStringLiteral("NoCol"), QStringLiteral(""), PropertyType::Color);       // 7
        grid->Reload();
        show();
    }
};

TEST_F(PaintTest, EmptyGridIsTheUnusedArea)
{
    show();
    const QPoint middle(grid->viewport()->width() / 2, grid->viewport()->height() / 2);
    EXPECT_EQ(at(shot(), middle), QColor(Qt::white));
    grid->setUnusedBGColor(QColor(0, 128, 0));
    EXPECT_EQ(at(shot(), middle), QColor(Qt::white));  // the built-in look ignores it
    grid->setCustomStyle(true);
    EXPECT_EQ(at(shot(), middle), QColor(0, 128, 0));
    int calls = 0;
    grid->UnusedBackgroundPaint = [&](QPainter& g, const QSize& size) {
        ++calls;
        g.fillRect(QRect(QPoint(0, 0), size), Qt::magenta);
        return true;
    };
    EXPECT_EQ(at(shot(), middle), QColor(Qt::magenta));
    EXPECT_GT(calls, 0);
}

TEST_F(PaintTest, BuiltInLook)
{
    fill();
    grid->RowItem(5)->setSelected(true);
    const QImage img = shot();
    EXPECT_EQ(at(img, inCell(0, 1, -5)), QColor(225, 225, 225));  // header
    EXPECT_EQ(at(img, inCell(1, 0, -5)), QColor(255, 0, 0));      // name cell
    EXPECT_EQ(at(img, inCell(1, 0, 10)), QColor(0, 0, 225));      // gutter
    EXPECT_EQ(at(img, inCell(1, 1, -5)), QColor(Qt::white));      // value cell
    EXPECT_EQ(at(img, inCell(5, 0, -5)), QColor(66, 134, 244));   // selected name
    EXPECT_EQ(at(img, inCell(5, 0, 10)), QColor(0, 0, 225));
    EXPECT_EQ(at(img, inCell(5, 1, -5)), QColor(66, 134, 244));   // selected value
    const QRect r = grid->visualItemRect(grid->RowItem(1));
    EXPECT_EQ(QColor(img.pixel(inCell(1, 1, -5).x(), r.bottom())), QColor(200, 200, 200));
    // Below the rows.
    EXPECT_EQ(at(img, QPoint(grid->viewport()->width() / 2, grid->viewport()->height() - 3)), QColor(Qt::white));
}

TEST_F(PaintTest, CustomStyleAndHostHandlers)
{
    fill();
    grid->LockUpdate();
    grid->setCustomStyle(true);
    grid->setHeaderBGColor(QColor(0, 0, 255));
    grid->setNameBGColor(QColor(192, 192, 192));
    grid->setValueBGColor(QColor(250, 250, 210));
    grid->UnlockUpdate();
    QImage img = shot();
    EXPECT_EQ(at(img, inCell(0, 1, -5)), QColor(0, 0, 255));
    EXPECT_EQ(at(img, inCell(1, 0, -5)), QColor(192, 192, 192));
    EXPECT_EQ(at(img, inCell(1, 0, 10)), QColor(0, 0, 255));
    EXPECT_EQ(at(img, inCell(1, 1, -5)), QColor(250, 250, 210));

    bool sawSelectedFlag = false;
    grid->NameBackgroundPaint = [&](QPainter& g, const QSize& s, bool selected) {
        sawSelectedFlag |= selected;
        g.fillRect(QRect(QPoint(0, 0), s), Qt::yellow);
        return true;
    };
    grid->ValueBackgroundPaint = [](QPainter&, const QSize&, bool) { return false; };
    grid->HeaderBackgroundPaint = [](QPainter& g, const QSize& s) {
        g.fillRect(QRect(QPoint(0, 0), s), Qt::cyan);
        return true;
    };
    grid->RowItem(2)->setSelected(true);
    img = shot();
    EXPECT_EQ(at(img, inCell(1, 0, -5)), QColor(Qt::yellow));
    EXPECT_EQ(at(img, inCell(1, 0, 10)), QColor(0, 0, 255));  // the gutter is drawn over it
    EXPECT_EQ(at(img, inCell(1, 1, -5)), QColor(250, 250, 210));
    EXPECT_EQ(at(img, inCell(0, 1, -5)), QColor(Qt::cyan));
    EXPECT_TRUE(sawSelectedFlag);
}

TEST_F(PaintTest, DisclosureTriangleColour)
{
    fill();
    const QRect r = grid->visualItemRect(grid->RowItem(0));
    const QPoint inside(grid->header()->sectionViewportPosition(0) + 11, r.top() + (r.height() - 10) / 2 + 3);
    EXPECT_EQ(at(shot(), inside), QColor(Qt::black));
    grid->setExpanderColor(QColor(255, 0, 0));
    EXPECT_EQ(at(shot(), inside), QColor(Qt::black));  // the built-in look keeps it black
    grid->setCustomStyle(true);
    EXPECT_EQ(at(shot(), inside), QColor(255, 0, 0));
    grid->RowItem(0)->setExpanded(false);  // the same triangle when closed
    EXPECT_EQ(at(shot(), inside), QColor(255, 0, 0));
}

TEST_F(PaintTest, ButtonColumnPictures)
{
    fill();
    const QImage img = shot();
    // The ticked box has the tick cut out of it.
    const int on = darkPixels(img, 2);
    const int off = darkPixels(img, 3);
    EXPECT_GT(on, 60);
    EXPECT_GT(off, on + 10);
    // The colour row shows a swatch of its colour; an empty colour none.
    EXPECT_GT(pixelsLike(img, 4, 2, QColor(0, 255, 0)), 40);
    EXPECT_EQ(darkPixels(img, 7), 0 + darkPixels(img, 6));
    EXPECT_EQ(darkPixels(img, 6), 0);
    EXPECT_GT(darkPixels(img, 5), 40);  // integer button
    EXPECT_GT(darkPixels(img, 1), 40);  // edit button

    // Tinted only with the custom style.
    grid->setIconColor(QColor(255, 0, 0));
    EXPECT_EQ(pixelsLike(shot(), 5, 2, QColor(255, 0, 0)), 0);
    grid->setCustomStyle(true);
    EXPECT_GT(pixelsLike(shot(), 5, 2, QColor(255, 0, 0)), 20);
}

TEST_F(PaintTest, FlagRowPaintsFromTheReadingItTogglesBy)
{
    auto h = header(QStringLiteral("Flags"));
    row(h, QStringLiteral("Yes"), QStringLiteral("yes"), PropertyType::Boolean);
    row(h, QStringLiteral("One"), QStringLiteral("1"), PropertyType::Boolean);
    row(h, QStringLiteral("Empty"), QString(), PropertyType::Boolean);
    row(h, QStringLiteral("False"), QStringLiteral("false"), PropertyType::Boolean);
    grid->Reload();
    show();
    const QImage img = shot();
    const int ticked = darkPixels(img, 1);
    EXPECT_LT(ticked, darkPixels(img, 2));  // "1" reads as off, and a click turns it on
    EXPECT_EQ(darkPixels(img, 2), darkPixels(img, 3));
    EXPECT_EQ(darkPixels(img, 3), darkPixels(img, 4));
}

TEST_F(PaintTest, PictureRowsAndResolution)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.png"));
    QImage pic(3, 3, QImage::Format_RGB32);
    pic.fill(QColor(10, 20, 30));
    ASSERT_TRUE(pic.save(path));
    auto h = header(QStringLiteral("P"));
    row(h, QStringLiteral("Pic"), path, PropertyType::Picture);
    grid->Reload();
    show();
    EXPECT_EQ(at(shot(), inCell(1, 1, 20)), QColor(10, 20, 30));

    grid->setScaleFactorOverride(1.5);
    grid->Init_Buttons();
    EXPECT_EQ(grid->Button_Edit().size(), QSize(16, 16));
    QImage swatch = grid->GetColorPicture(QColor(0, 255, 0));
    EXPECT_EQ(QColor(swatch.pixel(7, 7)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(swatch.pixel(11, 7)), QColor(0, 255, 0));
    EXPECT_EQ(qAlpha(swatch.pixel(15, 15)), 0);
    grid->setScaleFactorOverride(2);
    grid->Init_Buttons();
    EXPECT_EQ(grid->Button_Edit().size(), QSize(32, 32));
    swatch = grid->GetColorPicture(QColor(0, 0, 255));
    EXPECT_EQ(swatch.size(), QSize(32, 32));
    EXPECT_EQ(QColor(swatch.pixel(16, 16)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(swatch.pixel(2, 16)).rgb() & 0xFFFFFF, 0u);  // the border in the tint
    // Drawn at its logical size: the 32-pixel picture covers 16 units.
    const QImage img = shot();
    EXPECT_GT(darkPixels(img, 1), 40);
}

}  // namespace

namespace {

TEST(GridDrawing, GradientShadesAndTriangles)
{
    QImage img(4, 11, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter g(&img);
        MarloxPropertyList::DrawGradient(g, QSize(4, 10), QColor(200, 100, 0), QColor(0, 50, 255), true);
    }
    EXPECT_EQ(QColor(img.pixel(1, 0)), QColor(0, 50, 255));
    EXPECT_EQ(QColor(img.pixel(1, 10)), QColor(200, 100, 0));
    EXPECT_EQ(QColor(img.pixel(1, 5)), QColor(100, 75, 127));

    const QColor c(10, 20, 30, 40);
    EXPECT_EQ(MarloxPropertyList::Darken(c, 0), c);
    EXPECT_EQ(MarloxPropertyList::Lighten(c, 0), c);
    EXPECT_EQ(MarloxPropertyList::Darken(c, 15), QColor(0, 5, 15, 40));
    EXPECT_EQ(MarloxPropertyList::Lighten(c, -5), QColor(5, 15, 25, 40));

    QImage tri(11, 11, QImage::Format_RGB32);
    tri.fill(Qt::white);
    {
        QPainter g(&tri);
        g.setPen(Qt::black);
        MarloxPropertyList::FillTriangleH(g, QSize(11, 11), false);
    }
    EXPECT_EQ(QColor(tri.pixel(5, 2)), QColor(Qt::black));   // inside, near the top edge
    EXPECT_EQ(QColor(tri.pixel(1, 9)), QColor(Qt::white));   // outside, bottom left
}

}  // namespace
