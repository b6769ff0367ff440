/*
 * Checks the scaling of small pictures: whole-number factors turn each pixel into a square block,
 * a fractional ratio repeats pixels without mixing colours, and shrinking averages them. A 4 x 4
 * grid is the usual input, and blocksOf compares a scaled result with it pixel by pixel. forRatio
 * is tested on pixmaps for a device ratio, atSize on images for a target side, and the last test
 * goes through PictureContainer into a document.
 */
#include "widgets/PixelArt.h"
#include "widgets/PictureContainer.h"

#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// A 4 x 4 grid of four colours in a pattern where any blending of neighbours shows.
QImage grid()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    const QRgb colours[] = {qRgba(255, 0, 0, 255), qRgba(0, 0, 0, 0), qRgba(0, 128, 0, 255),
                            qRgba(0, 0, 255, 255)};
    // Each row is the one above moved one pixel right: row 0 takes colours 0, 1, 2, 3 and row 1
    // takes 3, 0, 1, 2, so side-by-side and stacked neighbours differ.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, colours[(x + 3 * y) % 4]);
    return image;
}

// Whether every pixel of the grid is a whole factor x factor block of its own colour.
::testing::AssertionResult blocksOf(const QImage& grid, const QImage& scaled, int factor)
{
    const QImage big = scaled.convertToFormat(QImage::Format_ARGB32);
    if (big.size() != grid.size() * factor)
        return ::testing::AssertionFailure() << "size " << big.width() << "x" << big.height();
    // Integer division maps a block back to its source pixel: with factor 2, columns 6 and 7 both
    // read column 3. The size check above keeps those reads inside the grid.
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            if (big.pixel(x, y) != grid.pixel(x / factor, y / factor))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(PixelArt, AtRatioTwoEveryPixelIsATwoByTwoBlockThatTakesItsOwnSize)
{
    const QPixmap picture = QPixmap::fromImage(grid());
    const QPixmap sharp = PixelArt::forRatio(picture, 2);
    EXPECT_EQ(sharp.devicePixelRatio(), 2);
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(4, 4));
    EXPECT_TRUE(blocksOf(grid(), sharp.toImage(), 2));
    EXPECT_TRUE(blocksOf(grid(), PixelArt::forRatio(picture, 3).toImage(), 3));
}

TEST(PixelArt, AtRatioOneThePictureIsLeftAsItIs)
{
    const QPixmap picture = QPixmap::fromImage(grid());
    // Equal cache keys mean the same pixmap data is handed back, not a copy with equal pixels.
    EXPECT_EQ(PixelArt::forRatio(picture, 1).cacheKey(), picture.cacheKey());
}

TEST(PixelArt, AFractionalRatioRepeatsPixelsWithoutNewColours)
{
    const QImage shown = PixelArt::forRatio(QPixmap::fromImage(grid()), 1.5)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
    // 4 x 1.5 gives 6 pixels a side, so the blocks cannot all be equal; only the set of colours is
    // checked.
    ASSERT_EQ(shown.size(), QSize(6, 6));
    QSet<QRgb> own;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            own.insert(grid().pixel(x, y));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_TRUE(own.contains(shown.pixel(x, y))) << x << "," << y;
}

TEST(PixelArt, EnlargedGridsAreWholeBlocksAndReducedOnesAverage)
{
    for (const int factor : {1, 2, 4, 8})
        EXPECT_TRUE(blocksOf(grid(), PixelArt::atSize(grid(), 4 * factor), factor)) << factor;
    // Halved, each pixel is the mean of the four it covers: thin lines fade rather than vanish.
    QImage stripes(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage half = PixelArt::atSize(stripes, 2).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(half.size(), QSize(2, 2));
    // Each 2 x 2 square holds two black and two white pixels, mean 127.5, so a small rounding
    // difference is accepted.
    EXPECT_NEAR(qRed(half.pixel(0, 0)), 128, 2);
}

TEST(PixelArt, DocumentPicturesAreMadeForTheDevicesRatio)
{
    PictureContainer pictures;
    pictures.add(u"Grid"_s, QPixmap::fromImage(grid()));
    QTextDocument document;
    pictures.addResourcesTo(document, false, 2);
    const QPixmap registered
            = document.resource(QTextDocument::ImageResource, QUrl(u"Grid"_s)).value<QPixmap>();
    EXPECT_EQ(registered.deviceIndependentSize(), QSizeF(4, 4)); // still laid out at 4 x 4
    EXPECT_TRUE(blocksOf(grid(), registered.toImage(), 2));
}
