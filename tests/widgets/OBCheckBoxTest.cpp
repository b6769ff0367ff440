/*
 * Checks TOBCheckBox both as an ordinary check box and in its transparent mode, where a mask cuts
 * it to a square of 12 pixels. The fixture places a checked box on a coloured panel that records
 * presses, so whatever the mask leaves free can be seen as panel colour and felt as a press on the
 * panel. The box is given the Fusion style, which keeps its indicator independent of the desktop.
 */
#include "widgets/OBCheckBox.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// A panel that records where it was pressed.
class RecordingPanel : public QWidget
{
public:
    QList<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The position is relative to the panel, so it can be compared with the box's origin plus
        // a point inside the box.
        presses.append(event->position().toPoint());
    }
};

const QColor panelColour(0xAC, 0x20, 0xAC);

class OBCheckBoxTest : public ::testing::Test
{
protected:
    OBCheckBoxTest()
    {
        panel.setAutoFillBackground(true);
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Window, panelColour);
        panel.setPalette(palette);
        panel.resize(92, 120);
        box = new TOBCheckBox(&panel);
        box->setStyle(fusion.get());
        // At 14 by 17 the square is expected at (1, 3), covering x 1 to 12 and y 3 to 14. The
        // tests below depend on these numbers.
        box->setGeometry(59, 63, 14, 17);
        box->setChecked(true);
    }

    QImage boxPixels()
    {
        // Grabs the panel and not the box, so that the pixels outside the mask show what lies
        // behind.
        return panel.grab(box->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // setStyle does not take ownership. Declared before the panel, the style is destroyed after
    // it, and so after the box that the panel owns and that uses the style.
    std::unique_ptr<QStyle> fusion{QStyleFactory::create(u"Fusion"_s)};
    RecordingPanel panel;
    // Owned by the panel as its child.
    TOBCheckBox* box = nullptr;
};

} // namespace

TEST_F(OBCheckBoxTest, IsAnOrdinaryCheckBoxByDefault)
{
    TOBCheckBox plain;
    EXPECT_FALSE(plain.isTransparent());
    EXPECT_FALSE(plain.property("Transparent").toBool());
    EXPECT_TRUE(plain.mask().isEmpty());
    EXPECT_TRUE(plain.square().isNull());
}

TEST_F(OBCheckBoxTest, TransparentCutsTheBoxToATwelvePixelSquareAroundItsMiddle)
{
    struct Case {
        int height;
        QRect square;
    };
    // The width of 14 leaves one column on either side. A height of 16 leaves 4 spare rows, 2 of
    // them above; 17 leaves 5 and puts the odd one above, which gives 3.
    for (const Case c :
         {Case{17, QRect(1, 3, 12, 12)}, {16, QRect(1, 2, 12, 12)}, {20, QRect(1, 4, 12, 12)}}) {
        TOBCheckBox sized;
        sized.resize(14, c.height);
        // setProperty returns true only for a property declared in the class, so a misspelt name,
        // which would merely create a dynamic property, stops the test here.
        ASSERT_TRUE(sized.setProperty("Transparent", true));
        EXPECT_TRUE(sized.isTransparent());
        EXPECT_EQ(sized.mask(), QRegion(c.square)) << c.height;
    }
}

// The square is not centred again after a change of size. At a height of 10 it even reaches beyond
// the box, and the mask still keeps its full 12 rows.
TEST_F(OBCheckBoxTest, ResizingLeavesTheSquareInPlace)
{
    box->SetTrans(true);
    box->resize(14, 30);
    EXPECT_EQ(box->mask(), QRegion(1, 3, 12, 12));
    box->resize(20, 10);
    EXPECT_EQ(box->mask(), QRegion(1, 3, 12, 12));
}

// The argument does not decide the outcome: true turns the flag on, a second true turns it off,
// and false turns it on again.
TEST_F(OBCheckBoxTest, EveryAssignmentInvertsTheFlagAndKeepsTheSquare)
{
    box->SetTrans(true);
    EXPECT_TRUE(box->isTransparent());
    box->SetTrans(true);
    EXPECT_FALSE(box->isTransparent());
    box->SetTrans(false);
    EXPECT_TRUE(box->isTransparent());
    EXPECT_EQ(box->mask(), QRegion(1, 3, 12, 12));
}

TEST_F(OBCheckBoxTest, ClicksOutsideTheSquareReachThePanel)
{
    box->SetTrans(true);
    panel.show();
    // The click is given to the window, so Qt itself picks the widget under the point and takes
    // the mask into account. Sent straight to the box, it would bypass that choice.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QWindow* window = panel.windowHandle();
    const QPoint origin = box->pos();

    struct Case {
        QPoint inBox;
        bool reachesPanel;
    };
    // The outside points lie just beyond the square at the sides, and one or two rows beyond it
    // above and below. The corners (1, 3) and (12, 14) are its first and last pixels and must
    // still belong to the box.
    const Case cases[] = {
            {{0, 8}, true},  // left of the square
            {{13, 8}, true}, // right of it
            {{6, 1}, true},  // above
            {{6, 16}, true}, // below
            {{6, 8}, false}, // inside
            {{1, 3}, false}, // its corners
            {{12, 14}, false},
    };
    for (const Case& c : cases) {
        panel.presses.clear();
        // Read anew for each case, because every click inside the square toggles the box.
        const bool checked = box->isChecked();
        QTest::mouseClick(window, Qt::LeftButton, {}, origin + c.inBox);
        if (c.reachesPanel) {
            EXPECT_EQ(panel.presses, QList<QPoint>{origin + c.inBox})
                    << c.inBox.x() << "," << c.inBox.y();
            EXPECT_EQ(box->isChecked(), checked) << c.inBox.x() << "," << c.inBox.y();
        } else {
            EXPECT_TRUE(panel.presses.isEmpty()) << c.inBox.x() << "," << c.inBox.y();
            EXPECT_NE(box->isChecked(), checked) << c.inBox.x() << "," << c.inBox.y();
        }
    }
}

TEST_F(OBCheckBoxTest, PanelShowsAroundTheSquareAndTheIndicatorFillsIt)
{
    box->SetTrans(true);
    const QImage image = boxPixels();
    const QRect square(1, 3, 12, 12);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 14; ++x)
            if (!square.contains(x, y)) {
                EXPECT_EQ(image.pixelColor(x, y), panelColour) << x << "," << y;
            }

    // The indicator's frame runs along all four edges of the square: no panel colour shows on
    // them, and they are darker than the box's face just inside.
    const int inside = image.pixelColor(3, 5).value();
    // The middle of each side: the left and top edges are at 1 and 3, the right and bottom ones at
    // 1 + 11 = 12 and 3 + 11 = 14.
    for (const QPoint edge : {QPoint(1, 9), QPoint(12, 9), QPoint(6, 3), QPoint(6, 14)}) {
        EXPECT_NE(image.pixelColor(edge), panelColour) << edge.x() << "," << edge.y();
        EXPECT_LT(image.pixelColor(edge).value(), inside) << edge.x() << "," << edge.y();
    }

    box->setChecked(false);
    // The first image was taken with the box checked, so a difference can come only from the tick.
    EXPECT_NE(boxPixels(), image) << "the tick is drawn inside the square";
}

TEST_F(OBCheckBoxTest, OrdinaryBoxPaintsItsCaption)
{
    box->setText(u"Crunch"_s);
    box->setGeometry(0, 0, 80, 17);
    const QImage image = panel.grab(box->geometry()).toImage();
    int away = 0;
    // Starting at x 30 skips the indicator, so any pixel that is not panel colour belongs to the
    // caption. Transparent mode is left off here, as a mask would cut the text away.
    for (int y = 0; y < 17; ++y)
        for (int x = 30; x < 80; ++x)
            away += image.pixelColor(x, y) != panelColour ? 1 : 0;
    EXPECT_GT(away, 0) << "caption drawn right of the indicator";
}
