/*
 * Checks how HtmlLabel finds, opens and paints its links. The fixture diverts LinkOpener to a
 * list, so a press on the label ends in a recorded address instead of a browser. Tests set a
 * centred link as text, ask linkAt for a point on it and send mouse events there or beside it. The
 * last test grabs a label on a coloured parent and sorts its pixels.
 */
#include "widgets/HtmlLabel.h"
#include "widgets/LinkOpener.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

class HtmlLabelTest : public ::testing::Test
{
protected:
    HtmlLabelTest()
    {
        // The handler captures this fixture, so the destructor has to remove it before the list it
        // writes to is gone.
        LinkOpener::setHandlerForTests([this](const QUrl& url) { opened.append(url); });
        label.resize(243, 22);
    }
    ~HtmlLabelTest() override { LinkOpener::setHandlerForTests({}); }

    // A point on the first link, found by asking the label.
    QPoint pointOnLink() const
    {
        // Searches row by row, so the hit is the leftmost link pixel of the topmost row. Two
        // pixels are added to step off the edge; without a link the point is (-1, -1), outside the
        // label.
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x)
                if (!label.linkAt({x, y}).isEmpty())
                    return {x + 2, y + 2};
        return {-1, -1};
    }

    HtmlLabel label;
    QList<QUrl> opened;
};

QString footer(const QString& address)
{
    return u"<center><a href=\"%1\">Visit the partner</a></center>"_s.arg(address);
}

} // namespace

TEST_F(HtmlLabelTest, PressOnALinkOpensWebAndMailAddressesOnly)
{
    struct Case {
        const char16_t* address;
        bool opens;
    };
    const Case cases[] = {
            {u"http://www.example.com/links.html", true},
            {u"https://example.org/", true},
            {u"mailto:owner@example.com", true},
            {u"javascript:alert(1)", false},
            {u"file:///etc/passwd", false},
            {u"www.example.com", false},
    };
    for (const Case& c : cases) {
        const QString address = QString::fromUtf16(c.address);
        opened.clear();
        label.setText(footer(address));
        const QPoint link = pointOnLink();
        // Confirms that the shifted point is still on the link and that linkAt returns even
        // refused addresses unchanged. Otherwise a case that opens nothing could pass by missing
        // the link.
        ASSERT_EQ(label.linkAt(link), address);
        QTest::mousePress(&label, Qt::LeftButton, {}, link);
        QTest::mouseRelease(&label, Qt::LeftButton, {}, link);
        // Press and release together must open an address once, not once each.
        ASSERT_EQ(opened.size(), c.opens ? 1 : 0) << address.toStdString();
        if (c.opens) {
            EXPECT_EQ(opened.first(), QUrl(address));
        }
    }
}

TEST_F(HtmlLabelTest, PressBesideTheLinkOpensNothing)
{
    label.setText(footer(u"http://www.example.com/"_s));
    const QPoint link = pointOnLink();
    // The point lies two pixels inside the link, so an x of 5 puts the link's left edge at 3 or
    // beyond, and a press at x 1 is clearly beside it.
    ASSERT_GE(link.x(), 5);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(1, link.y()));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(HtmlLabelTest, DrawsLinksBlueAtTheTopOverTheParentsBackground)
{
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    // The label gets no colour of its own, so this grey must show through wherever no text is
    // drawn.
    palette.setColor(QPalette::Window, QColor(0xE2, 0xE2, 0xE2));
    parent.setPalette(palette);
    parent.resize(243, 60);
    auto* onPanel = new HtmlLabel(&parent);
    onPanel->setGeometry(0, 0, 243, 60);
    onPanel->setText(footer(u"http://www.example.com/"_s));

    const QImage image = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int blue = 0, other = 0, lowest = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(0xE2, 0xE2, 0xE2))
                continue;
            // Rows are visited from top to bottom, so the last assignment leaves the lowest row
            // with any drawing, or -1 if nothing was drawn.
            lowest = y;
            (c.blue() > 150 && c.red() < 120 && c.green() < 120 ? blue : other) += 1;
        }
    EXPECT_GT(blue, 20);
    // Smoothed letter edges mix with the grey and may count as other, hence a majority of blue
    // instead of blue alone.
    EXPECT_LT(other, blue);
    EXPECT_GE(lowest, 0);
    EXPECT_LT(lowest, 22) << "text sits at the top of a taller label";
    EXPECT_EQ(image.pixelColor(2, 40), QColor(0xE2, 0xE2, 0xE2));
}
