#include "support/DesktopTheme.h"
#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/WindowLook.h"
#include "ui/ApplicationShell.h"
#include "ui/LinkDefUnit.h"
#include "ui/QuorvaneUnit.h"
#include "ui/SettingsDialog.h"
#include "ui/StatusImages.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlButton.h"
#include "widgets/RecordNavigator.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cmath>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// The windows on the desktop the test's main sets up: qt6ct's dark scheme with an 11 point face,
// and two screens, the second at a device pixel ratio of 2.
class Desktop : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        ApplicationShell::setUpApplication();
        // The theme's settings arrive after the program has set up its own, as they do when the
        // program starts.
        DesktopTheme::apply();
        if (QApplication::palette().color(QPalette::Window).lightness() > 128
            || QFontInfo(QApplication::font()).pointSize() != 11)
            GTEST_SKIP() << "the qt6ct platform theme (package qt6ct) did not load";
        folder.writeFile(u"short.txt"_s, "Acme widgets\r\n");
        folder.writeFile(u"long.txt"_s, "<a href=\"http://me.localhost/\">Me</a>\r\n");
        addPartner(u"Alpha Widgets"_s);
        addPartner(u"Bravo Tools"_s);
    }

    void TearDown() override
    {
        dialog.reset();
        FormFixture::TearDown();
    }

    static QScreen* screenNamed(const QString& name)
    {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == name)
                return screen;
        }
        return nullptr;
    }

    // The main window, shown on the named screen.
    void startOn(const QString& screenName)
    {
        QScreen* screen = screenNamed(screenName);
        ASSERT_NE(screen, nullptr) << screenName.toStdString();
        start();
        form->setScreen(screen);
        form->move(screen->availableGeometry().topLeft() + QPoint(40, 40));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return form->screen() == screen
                    && form->devicePixelRatio() == screen->devicePixelRatio();
        }));
    }

    void openDialog()
    {
        dialog = std::make_unique<TLinkDefForm>(form.get());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    std::unique_ptr<TLinkDefForm> dialog;
};

// The pixels of a grab that hold exactly the colour.
int countOf(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return count;
}

int opaqueCountOf(const QImage& grid, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            count += qAlpha(grid.pixel(x, y)) == 255
                            && (grid.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)
                    ? 1
                    : 0;
    return count;
}

} // namespace

TEST_F(Desktop, BothWindowsKeepTheirLookUnderTheDesktopsThemeOnEitherScreen)
{
    for (const QString& screen : {u"Plain"_s, u"Dense"_s}) {
        SCOPED_TRACE(screen.toStdString());
        startOn(screen);
        openDialog();
        EXPECT_EQ(WindowLook::captionFaults(form.get()), QStringList());
        EXPECT_EQ(WindowLook::captionFaults(dialog.get()), QStringList());
        // The whole window scales with the screen: twice the pixels, the same layout.
        EXPECT_EQ(form->grab().size(), QSize(737, 473) * form->devicePixelRatio());
        // The selection keeps the desktop's colour (qt6ct's "darker" scheme).
        EXPECT_EQ(list()->palette().color(QPalette::Highlight), QColor(0x12, 0x60, 0x8A));
        dialog.reset();
        form.reset();
    }
}

TEST_F(Desktop, TheDefaultsDialogOpensCentredOnTheScreenOfTheMainWindow)
{
    for (const QString& name : {u"Dense"_s, u"Plain"_s}) {
        SCOPED_TRACE(name.toStdString());
        startOn(name);
        openDialog();
        const QScreen* screen = screenNamed(name);
        EXPECT_EQ(dialog->screen(), screen);
        const QPoint offCentre
                = dialog->frameGeometry().center() - screen->availableGeometry().center();
        EXPECT_LE(offCentre.manhattanLength(), 1)
                << offCentre.x() << "," << offCentre.y() << " frame " << dialog->frameGeometry().x()
                << "," << dialog->frameGeometry().y();
        dialog.reset();
        form.reset();
    }
}

TEST_F(Desktop, StatusLightsAreSharpSquareBlocksAtTwiceThePixelDensity)
{
    startOn(u"Dense"_s);
    const auto codes = {StatusCode::BothFound, StatusCode::OnlyMinimumFound};
    int row = 0;
    for (const StatusCode code : codes)
        form->handOverStatus(row++, code);
    list()->setItemIndex(-1); // no highlight behind the lights
    QApplication::processEvents();
    const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shot.devicePixelRatio(), 2);
    row = 0;
    for (const StatusCode code : codes) {
        SCOPED_TRACE(Status::toInt(code));
        const QImage grid
                = StatusImages::statusImage(code).toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect rowRect = list()->visualItemRect(list()->item(row++));
        const QPoint origin
                = list()->viewport()->mapTo(form.get(), rowRect.topLeft() + QPoint(2, 1)) * 2;
        int wrong = 0;
        // The list draws the image's top 15 rows (its last row is cut off, and transparent).
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < grid.width(); ++x) {
                if (qAlpha(grid.pixel(x, y)) != 255)
                    continue;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        wrong += shot.pixel(origin + QPoint(2 * x + dx, 2 * y + dy))
                                        != grid.pixel(x, y)
                                ? 1
                                : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Desktop, ButtonPicturesAndTheIconAreSharpAtTwiceThePixelDensity)
{
    startOn(u"Dense"_s);
    // Abort's exclamation mark: each colour of the picture shows in exactly four times as many
    // pixels, none blended into a new shade.
    auto* button = child<HtmlButton>(u"HTMLButton4"_s);
    button->setEnabled(true);
    const QImage face = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage picture
            = StatusImages::picture(u"Abort"_s).toImage().convertToFormat(QImage::Format_ARGB32);
    for (const QRgb colour : {qRgb(0xFF, 0, 0), qRgb(0x80, 0, 0), qRgb(0x80, 0, 0x80)})
        EXPECT_EQ(countOf(face, colour), 4 * opaqueCountOf(picture, colour))
                << QColor(colour).name().toStdString();

    // The window's icon at 16 layout pixels is the 32 x 32 grid itself, at 32 a block of four.
    const QImage grid = StatusImages::programIconImage(32);
    const QImage small = form->windowIcon()
                                 .pixmap(QSize(16, 16), 2.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(small, grid.convertToFormat(QImage::Format_ARGB32));
    const QImage icon = form->windowIcon()
                                .pixmap(QSize(32, 32), 2.0)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(64, 64));
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            wrong += icon.pixel(x, y) != grid.pixel(x / 2, y / 2) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
}

namespace {

// WCAG's relative luminance and contrast ratio.
double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
            + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn in the area of a grab: its ground is the colour most pixels
// of the area have, its text the pixel least like that ground.
double textContrast(const QImage& shot, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(ground, it.key()));
    return best;
}

QImage shotOf(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Under the dark scheme every text reads at 4.5:1 at least against what it is drawn on: the
// navigator's glyphs (enabled ones plainer than disabled ones), the settings dialog's problems
// and the words Bad URL on the selected row.
TEST_F(Desktop, EveryTextReadsAtLeastFourAndAHalfToOneUnderTheDarkScheme)
{
    startOn(u"Plain"_s);
    auto* navigator = child<RecordNavigator>(u"DBAdvNavigator1"_s);
    ASSERT_TRUE(navigator->isEnabled());
    double faintestEnabled = 100;
    double plainestDisabled = 1;
    for (int i = 0; i < RecordNavigator::ButtonCount; ++i) {
        QToolButton* button = navigator->button(RecordNavigator::Button(i));
        SCOPED_TRACE(button->objectName().toStdString());
        const double ratio = textContrast(shotOf(button), button->rect().adjusted(2, 2, -2, -2));
        EXPECT_GE(ratio, 4.5);
        if (button->isEnabled())
            faintestEnabled = std::min(faintestEnabled, ratio);
        else
            plainestDisabled = std::max(plainestDisabled, ratio);
    }
    EXPECT_GT(faintestEnabled, plainestDisabled);

    SettingsDialog settings(folder.path(), form.get());
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    settings.findChild<QComboBox*>(u"proxy"_s)->setCurrentIndex(2); // a proxy without address
    auto* buttons = settings.findChild<QDialogButtonBox*>(u"buttons"_s);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    auto* problems = settings.findChild<QLabel*>(u"problems"_s);
    ASSERT_TRUE(problems->isVisible());
    EXPECT_GE(textContrast(shotOf(problems), problems->rect()), 4.5);
    settings.reject();

    form->handOverStatus(1, StatusCode::BadUrl);
    list()->setItemIndex(1);
    QApplication::processEvents();
    const QRect row = list()->visualItemRect(list()->item(1));
    const QImage shot = shotOf(list()->viewport());
    EXPECT_GE(textContrast(shot, QRect(row.topLeft() + QPoint(2, 1), QSize(40, 15))), 4.5);
}
