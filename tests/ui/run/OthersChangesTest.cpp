#include "fixtures/LoopbackHttpServer.h"
#include "store/table/PartnerTable.h"
#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/DBText.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// Other programs (sqlite3, the tool) change the table while the window is open and nobody
// touches the window: it shows their changes by itself, keeps its selection, its scroll
// position and an edit under way, and a post that would write over their change asks first.
namespace {
constexpr int kPatience = 15000; // ms to wait for the window to show a change (a loaded machine)
const QByteArray kLinkPage = "<html><body><p>Partner of Me Example</p></body></html>";

class OthersChanges : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        server.serve("/page", LoopbackHttpServer::page(kLinkPage));
    }

    void add(const QString& name) { addPartner(name, url(), u"Me Example"_s); }
    QString url() const { return QString::fromUtf8(server.partnerField("/page")); }

    // Runs another program in the table's folder and waits for it.
    void runProgram(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    void sqlite(const QString& sql)
    {
        runProgram(u"sqlite3"_s, {u"-cmd"_s, u".timeout 10000"_s, u"Pellora.db"_s, sql});
    }
    QString stored(const QString& column, const QString& name) const
    {
        return TableSql::column(folder.path(),
                                u"SELECT IFNULL(%1, '-') FROM Pellora WHERE Name = ?"_s.arg(column),
                                {name})
                .value(0)
                .toString();
    }
    QLineEdit* edit(const QString& name) const { return child<QLineEdit>(name); }
    // Types into a box as the user does: click into it, select what it holds, type.
    void typeKeys(const QString& editName, const QString& text)
    {
        QLineEdit* box = edit(editName);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    void pressCtrlS()
    {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : form.get(), Qt::Key_S, Qt::ControlModifier);
    }
    QString topRowText() const { return list()->itemAt(QPoint(1, 1))->text(); }

    LoopbackHttpServer server;
};
} // namespace

// Rows another program adds and deletes come and go by themselves; the selected partner stays
// selected with its light, and the list still answers keys.
TEST_F(OthersChanges, RowsComeAndGoAndTheSelectionStays)
{
    for (const QString& name : {u"alpha"_s, u"charlie"_s, u"echo"_s})
        add(name);
    start();
    clickRow(1);
    ASSERT_EQ(currentName(), u"charlie"_s);
    form->handOverStatus(1, StatusCode::BothFound);

    sqlite(u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES ('bravo', 'b.localhost/', 'x');"
           u"DELETE FROM Pellora WHERE Name = 'echo';"_s);
    QV_TRY_COMPARE(rows(), QStringList({u"alpha"_s, u"bravo"_s, u"charlie"_s}), kPatience);
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(currentName(), u"charlie"_s);
    EXPECT_EQ(list()->imageIndex(2), 2) << "charlie keeps its light";
    EXPECT_EQ(list()->imageIndex(1), 0);
    EXPECT_EQ(edit(u"DBEdit1"_s)->text(), u"charlie"_s);

    // The selected partner deleted: its neighbour is selected and shown.
    sqlite(u"DELETE FROM Pellora WHERE Name = 'charlie';"_s);
    QV_TRY_COMPARE(rows(), QStringList({u"alpha"_s, u"bravo"_s}), kPatience);
    ASSERT_GE(selectedRow(), 0);
    EXPECT_EQ(currentName(), rows().at(selectedRow()));
    EXPECT_EQ(edit(u"DBEdit1"_s)->text(), currentName());

    list()->setFocus();
    clickRow(1);
    QTest::keyClick(list(), Qt::Key_Up);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(currentName(), u"alpha"_s);
    EXPECT_TRUE(shown.isEmpty());
}

// The row at the top of the list stays at the top, and the selection with its partner, when
// another program adds rows above both.
TEST_F(OthersChanges, TheListKeepsItsScrollPosition)
{
    for (int i = 0; i < 60; ++i)
        add(u"p%1"_s.arg(i, 2, 10, QChar(u'0')));
    start();
    list()->scrollToItem(list()->item(30), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(topRowText(), u"p30"_s);
    clickRow(32);
    ASSERT_EQ(currentName(), u"p32"_s);

    sqlite(u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES ('a1', 'x', 'y'), ('a2', 'x', 'y');"
           u"DELETE FROM Pellora WHERE Name = 'p59';"_s);
    QV_TRY_COMPARE(list()->count(), 61, kPatience);
    EXPECT_EQ(topRowText(), u"p30"_s);
    EXPECT_EQ(list()->rowText(selectedRow()), u"p32"_s);
    EXPECT_EQ(currentName(), u"p32"_s);
}

// An edit under way keeps what was typed while another program adds a partner and changes other
// fields of the record under edit; those show in the editor, and the post keeps both.
TEST_F(OthersChanges, AnEditKeepsItsTextAndTakesInTheirOtherFields)
{
    add(u"alpha"_s);
    add(u"charlie"_s);
    start();
    clickRow(0);
    typeKeys(u"DBEdit3"_s, u"Ann Smith"_s);
    ASSERT_TRUE(form->partnerTable()->isEditing());

    sqlite(u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES ('bravo', 'x', 'y');"
           u"UPDATE Pellora SET ContactPhone = '555 0100' WHERE Name = 'alpha';"_s);
    QV_TRY_COMPARE(rows(), QStringList({u"alpha"_s, u"bravo"_s, u"charlie"_s}), kPatience);
    QV_TRY_COMPARE(edit(u"DBEdit6"_s)->text(), u"555 0100"_s, kPatience);
    EXPECT_EQ(edit(u"DBEdit3"_s)->text(), u"Ann Smith"_s);
    EXPECT_TRUE(form->partnerTable()->isEditing());
    EXPECT_EQ(selectedRow(), 0);

    // More typing goes on where it was.
    QTest::keyClicks(edit(u"DBEdit3"_s), u"-Jones"_s);
    pressCtrlS();
    EXPECT_FALSE(form->partnerTable()->isEditing());
    EXPECT_EQ(stored(u"ContactName"_s, u"alpha"_s), u"Ann Smith-Jones"_s);
    EXPECT_EQ(stored(u"ContactPhone"_s, u"alpha"_s), u"555 0100"_s);
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"bravo"_s, u"charlie"_s}));
    EXPECT_TRUE(shown.isEmpty());
}

namespace {
// How the user posts the edit.
enum class Trigger {
    CtrlS,
    OtherRow, // clicking another partner in the list
};

struct ConflictCase {
    const char* name;
    bool deleted; // the other program deleted the record rather than changing ContactName
    Trigger trigger;
    QMessageBox::StandardButton answer;
    // Afterwards: alpha's stored ContactName ("" when there is no alpha), whether the edit is
    // still under way with the typed text.
    QString storedAfter;
    bool stillEditing;
};

void PrintTo(const ConflictCase& c, std::ostream* os)
{
    *os << c.name;
}

class OthersChangesConflict : public OthersChanges,
                              public ::testing::WithParamInterface<ConflictCase>
{ };
} // namespace

// Another program changed the very field the user is typing in, or deleted the record: posting
// asks in those words, and each answer does what it says.
TEST_P(OthersChangesConflict, PostingAsksAndEachAnswerDoesWhatItSays)
{
    const ConflictCase& c = GetParam();
    add(u"alpha"_s);
    add(u"bravo"_s);
    start();
    clickRow(0);
    typeKeys(u"DBEdit3"_s, u"Mine"_s);
    if (c.deleted)
        sqlite(u"DELETE FROM Pellora WHERE Name = 'alpha';"_s);
    else
        sqlite(u"UPDATE Pellora SET ContactName = 'Theirs' WHERE Name = 'alpha';"_s);
    // The deleted partner's row goes while its edit stays. A change the window has not taken in
    // yet is asked about all the same: the post compares with the record as the editor read it.
    if (c.deleted)
        QV_TRY_COMPARE(rows(), QStringList({u"bravo"_s}), kPatience);
    EXPECT_EQ(edit(u"DBEdit3"_s)->text(), u"Mine"_s);

    answer = c.answer;
    if (c.trigger == Trigger::CtrlS)
        pressCtrlS();
    else
        clickRow(rows().size() - 1);

    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, u"Quorvane"_s);
    if (c.deleted) {
        EXPECT_EQ(shown.first().text,
                  u"deleted by another user meanwhile: keep yours as a new record or drop it?"_s);
        EXPECT_EQ(shown.first().buttons,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        EXPECT_EQ(shown.first().captions.value(QMessageBox::Save), u"Keep as new"_s);
        EXPECT_EQ(shown.first().captions.value(QMessageBox::Discard), u"Drop"_s);
    } else {
        EXPECT_EQ(shown.first().text,
                  u"changed by another user meanwhile: reload or keep yours?"_s);
        EXPECT_EQ(shown.first().buttons,
                  QMessageBox::Reset | QMessageBox::Save | QMessageBox::Cancel);
        EXPECT_EQ(shown.first().captions.value(QMessageBox::Reset), u"Reload"_s);
        EXPECT_EQ(shown.first().captions.value(QMessageBox::Save), u"Keep yours"_s);
    }

    const QVariantList alpha = TableSql::column(
            folder.path(), u"SELECT ContactName FROM Pellora WHERE Name = 'alpha'"_s);
    EXPECT_EQ(alpha.isEmpty() ? QString() : alpha.first().toString(), c.storedAfter);
    EXPECT_EQ(form->partnerTable()->isEditing(), c.stillEditing);
    if (c.stillEditing) {
        // Nothing written, nothing moved: the typed text and its record stay.
        EXPECT_EQ(edit(u"DBEdit3"_s)->text(), u"Mine"_s);
        EXPECT_EQ(edit(u"DBEdit1"_s)->text(), u"alpha"_s);
        if (!c.deleted) {
            EXPECT_EQ(list()->rowText(selectedRow()), u"alpha"_s);
        }
    } else if (c.answer == QMessageBox::Reset && c.trigger == Trigger::CtrlS) {
        EXPECT_EQ(edit(u"DBEdit3"_s)->text(), u"Theirs"_s);
    }
    if (c.deleted && c.answer == QMessageBox::Save) {
        EXPECT_TRUE(rows().contains(u"alpha"_s));
    }
    if (c.deleted && c.answer == QMessageBox::Discard) {
        EXPECT_EQ(rows(), QStringList({u"bravo"_s}));
    }
    EXPECT_EQ(stored(u"Name"_s, u"bravo"_s), u"bravo"_s);
}

INSTANTIATE_TEST_SUITE_P(
        Answers, OthersChangesConflict,
        ::testing::Values(ConflictCase{"ReloadAtCtrlS", false, Trigger::CtrlS, QMessageBox::Reset,
                                       u"Theirs"_s, false},
                          ConflictCase{"KeepYoursAtCtrlS", false, Trigger::CtrlS, QMessageBox::Save,
                                       u"Mine"_s, false},
                          ConflictCase{"ClosedAtCtrlS", false, Trigger::CtrlS, QMessageBox::Cancel,
                                       u"Theirs"_s, true},
                          ConflictCase{"ReloadAtOtherRow", false, Trigger::OtherRow,
                                       QMessageBox::Reset, u"Theirs"_s, false},
                          ConflictCase{"ClosedAtOtherRow", false, Trigger::OtherRow,
                                       QMessageBox::Cancel, u"Theirs"_s, true},
                          ConflictCase{"DeletedKeptAsNew", true, Trigger::CtrlS, QMessageBox::Save,
                                       u"Mine"_s, false},
                          ConflictCase{"DeletedDropped", true, Trigger::CtrlS, QMessageBox::Discard,
                                       QString(), false},
                          ConflictCase{"DeletedClosed", true, Trigger::CtrlS, QMessageBox::Cancel,
                                       QString(), true}),
        [](const ::testing::TestParamInfo<ConflictCase>& row) { return row.param.name; });

// The tool checks the table while the user edits a partner: its LastFound stamp shows in the
// editor as it lands, the typed text stays, and the post writes the edit beside the stamp.
TEST_F(OthersChanges, TheToolsStampsShowWhileAnEditGoesOn)
{
    add(u"alpha"_s);
    add(u"bravo"_s);
    start();
    clickRow(0);
    auto* lastFound = child<DBText>(u"DBText2"_s);
    ASSERT_TRUE(lastFound->text().isEmpty());
    typeKeys(u"DBEdit3"_s, u"Ann"_s);

    runProgram(QStringLiteral(QV_CLI_PATH), {u"check"_s});
    ASSERT_EQ(server.requestCount(), 2);
    ASSERT_NE(stored(u"LastFound"_s, u"alpha"_s), u"-"_s);
    QV_TRY_VERIFY(!lastFound->text().isEmpty(), kPatience);
    EXPECT_EQ(edit(u"DBEdit3"_s)->text(), u"Ann"_s);
    EXPECT_TRUE(form->partnerTable()->isEditing());

    const QString stamp = stored(u"LastFound"_s, u"alpha"_s);
    pressCtrlS();
    EXPECT_FALSE(form->partnerTable()->isEditing());
    EXPECT_EQ(stored(u"ContactName"_s, u"alpha"_s), u"Ann"_s);
    EXPECT_EQ(stored(u"LastFound"_s, u"alpha"_s), stamp);
    EXPECT_TRUE(shown.isEmpty());
}

// While the question of a post is open, the window leaves the table as the post found it; what
// another program committed meanwhile shows once the question is answered.
TEST_F(OthersChanges, AChangeDuringTheQuestionShowsAfterIt)
{
    add(u"alpha"_s);
    add(u"bravo"_s);
    start();
    clickRow(0);
    typeKeys(u"DBEdit3"_s, u"Mine"_s);
    sqlite(u"UPDATE Pellora SET ContactName = 'Theirs' WHERE Name = 'alpha';"_s);

    QStringList rowsDuringQuestion;
    Dialogs::setResponderForTests([&](const Dialogs::Shown& box) {
        shown.append(box);
        sqlite(u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES ('aaron', 'x', 'y');"_s);
        // Several of the poll's ticks pass while the user reads.
        QTest::qWait(4 * 250);
        rowsDuringQuestion = rows();
        return QMessageBox::Save;
    });
    pressCtrlS();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(rowsDuringQuestion, QStringList({u"alpha"_s, u"bravo"_s}));
    EXPECT_EQ(stored(u"ContactName"_s, u"alpha"_s), u"Mine"_s);
    QV_TRY_COMPARE(rows(), QStringList({u"aaron"_s, u"alpha"_s, u"bravo"_s}), kPatience);
    EXPECT_EQ(list()->rowText(selectedRow()), u"alpha"_s);
    EXPECT_EQ(currentName(), u"alpha"_s);
    EXPECT_EQ(shown.size(), 1);
}

// The tool's import --update changes the contact the user is typing over: the save asks, and
// Reload shows what the tool wrote.
TEST_F(OthersChanges, TheToolsUpdateOfTheSameFieldIsAskedAbout)
{
    add(u"alpha"_s);
    add(u"bravo"_s);
    start();
    clickRow(0);
    typeKeys(u"DBEdit3"_s, u"Mine"_s);
    folder.writeFile(u"update.csv"_s, "Name,ContactName\nalpha,From the tool\n");
    runProgram(QStringLiteral(QV_CLI_PATH), {u"import"_s, u"--update"_s, u"update.csv"_s});
    ASSERT_EQ(stored(u"ContactName"_s, u"alpha"_s), u"From the tool"_s);

    answer = QMessageBox::Reset;
    pressCtrlS();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().text, u"changed by another user meanwhile: reload or keep yours?"_s);
    EXPECT_FALSE(form->partnerTable()->isEditing());
    EXPECT_EQ(edit(u"DBEdit3"_s)->text(), u"From the tool"_s);
    EXPECT_EQ(stored(u"ContactName"_s, u"alpha"_s), u"From the tool"_s);
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"bravo"_s}));
}
