/*
 * Plays keystrokes, pastes and undo into a data-bound box of the real form, checks text and cursor
 * after each step, then posts the record and reads the table back. A case is a start value, a list
 * of steps and the value expected in the table. The fixture writes the partner before the window
 * starts, turns a step into key events, completes the required boxes and presses Post. Steps build
 * on one another, so their order within a case matters.
 */
#include "store/table/PartnerTable.h"
#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "widgets/DBEdit.h"
#include "widgets/DBMemo.h"
#include "widgets/RecordNavigator.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// One thing a person does in a box, and what the box shows afterwards.
struct Step {
    QString keys;                  // typed key by key, or
    Qt::Key key = Qt::Key_unknown; // one key pressed, or
    Qt::KeyboardModifiers modifiers = {};
    QString paste;  // put on the clipboard and pasted with Ctrl+V
    QString text;   // the box's text afterwards
    // A line break in the memo counts as one position, so the end of "one\ntwo" is 7.
    int cursor = 0; // its cursor position afterwards
};

// The paste text stays null here, which is how perform tells typing from pasting.
Step typed(const QString& keys, const QString& text, int cursor)
{
    return {keys, Qt::Key_unknown, {}, {}, text, cursor};
}

// Both strings stay null, so perform falls through to the single key.
Step pressed(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text, int cursor)
{
    return {{}, key, modifiers, {}, text, cursor};
}

Step pressed(Qt::Key key, const QString& text, int cursor)
{
    return pressed(key, {}, text, cursor);
}

Step pasted(const QString& clip, const QString& text, int cursor)
{
    return {{}, Qt::Key_unknown, {}, clip, text, cursor};
}

struct TypingCase {
    const char* name;
    bool emptyTable;
    // Ignored when emptyTable is true, because no partner is written then.
    QString initial; // the field's value in the one partner of a filled table
    QList<Step> steps;
    QString stored; // the field's value in the table after the post
};

// GoogleTest picks this up by argument lookup, so a failure shows the case name and not the raw
// struct.
void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kLink = u"<a href=\"http://www.example.com/\">Example</a>"_s;
// Cursor position right behind the link; the memo cases add to it. It is computed from kLink at
// start-up, so it has to stay below it.
const int kLinkSize = int(kLink.size());

// A window on a table that is empty or holds one partner, and one bound box that the test types
// into as a person would: a click into the box, then keys, pastes and undo.
class BoundTyping : public FormFixture, public ::testing::WithParamInterface<TypingCase>
{
protected:
    void startWith(const QString& field, const TypingCase& c)
    {
        // The row is written before start(), so the window opens on a table that already holds it.
        if (!c.emptyTable) {
            TableSql::addPartner(folder.path(), u"alpha"_s, u"alpha.example"_s, u"alpha"_s);
            // A column name cannot be a bound parameter, so it goes into the statement text while
            // the value is bound. Without a WHERE clause the update hits all rows, which is fine
            // with just one.
            TableSql::exec(folder.path(), u"UPDATE Pellora SET \"%1\" = ?"_s.arg(field),
                           {c.initial});
        }
        start();
    }

    void perform(QWidget* box, const Step& step)
    {
        // The tests are for null, not for empty, and their order decides: paste first, then keys,
        // then the single key. A step with both strings null and no key set would press
        // Key_unknown.
        if (!step.paste.isNull()) {
            // The clipboard must be filled before Ctrl+V, since the box reads it when the key
            // arrives.
            QApplication::clipboard()->setText(step.paste);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else if (!step.keys.isNull()) {
            QTest::keyClicks(box, step.keys);
        } else {
            QTest::keyClick(box, step.key, step.modifiers);
        }
    }

    // Fills in whichever of the three required texts is still empty, by typing, so Post is available.
    void fillRequired()
    {
        const std::pair<QString, QString> required[] = {{u"DBEdit1"_s, u"named"_s},
                                                        {u"DBEdit2"_s, u"named.example"_s},
                                                        {u"DBEdit7"_s, u"named"_s}};
        // Boxes that already hold text are left alone, so the name typed by a DBEdit case
        // survives. A case that left that box empty would get "named" here, and its stored value
        // would have to say so.
        for (const auto& [edit, text] : required) {
            if (child<QLineEdit>(edit)->text().isEmpty())
                typeInto(edit, text);
        }
    }

    void post()
    {
        auto* navigator = child<RecordNavigator>(u"DBAdvNavigator1"_s);
        // A failed ASSERT leaves only this method; the calling test goes on to its own checks.
        ASSERT_TRUE(navigator->button(RecordNavigator::Post)->isEnabled());
        QTest::mouseClick(navigator->button(RecordNavigator::Post), Qt::LeftButton);
        EXPECT_TRUE(shown.isEmpty()) << shown.value(0).text.toStdString();
        EXPECT_EQ(form->partnerTable()->state(), PartnerTable::State::Browse);
    }

    QVariantList storedColumn(const QString& field)
    {
        // Reads the table in the folder, not the form, so it shows what the post really wrote.
        // With no WHERE clause, a stray second record would make the list longer and fail the
        // comparison.
        return TableSql::column(folder.path(), u"SELECT \"%1\" FROM Pellora"_s.arg(field));
    }
};

// Two fixture classes keep the case tables apart, because an instantiation runs all the TEST_P
// bodies of its fixture.
class DBEditTyping : public BoundTyping
{ };
class DBMemoTyping : public BoundTyping
{ };

} // namespace

TEST_P(DBEditTyping, KeepsWhatIsTypedWhereItIsTyped)
{
    const TypingCase& c = GetParam();
    startWith(u"Name"_s, c);
    auto* edit = child<DBEdit>(u"DBEdit1"_s);
    // Clicks 4 pixels inside the right edge at half height, as a person would to get behind a
    // short text.
    QTest::mouseClick(edit, Qt::LeftButton, {}, {edit->width() - 4, edit->height() / 2});
    ASSERT_TRUE(edit->hasFocus());
    for (int i = 0; i < c.steps.size(); ++i) {
        // Adds the step's index to failures. After one wrong step the later ones start from the
        // wrong text, so read the first failure.
        SCOPED_TRACE(i);
        const Step& step = c.steps.at(i);
        perform(edit, step);
        EXPECT_EQ(edit->text(), step.text);
        EXPECT_EQ(edit->cursorPosition(), step.cursor);
    }
    // Taken before the other boxes are filled and the record is posted, as either could move the
    // cursor.
    const int cursor = edit->cursorPosition();
    fillRequired();
    post();
    EXPECT_EQ(storedColumn(u"Name"_s), QVariantList({c.stored}));
    EXPECT_EQ(edit->text(), c.stored);
    EXPECT_EQ(edit->cursorPosition(),
              cursor); // the post showed the record, but nothing changed in the box
    // The partner list has to show the new name too, as its sole row and still selected.
    EXPECT_EQ(rows(), QStringList({c.stored}));
    EXPECT_EQ(selectedRow(), 0);
}

// Cursor values follow from the text: in "Alpha site" (10 characters) Left gives 9, pasting "-x"
// there gives 11, and undo removes the whole paste and returns to 9. The last case shows that a
// line break at the end of a paste is dropped, so "!" lands directly behind "site" at 12.
INSTANTIATE_TEST_SUITE_P(
        Cases, DBEditTyping,
        ::testing::Values(TypingCase{"FilledTable",
                                     false,
                                     u"alpha"_s,
                                     {pressed(Qt::Key_End, u"alpha"_s, 5),
                                      typed(u" site"_s, u"alpha site"_s, 10),
                                      pressed(Qt::Key_Home, u"alpha site"_s, 0),
                                      pressed(Qt::Key_Delete, u"lpha site"_s, 0),
                                      typed(u"A"_s, u"Alpha site"_s, 1),
                                      pressed(Qt::Key_End, u"Alpha site"_s, 10),
                                      pressed(Qt::Key_Backspace, u"Alpha sit"_s, 9),
                                      pressed(Qt::Key_Z, Qt::ControlModifier, u"Alpha site"_s, 10),
                                      pressed(Qt::Key_Left, u"Alpha site"_s, 9),
                                      pasted(u"-x"_s, u"Alpha sit-xe"_s, 11),
                                      pressed(Qt::Key_Z, Qt::ControlModifier, u"Alpha site"_s, 9)},
                                     u"Alpha site"_s},
                          TypingCase{"EmptyTable",
                                     true,
                                     {},
                                     {typed(u"ab"_s, u"ab"_s, 2), pressed(Qt::Key_Left, u"ab"_s, 1),
                                      typed(u"X"_s, u"aXb"_s, 2),
                                      pressed(Qt::Key_Z, Qt::ControlModifier, u"ab"_s, 1),
                                      pressed(Qt::Key_End, u"ab"_s, 2),
                                      pasted(u"cd"_s, u"abcd"_s, 4),
                                      pressed(Qt::Key_Home, u"abcd"_s, 0),
                                      pressed(Qt::Key_Delete, u"bcd"_s, 0),
                                      pressed(Qt::Key_Right, u"bcd"_s, 1),
                                      pressed(Qt::Key_Backspace, u"cd"_s, 0)},
                                     u"cd"_s},
                          TypingCase{"PasteEndingInALineBreak",
                                     true,
                                     {},
                                     {pasted(u"pasted site\n"_s, u"pasted site"_s, 11),
                                      typed(u"!"_s, u"pasted site!"_s, 12)},
                                     u"pasted site!"_s}),
        [](const auto& instance) { return std::string(instance.param.name); });

TEST_P(DBMemoTyping, KeepsWhatIsTypedWhereItIsTyped)
{
    const TypingCase& c = GetParam();
    startWith(u"LongCheck"_s, c);
    auto* memo = child<DBMemo>(u"DBMemo1"_s);
    // Mouse events of a scrolling text widget arrive at its viewport, so the click goes there,
    // while keys go to the memo itself.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, {4, 4});
    ASSERT_TRUE(memo->hasFocus());
    for (int i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& step = c.steps.at(i);
        perform(memo, step);
        EXPECT_EQ(memo->toPlainText(), step.text);
        EXPECT_EQ(memo->textCursor().position(), step.cursor);
    }
    // The shown text is kept for the later comparison because the stored value differs from it:
    // the table has \r\n where the memo has \n.
    const QString text = memo->toPlainText();
    const int cursor = memo->textCursor().position();
    fillRequired();
    post();
    EXPECT_EQ(storedColumn(u"LongCheck"_s), QVariantList({c.stored}));
    EXPECT_EQ(memo->toPlainText(), text);
    EXPECT_EQ(memo->textCursor().position(), cursor);
}

// A line break that ends the stored value is not shown, and one is written at the end on posting:
// "one\r\ntwo\r\n" appears as "one\ntwo", and "<p>hi" is stored as "<p>hi\r\n". Unlike in the
// single-line box, a pasted line break stays: "<b>x</b>\n" has 9 characters, so the cursor moves
// from 4 to 13. One undo takes back that whole paste, and the next one takes back the Return
// before it.
INSTANTIATE_TEST_SUITE_P(
        Cases, DBMemoTyping,
        ::testing::Values(
                // Typed at the end of preferred code that ends with a line break, as pasted code does.
                TypingCase{"BlankLineAndTextAtTheEnd",
                           false,
                           kLink + u"\r\n"_s,
                           {pressed(Qt::Key_End, Qt::ControlModifier, kLink, kLinkSize),
                            pressed(Qt::Key_Return, kLink + u"\n"_s, kLinkSize + 1),
                            pressed(Qt::Key_Return, kLink + u"\n\n"_s, kLinkSize + 2),
                            typed(u"XYZ"_s, kLink + u"\n\nXYZ"_s, kLinkSize + 5),
                            pressed(Qt::Key_Return, kLink + u"\n\nXYZ\n"_s, kLinkSize + 6),
                            typed(u"end"_s, kLink + u"\n\nXYZ\nend"_s, kLinkSize + 9)},
                           kLink + u"\r\n\r\nXYZ\r\nend\r\n"_s},
                TypingCase{"JoinSplitPasteAndUndo",
                           false,
                           u"one\r\ntwo\r\n"_s,
                           {pressed(Qt::Key_Home, Qt::ControlModifier, u"one\ntwo"_s, 0),
                            pressed(Qt::Key_End, u"one\ntwo"_s, 3),
                            pressed(Qt::Key_Delete, u"onetwo"_s, 3),
                            pressed(Qt::Key_Return, u"one\ntwo"_s, 4),
                            pressed(Qt::Key_Backspace, u"onetwo"_s, 3),
                            pressed(Qt::Key_Z, Qt::ControlModifier, u"one\ntwo"_s, 4),
                            pasted(u"<b>x</b>\n"_s, u"one\n<b>x</b>\ntwo"_s, 13),
                            pressed(Qt::Key_Z, Qt::ControlModifier, u"one\ntwo"_s, 4),
                            pressed(Qt::Key_Z, Qt::ControlModifier, u"onetwo"_s, 3),
                            pressed(Qt::Key_Return, u"one\ntwo"_s, 4)},
                           u"one\r\ntwo\r\n"_s},
                TypingCase{"EmptyTable",
                           true,
                           {},
                           {typed(u"<p>"_s, u"<p>"_s, 3), pressed(Qt::Key_Return, u"<p>\n"_s, 4),
                            pasted(u"hi\n"_s, u"<p>\nhi\n"_s, 7),
                            typed(u"</p>"_s, u"<p>\nhi\n</p>"_s, 11),
                            pressed(Qt::Key_Z, Qt::ControlModifier, u"<p>\nhi\n"_s, 7),
                            pressed(Qt::Key_Backspace, u"<p>\nhi"_s, 6),
                            pressed(Qt::Key_Left, u"<p>\nhi"_s, 5),
                            pressed(Qt::Key_Left, u"<p>\nhi"_s, 4),
                            pressed(Qt::Key_Backspace, u"<p>hi"_s, 3)},
                           u"<p>hi\r\n"_s}),
        [](const auto& instance) { return std::string(instance.param.name); });
