/*
 * Renders an HtmlButton into an image and judges it by its pixels. The fixture puts a one-coloured
 * square into a PictureContainer under the name "Mark", the captions refer to it by that name, and
 * a search for the exact colour then tells whether, where and how large it was drawn. Other tests
 * sample the button's face directly or count its clicked signals.
 */
#include "widgets/HtmlButton.h"
#include "widgets/PictureContainer.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// Pixels are matched to this exactly, so it has to differ from everything else the button draws.
const QColor markColour(18, 171, 52);

// Bounding box and number of the pixels of exactly that colour.
struct Found {
    QRect box;
    int count = 0;
};

// Unites the matching pixels one by one, starting from a null rectangle that adds nothing. Without
// a match the count stays 0 and the box stays null.
Found find(const QImage& image, QColor colour)
{
    Found found;
    const QRgb wanted = colour.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == wanted) {
                found.box |= QRect(x, y, 1, 1);
                ++found.count;
            }
    return found;
}

class HtmlButtonTest : public ::testing::Test
{
protected:
    HtmlButtonTest()
    {
        QPixmap mark(16, 16);
        mark.fill(markColour);
        pictures.add(u"Mark"_s, mark);
    }

    // Grabbing paints the button without showing it. The conversion to RGB32 gives pixels a full
    // alpha, so they can be compared with an opaque colour.
    QImage render(HtmlButton& button, QSize size)
    {
        button.resize(size);
        return button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    PictureContainer pictures;
};

} // namespace

TEST_F(HtmlButtonTest, DrawsTheNamedPictureOfItsContainerAtNaturalSize)
{
    HtmlButton button(u"<IMG src=\"Mark\">OK"_s);
    button.setPictureContainer(&pictures);
    const Found found = find(render(button, {70, 24}), markColour);
    // Count and box are needed together: 256 pixels in a box of 16 by 16 mean a solid square,
    // neither scaled, clipped nor blended at its edges.
    EXPECT_EQ(found.count, 16 * 16);
    EXPECT_EQ(found.box.size(), QSize(16, 16));
}

// "Mark" exists in the fixture's container, but the button is given one that holds just "Other".
// The name must not be looked up anywhere else.
TEST_F(HtmlButtonTest, SeesNoPictureWithoutItsOwnContainer)
{
    PictureContainer otherWindow;
    QPixmap other(16, 16);
    other.fill(Qt::blue);
    otherWindow.add(u"Other"_s, other);

    HtmlButton button(u"<IMG src=\"Mark\">OK"_s);
    button.setPictureContainer(&otherWindow);
    EXPECT_EQ(find(render(button, {70, 24}), markColour).count, 0);
}

TEST_F(HtmlButtonTest, CentresTheCaptionUnlessAlignedLeft)
{
    HtmlButton button(u"<IMG src=\"Mark\">"_s);
    button.setPictureContainer(&pictures);
    const QRect centred = find(render(button, {40, 24}), markColour).box;
    // 16 pixels centred in 40 start at 12, and in a height of 24 at 4; one pixel either way is
    // allowed for rounding.
    EXPECT_NEAR(centred.left(), (40 - 16) / 2, 1);
    EXPECT_NEAR(centred.top(), (24 - 16) / 2, 1);

    button.setCaptionAlignment(Qt::AlignLeft);
    const QRect left = find(render(button, {40, 24}), markColour).box;
    EXPECT_LE(left.left(), 4);
    // Left alignment moves the caption sideways only; its vertical centring stays.
    EXPECT_EQ(left.top(), centred.top());
}

TEST_F(HtmlButtonTest, CentringMarkupOverridesLeftAlignment)
{
    for (const QString& caption : {u"<P align=\"center\"><IMG src=\"Mark\"></P>"_s,
                                   u"<center><IMG src=\"Mark\"></center>"_s}) {
        HtmlButton button(caption);
        button.setPictureContainer(&pictures);
        button.setCaptionAlignment(Qt::AlignLeft);
        const QRect box = find(render(button, {60, 24}), markColour).box;
        // Centred in 60, the picture starts near 22, far from the 4 pixels at most that left
        // alignment gives, so the two results cannot be confused.
        EXPECT_NEAR(box.left(), (60 - 16) / 2, 1) << caption.toStdString();
    }
}

TEST_F(HtmlButtonTest, DisabledButtonDrawsItsPictureGreyed)
{
    HtmlButton button(u"<IMG src=\"Mark\">"_s);
    button.setPictureContainer(&pictures);
    // Found while enabled, because the exact colour is gone once the button is disabled; the same
    // area is then examined for grey.
    const QRect box = find(render(button, {40, 24}), markColour).box;
    button.setEnabled(false);
    const QImage disabled = render(button, {40, 24});
    EXPECT_EQ(find(disabled, markColour).count, 0);
    int grey = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = disabled.pixelColor(x, y);
            // Low saturation alone would also hold for an empty face. The count of darker pixels,
            // with a value below 200, proves that something is still drawn there.
            EXPECT_LT(c.hsvSaturation(), 40) << x << "," << y;
            grey += c.value() < 200 ? 1 : 0;
        }
    EXPECT_GT(grey, 0) << "the greyed picture is drawn";
}

TEST_F(HtmlButtonTest, ClicksByMouseAndSpaceLikeAPushButton)
{
    HtmlButton button(u"Check All"_s);
    button.resize(82, 24);
    QSignalSpy clicked(&button, &HtmlButton::clicked);
    // Strong focus means that both Tab and a click can give the button the keyboard, which Space
    // needs in use.
    EXPECT_EQ(button.focusPolicy(), Qt::StrongFocus);

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_EQ(clicked.count(), 1);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 2);

    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(40, 12));
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 2);
}

// The button has no caption, so the sampled pixels show nothing but border and face. Rows 2 and 21
// of 24 lie just inside the border, and the face must grow lighter from the one to the other.
TEST_F(HtmlButtonTest, FaceIsShadedVerticallyWithASilverBorder)
{
    HtmlButton button;
    const QImage face = render(button, {82, 24});
    EXPECT_EQ(face.pixelColor(0, 12), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(face.pixelColor(40, 0), QColor(0xC0, 0xC0, 0xC0));
    const QColor top = face.pixelColor(40, 2);
    const QColor bottom = face.pixelColor(40, 21);
    EXPECT_LT(top.value(), bottom.value());
    EXPECT_GE(bottom.value(), 245);
}
