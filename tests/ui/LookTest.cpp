#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/WindowLook.h"
#include "ui/ApplicationShell.h"
#include "ui/LinkDefUnit.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/FormLook.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QTest>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// What a dark desktop theme sets from outside once the program runs: a large face of its own and
// light text on dark panels.
QPalette darkDesktopPalette()
{
    // Qt derives every role from this one button colour; the calls below then fix the roles that
    // matter, each for the active, inactive and disabled groups at once.
    QPalette dark(QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

QFont largeDesktopFont()
{
    // The 11 is a point size, which the dark theme test reads back from a plain label.
    return QFont(u"DejaVu Sans"_s, 11);
}

// Where the described layout puts the controls whose captions could push them about.
struct Placed {
    const char* name;
    // A zero width and height make QRect::isEmpty() true, and that is how expectDescribedLayout()
    // knows to compare the position alone.
    QRect geometry; // labels: only the position counts
};

// Positions are relative to each control's parent, as QWidget::pos() gives them. Neighbours add
// up: HeaderControl1 ends at 1 + 17 = 18, where ColumnListBox1 starts, and that ends at 18 + 430 =
// 448, where HTMLabel2 starts.
const Placed kMainWindowLayout[] = {
        {"HeaderControl1", {1, 1, 243, 17}},
        {"ColumnListBox1", {1, 18, 243, 430}},
        {"HTMLabel2", {1, 448, 243, 22}},
        {"Shader1", {246, 1, 92, 471}},
        {"HTMLButton18", {5, 6, 82, 24}},
        {"HTMLButton2", {5, 36, 82, 24}},
        {"Label13", {19, 67, 0, 0}},
        {"OBCheckBox1", {59, 63, 14, 17}},
        {"HTMLButton1", {5, 129, 82, 24}},
        {"HTMLButton4", {10, 159, 73, 28}},
        {"HTMLButton7", {34, 192, 25, 23}},
        {"HTMLButton3", {11, 220, 70, 24}},
        {"Shader2", {339, 0, 398, 473}},
        {"Label10", {8, 4, 0, 0}},
        {"Label12", {136, 4, 0, 0}},
        {"DBText1", {204, 4, 54, 17}},
        {"Label11", {264, 4, 0, 0}},
        {"DBText2", {324, 4, 54, 17}},
        {"Label1", {8, 28, 0, 0}},
        {"DBEdit1", {100, 24, 272, 21}},
        {"Label2", {8, 51, 0, 0}},
        {"DBEdit2", {100, 48, 272, 21}},
        {"Label15", {152, 67, 0, 0}},
        {"Label8", {8, 78, 0, 0}},
        {"DBEdit7", {9, 96, 364, 21}},
        {"Label3", {8, 124, 0, 0}},
        {"Label4", {8, 148, 0, 0}},
        {"DBEdit3", {73, 144, 300, 21}},
        {"Label5", {8, 172, 0, 0}},
        {"DBEdit4", {73, 168, 300, 21}},
        {"Label6", {8, 195, 0, 0}},
        {"DBEdit5", {73, 192, 300, 21}},
        {"Label7", {8, 220, 0, 0}},
        {"DBEdit6", {73, 216, 121, 21}},
        {"Label9", {4, 244, 0, 0}},
        {"DBMemo1", {0, 263, 379, 186}},
        {"DBAdvNavigator1", {0, 451, 398, 22}},
};

class WindowLookTest : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        ApplicationShell::setUpApplication();
        desktopFont = QApplication::font();
        desktopPalette = QApplication::palette();
        folder.writeFile(u"short.txt"_s, "Acme widgets\r\n");
        folder.writeFile(u"long.txt"_s, "<a href=\"http://me.localhost/\">Me</a>\r\n");
        addPartner(u"Alpha Widgets"_s);
        addPartner(u"Bravo Tools"_s);
    }

    void TearDown() override
    {
        // Goes first, while the form it was built with still exists and before the palette and
        // font change back.
        dialog.reset();
        QApplication::setPalette(desktopPalette);
        QApplication::setFont(desktopFont);
        FormFixture::TearDown();
    }

    // Both windows, as a person has them open.
    void openBothWindows()
    {
        // Has to come first, as the dialog's constructor is given the form.
        start();
        dialog = std::make_unique<TLinkDefForm>(form.get());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // A dark theme with a large face arrives, as a platform theme sets it after the start.
    void desktopThemeArrives()
    {
        QApplication::setFont(largeDesktopFont());
        QApplication::setPalette(darkDesktopPalette());
        // Lets queued change events and any new layout run, so that the checks see the windows
        // after they have reacted.
        QApplication::processEvents();
    }

    // Call only after openBothWindows(), since both form and dialog are dereferenced.
    void expectDescribedLayout()
    {
        for (const Placed& placed : kMainWindowLayout) {
            // One loop covers the whole table, so a failure needs the control's name to be of use.
            SCOPED_TRACE(placed.name);
            const QWidget* widget = child<QWidget>(QString::fromLatin1(placed.name));
            if (!widget)
                continue;
            // Label13 with {19, 67, 0, 0} is compared by position only, while HTMLButton18 with
            // {5, 6, 82, 24} must match in size too.
            if (placed.geometry.isEmpty())
                EXPECT_EQ(widget->pos(), placed.geometry.topLeft());
            else
                EXPECT_EQ(widget->geometry(), placed.geometry);
        }
        // Agrees with Shader2 in the table: 339 + 398 = 737 wide and 473 high.
        EXPECT_EQ(form->size(), QSize(737, 473));
        EXPECT_EQ(dialog->size(), QSize(396, 296));
    }

    std::unique_ptr<TLinkDefForm> dialog;
    QFont desktopFont;
    QPalette desktopPalette;
};

} // namespace

TEST_F(WindowLookTest, EveryCaptionKeepsItsFaceFitsAndReadsUnderTheBarePlatform)
{
    openBothWindows();
    EXPECT_EQ(WindowLook::captionFaults(form.get()), QStringList());
    EXPECT_EQ(WindowLook::captionFaults(dialog.get()), QStringList());
    // The captions looked at are the windows' own.
    const QStringList seen = WindowLook::captions(form.get()) + WindowLook::captions(dialog.get());
    // An empty list of faults could also come from looking at nothing, so a sample of known
    // captions has to be among those found.
    for (const QString& caption :
         {u"Site Name"_s, u"(Do NOT include \"http://www.\")"_s, u"Check All"_s, u"Chk Selected"_s,
          u"Set Defaults..."_s, u"Abort"_s, u"Min / Pref"_s,
          u"Visit Orbisant Software for additional tools"_s, u"OK"_s, u"Cancel"_s,
          u"Preferred HTML Code (Paste--do not use carriage returns)"_s})
        EXPECT_TRUE(seen.contains(caption)) << caption.toStdString();
    expectDescribedLayout();
}

TEST_F(WindowLookTest, ADarkThemeWithALargeFaceSetAfterTheStartReachesNeitherWindow)
{
    openBothWindows();
    desktopThemeArrives();
    // The theme did arrive: a window that does not keep a look of its own takes it up.
    QLabel box(u"Delete record?"_s);
    // QFontInfo reports the font really in use, not just the one asked for.
    EXPECT_EQ(QFontInfo(box.font()).pointSize(), 11);
    EXPECT_EQ(box.palette().color(QPalette::WindowText), QColor(Qt::white));

    EXPECT_EQ(WindowLook::captionFaults(form.get()), QStringList());
    EXPECT_EQ(WindowLook::captionFaults(dialog.get()), QStringList());
    expectDescribedLayout();
    // Black text on white boxes, whatever the desktop's boxes are like.
    for (QWidget* window :
         {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(dialog.get())}) {
        // The desktop now has white text on a 2A2A2A base, so each of the three checks fails if
        // its palette gets through to a window.
        const QPalette palette = window->palette();
        EXPECT_EQ(palette.color(QPalette::WindowText), QColor(Qt::black));
        EXPECT_EQ(palette.color(QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(palette.color(QPalette::Text), QColor(Qt::black));
    }
}

TEST_F(WindowLookTest, TheFaceAndColoursComeBackWhenTheDesktopChangesThemAgain)
{
    openBothWindows();
    desktopThemeArrives();
    // Differs from the first desktop font in family, size, weight and slant, so anything taken
    // over from it can be told apart.
    QApplication::setFont(QFont(u"DejaVu Serif"_s, 14, QFont::Bold, true));
    QPalette inverted = darkDesktopPalette();
    inverted.setColor(QPalette::Window, Qt::black);
    QApplication::setPalette(inverted);
    QApplication::processEvents();
    EXPECT_EQ(WindowLook::captionFaults(form.get()), QStringList());
    EXPECT_EQ(WindowLook::captionFaults(dialog.get()), QStringList());
    // The required fields' captions keep the described green.
    EXPECT_EQ(child<QLabel>(u"Label1"_s)->palette().color(QPalette::WindowText),
              QColor(0x00, 0x80, 0x00));
    // Only the second desktop font is bold and italic, so either one on Label4 would mean that the
    // later change had reached it.
    EXPECT_FALSE(QFontInfo(child<QLabel>(u"Label4"_s)->font()).italic());
    EXPECT_FALSE(child<QLabel>(u"Label4"_s)->font().bold());
}

namespace {
// The contrast of words in one colour drawn in an area of a grab: their ground is the colour
// most of the area has, their ink the pixel least like it.
double inkContrast(const QImage& shot, const QRect& area)
{
    QHash<QRgb, int> counts;
    const qreal ratio = shot.devicePixelRatio();
    const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, WindowLook::contrast(QColor(ground), QColor(it.key())));
    return best;
}
} // namespace

// The words Bad URL read at 4.5:1 at least on every row, selected or not, on the list as it is
// shipped (white) and on a dark one: darker red on white, lighter red on dark.
TEST_F(WindowLookTest, TheWordsBadUrlReadAtFourAndAHalfToOneOnEveryRow)
{
    start();
    form->handOverStatus(0, StatusCode::BadUrl);
    form->handOverStatus(1, StatusCode::BadUrl);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark list" : "the list as shipped");
        if (dark)
            list()->setPalette(darkDesktopPalette());
        list()->setItemIndex(1);
        QApplication::processEvents();
        const QImage shot
                = list()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row == 1 ? "selected" : "not selected");
            const QRect rect = list()->visualItemRect(list()->item(row));
            EXPECT_GE(inkContrast(shot, QRect(rect.topLeft() + QPoint(2, 1), QSize(40, 15))), 4.5);
        }
        // The words are there in red: a red darker or lighter, never black or white.
        const QRect plain = list()->visualItemRect(list()->item(0));
        bool red = false;
        for (int x = plain.left() + 2; x < plain.left() + 42; ++x) {
            for (int y = plain.top() + 1; y < plain.top() + 16; ++y) {
                const QColor pixel
                        = shot.pixelColor(x * shot.devicePixelRatio(), y * shot.devicePixelRatio());
                red = red || (pixel.red() > pixel.green() + 60 && pixel.red() > pixel.blue() + 60);
            }
        }
        EXPECT_TRUE(red);
    }
}
