/*
 * Drives the partner form by mouse, keyboard and clipboard, then checks the outcome in the boxes,
 * the list, the table's state and the stored rows. A test usually stores its partners first, calls
 * start() to bring up the form on them, sends its input, and reads back both the form and the
 * database through TableSql. The fixture's answer is the button a message box gets, so it is set
 * before the press that asks. The boxes that came up gather in shown, which is why its size is
 * checked before first() is read and again at the end, where a surplus box would show.
 */
#include "store/table/PartnerTable.h"
#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/RecordNavigator.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// Adds the navigator to the form fixture. The parameterised suites further down derive from it
// too, so a change here reaches them as well.
class RecordEditor : public FormFixture
{
protected:
    // Looks the navigator up by object name at each call instead of keeping a pointer, so there is
    // nothing to refresh when a test brings up its form.
    RecordNavigator* navigator() const { return child<RecordNavigator>(u"DBAdvNavigator1"_s); }
    void press(RecordNavigator::Button which)
    {
        // The press goes through a mouse event on the button itself, so a disabled button ignores
        // it just as it would for a user.
        QTest::mouseClick(navigator()->button(which), Qt::LeftButton);
    }
};

// Empties each required box in turn and expects the whole navigator to go off, then to come back
// as soon as the box holds anything.
TEST_F(RecordEditor, NavigatorNeedsTheThreeRequiredTexts)
{
    addPartner(u"alpha"_s);
    start();
    ASSERT_TRUE(navigator()->isEnabled());
    for (const QString& edit : {u"DBEdit1"_s, u"DBEdit2"_s, u"DBEdit7"_s}) {
        SCOPED_TRACE(edit.toStdString());
        // The old text is put back at the end of each round, so that the next round starts with
        // the other two boxes filled and tests its own box alone.
        const QString before = child<QLineEdit>(edit)->text();
        typeInto(edit, QString());
        EXPECT_FALSE(navigator()->isEnabled());
        typeInto(edit, u" "_s); // a blank counts as filled
        EXPECT_TRUE(navigator()->isEnabled());
        typeInto(edit, before);
    }
}

// The required check must run when the current record changes, not only on typing: bravo is stored
// with an empty text, so merely clicking its row turns the navigator off.
TEST_F(RecordEditor, RecordMoveRunsTheRequiredCheck)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s, QString());
    start();
    EXPECT_TRUE(navigator()->isEnabled());
    clickRow(1);
    EXPECT_FALSE(navigator()->isEnabled());
    clickRow(0);
    EXPECT_TRUE(navigator()->isEnabled());
}

// A rename changes the sort order: alpha in row 0 becomes zulu and lands in row 1, behind bravo.
// The selection must follow the partner and not stay on the row number.
TEST_F(RecordEditor, UserPostStampsAddedAndReselectsTheRenamedPartner)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s);
    // Both partners get an old date before the form opens. Afterwards only the posted one may
    // carry today's date; bravo's must still be the old one.
    TableSql::exec(folder.path(), u"UPDATE Pellora SET Added = '2020-01-01'"_s);
    start();
    typeInto(u"DBEdit1"_s, u"zulu"_s);
    press(RecordNavigator::Post);
    EXPECT_EQ(rows(), QStringList({u"bravo"_s, u"zulu"_s}));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(currentName(), u"zulu"_s);
    EXPECT_EQ(form->partnerTable()->fieldByName(u"Added"_s).asDate(), QDate::currentDate());
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Added FROM Pellora WHERE Name = 'bravo'"_s)
                      .first(),
              u"2020-01-01"_s);
}

// The new name sorts between the two stored ones, so the expected row 1 is neither the first, the
// last nor the row that was selected before.
TEST_F(RecordEditor, InsertThenPostSelectsTheNewPartner)
{
    addPartner(u"alpha"_s);
    addPartner(u"charlie"_s);
    start();
    press(RecordNavigator::Insert);
    // A record not yet posted has no row in the list, so nothing is selected until the post.
    EXPECT_EQ(selectedRow(), -1);
    typeInto(u"DBEdit1"_s, u"bravo"_s);
    typeInto(u"DBEdit2"_s, u"bravo.example"_s);
    typeInto(u"DBEdit7"_s, u"bravo"_s);
    press(RecordNavigator::Post);
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"bravo"_s, u"charlie"_s}));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(currentName(), u"bravo"_s);
}

// With no record to edit, the first typed text has to open a new one. The navigator stays off
// until the other two required texts are there, so the post can only come last.
TEST_F(RecordEditor, TypingIntoAnEmptyTableStartsAnInsert)
{
    start();
    typeInto(u"DBEdit1"_s, u"first"_s);
    EXPECT_EQ(form->partnerTable()->state(), PartnerTable::State::Insert);
    EXPECT_FALSE(navigator()->isEnabled());
    typeInto(u"DBEdit2"_s, u"first.example"_s);
    typeInto(u"DBEdit7"_s, u"first"_s);
    ASSERT_TRUE(navigator()->isEnabled());
    press(RecordNavigator::Post);
    EXPECT_EQ(rows(), QStringList({u"first"_s}));
}

TEST_F(RecordEditor, DeleteAsksAndOnlyOkDeletes)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s);
    start();
    clickRow(1);
    // Cancel is tried first, on the same row, so that both partners are still there for the OK
    // round.
    answer = QMessageBox::Cancel;
    press(RecordNavigator::Delete);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().text, u"Delete record?"_s);
    EXPECT_EQ(rows().size(), 2);
    answer = QMessageBox::Ok;
    press(RecordNavigator::Delete);
    EXPECT_EQ(rows(), QStringList({u"alpha"_s}));
    // The deleted partner was in the last row, so the selection has to fall back from row 1 to row
    // 0.
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(currentName(), u"alpha"_s);
}

TEST_F(RecordEditor, FailingPostShowsTheErrorAndStaysInEdit)
{
    // The trigger makes the database itself refuse the post. It fires only on an update to the
    // name 'bad', so storing alpha afterwards is not affected.
    TableSql::exec(folder.path(),
                   u"CREATE TRIGGER refuse BEFORE UPDATE ON Pellora WHEN NEW.Name = 'bad' "
                   u"BEGIN SELECT RAISE(ABORT, 'name refused'); END"_s);
    addPartner(u"alpha"_s);
    start();
    typeInto(u"DBEdit1"_s, u"bad"_s);
    press(RecordNavigator::Post);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().text.contains(u"name refused"_s));
    // The record stays in edit after the refusal, so the typed text is not lost and Cancel still
    // has an edit to undo.
    EXPECT_EQ(form->partnerTable()->state(), PartnerTable::State::Edit);
    press(RecordNavigator::Cancel);
    EXPECT_EQ(currentName(), u"alpha"_s);
}

// ---- errors and the closed table ----

TEST_F(RecordEditor, ARecordThatCannotBeReadShowsOneErrorAndNotThePreviousPartner)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s);
    // Alpha gets a contact name and a preferred code, so that anything left over from it would be
    // visible in the boxes once bravo fails to load.
    TableSql::exec(
            folder.path(),
            u"UPDATE Pellora SET ContactName = 'Ann', LongCheck = 'code' WHERE Name = 'alpha'"_s);
    start();
    ASSERT_EQ(child<QLineEdit>(u"DBEdit3"_s)->text(), u"Ann"_s);
    // Another program puts a view in the table's place that cannot give bravo's phone field: the
    // list and the key search still work, but bravo's record cannot be read.
    TableSql::exec(folder.path(), u"ALTER TABLE Pellora RENAME TO Stored"_s);
    // abs() of the smallest 64-bit integer has no result, and SQLite raises an integer overflow
    // error. The number is written as a subtraction because 9223372036854775808 alone does not fit
    // an integer and would be read as a floating-point value. CASE evaluates that branch for bravo
    // only, and a query that does not ask for the phone field does not run into it.
    TableSql::exec(folder.path(),
                   u"CREATE VIEW Pellora AS SELECT rowid AS rowid, Name, URL, ShortCheck, "
                   u"LongCheck, ContactName, "
                   u"ContactCompany, Contactemail, CASE WHEN Name = 'bravo' THEN "
                   u"abs(-9223372036854775807 - 1) "
                   u"ELSE ContactPhone END AS ContactPhone, Added, LastFound FROM Stored"_s);
    clickRow(1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, u"Quorvane"_s);
    EXPECT_EQ(shown.first().icon, QMessageBox::Critical);
    EXPECT_TRUE(shown.first().text.contains(u"overflow"_s)) << shown.first().text.toStdString();
    for (const QString& name : {u"DBEdit1"_s, u"DBEdit2"_s, u"DBEdit7"_s, u"DBEdit3"_s,
                                u"DBEdit4"_s, u"DBEdit5"_s, u"DBEdit6"_s})
        EXPECT_EQ(child<QLineEdit>(name)->text(), QString()) << name.toStdString();
    EXPECT_EQ(child<QPlainTextEdit>(u"DBMemo1"_s)->toPlainText(), QString());
    // The emptied boxes include the required ones, and the navigator must be off as well, so no
    // button can act on a record that was not read.
    EXPECT_FALSE(navigator()->isEnabled());

    clickRow(0); // a partner that can be read comes back whole
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), u"alpha"_s);
    EXPECT_EQ(child<QLineEdit>(u"DBEdit3"_s)->text(), u"Ann"_s);
    EXPECT_EQ(child<QPlainTextEdit>(u"DBMemo1"_s)->toPlainText(), u"code"_s);
}

TEST_F(RecordEditor, WithoutATableTheBoxesRefuseTypingQuietly)
{
    // The file has to go before start(), so that the form finds no table when it opens.
    QFile::remove(folder.filePath(u"Pellora.db"_s));
    start();
    ASSERT_EQ(shown.size(), 1); // the failed open
    for (const QString& name : {u"DBEdit1"_s, u"DBEdit2"_s, u"DBEdit7"_s, u"DBEdit3"_s,
                                u"DBEdit4"_s, u"DBEdit5"_s, u"DBEdit6"_s, u"DBMemo1"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto* box = child<QWidget>(name);
        // A QPlainTextEdit is a scroll area and takes its mouse events on the viewport, so the
        // click has to go there, while focus and keys belong to the box itself.
        QWidget* target
                = name == u"DBMemo1"_s ? static_cast<QPlainTextEdit*>(box)->viewport() : box;
        QTest::mouseClick(target, Qt::LeftButton, {}, {4, 4});
        EXPECT_TRUE(box->hasFocus());
        QTest::keyClicks(box, u"abc"_s);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::clipboard()->setText(u"pasted"_s);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            EXPECT_EQ(edit->text(), QString());
        else
            EXPECT_EQ(static_cast<QPlainTextEdit*>(box)->toPlainText(), QString());
    }
    // Still only the box from the failed open: clicks, typing, Return and paste in eight boxes
    // added none.
    EXPECT_EQ(shown.size(), 1);
}

// ---- lengths and names ----

struct NameCase {
    // Also used as the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QString pasted; // pasted over the whole Name box
    // Must be exactly 100 characters long in every case, since the test checks the stored length
    // against 100.
    QString kept;   // what the box holds and the post stores
};

// GoogleTest finds this overload by itself and prints the case's name in a failure message instead
// of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class NameLength : public RecordEditor, public ::testing::WithParamInterface<NameCase>
{ };

// One character outside the Basic Multilingual Plane, which a QString holds as two UTF-16 units.
const QString kSmile = u"\U0001F600"_s;

// The name limit is 100 characters, whatever their size in the QString: 100 smiles are 200 units
// and must fit, and the Mixed case has 150. The length is checked in SQLite as well, whose
// length() counts characters of a text.
TEST_P(NameLength, CountsCharactersNotUtf16Units)
{
    const NameCase& c = GetParam();
    addPartner(u"alpha"_s);
    start();
    auto* edit = child<QLineEdit>(u"DBEdit1"_s);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), c.kept);
    // End drops any selection and puts the cursor behind the text, so the extra letter would have
    // to be appended and could not replace something.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, u"z"_s); // the box is full
    EXPECT_EQ(edit->text(), c.kept);
    press(RecordNavigator::Post);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Name FROM Pellora"_s),
              QVariantList({c.kept}));
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT length(Name) FROM Pellora"_s),
              QVariantList({100}));
    EXPECT_EQ(rows(), QStringList({c.kept}));
}

// The two cut cases paste more than 100 characters. One b and 120 smiles make 121, of which the b
// and 99 smiles stay. 99 c's and two smiles make 101, and the first smile stays whole, giving 100
// characters in 101 units; a limit of 100 units would have cut it in half.
INSTANTIATE_TEST_SUITE_P(
        Names, NameLength,
        ::testing::Values(NameCase{"AllOutsideTheBmp", kSmile.repeated(100), kSmile.repeated(100)},
                          NameCase{"Mixed", (kSmile + u"a"_s).repeated(50),
                                   (kSmile + u"a"_s).repeated(50)},
                          NameCase{"LongerPasteIsCutAtItsEnd", u"b"_s + kSmile.repeated(120),
                                   u"b"_s + kSmile.repeated(99)},
                          NameCase{"CutNeverSplitsACharacter", QString(99, u'c') + kSmile + kSmile,
                                   QString(99, u'c') + kSmile}),
        [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(RecordEditor, APartnerSavedWithoutANameStoresAnEmptyNameThatItsRowFinds)
{
    addPartner(u"alpha"_s, u"alpha.example"_s);
    start();
    press(RecordNavigator::Insert);
    typeInto(u"DBEdit2"_s, u"nameless.example"_s);
    typeInto(u"DBEdit7"_s, u"nameless"_s);
    EXPECT_FALSE(navigator()->isEnabled());
    // The navigator is off, so its Post button cannot be used here; moving to another row is the
    // way that still saves the record.
    clickRow(0); // leaving the new record posts it
    EXPECT_TRUE(shown.isEmpty());
    // The typeof() tells an empty text from NULL: a NULL name would make the whole joined value
    // NULL, not "text:".
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT typeof(Name) || ':' || Name FROM Pellora "
                               u"WHERE URL = 'nameless.example'"_s),
              QVariantList({u"text:"_s}));
    // The empty name sorts first, so alpha moves from row 0 to row 1 and the selection moves with
    // it, although row 0 was the one clicked.
    EXPECT_EQ(rows(), QStringList({QString(), u"alpha"_s}));
    EXPECT_EQ(currentName(), u"alpha"_s);
    EXPECT_EQ(selectedRow(), 1);
    // Row 0 is now the nameless partner, and the record has to be found by its empty name.
    clickRow(0);
    EXPECT_EQ(form->partnerTable()->fieldByName(u"URL"_s).text(), u"nameless.example"_s);
    EXPECT_EQ(child<QLineEdit>(u"DBEdit2"_s)->text(), u"nameless.example"_s);
    EXPECT_EQ(selectedRow(), 0);
}

// Tab and Shift+Tab in the preferred code's box move the focus on and back, as in every other
// box of the editor; they never type a tab character into the stored code.
TEST_F(RecordEditor, TabThroughTheWholeEditorLeavesThePreferredCodeAsStored)
{
    // The quotes and angle brackets make this a realistic code that must come back character for
    // character.
    const QString code = u"<a href=\"http://me.localhost/\">Me Example</a>"_s;
    TableSql::addPartner(folder.path(), u"alpha"_s, u"example.com/links"_s, u"example"_s, code);
    start();
    auto* siteName = child<QLineEdit>(u"DBEdit1"_s);
    auto* memo = child<QPlainTextEdit>(u"DBMemo1"_s);
    QTest::mouseClick(siteName, Qt::LeftButton);
    QTest::keyClick(siteName, Qt::Key_End);
    // Changing the name opens an edit, so the post at the end writes the record and would also
    // store a tab that had slipped into the code.
    QTest::keyClicks(siteName, u" two"_s);
    // From the site name through the other six boxes to the preferred code, then on past it.
    QWidget* reached = siteName;
    // Seven steps: six through the other boxes and the seventh onto the preferred code.
    for (int tab = 0; tab < 7; ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget();
    }
    EXPECT_EQ(reached, memo);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), memo);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClick(memo, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(u"DBEdit6"_s));
    EXPECT_EQ(memo->toPlainText(), code);

    press(RecordNavigator::Post);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Name || '|' || LongCheck FROM Pellora"_s),
              QVariantList({u"alpha two|"_s + code}));
}

// "Delete record?" is about the partner shown when it was asked: when the table moves while the
// question is open, OK still deletes that partner and no other.
TEST_F(RecordEditor, DeleteRemovesThePartnerItWasAskedAboutEvenIfTheTableMovedMeanwhile)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s);
    addPartner(u"charlie"_s);
    start();
    clickRow(1);
    ASSERT_EQ(currentName(), u"bravo"_s);
    // This replaces the fixture's own responder, so it has to record the box in shown itself.
    Dialogs::setResponderForTests([this](const Dialogs::Shown& box) {
        shown.append(box);
        // The table now stands on alpha. A delete that took the current record after the answer
        // would remove alpha instead of bravo.
        form->partnerTable()->first(); // something moves the table while the box is open
        return QMessageBox::Ok;
    });
    press(RecordNavigator::Delete);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().text, u"Delete record?"_s);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Name FROM Pellora ORDER BY Name"_s),
              QVariantList({u"alpha"_s, u"charlie"_s}));
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"charlie"_s}));
}

// ---- the navigator from the keyboard ----

// A partner added, saved and deleted without the mouse: Ctrl+N from the list, the three texts
// typed, Ctrl+S in the last box, then Ctrl+Delete in the name box, which would otherwise delete
// a word.
TEST_F(RecordEditor, KeyboardAloneInsertsPostsAndDeletesAPartner)
{
    addPartner(u"alpha"_s);
    addPartner(u"charlie"_s);
    start();
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(form->partnerTable()->state(), PartnerTable::State::Insert);
    typeInto(u"DBEdit1"_s, u"bravo"_s);
    typeInto(u"DBEdit2"_s, u"bravo.example"_s);
    typeInto(u"DBEdit7"_s, u"bravo"_s);
    // The key is sent to the box that was typed in last, so the shortcut has to work while a text
    // box has the focus.
    QTest::keyClick(child<QLineEdit>(u"DBEdit7"_s), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->partnerTable()->state(), PartnerTable::State::Browse);
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"bravo"_s, u"charlie"_s}));
    EXPECT_EQ(selectedRow(), 1);

    auto* siteName = child<QLineEdit>(u"DBEdit1"_s);
    siteName->setFocus();
    answer = QMessageBox::Cancel;
    QTest::keyClick(siteName, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().text, u"Delete record?"_s);
    // The unchanged text shows that the key went to the navigator and not to the box's own word
    // deletion.
    EXPECT_EQ(siteName->text(), u"bravo"_s);
    answer = QMessageBox::Ok;
    QTest::keyClick(siteName, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"charlie"_s}));
}

// Ctrl+S in an edit saves it where it is, without moving to another row.
TEST_F(RecordEditor, CtrlSSavesTheEditInPlace)
{
    addPartner(u"alpha"_s);
    start();
    typeInto(u"DBEdit2"_s, u"alpha.example/new"_s);
    QTest::keyClick(child<QLineEdit>(u"DBEdit2"_s), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->partnerTable()->state(), PartnerTable::State::Browse);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT URL FROM Pellora"_s),
              QVariantList({u"alpha.example/new"_s}));
}

// While the navigator is off (a required text empty) its keys do nothing either.
TEST_F(RecordEditor, TheNavigatorsKeysDoNothingWhileItIsOff)
{
    addPartner(u"alpha"_s);
    start();
    // Emptying the box both opens an edit and turns the navigator off. A save that got through
    // would show as Browse, and a delete as a question in shown.
    typeInto(u"DBEdit7"_s, QString());
    ASSERT_FALSE(navigator()->isEnabled());
    auto* minimum = child<QLineEdit>(u"DBEdit7"_s);
    QTest::keyClick(minimum, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(minimum, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(form->partnerTable()->state(), PartnerTable::State::Edit);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(RecordEditor, TheNavigatorsHintsNameTheirKeys)
{
    start();
    // Cancel's hint names no key, unlike the other three.
    const std::pair<RecordNavigator::Button, QString> hints[] = {
            {RecordNavigator::Insert, u"Insert record (Ctrl+N)"_s},
            {RecordNavigator::Delete, u"Delete record (Ctrl+Del)"_s},
            {RecordNavigator::Post, u"Post edit (Ctrl+S)"_s},
            {RecordNavigator::Cancel, u"Cancel edit"_s},
    };
    for (const auto& [which, hint] : hints)
        EXPECT_EQ(navigator()->button(which)->toolTip(), hint);
}

// From the preferred code Tab goes on to the navigator's available buttons, in their order, and
// the focused button is pressed by Space or by Return.
class NavigatorByKeyboard : public RecordEditor, public ::testing::WithParamInterface<Qt::Key>
{ };

// Typing first opens the edit that makes Post and Cancel available, so the fourth Tab from the
// preferred code lands on Cancel, and the key under test is sent there.
TEST_P(NavigatorByKeyboard, TabReachesCancelAndItsKeyCancelsTheEdit)
{
    addPartner(u"alpha"_s);
    start();
    typeInto(u"DBEdit1"_s, u"zulu"_s);
    auto* memo = child<QPlainTextEdit>(u"DBMemo1"_s);
    memo->setFocus();
    QStringList reached;
    for (int tab = 0; tab < 4; ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget()->objectName());
    }
    // Edit is off during an edit.
    EXPECT_EQ(reached,
              QStringList(
                      {u"InsertButton"_s, u"DeleteButton"_s, u"PostButton"_s, u"CancelButton"_s}));
    QTest::keyClick(QApplication::focusWidget(), GetParam());
    EXPECT_EQ(form->partnerTable()->state(), PartnerTable::State::Browse);
    EXPECT_EQ(currentName(), u"alpha"_s);
    EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), u"alpha"_s);
}

// Qt::Key_Return is the main key and Qt::Key_Enter the one on the keypad; Qt reports them as
// different keys, so each has its own run.
INSTANTIATE_TEST_SUITE_P(Keys, NavigatorByKeyboard,
                         ::testing::Values(Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter),
                         [](const auto& key) {
                             switch (key.param) {
                             case Qt::Key_Space:
                                 return std::string("Space");
                             case Qt::Key_Return:
                                 return std::string("Return");
                             // Stands for Qt::Key_Enter. A further key in the list needs its own
                             // case here, because two tests with the same name are refused by
                             // GoogleTest.
                             default:
                                 return std::string("Enter");
                             }
                         });
