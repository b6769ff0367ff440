/*
 * Checks the fixed look of the windows and the plain words of HTML captions. The first two tests
 * read the font from FormLook and then change the application's palette and font around a kept
 * window, to see what its label still resolves to. The caption cases pass markup through
 * HtmlButton::plainCaption and compare the text that remains.
 */
#include "widgets/FormLook.h"
#include "widgets/HtmlButton.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

TEST(FormLook, TheFaceIsElevenPixelsAndSetsEveryProperty)
{
    const QFont face = FormLook::font();
    EXPECT_EQ(face.pixelSize(), 11);
    // A property left unresolved would be filled in from the parent's or the application's font,
    // so the full mask is what keeps the face independent of both.
    EXPECT_EQ(face.resolveMask(), uint(QFont::AllPropertiesResolved));
    // QFontInfo tells which font was really matched, not which was asked for, so this fails where
    // the family is not installed.
    EXPECT_EQ(QFontInfo(face).family(), u"Liberation Sans"_s) << "fonts-liberation is installed";
}

TEST(FormLook, AKeptWindowAndItsControlsIgnoreTheApplicationsFontAndColours)
{
    // Font and palette belong to the whole process. They are put back at the end so that later
    // tests do not inherit this one's desktop.
    const QFont applicationFont = QApplication::font();
    // The desktop's palette as the program starts: its selection colour is the one kept.
    QPalette desktop(QColor(0x30, 0x30, 0x30));
    desktop.setColor(QPalette::WindowText, Qt::white);
    desktop.setColor(QPalette::Highlight, QColor(0x12, 0x60, 0x8A));
    // Has to come before keep, because the highlight expected below is the one in force at that
    // moment.
    QApplication::setPalette(desktop);
    QWidget window;
    auto* caption = new QLabel(u"Site Name"_s, &window);
    FormLook::keep(&window);
    window.show();

    // Then the desktop changes its face and colours again.
    desktop.setColor(QPalette::Window, Qt::black);
    desktop.setColor(QPalette::Base, Qt::black);
    desktop.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(desktop);
    // Differs from the kept face in family, size, weight and slant, so a leak of any of these
    // shows in the checks below.
    QApplication::setFont(QFont(u"DejaVu Serif"_s, 14, QFont::Bold, true));

    EXPECT_EQ(QFontInfo(caption->font()).family(), u"Liberation Sans"_s);
    EXPECT_EQ(QFontInfo(caption->font()).pixelSize(), 11);
    EXPECT_FALSE(caption->font().bold());
    EXPECT_FALSE(caption->font().italic());
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(caption->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(caption->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(caption->palette().color(QPalette::Window), QColor(0xE2, 0xE2, 0xE2));
    EXPECT_EQ(caption->palette().color(QPalette::Highlight), QColor(0x12, 0x60, 0x8A));

    QApplication::setPalette(QPalette());
    QApplication::setFont(applicationFont);
}

// A caption as markup, and the words that should be left of it.
struct CaptionCase {
    const char* name;
    QString html;
    QString words;
};

class HtmlCaptionWords : public ::testing::TestWithParam<CaptionCase>
{ };

// The blank between a picture and its word must go as well, while a picture alone leaves nothing.
// A null and an empty QString compare equal, so either passes for that case.
TEST_P(HtmlCaptionWords, AreTheCaptionWithoutMarkupOrPictures)
{
    EXPECT_EQ(HtmlButton::plainCaption(GetParam().html), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
        Captions, HtmlCaptionWords,
        ::testing::Values(CaptionCase{"Plain", u"Check All"_s, u"Check All"_s},
                          CaptionCase{"CentredParagraph",
                                      u"<P align=\"center\">Set Defaults...</P>"_s,
                                      u"Set Defaults..."_s},
                          CaptionCase{"PictureAndWord", u"<IMG src=\"Abort\"> Abort"_s, u"Abort"_s},
                          CaptionCase{"PictureTouchingWord", u"<IMG src=\"GCheck\">OK"_s, u"OK"_s},
                          CaptionCase{"PictureAlone", u"<IMG src=\"QMark\">"_s, QString()},
                          CaptionCase{"Entities", u"Fish &amp; Chips"_s, u"Fish & Chips"_s}),
        [](const auto& row) { return std::string(row.param.name); });
