/*
 * Drives the link defaults dialog as a user would and checks what it shows and what it leaves in
 * short.txt and long.txt. Files are written before openDialog, because the dialog fills its fields
 * when it is shown; OK writes the fields back. Message boxes are collected in the fixture's shown
 * list, which keeps growing until a test clears it. The fixture holds one dialog at a time, so a
 * further openDialog stands for a later visit that reads what the last one saved. The
 * parameterised suites run one test body over tables of file contents, field texts and ways to
 * close.
 */
#include "DefaultsFixture.h"

#include "store/table/LineList.h"
#include "store/table/PartnerTable.h"
#include "support/QtPrinters.h"
#include "ui/HelpWindow.h"
#include "widgets/GradientPanel.h"
#include "widgets/HtmlButton.h"
#include "widgets/PictureContainer.h"
#include "widgets/TextLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
const QString kShort = u"short.txt"_s;
const QString kLong = u"long.txt"_s;

// Counts the key presses that reach one widget.
class KeyCounter : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt's ShortcutOverride event, sent ahead of a key press, has a type of its own and is not
        // counted.
        if (event->type() == QEvent::KeyPress)
            ++presses;
        // Returning false lets the event go on to the widget, so that counting does not alter what
        // is being tested.
        return false;
    }
};
} // namespace

// Adds nothing to the fixture; it names the suite and is the common base of the parameterised
// suites below.
class LinkDefDialog : public DefaultsFixture
{ };

// ---- look ----

TEST_F(LinkDefDialog, HasTheDescribedCaptionSizeAndControls)
{
    writeDefaults("min\r\n", "code\r\n");
    openDialog();
    EXPECT_EQ(dialog->windowTitle(), u"Link Check Defaults"_s);
    EXPECT_EQ(dialog->size(), QSize(396, 296));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    const QRect screen = dialog->screen()->availableGeometry();
    // manhattanLength() adds the horizontal and vertical distance, so the two together may be 2
    // pixels off centre, which leaves room for rounding.
    EXPECT_LE((dialog->frameGeometry().center() - screen.center()).manhattanLength(), 2);

    auto* shader = dialog->findChild<GradientPanel*>(u"Shader1"_s);
    ASSERT_NE(shader, nullptr);
    // The panel fills the dialog from its top left corner, so the positions below, relative to the
    // panel, are dialog positions too.
    EXPECT_EQ(shader->geometry(), dialog->rect());

    struct Expected {
        QString name;
        QRect geometry; // labels: only the position counts
        QString text;
    };
    const Expected controls[] = {
            {u"Label1"_s, {12, 8, 0, 0}, u"Minimum Required"_s},
            {u"Edit1"_s, {8, 24, 377, 21}, u"min"_s},
            {u"Label9"_s,
             {12, 52, 0, 0},
             u"Preferred HTML Code (Paste--do not use carriage returns)"_s},
            {u"Memo1"_s, {8, 72, 377, 185}, u"code"_s},
            {u"HTMLButton18"_s, {118, 263, 70, 24}, u"<IMG src=\"GCheck\">OK"_s},
            {u"HTMLButton1"_s, {202, 263, 70, 24}, u"<IMG src=\"Cancel\">Cancel"_s},
            {u"HTMLButton7"_s, {350, 265, 25, 23}, u"<IMG src=\"QMark\">"_s},
    };
    // Text is compared here for labels and HTML buttons only; the memo's is checked after the
    // loop.
    for (const Expected& expected : controls) {
        SCOPED_TRACE(expected.name.toStdString());
        auto* widget = dialog->findChild<QWidget*>(expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), shader);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->pos(), expected.geometry.topLeft());
            EXPECT_EQ(label->text(), expected.text);
            EXPECT_LE(label->geometry().right(), shader->width()); // the caption fits the dialog
        } else {
            EXPECT_EQ(widget->geometry(), expected.geometry);
        }
        if (auto* htmlButton = qobject_cast<HtmlButton*>(widget)) {
            EXPECT_EQ(htmlButton->text(), expected.text);
        }
    }
    const auto* limit = qobject_cast<const TextLimit*>(edit1()->validator());
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->limit(), 64); // characters, where maxLength() would count UTF-16 units
    EXPECT_EQ(memo1()->toPlainText(), u"code"_s);
    EXPECT_EQ(memo1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(memo1()->verticalScrollBar()->isVisible());
    EXPECT_EQ(memo1()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(button(u"HTMLButton18"_s)->captionAlignment(), Qt::AlignHCenter);
    EXPECT_EQ(button(u"HTMLButton1"_s)->captionAlignment(), Qt::AlignHCenter);
    EXPECT_EQ(button(u"HTMLButton7"_s)->captionAlignment(), Qt::AlignLeft);
}

TEST_F(LinkDefDialog, OwnsThePicturesItsCaptionsName)
{
    writeDefaults("", "");
    openDialog();
    auto* pictures = dialog->findChild<PictureContainer*>(u"PictureContainer1"_s);
    ASSERT_NE(pictures, nullptr);
    // Sorted so that the order in which the container lists its pictures does not matter.
    QStringList names = pictures->names();
    names.sort();
    EXPECT_EQ(names, QStringList({u"Cancel"_s, u"GCheck"_s, u"QMark"_s}));
    for (const QString& name : names)
        EXPECT_EQ(pictures->picture(name).size(), QSize(16, 16)) << name.toStdString();
    // Each button must point at this very container, as its caption names pictures that are looked
    // up there.
    for (const QString& name : {u"HTMLButton18"_s, u"HTMLButton1"_s, u"HTMLButton7"_s})
        EXPECT_EQ(button(name)->pictureContainer(), pictures) << name.toStdString();
}

TEST_F(LinkDefDialog, TabVisitsEditMemoOkCancelHelpInThatOrder)
{
    writeDefaults("min\r\n", "code\r\n");
    openDialog();
    // The focus starts in Edit1 without a click, which gives the Tab chain its starting point.
    EXPECT_EQ(QApplication::focusWidget(), edit1());
    QStringList visited;
    // Five steps for five controls: the last one has to come back to Edit1, so the chain is closed
    // and has no further stop.
    for (int step = 0; step < 5; ++step) {
        // The key goes to whichever widget holds the focus by then, so the loop follows the real
        // chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(visited,
              QStringList({u"Memo1"_s, u"HTMLButton18"_s, u"HTMLButton1"_s, u"HTMLButton7"_s,
                           u"Edit1"_s}));
    EXPECT_EQ(memo1()->toPlainText(), u"code"_s); // Tab moved on instead of typing a tab
}

// ---- show ----

struct FillCase {
    // Becomes part of the test name, so it must be unique in its table and consist of letters,
    // digits or underscores.
    const char* name;
    QByteArray shortBytes;
    QByteArray longBytes;
    QString edit1;
    // Breaks are written as a bare line feed, since toPlainText() puts one between blocks whatever
    // the file used.
    QString memo;
};

// GoogleTest finds this overload by the argument's type and prints the name; without it a failure
// would dump the struct's raw bytes.
void PrintTo(const FillCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkDefFill : public LinkDefDialog, public ::testing::WithParamInterface<FillCase>
{ };

TEST_P(LinkDefFill, ShowsTheFirstLineOfShortTxtAndEveryLineOfLongTxt)
{
    const FillCase& c = GetParam();
    writeDefaults(c.shortBytes, c.longBytes);
    openDialog();
    EXPECT_TRUE(shown.isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(edit1()->text(), c.edit1);
    EXPECT_EQ(memo1()->toPlainText(), c.memo);
}

// The expected text for these bytes comes from LineList itself, so the case shows that the dialog
// displays what LineList reads, and says nothing about how bad bytes ought to be read.
const QByteArray kBinary = QByteArray::fromHex("ff fe 80 c3 28 a0 a1 e2 82 0d 0a 7f 01 f0 9f 98");

// CR, LF and CR LF each end a line, but LF CR counts as two breaks, hence the empty line before
// five. A NUL ends the text: "ab", NUL, "cd" shows only ab. Those arrays need their length spelled
// out, because a plain literal would stop at the NUL. The Utf8 literal is cut before its e, which
// the hex escape would otherwise take in as another digit.
INSTANTIATE_TEST_SUITE_P(
        Files, LinkDefFill,
        ::testing::Values(FillCase{"Plain", "Link to us\r\n", "<a href=\"x\">\r\nus</a>\r\n",
                                   u"Link to us"_s, u"<a href=\"x\">\nus</a>"_s},
                          FillCase{"SeveralShortLines", "first\r\nsecond\r\nthird", "", u"first"_s,
                                   u""_s},
                          FillCase{"ShortStartsWithBreak", "\r\nlater", "x", u""_s, u"x"_s},
                          FillCase{"MixedBreaks", "a\rb", "one\rtwo\nthree\r\nfour\n\rfive", u"a"_s,
                                   u"one\ntwo\nthree\nfour\n\nfive"_s},
                          FillCase{"NulEndsText", QByteArray("ab\0cd\r\n", 7),
                                   QByteArray("x\r\ny\0z\r\nw", 9), u"ab"_s, u"x\ny"_s},
                          FillCase{"NulFirst", "min", QByteArray("\0abc", 4), u"min"_s, u""_s},
                          FillCase{"Utf8",
                                   "Gr\xc3\xbc\xc3\x9f"
                                   "e\r\n",
                                   "\xe2\x82\xac 5\r\n", u"Grüße"_s, u"€ 5"_s},
                          FillCase{"Binary", kBinary, kBinary, LineList::fromBytes(kBinary).first(),
                                   LineList::fromBytes(kBinary).join(u'\n')}),
        [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LinkDefDialog, FirstUseReportsTheMissingShortTxtThenOkCreatesBothFiles)
{
    // Neither file exists, yet only short.txt is reported: one opening gives one message.
    openDialog();
    EXPECT_EQ(messages(), QStringList({u"Cannot open file short.txt."_s}));
    EXPECT_EQ(shown.first().title, u"Quorvane"_s);
    EXPECT_EQ(shown.first().icon, QMessageBox::Critical);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(edit1()->text().isEmpty());
    EXPECT_TRUE(memo1()->toPlainText().isEmpty());

    replaceEdit1(u"Link to us"_s);
    memo1()->setFocus();
    QTest::keyClicks(memo1(), u"<a href>"_s);
    // Return starts a new block in the memo, which has to arrive in long.txt as CR LF.
    QTest::keyClick(memo1(), Qt::Key_Return);
    QTest::keyClicks(memo1(), u"us</a>"_s);
    click(u"HTMLButton18"_s);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(fileBytes(kShort), "Link to us\r\n");
    EXPECT_EQ(fileBytes(kLong), "<a href>\r\nus</a>\r\n");

    // Drops the message of the first visit, so that the check below speaks for the second one
    // alone.
    shown.clear();
    openDialog();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(edit1()->text(), u"Link to us"_s);
    EXPECT_EQ(memo1()->toPlainText(), u"<a href>\nus</a>"_s);
}

// A missing long.txt is said, and short.txt's text is still shown, so that OK keeps it.
TEST_F(LinkDefDialog, MissingLongTxtStillShowsShortTxtAndOkCreatesLongTxt)
{
    // {} is a null array and leaves long.txt out altogether; "" would have created it empty.
    writeDefaults("kept until OK\r\n", {});
    openDialog();
    EXPECT_EQ(messages(), QStringList({u"Cannot open file long.txt."_s}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(edit1()->text(), u"kept until OK"_s);
    EXPECT_TRUE(memo1()->toPlainText().isEmpty());
    // A missing file can still be created by OK, so its field stays usable. A file that exists but
    // cannot be read disables its field instead, as the next test shows.
    EXPECT_TRUE(memo1()->isEnabled());

    click(u"HTMLButton18"_s);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(fileBytes(kShort), "kept until OK\r\n");
    // An empty file has no bytes to prove it was written, so its existence is checked separately.
    EXPECT_TRUE(QFile::exists(folder.filePath(kLong)));
    EXPECT_EQ(fileBytes(kLong), "");
}

// A default file that is there but cannot be read is said, its field stays disabled, and OK
// writes only the other one: the dialog never writes a text it could not show.
TEST_F(LinkDefDialog, AnUnreadableDefaultFileIsNeverWritten)
{
    for (const QString& blocked : {kLong, kShort}) {
        SCOPED_TRACE(blocked.toStdString());
        shown.clear();
        // Removes the folder that the previous round put in place of a file, which would stop
        // writeDefaults from writing there. In the first round there is nothing to remove and the
        // call simply fails.
        QDir(folder.path()).rmdir(kLong);
        QDir(folder.path()).rmdir(kShort);
        writeDefaults("min\r\n", "code\r\n");
        QFile::remove(folder.filePath(blocked));
        // Must follow writeDefaults, since the folder takes the place of the file just written.
        blockFile(blocked);
        openDialog();
        EXPECT_EQ(messages(), QStringList({u"Cannot open file %1."_s.arg(blocked)}));
        const bool shortBlocked = blocked == kShort;
        EXPECT_EQ(edit1()->isEnabled(), !shortBlocked);
        EXPECT_EQ(memo1()->isEnabled(), shortBlocked);
        EXPECT_EQ(edit1()->text(), shortBlocked ? u""_s : u"min"_s);
        EXPECT_EQ(memo1()->toPlainText(), shortBlocked ? u"code"_s : u""_s);
        // The field that could be read gets a change, so that OK has something to save and the
        // test can tell a write from no write.
        if (shortBlocked) {
            memo1()->setFocus();
            // Ctrl+End puts the cursor behind the text, so the typed words follow "code".
            QTest::keyClick(memo1(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(memo1(), u" more"_s);
        } else {
            replaceEdit1(u"typed"_s);
        }

        click(u"HTMLButton18"_s);
        EXPECT_FALSE(dialog->isVisible());
        // Still the one message from opening: OK skips the blocked file without trying it and
        // without another complaint.
        EXPECT_EQ(messages().size(), 1);
        EXPECT_TRUE(QFileInfo(folder.filePath(blocked)).isDir());
        if (shortBlocked)
            EXPECT_EQ(fileBytes(kLong), "code more\r\n");
        else
            EXPECT_EQ(fileBytes(kShort), "typed\r\n");
    }
}

TEST_F(LinkDefDialog, ShortTxtWithoutLinesReportsListIndexZeroAndFillsNothing)
{
    for (const QByteArray& shortBytes : {QByteArray(""), QByteArray("\0first", 6)}) {
        SCOPED_TRACE(shortBytes.toHex().toStdString());
        shown.clear();
        writeDefaults(shortBytes, "code\r\n");
        openDialog();
        EXPECT_EQ(messages(), QStringList({u"List index out of bounds (0)"_s}));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(edit1()->text().isEmpty());
        // long.txt could be read: it is shown.
        EXPECT_EQ(memo1()->toPlainText(), u"code"_s);
    }
}

// ---- OK ----

struct SaveCase {
    // Also used as the test's name, so the naming rules of FillCase apply.
    const char* name;
    QString edit1;
    QString memo;
    QByteArray shortBytes;
    QByteArray longBytes;
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkDefSave : public LinkDefDialog, public ::testing::WithParamInterface<SaveCase>
{ };

TEST_P(LinkDefSave, OkWritesOneShortLineAndTheMemoLinesWithCrLf)
{
    const SaveCase& c = GetParam();
    // The old short.txt is longer than any of the new ones, so bytes left over from it would show.
    writeDefaults("old\r\nsecond old\r\n", "old code\r\n");
    openDialog();
    edit1()->setText(c.edit1);
    memo1()->setPlainText(c.memo);
    click(u"HTMLButton18"_s);
    EXPECT_TRUE(shown.isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(fileBytes(kShort), c.shortBytes);
    EXPECT_EQ(fileBytes(kLong), c.longBytes);
}

// The two fields treat empty text differently: an empty Edit1 still writes one empty line, an
// empty memo writes no bytes. A break at the very end of the memo closes its line and adds none,
// so "<a>" plus a break saves one line, while the empty line between a and b is kept.
INSTANTIATE_TEST_SUITE_P(
        Fields, LinkDefSave,
        ::testing::Values(
                SaveCase{"BothEmpty", u""_s, u""_s, "\r\n", ""},
                SaveCase{"TwoLines", u"min"_s, u"<a>\n</a>"_s, "min\r\n", "<a>\r\n</a>\r\n"},
                SaveCase{"TrailingBreakAddsNoLine", u"min"_s, u"<a>\n"_s, "min\r\n", "<a>\r\n"},
                SaveCase{"InnerEmptyLineKept", u"min"_s, u"a\n\nb"_s, "min\r\n", "a\r\n\r\nb\r\n"},
                SaveCase{"Utf8", u"€"_s, u"ü"_s, "\xe2\x82\xac\r\n", "\xc3\xbc\r\n"}),
        [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LinkDefDialog, OkWritesASeveralLineShortTxtBackAsItsFirstLine)
{
    // Edit1 holds a single line, so OK drops the second one even though nothing was edited.
    writeDefaults("first\r\nsecond\r\n", "");
    openDialog();
    click(u"HTMLButton18"_s);
    EXPECT_EQ(fileBytes(kShort), "first\r\n");
    EXPECT_EQ(fileBytes(kLong), "");
}

TEST_F(LinkDefDialog, AWrappedLongLineIsSavedAsTheLinesTheMemoShows)
{
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words.append(u"word%1"_s.arg(i));
    // Words with blanks between them can wrap at a blank; the 300 letters of the token can only be
    // broken in the middle.
    const QString sentence = words.join(u' ');
    const QString token = QString(300, u'x'); // no blank to break at
    writeDefaults("min\r\n", "");
    openDialog();
    memo1()->setFocus();
    // Inserting changes the memo, and a changed memo is saved as it is wrapped on screen. The
    // round trip tests below cover the unchanged one.
    memo1()->insertPlainText(sentence + u'\n' + token);
    click(u"HTMLButton18"_s);

    const QStringList saved = LineList::load(kLong);
    // Two blocks that both wrap give at least four lines.
    ASSERT_GT(saved.size(), 3);
    const int width = memo1()->viewport()->width();
    const QFontMetrics metrics(memo1()->font());
    QString rebuilt;
    for (const QString& line : saved) {
        // Trimmed because the blank at which a line breaks stays at its end and may reach past the
        // visible width.
        EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), width) << line.toStdString();
        rebuilt += line;
    }
    // Joining the pieces with nothing between them must give the text back: wrapping neither drops
    // the blank at a break nor adds a character. The line feed between the two blocks is gone, as
    // it became a line break in the file.
    EXPECT_EQ(rebuilt, sentence + token);
    // The sentence breaks only between words: every piece of it but its last ends at a blank.
    int sentenceLines = 0;
    // Takes the sentence apart from the front: each saved line must be the start of what is left
    // and is then cut off. The loop ends when nothing is left, and by then sentenceLines tells how
    // many saved lines the sentence took.
    for (QString rest = sentence; !rest.isEmpty(); ++sentenceLines) {
        ASSERT_LT(sentenceLines, saved.size());
        const QString& line = saved.at(sentenceLines);
        ASSERT_TRUE(rest.startsWith(line));
        rest.remove(0, line.size());
        if (!rest.isEmpty()) {
            EXPECT_TRUE(line.endsWith(u' ')) << line.toStdString();
        }
    }
    EXPECT_GT(sentenceLines, 1);
    // The remaining lines belong to the token.
    EXPECT_GT(saved.size() - sentenceLines, 1); // the token wrapped too

    // The pieces come back as lines of their own.
    openDialog();
    EXPECT_EQ(memo1()->blockCount(), saved.size());
    start();
    // Follows the saved lines on into the main form: after this click the LongCheck field holds
    // exactly the lines of long.txt, in the same pieces.
    QTest::mouseClick(child<HtmlButton>(u"HTMLButton3"_s), Qt::LeftButton);
    EXPECT_EQ(form->partnerTable()->fieldByName(u"LongCheck"_s).lines(), saved);
}

TEST_F(LinkDefDialog, DisplayedLinesFollowTheMemoWidthForBlocksOutOfView)
{
    writeDefaults("min\r\n", "");
    openDialog();
    // 400 characters are wider than the memo, so each block wraps; 200 such blocks reach far below
    // the visible part.
    const QString line = QString(u"abc "_s).repeated(100);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(line);
    memo1()->setPlainText(lines.join(u'\n'));
    const QStringList displayed = dialog->displayedMemoLines();
    // Every block wraps alike, wherever the memo is scrolled to.
    ASSERT_EQ(displayed.size() % 200, 0);
    const qsizetype perBlock = displayed.size() / 200;
    EXPECT_GT(perBlock, 1);
    for (qsizetype i = 0; i < displayed.size(); ++i)
        EXPECT_EQ(displayed.at(i), displayed.at(i % perBlock)) << i;
}

// ---- typing limit ----

TEST_F(LinkDefDialog, TypingStopsAtSixtyFourCharacters)
{
    // One empty line, so that the dialog opens without a message and Edit1 starts empty.
    writeDefaults("\r\n", "");
    openDialog();
    // The last six of the 70 keys are refused.
    replaceEdit1(QString(70, u'a'));
    EXPECT_EQ(edit1()->text(), QString(64, u'a'));
}

TEST_F(LinkDefDialog, ALongerFirstLineIsShownWholeAndCanOnlyBeShortened)
{
    const QByteArray longer(100, 'b');
    writeDefaults(longer + "\r\n", "");
    openDialog();
    EXPECT_EQ(edit1()->text().size(), 100);
    edit1()->setFocus();
    // Moves the cursor behind the text without selecting, so the next key would add a character
    // and not replace any.
    edit1()->end(false);
    QTest::keyClick(edit1(), Qt::Key_C);
    EXPECT_EQ(edit1()->text().size(), 100);
    // Shortening is allowed although 99 is still above the limit of 64; the C that follows is
    // refused again, so the text stays at 99.
    QTest::keyClick(edit1(), Qt::Key_Backspace);
    QTest::keyClick(edit1(), Qt::Key_C);
    EXPECT_EQ(edit1()->text().size(), 99);
    click(u"HTMLButton18"_s);
    EXPECT_EQ(fileBytes(kShort), QByteArray(99, 'b') + "\r\n");
}

// ---- write failures ----

TEST_F(LinkDefDialog, UnwritableLongTxtKeepsTheDialogOpenAndTheNewShortTxt)
{
    writeDefaults("old\r\n", "old code\r\n");
    openDialog();
    // Blocked only after opening: the dialog has read the file normally, and it is the write that
    // fails.
    blockFile(kLong);
    replaceEdit1(u"new"_s);
    memo1()->setPlainText(u"new code"_s);
    click(u"HTMLButton18"_s);
    EXPECT_EQ(messages(), QStringList({u"Cannot create file long.txt."_s}));
    EXPECT_TRUE(dialog->isVisible());
    // OK writes short.txt first, so it already has its new text when long.txt fails; the failure
    // does not bring back the old one.
    EXPECT_EQ(fileBytes(kShort), "new\r\n");
    EXPECT_TRUE(QFileInfo(folder.filePath(kLong)).isDir());

    // Once the way is clear, OK saves and closes.
    ASSERT_TRUE(QDir(folder.path()).rmdir(kLong));
    // Runs the whole save again with the texts still in the fields.
    click(u"HTMLButton18"_s);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(fileBytes(kLong), "new code\r\n");
}

TEST_F(LinkDefDialog, UnwritableShortTxtLeavesLongTxtAsItWas)
{
    writeDefaults("old\r\n", "old code\r\n");
    openDialog();
    blockFile(kShort);
    memo1()->setPlainText(u"new code"_s);
    click(u"HTMLButton18"_s);
    EXPECT_EQ(messages(), QStringList({u"Cannot create file short.txt."_s}));
    EXPECT_TRUE(dialog->isVisible());
    // The failure on short.txt ends the save before long.txt is touched.
    EXPECT_EQ(fileBytes(kLong), "old code\r\n");
    EXPECT_TRUE(QFileInfo(folder.filePath(kShort)).isDir());
}

// ---- closing without saving ----

enum class CloseWay {
    Cancel,
    CloseBox,
    EscInEdit,
    EscInMemo
};

// These names also end up in the test names through PrintToString.
void PrintTo(CloseWay way, std::ostream* os)
{
    // Indexed by the enum's value, so the names must stay in the order of CloseWay, and a new way
    // needs its entry here.
    const char* names[] = {"Cancel", "CloseBox", "EscInEdit", "EscInMemo"};
    *os << names[int(way)];
}

class LinkDefClose : public LinkDefDialog, public ::testing::WithParamInterface<CloseWay>
{
protected:
    void pressEscIn(QWidget* widget)
    {
        widget->setFocus();
        KeyCounter counter;
        // An event filter sees an event before the widget does. A count of zero therefore means
        // that the key was taken before it was delivered to the control.
        widget->installEventFilter(&counter);
        QTest::keyClick(widget, Qt::Key_Escape);
        widget->removeEventFilter(&counter);
        EXPECT_EQ(counter.presses, 0) << "the dialog sees Esc before its control";
    }
};

TEST_P(LinkDefClose, ClosesWithoutSaving)
{
    writeDefaults("old\r\n", "old code\r\n");
    openDialog();
    // Both fields differ from their files, so a save of either one would show in the bytes
    // compared at the end.
    replaceEdit1(u"changed"_s);
    memo1()->setPlainText(u"changed code"_s);
    switch (GetParam()) {
    case CloseWay::Cancel:
        click(u"HTMLButton1"_s);
        break;
    case CloseWay::CloseBox:
        dialog->close();
        break;
    case CloseWay::EscInEdit:
        pressEscIn(edit1());
        break;
    case CloseWay::EscInMemo:
        pressEscIn(memo1());
        break;
    }
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(fileBytes(kShort), "old\r\n");
    EXPECT_EQ(fileBytes(kLong), "old code\r\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, LinkDefClose,
                         ::testing::Values(CloseWay::Cancel, CloseWay::CloseBox,
                                           CloseWay::EscInEdit, CloseWay::EscInMemo),
                         [](const auto& instance) {
                             // Goes through the PrintTo above, so a test ends in Cancel or
                             // EscInMemo, not in a number.
                             return ::testing::PrintToString(instance.param);
                         });

// ---- help and modal use ----

TEST_F(LinkDefDialog, HelpShowsTopic110AndTheDialogStaysOpen)
{
    writeDefaults("min\r\n", "");
    openDialog();
    click(u"HTMLButton7"_s);
    EXPECT_TRUE(shown.isEmpty()) << messages().join(u'|').toStdString();
    HelpWindow* help = HelpWindow::current();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // Topic 110 is reached through a fragment of the help source, "ctx" followed by the topic
    // number.
    EXPECT_EQ(help->source().fragment(), u"ctx110"_s);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(LinkDefDialog, RunsModallyWithTheGlobalSetWhileItExists)
{
    writeDefaults("min\r\n", "code\r\n");
    EXPECT_EQ(LinkDefForm, nullptr);
    TLinkDefForm* seen = nullptr;
    QString seenText;
    {
        // Lives in a block of its own, so that it is destroyed before the last check that the
        // global is null again.
        TLinkDefForm modal;
        // exec() blocks until the dialog ends, so the checks inside it have to be queued first.
        // The zero timer fires once exec() runs its event loop, and Esc then ends that loop. With
        // the dialog as context the call is dropped if the dialog is gone.
        QTimer::singleShot(0, &modal, [&] {
            seen = LinkDefForm;
            // Copied out, as the dialog no longer exists when the text is compared.
            seenText = modal.findChild<QLineEdit*>(u"Edit1"_s)->text();
            QTest::keyClick(&modal, Qt::Key_Escape);
        });
        EXPECT_EQ(modal.exec(), QDialog::Rejected);
        EXPECT_EQ(seen, &modal);
    }
    EXPECT_EQ(seenText, u"min"_s);
    EXPECT_EQ(LinkDefForm, nullptr);
}

// ---- awkward files ----

TEST_F(LinkDefDialog, TenMegabyteFilesAreReadByTheLineRules)
{
    QByteArray shortBytes = "first line\r\n";
    QByteArray longBytes;
    // 40 bytes with its break, so the loop below stops at exactly 10485760 / 40 = 262144 lines.
    // short.txt gets the same lines behind its first one.
    const QByteArray line = QByteArray(38, 'h') + "\r\n";
    while (longBytes.size() < 10 * 1024 * 1024) {
        longBytes += line;
        shortBytes += line;
    }
    writeDefaults(shortBytes, longBytes);
    openDialog();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(edit1()->text(), u"first line"_s);
    const qsizetype lines = longBytes.size() / line.size();
    // The break that ends the last line adds no empty block to the memo.
    EXPECT_EQ(memo1()->blockCount(), lines);
    click(u"HTMLButton18"_s);
    EXPECT_EQ(fileBytes(kShort), "first line\r\n");
    EXPECT_EQ(LineList::load(kLong).size(), lines); // each line fits the memo, so none was broken
}

TEST_F(LinkDefDialog, AHugeFirstLineOfShortTxtIsShownWhole)
{
    // No line break at all, so the whole 10 MiB are the first line. The limit of 64 holds back
    // typing, not what the file brings.
    const QByteArray huge(10 * 1024 * 1024, 'm');
    writeDefaults(huge, "");
    openDialog();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(edit1()->text().size(), huge.size());
}

TEST_F(LinkDefDialog, HelpOpenedFirstFromTheMainWindowIsUsableFromTheDialog)
{
    writeDefaults("min\r\n", "");
    QWidget mainWindow;
    // Help first belongs to another window and shows topic 120; the click in the dialog must
    // change both its owner and its topic.
    HelpWindow::showContext(120, &mainWindow);
    ASSERT_NE(HelpWindow::current(), nullptr);
    openDialog();
    click(u"HTMLButton7"_s);
    HelpWindow* help = HelpWindow::current();
    ASSERT_NE(help, nullptr);
    // Owned by the modal dialog, so the dialog does not block it.
    EXPECT_EQ(help->window()->parentWidget(), dialog.get());
    EXPECT_EQ(help->source().fragment(), u"ctx110"_s);
}

// ---- round trip ----

struct RoundTripCase {
    const char* name;
    QByteArray shortBytes;
    QByteArray longBytes;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkDefRoundTrip : public LinkDefDialog, public ::testing::WithParamInterface<RoundTripCase>
{ };

TEST_P(LinkDefRoundTrip, OkWithoutAChangeLeavesBothFilesAsTheyWere)
{
    const RoundTripCase& c = GetParam();
    writeDefaults(c.shortBytes, c.longBytes);
    // The second round opens the files written by the first, so a change that appears only on
    // rereading is caught too.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        openDialog();
        click(u"HTMLButton18"_s);
        EXPECT_TRUE(shown.isEmpty()) << messages().join(u'|').toStdString();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(fileBytes(kShort), c.shortBytes);
        EXPECT_EQ(fileBytes(kLong), c.longBytes);
    }
}

// Each short.txt here holds exactly one line, since OK keeps no more than that. The 600 letters
// wrap on screen but come back as one line: a memo that was not changed is not saved in its
// displayed pieces.
INSTANTIATE_TEST_SUITE_P(
        Files, LinkDefRoundTrip,
        ::testing::Values(RoundTripCase{"Plain", "min\r\n", "<a href=\"x\">\r\nus</a>\r\n"},
                          RoundTripCase{"TrailingEmptyLine", "min\r\n", "<a>\r\n\r\n"},
                          RoundTripCase{"OneEmptyLine", "min\r\n", "\r\n"},
                          RoundTripCase{"OnlyEmptyLines", "min\r\n", "\r\n\r\n\r\n"},
                          RoundTripCase{"InnerAndLeadingEmptyLines", "min\r\n",
                                        "\r\na\r\n\r\nb\r\n"},
                          RoundTripCase{"EmptyFiles", "\r\n", ""},
                          RoundTripCase{"LineWiderThanTheMemo", "min\r\n",
                                        QByteArray(600, 'w') + "\r\nend\r\n"},
                          RoundTripCase{"Utf8",
                                        "Gr\xc3\xbc\xc3\x9f"
                                        "e\r\n",
                                        "\xe2\x82\xac\r\n\r\n"}),
        [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LinkDefDialog, TypingInTheMemoKeepsItsTrailingEmptyLine)
{
    writeDefaults("min\r\n", "<a>\r\n\r\n");
    openDialog();
    // The file has two lines, the second one empty. The memo needs three blocks for them, because
    // an empty last block does not count as a line when saving.
    EXPECT_EQ(memo1()->toPlainText(), u"<a>\n\n"_s);
    memo1()->setFocus();
    // Ctrl+Home goes to the start of the text, so the x changes the first line and leaves the
    // empty line alone.
    QTest::keyClick(memo1(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(memo1(), u"x"_s);
    click(u"HTMLButton18"_s);
    EXPECT_EQ(fileBytes(kLong), "x<a>\r\n\r\n");
}

TEST_F(LinkDefDialog, EditCountsCharactersAndDropsTheLineBreakThatEndsAPaste)
{
    // One character, but two UTF-16 units and four bytes in UTF-8. A limit counted in units would
    // stop at 32 of them instead of 64.
    const QString smile = u"\U0001F600"_s;
    writeDefaults("\r\n", "");
    openDialog();
    edit1()->setFocus();
    QApplication::clipboard()->setText(smile.repeated(70));
    QTest::keyClick(edit1(), Qt::Key_V, Qt::ControlModifier);
    // A paste that is too long is cut to the limit, not refused as a whole.
    EXPECT_EQ(edit1()->text(), smile.repeated(64));
    // Edit1 is full, so a further key changes nothing.
    QTest::keyClicks(edit1(), u"z"_s);
    EXPECT_EQ(edit1()->text(), smile.repeated(64));
    click(u"HTMLButton18"_s);
    EXPECT_EQ(fileBytes(kShort), smile.repeated(64).toUtf8() + "\r\n");

    openDialog();
    edit1()->setFocus();
    // The paste has to replace the 64 characters, as there is no room left beside them.
    edit1()->selectAll();
    QApplication::clipboard()->setText(u"Link to us\r\n"_s);
    QTest::keyClick(edit1(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit1()->text(), u"Link to us"_s);
    click(u"HTMLButton18"_s);
    EXPECT_EQ(fileBytes(kShort), "Link to us\r\n");
}
