/*
 * Checks, pixel by pixel, the images that StatusImages hands out: the status images, the named
 * pictures and the program icon, along with the status table that belongs to them. Each picture is
 * converted to ARGB32 before it is read, so that alpha and colour can be compared as exact
 * numbers. Expected values are either written out as coordinates with a colour or taken from a
 * second rendering of the same thing. For the program icon that reference is its 32 x 32 pixmap:
 * larger sizes, the SVG and the installed theme files are held against it.
 */
#include "ui/StatusImages.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// The fixed format lets whole images be compared with == and gives pixel() the same meaning
// everywhere, whatever format the pixmap comes back in. The cast does not check its number, so
// callers stay within 0 to Status::kCount - 1.
QImage statusImage(int code)
{
    return StatusImages::statusImage(StatusCode(code))
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
}

// Only alpha 255 counts, so a half transparent pixel is neither opaque nor transparent to these
// two helpers.
bool opaque(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) == 255;
}

bool transparent(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) == 0;
}

// Leftmost and rightmost columns holding an opaque pixel within [from, to].
std::pair<int, int> opaqueColumns(const QImage& image, int from, int to)
{
    // -1 means nothing found yet. A range without an opaque pixel returns {-1, -1}, which matches
    // no expected pair of columns.
    int first = -1, last = -1;
    for (int x = from; x <= to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (opaque(image, x, y)) {
                // Columns are walked from left to right, so the first hit fixes the left edge and
                // later hits only move the right one.
                if (first < 0)
                    first = x;
                last = x;
            }
    return {first, last};
}

// Both end columns are included, and the whole height is counted.
int opaqueCount(const QImage& image, int fromX, int toX)
{
    int count = 0;
    for (int x = fromX; x <= toX; ++x)
        for (int y = 0; y < image.height(); ++y)
            count += opaque(image, x, y) ? 1 : 0;
    return count;
}

} // namespace

TEST(StatusImages, EveryImageIs40x16WithOnlyFullyOpaqueOrTransparentPixels)
{
    for (int code = 0; code < Status::kCount; ++code) {
        const QImage image = statusImage(code);
        // Asserted before the pixel loop, because pixel() must not be asked for a coordinate
        // outside the image.
        ASSERT_EQ(image.size(), QSize(40, 16)) << code;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 40; ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                EXPECT_TRUE(alpha == 0 || alpha == 255) << code << " " << x << "," << y;
            }
    }
}

TEST(StatusImages, TopAndBottomThreeRowsAreTransparentInEveryImage)
{
    for (int code = 0; code < Status::kCount; ++code) {
        const QImage image = statusImage(code);
        // This leaves rows 3 to 12 for drawing, ten rows, which is just the height of a disc.
        for (int y : {0, 1, 2, 13, 14, 15})
            for (int x = 0; x < 40; ++x)
                EXPECT_TRUE(transparent(image, x, y)) << code << " " << x << "," << y;
    }
}

// One row per code, in code order, each naming an image of its own; the images differ.
TEST(StatusImages, TheStatusTableHasEveryCodeOnceWithAnImageOfItsOwn)
{
    // A set keeps equal names once, so it reaches kCount only if no two rows share a file.
    QSet<QString> files;
    for (int code = 0; code < Status::kCount; ++code) {
        const StatusInfo& info = Status::kTable[std::size_t(code)];
        EXPECT_EQ(Status::toInt(info.code), code);
        // The addresses are compared: info() has to return the table's own row, not an equal copy.
        EXPECT_EQ(&Status::info(info.code), &info);
        EXPECT_FALSE(info.meaning.isEmpty());
        files.insert(info.imageFile.toString());
        // Each pair is compared once, the higher code against the lower ones; code 0 has nothing
        // to compare with.
        for (int other = 0; other < code; ++other)
            EXPECT_NE(statusImage(code), statusImage(other)) << code << " " << other;
    }
    EXPECT_EQ(files.size(), Status::kCount);
    // Exactly the codes that say a text was found stamp LastFound.
    for (const StatusInfo& info : Status::kTable) {
        const bool found = info.code == StatusCode::BothFound
                || info.code == StatusCode::OnlyPreferredFound
                || info.code == StatusCode::OnlyMinimumFound
                || info.code == StatusCode::MinimumFound;
        // Both directions are checked: a listed code that does not stamp fails, and so does an
        // unlisted one that does.
        EXPECT_EQ(info.stampsLastFound, found) << Status::toInt(info.code);
    }
}

TEST(StatusImages, LightsSitInTheirColumnsAsWholeDiscs)
{
    struct Case {
        int code;
        // Column where the left disc begins; the right disc begins at 27 in every case.
        int leftStart;
    };
    // Code 5 is left out because its image consists of letters. Only the first element names Case:
    // the list's element type is deduced from it, and the bare braces after it are then converted
    // to that type.
    for (const Case c : {Case{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {6, 4}, {7, 4}}) {
        const QImage image = statusImage(c.code);
        // A disc is ten columns wide, so a start of 3 gives 3 to 12 and a start of 4 gives 4 to
        // 13. Splitting the image at column 20 measures each half by itself.
        EXPECT_EQ(opaqueColumns(image, 0, 19), std::make_pair(c.leftStart, c.leftStart + 9))
                << c.code;
        EXPECT_EQ(opaqueColumns(image, 20, 39), std::make_pair(27, 36)) << c.code;
        // A disc has rows of 6, 8, 10 x 6, 8 and 6 pixels.
        EXPECT_EQ(opaqueCount(image, 0, 19), 88) << c.code;
        // The rows add up as 6 + 8 + 60 + 8 + 6 = 88, so a hole or a stray pixel in either half
        // changes the count.
        EXPECT_EQ(opaqueCount(image, 20, 39), 88) << c.code;
        // Row 3 is the disc's top row, only six pixels wide and so blank at the left end. Row 6 is
        // one of the full rows and reaches the first column.
        EXPECT_TRUE(transparent(image, c.leftStart, 3)) << c.code;
        EXPECT_TRUE(opaque(image, c.leftStart, 6)) << c.code;
    }
}

TEST(StatusImages, PixelColoursFollowTheLightPatterns)
{
    struct Case {
        int code;
        int x;
        int y;
        QRgb colour;
    };
    // Coordinates are written as the disc's origin plus an offset inside the disc. The origin is 3
    // or 4 across for a left light, 27 for a right one, and 3 down; 3 + 8, 3 + 8 is pixel (11,
    // 11).
    const Case cases[] = {
            {1, 3 + 8, 3 + 8, 0x800080},  // red light's purple pixel, left light
            {4, 27 + 8, 3 + 8, 0x800080}, // same pixel, right red light
            {6, 4 + 8, 3 + 8, 0x800080},  // shifted left light
            {0, 3 + 3, 3 + 3, 0xC0C0C0},  // glint, both pixels
            {0, 3 + 4, 3 + 3, 0xC0C0C0},  {7, 4 + 4, 3 + 3, 0xC0C0C0},
            {2, 3 + 3, 3 + 0, 0x008080}, // teal rim of the green light
            {1, 3 + 3, 3 + 0, 0x808080}, // grey where the red light has no teal
            {2, 3 + 4, 3 + 0, 0x00FF00}, // light tones
            {3, 3 + 4, 3 + 0, 0xFF0000},  {0, 27 + 4, 3 + 0, 0x808080},
            {2, 27 + 8, 3 + 8, 0x008000}, // dark tones
            {1, 3 + 2, 3 + 8, 0x800000},  {7, 27 + 7, 3 + 8, 0x000000},
            {6, 27 + 0, 3 + 3, 0x008080}, // grey light keeps teal
    };
    for (const Case& c : cases) {
        const QImage image = statusImage(c.code);
        // The mask in the next check drops alpha, so without this a transparent pixel would pass
        // as the black one expected for code 7.
        ASSERT_TRUE(opaque(image, c.x, c.y)) << c.code << " " << c.x << "," << c.y;
        EXPECT_EQ(image.pixel(c.x, c.y) & 0xFFFFFF, c.colour) << c.code << " " << c.x << "," << c.y;
    }
}

TEST(StatusImages, BadUrlImageIsRedLettersAcrossTheFullWidth)
{
    const QImage image = statusImage(5);
    EXPECT_EQ(opaqueColumns(image, 0, 39), std::make_pair(0, 39));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x)
            if (opaque(image, x, y)) {
                // The letters stay within eight rows, one row further from the edges than the
                // discs reach.
                EXPECT_TRUE(y >= 4 && y <= 11) << x << "," << y;
                EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, 0xFF0000u) << x << "," << y;
            }
    // Spot checks: the B's corner, the gap before U, the L's foot.
    EXPECT_TRUE(opaque(image, 0, 4));
    EXPECT_TRUE(transparent(image, 5, 4));
    EXPECT_TRUE(transparent(image, 19, 7));
    EXPECT_TRUE(opaque(image, 39, 11));
    // One row above the foot the same column is blank, so the foot is a single row high at its
    // end.
    EXPECT_TRUE(transparent(image, 39, 10));
}

TEST(StatusImages, NamedPicturesAre16x16WithTransparentCorners)
{
    struct Case {
        const char16_t* name;
        int x;
        int y;
        QRgb colour;
    };
    const Case cases[] = {
            {u"QMark", 6, 2, 0x008000},
            {u"Abort", 7, 0, 0xFF0000},
            {u"Cancel", 12, 1, 0x800000},
            {u"GCheck", 15, 1, 0x000000},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        const QImage image
                = StatusImages::picture(name).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(16, 16)) << name.toStdString();
        for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
            EXPECT_TRUE(transparent(image, corner.x(), corner.y())) << name.toStdString();
        ASSERT_TRUE(opaque(image, c.x, c.y)) << name.toStdString();
        EXPECT_EQ(image.pixel(c.x, c.y) & 0xFFFFFF, c.colour) << name.toStdString();
    }
    // Lookup minds upper and lower case, so qmark does not find QMark. A name that is not found
    // gives a null picture, not a substitute.
    EXPECT_TRUE(StatusImages::picture(u"qmark"_s).isNull());
    EXPECT_TRUE(StatusImages::picture(u"status0"_s).isNull());
}

TEST(StatusImages, ProgramIconIsThe32x32PictureInEverySizeOfAnIconTheme)
{
    const QIcon icon = StatusImages::programIcon();
    ASSERT_FALSE(icon.isNull());
    QList<QSize> sizes;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        sizes.append(QSize(size, size));
    // Lists are compared in order, so the sizes must come out ascending, with none missing, extra
    // or repeated.
    EXPECT_EQ(icon.availableSizes(), sizes);
    const QImage image
            = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    // Larger sizes are the grid with every pixel a whole square block, at twice, four and eight
    // times its size.
    for (const int factor : {2, 4, 8}) {
        const QImage large = icon.pixmap(QSize(32, 32) * factor)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(large.size(), QSize(32, 32) * factor);
        // Differences are counted and checked once, so a wrong 256 x 256 picture gives one failure
        // instead of up to 65536.
        int wrong = 0;
        // Integer division finds the grid pixel a block came from: at factor 4, pixel (13, 7)
        // belongs to grid pixel (3, 1).
        for (int y = 0; y < large.height(); ++y)
            for (int x = 0; x < large.width(); ++x)
                wrong += large.pixel(x, y) != image.pixel(x / factor, y / factor) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << factor;
    }
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_TRUE(transparent(image, 31, 0));
    struct Case {
        int x;
        int y;
        QRgb colour;
    };
    for (const Case c : {Case{0, 0, 0xC0C0C0},
                         {1, 10, 0x808080},
                         {2, 5, 0xFFFFFF},
                         {31, 31, 0xC0C0C0},
                         {20, 30, 0x808080},
                         {20, 29, 0xFFFFFF},
                         {18, 2, 0xFF0000},
                         {4, 6, 0xFFFF00},
                         {11, 8, 0x00FF00},
                         {28, 10, 0x00FF00}}) {
        ASSERT_TRUE(opaque(image, c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(image.pixel(c.x, c.y) & 0xFFFFFF, c.colour) << c.x << "," << c.y;
    }
    // The trend line is blue at its lowest point and the bars end on row 26.
    EXPECT_EQ(image.pixel(9, 26) & 0xFFFFFF, 0x0000FFu);
    // One row below the bars is blank again, which pins their end from the other side. At column
    // 20 the gap is narrow, as row 29 is white.
    EXPECT_TRUE(transparent(image, 5, 27));
    EXPECT_TRUE(transparent(image, 20, 27));
}

namespace {

// The SVG's squares painted one pixel each into a 32 x 32 picture (a rect per run of a row).
QImage paintedSvg(const QByteArray& svg)
{
    QImage painted(32, 32, QImage::Format_ARGB32);
    // Pixels that no rect covers have to stay transparent, as they are in the icon.
    painted.fill(Qt::transparent);
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        // Other elements are passed over, so only rects contribute to the painted picture.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"rect"_s)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // A missing number reads as 0. A rect of width 0 has right() one less than left(), so it
        // paints nothing.
        const QRect rect(a.value(u"x"_s).toInt(), a.value(u"y"_s).toInt(),
                         a.value(u"width"_s).toInt(), a.value(u"height"_s).toInt());
        const QColor fill(a.value(u"fill"_s).toString());
        // right() and bottom() are the last pixels inside the rect, hence <=: x 4 with width 3
        // paints columns 4, 5 and 6.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                painted.setPixel(x, y, fill.rgba());
    }
    // The reader also reports its end after a parse error, so the loop stops on broken XML too and
    // the error must be asked for here.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return painted;
}

} // namespace

TEST(StatusImages, TheScalableIconDrawsExactlyThePixelsOfThePicture)
{
    const QByteArray svg = StatusImages::programIconSvg();
    // With this view box one SVG unit is one picture pixel, which the whole-number coordinates in
    // paintedSvg rely on.
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 32 32\""));
    EXPECT_TRUE(svg.contains("shape-rendering=\"crispEdges\""));
    const QImage grid = StatusImages::programIcon()
                                .pixmap(QSize(32, 32))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    // Both sides are 32 x 32 in ARGB32, so the comparison covers transparency as well as colour.
    EXPECT_EQ(paintedSvg(svg), grid);
}

#ifdef QV_ICON_THEME
// The files the build installs into the hicolor icon theme, as a launcher finds them.
TEST(StatusImages, TheIconThemeHoldsEverySizeDrawnFromThePicture)
{
    // QV_ICON_THEME must expand to a string literal, as QStringLiteral accepts nothing else; it
    // names the folder that holds hicolor.
    const QString theme = QStringLiteral(QV_ICON_THEME) + u"/hicolor"_s;
    const QImage grid = StatusImages::programIcon()
                                .pixmap(QSize(32, 32))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        // Both %2 markers take the same number, so 48 gives 48x48. A file that cannot be loaded
        // yields a null image, which the size check below catches.
        const QImage file = QImage(u"%1/%2x%2/apps/quorvane.png"_s.arg(theme).arg(size))
                                    .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(file.size(), QSize(size, size));
        EXPECT_EQ(file,
                  StatusImages::programIconImage(size).convertToFormat(QImage::Format_ARGB32));
        // 16, 22, 24 and 48 are no multiples of 32 and have no whole blocks to compare. The other
        // sizes go on with factors 1, 2, 4 and 8.
        if (size % 32 != 0)
            continue;
        const int factor = size / 32;
        int wrong = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                wrong += file.pixel(x, y) != grid.pixel(x / factor, y / factor) ? 1 : 0;
        EXPECT_EQ(wrong, 0);
    }
    QFile svg(theme + u"/scalable/apps/quorvane.svg"_s);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_EQ(paintedSvg(svg.readAll()), grid);
}
#endif
