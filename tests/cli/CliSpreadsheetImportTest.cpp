/*
 * Runs the import command in process on tables in temporary folders and compares its exit code,
 * its printed text, its warnings and the rows stored afterwards. A list of small CSV texts goes
 * into empty tables first. Then a table with twins and a history is updated and pruned, where
 * rowids and history rows tell whether records were kept. Last come files saved by spreadsheets,
 * both stored copies and, where the programs are installed, files they save during the run. The
 * fixtures fill their tables in SetUp and take their snapshots there, so a test that adds rows of
 * its own needs snapshots of its own.
 */
#include "CliRun.h"

#include "store/history/CheckHistory.h"
#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// Files as people and spreadsheets write them: other separators, headers in any case, columns
// the table does not have, empty rows, dates of several forms, values too long for their field
// and text a spreadsheet garbled. The files of tests/cli/spreadsheets were saved by LibreOffice
// Calc and Gnumeric from partners.csv (see make-fixtures.sh there).
namespace {
// The macro has to expand to a plain string literal, as QStringLiteral builds the string at
// compile time. It names the folder that fixture() resolves file names against.
const QString kSpreadsheets = QStringLiteral(QV_SPREADSHEET_FIXTURES);
// Split at exactly comma and blank by stored(), and its order is the order of the five texts in
// the expected rows below. LongCheck is not among them, so a test that cares about it asks for it
// in SQL.
const QString kColumns = u"Name, URL, ShortCheck, ContactPhone, Added"_s;

// The partners in stored order, five fields each, an empty text for NULL.
QList<QStringList> stored(const QString& folder)
{
    QList<QStringList> rows;
    // The list holds rowids: twins share a name, so the rowid is what picks out one record.
    const QVariantList names
            = TableSql::column(folder, u"SELECT rowid FROM Pellora ORDER BY rowid"_s);
    for (const QVariant& rowid : names) {
        QStringList row;
        // A column name cannot be bound in SQL and is put into the text, while the rowid is bound.
        // A NULL becomes a null QString, which Qt compares equal to an empty one, so {} in an
        // expected row matches it.
        for (const QString& field : kColumns.split(u", "_s))
            row.append(TableSql::column(folder,
                                        u"SELECT %1 FROM Pellora WHERE rowid = ?"_s.arg(field),
                                        {rowid})
                               .value(0)
                               .toString());
        rows.append(row);
    }
    return rows;
}

// Every partner as the program sees it, in name order: each field's text, the memo as lines.
QList<QStringList> partners(const QString& folder)
{
    // Read through the program's own table class and not with SQL, so two tables are compared by
    // what a user of the table gets: the order by name and the text form of each field.
    PartnerTable table(folder);
    table.open();
    QList<QStringList> records;
    for (table.first(); !table.eof(); table.next()) {
        QStringList texts;
        // The texts follow the order of table.fields(), and the enum Field further down counts on
        // it when it picks a column by position.
        for (const FieldSchema& field : table.fields()) {
            // A memo's lines are joined with a visible mark, so a memo of the lines a and b
            // becomes one text "a␤b". Where the lines break is compared, but not which line end
            // was stored.
            const PartnerField value = table.fieldByName(field.name);
            texts.append(field.kind == FieldSchema::Kind::Memo ? value.lines().join(u"\u2424"_s)
                                                               : value.text());
        }
        records.append(texts);
    }
    return records;
}

// Splitting "a\nb\n" gives "a", "b" and an empty piece after the last line end, which is dropped.
// An empty text also splits into one empty piece, so a run without warnings gives an empty list.
// An empty line in the middle stays and counts as a line.
QList<QByteArray> linesOf(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// One import of a file that is accepted, with all it should say and store. The cases fill it by
// position, so the order of the fields matters, and options comes last with a default because few
// cases need it.
struct GoodFile {
    const char* name;
    QByteArray csv;
    QByteArray out;             // what the import prints
    QList<QByteArray> warnings; // each a part of one line of standard error, in order
    QList<QStringList> stored;  // the partners then, in stored order (see kColumns)
    QStringList options = {};

    // Googletest finds this function by argument-dependent lookup and prints the case's name in a
    // failure, where it would otherwise dump the bytes of the object.
    friend void PrintTo(const GoodFile& file, std::ostream* os) { *os << file.name; }
};

// The fixture holds nothing: the test body makes a new folder and table for its case, so no case
// sees the partners of another.
class CliImportGoodFile : public ::testing::TestWithParam<GoodFile>
{ };

// 50 characters more than the Name field takes, so --cut-long has something to cut.
const QByteArray kName150(150, 'n');
// 100 characters, but 200 UTF-16 units and 400 bytes of UTF-8. It fits a field of 100 characters
// only if the import counts code points, so a count by QString::size() would refuse or cut it.
const QString kEmoji100 = u"😀"_s.repeated(100);
} // namespace

TEST_P(CliImportGoodFile, IsImportedWithWhatItSays)
{
    // Taken by reference from googletest's parameter, which lives as long as the test does.
    const GoodFile& file = GetParam();
    TestFolder folder;
    folder.createTable();
    folder.writeFile(u"in.csv"_s, file.csv);
    // The options stand between the command and the file. Without options the middle list is empty
    // and the call is plain "import in.csv".
    const CliRun run = CliRun::in(folder.path(),
                                  QStringList{u"import"_s} + file.options
                                          + QStringList{folder.filePath(u"in.csv"_s)});
    // The exit code is 0 even where warnings are expected: a warning does not make an import fail.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, file.out);
    const QList<QByteArray> warnings = linesOf(run.err);
    // Fatal on a difference, since the loop below uses one index for both lists. It also catches a
    // warning too many, which a search for the expected texts alone would miss.
    ASSERT_EQ(warnings.size(), file.warnings.size()) << run.err.toStdString();
    // The warnings are compared in order. Each must begin with the program's prefix and a line
    // number, so a closing total without a line, as the garbled cells get, cannot be tested with
    // these cases.
    for (qsizetype i = 0; i < warnings.size(); ++i) {
        EXPECT_TRUE(warnings.at(i).startsWith("quorvane-cli: warning: line "))
                << warnings.at(i).toStdString();
        EXPECT_TRUE(warnings.at(i).contains(file.warnings.at(i)))
                << "expected " << file.warnings.at(i).toStdString() << " in "
                << warnings.at(i).toStdString();
    }
    // Compared for the dry run too, whose expected list is empty: the two partners it names must
    // not be in the table.
    EXPECT_EQ(stored(folder.path()), file.stored);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, CliImportGoodFile,
        ::testing::Values(
                GoodFile{"OnePartnerIsOnePartner",
                         "Name,URL,ShortCheck\r\na,a.example,s\r\n",
                         "Imported 1 partner\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, {}}}},
                // Column names in any case and with blanks around them.
                GoodFile{"LowerCaseNames",
                         "name,url,shortcheck,contactphone\r\na,a.example,s,030\r\n",
                         "Imported 1 partner\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, u"030"_s, {}}}},
                GoodFile{"BlanksAroundNames",
                         "Name, URL ,\tShortCheck, CONTACTphone \r\na,a.example,s,+1 2\r\n",
                         "Imported 1 partner\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, u"+1 2"_s, {}}}},
                // The separator is the one the header row shows.
                GoodFile{"Semicolons",
                         "Name;URL;ShortCheck;ContactPhone\r\n\"Smith, Jones & Co\";"
                         "a.example/x,y;s;+49 30\r\nb;b.example;t;\r\n",
                         "Imported 2 partners (columns separated by semicolons)\n",
                         {},
                         {{u"Smith, Jones & Co"_s, u"a.example/x,y"_s, u"s"_s, u"+49 30"_s, {}},
                          {u"b"_s, u"b.example"_s, u"t"_s, {}, {}}}},
                GoodFile{"Tabs",
                         "Name\tURL\tShortCheck\r\na, b; c\ta.example\ts\r\n",
                         "Imported 1 partner (columns separated by tabs)\n",
                         {},
                         {{u"a, b; c"_s, u"a.example"_s, u"s"_s, {}, {}}}},
                GoodFile{"SemicolonsWithAByteOrderMarkAndQuotedNames",
                         "\xEF\xBB\xBF\"Name\";\"URL\";\"ShortCheck\"\r\n\"a\";\"a.example\";"
                         "\"s\"\r\n",
                         "Imported 1 partner (columns separated by semicolons)\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, {}}}},
                // Columns the table does not have are ignored, all named in one warning.
                GoodFile{"UnknownColumnsAreIgnoredWithOneWarning",
                         "Name,Domain Authority,URL,ShortCheck,Notes\r\na,50,a.example,s,call "
                         "back\r\nb,12,b.example,t,\r\n",
                         "Imported 2 partners\n",
                         {"line 1: ignored the columns 'Domain Authority', 'Notes', which the "
                          "table does not have (its columns are Name, URL, ShortCheck, LongCheck, "
                          "ContactName, ContactCompany, Contactemail, ContactPhone, Added, "
                          "LastFound, MyPage, AgreedUntil)"},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, {}},
                          {u"b"_s, u"b.example"_s, u"t"_s, {}, {}}}},
                // A comma at the end of every line is an empty column, not an unknown one.
                GoodFile{"ACommaAtTheEndOfEveryLine",
                         "Name,URL,ShortCheck,\r\na,a.example,s,\r\n",
                         "Imported 1 partner\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, {}}}},
                GoodFile{"ACommaAtTheEndOfTheRowsOnly",
                         "Name,URL,ShortCheck\r\na,a.example,s,\r\nb,b.example,t,,\r\n",
                         "Imported 2 partners\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, {}},
                          {u"b"_s, u"b.example"_s, u"t"_s, {}, {}}}},
                GoodFile{"ACommaAtTheEndOfTheHeaderOnly",
                         "Name,URL,ShortCheck,\r\na,a.example,s\r\n",
                         "Imported 1 partner\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, {}}}},
                GoodFile{"TextUnderAColumnWithoutANameIsSaidOnce",
                         "Name,URL,,ShortCheck\r\na,a.example,,s\r\nb,b.example,x,t\r\nc,c."
                         "example,y,u\r\n",
                         "Imported 3 partners\n",
                         {"line 3: ignored the text in column 3 and below, which has no name in "
                          "the header row"},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, {}},
                          {u"b"_s, u"b.example"_s, u"t"_s, {}, {}},
                          {u"c"_s, u"c.example"_s, u"u"_s, {}, {}}}},
                // Rows a spreadsheet leaves empty are skipped, wherever they are.
                GoodFile{"EmptyRowsAreSkipped",
                         "Name,URL,ShortCheck,Added\r\na,a.example,s,\r\n,,,\r\n  , ,\t,\r\nb,"
                         "b.example,t,\r\n,,,\r\n,,,,,,,,,\r\n",
                         "Imported 2 partners\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, {}},
                          {u"b"_s, u"b.example"_s, u"t"_s, {}, {}}}},
                GoodFile{"NoRowsAtAll",
                         "Name,URL,ShortCheck\r\n,,\r\n",
                         "Imported 0 partners\n",
                         {},
                         {}},
                // Dates that name one day wherever they were written.
                GoodFile{"DatesOfSeveralForms",
                         "Name,URL,ShortCheck,Added\r\na,a.example,s,14.12.2026\r\nb,b.example,t,"
                         "2026/12/14\r\nc,c.example,u,4.1.2026\r\nd,d.example,v, 2026-1-5 \r\n",
                         "Imported 4 partners\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, u"2026-12-14"_s},
                          {u"b"_s, u"b.example"_s, u"t"_s, {}, u"2026-12-14"_s},
                          {u"c"_s, u"c.example"_s, u"u"_s, {}, u"2026-01-04"_s},
                          {u"d"_s, u"d.example"_s, u"v"_s, {}, u"2026-01-05"_s}}},
                // Month and day with slashes are read when one of them is no month.
                GoodFile{"MonthAndDayTellable",
                         "Name,URL,ShortCheck,Added\r\na,a.example,s,01/15/2026\r\nb,b.example,t,"
                         "15/01/2026\r\n",
                         "Imported 2 partners\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, u"2026-01-15"_s},
                          {u"b"_s, u"b.example"_s, u"t"_s, {}, u"2026-01-15"_s}}},
                // Excel's first line naming the separator.
                GoodFile{"SeparatorNamedFirst",
                         "sep=;\r\nName;URL;ShortCheck\r\na;a.example;s\r\n",
                         "Imported 1 partner (columns separated by semicolons)\n",
                         {},
                         {{u"a"_s, u"a.example"_s, u"s"_s, {}, {}}}},
                // A value at its field's size is kept whole; characters outside the basic
                // plane count one each.
                GoodFile{"ANameOfTheFieldsSize",
                         "Name,URL,ShortCheck\r\n" + kEmoji100.toUtf8() + ",a.example,s\r\n",
                         "Imported 1 partner\n",
                         {},
                         {{kEmoji100, u"a.example"_s, u"s"_s, {}, {}}}},
                // Cut when asked to, each cut listed.
                GoodFile{"LongValuesCutWhenAsked",
                         "Name,URL,ShortCheck,ContactPhone\r\n" + kName150 + ",a.example,s,"
                                 + QByteArray(51, '1') + "\r\nb,b.example,t,2\r\n",
                         "Imported 2 partners\n",
                         {"line 2: column 1 (Name) cut from 150 to 100 characters",
                          "line 2: column 4 (ContactPhone) cut from 51 to 32 characters"},
                         {{QString(100, u'n'), u"a.example"_s, u"s"_s, QString(32, u'1'), {}},
                          {u"b"_s, u"b.example"_s, u"t"_s, u"2"_s, {}}},
                         {u"--cut-long"_s}},
                // Text a spreadsheet garbled is imported and warned of.
                GoodFile{"Utf8ReadAsWindows1252",
                         "Name,URL,ShortCheck\r\nCafÃ© Roma,a.example,itâ€™s here\r\n",
                         "Imported 1 partner\n",
                         {"line 2: column 1 (Name): 'CafÃ© Roma' looks like UTF-8 text read as "
                          "Windows-1252 ('Ã©' for 'é'); open the file as UTF-8 in the spreadsheet",
                          "line 2: column 3 (ShortCheck): 'itâ€™s here' looks like UTF-8 text read "
                          "as Windows-1252 ('â€™' for '’')"},
                         {{u"CafÃ© Roma"_s, u"a.example"_s, u"itâ€™s here"_s, {}, {}}}},
                GoodFile{
                        "SpreadsheetErrorValues",
                        "Name,URL,ShortCheck,ContactName\r\nErr:509,a.example,#VALUE!,#NAME?\r\n",
                        "Imported 1 partner\n",
                        {"line 2: column 1 (Name): 'Err:509' is a spreadsheet's error value, not "
                         "the text; the spreadsheet took the cell for a formula",
                         "line 2: column 3 (ShortCheck): '#VALUE!' is a spreadsheet's error value",
                         "line 2: column 4 (ContactName): '#NAME?' is a spreadsheet's error value"},
                        {{u"Err:509"_s, u"a.example"_s, u"#VALUE!"_s, {}, {}}}},
                // The scripts and signs of real partner lists give no warning.
                GoodFile{"TextOfManyScriptsIsNotTakenForGarbled",
                         "Name,URL,ShortCheck,ContactName\r\nCafé Müller Straße,a.example,Ελληνικά "
                         "Русский עברית,日本語 😀 naïve — “quoted” ‘single’ … €5 ©®™ ½\r\n",
                         "Imported 1 partner\n",
                         {},
                         {{u"Café Müller Straße"_s,
                           u"a.example"_s,
                           u"Ελληνικά Русский עברית"_s,
                           {},
                           {}}}},
                // A dry run says what it would add and adds nothing.
                GoodFile{"DryRun",
                         "Name;URL;ShortCheck\r\na;a.example;s\r\nb;b.example;t\r\n",
                         "add: a\nadd: b\nWould import 2 partners (columns separated by "
                         "semicolons); nothing was changed (dry run)\n",
                         {},
                         {},
                         {u"--dry-run"_s}}),
        [](const ::testing::TestParamInfo<GoodFile>& instance) {
            // Googletest makes the test's name from this text, so a case name has to be unique and
            // made of letters, digits and underscores.
            return std::string(instance.param.name);
        });

namespace {
// Four partners, twins among them, with a history each name keeps.
class ImportUpdate : public ::testing::Test
{
protected:
    // The order counts: the table first, then the partners, then the history, and the snapshots
    // last. A snapshot taken earlier would lack rows, and the later comparisons would fail without
    // any fault of the import.
    void SetUp() override
    {
        folder.createTable();
        // ContactName and the other columns not named here stay unset. LongCheck is set for Acme
        // alone, and the CSV texts of this fixture leave it out, so it shows whether an update
        // keeps a field the file does not have.
        const QString insert = u"INSERT INTO Pellora (Name, URL, ShortCheck, LongCheck, "
                               u"ContactPhone, Added) VALUES (?, ?, ?, ?, ?, ?)"_s;
        TableSql::exec(
                folder.path(), insert,
                {u"Acme"_s, u"acme.example"_s, u"link"_s, u"keep me"_s, u"1"_s, u"2024-01-01"_s});
        // The twins differ in address and ShortCheck. The stored order is Acme, twin 1, twin 2,
        // Gone, so index 2 of rowidsBefore is the second twin.
        TableSql::exec(folder.path(), insert,
                       {u"Twin"_s, u"twin.example/1"_s, u"one"_s, {}, {}, {}});
        TableSql::exec(folder.path(), insert,
                       {u"Twin"_s, u"twin.example/2"_s, u"two"_s, {}, {}, {}});
        TableSql::exec(folder.path(), insert, {u"Gone"_s, u"gone.example"_s, u"g"_s, {}, {}, {}});
        // The history is kept in the same folder as the partners, and it is recorded under a name,
        // not under a rowid.
        CheckHistory history(folder.path(), CheckHistory::Mode::Write);
        const QDateTime checked = QDateTime::currentDateTimeUtc();
        // One entry for each name, so Twin has a single entry although two partners bear that
        // name.
        for (const QString& name : {u"Acme"_s, u"Twin"_s, u"Gone"_s})
            history.record({HistoryEntry{name, checked, StatusCode::BothFound, true, {}, {}}});
        // What historyRows() and rowids() return later is compared with these two lists, and a
        // test that expects no change compares them whole.
        historyBefore = historyRows();
        rowidsBefore = rowids();
    }

    // Puts both history tables into one flat list of texts, so a single comparison covers added,
    // removed, renamed and altered rows. The columns are joined with '|' by SQLite, where one NULL
    // among them makes the whole text NULL and so an empty entry here.
    QStringList historyRows() const
    {
        QStringList rows;
        for (const QVariant& row :
             TableSql::column(folder.path(),
                              u"SELECT Name || '|' || Checked || '|' || Status FROM "
                              u"PartnerHistory ORDER BY rowid"_s))
            rows.append(row.toString());
        // The rows of PartnerStanding follow those of PartnerHistory in the same list, ordered by
        // name and not by rowid, so a standing written anew at another place in its table is no
        // difference.
        for (const QVariant& row :
             TableSql::column(folder.path(),
                              u"SELECT Name || '|' || Status || '|' || Latest FROM "
                              u"PartnerStanding ORDER BY Name"_s))
            rows.append(row.toString());
        return rows;
    }

    // A record that is updated in place keeps its rowid, so comparing these lists tells an update
    // from a removal followed by an addition, which the field values alone would not show.
    QVariantList rowids() const
    {
        return TableSql::column(folder.path(), u"SELECT rowid FROM Pellora ORDER BY rowid"_s);
    }

    // Writes the text to edited.csv, replacing the file of an earlier call, so one test can do a
    // dry run and then the real one. The options go before the file name.
    CliRun import(const QByteArray& csv, const QStringList& options)
    {
        folder.writeFile(u"edited.csv"_s, csv);
        return CliRun::in(folder.path(),
                          QStringList{u"import"_s} + options
                                  + QStringList{folder.filePath(u"edited.csv"_s)});
    }

    // Acme changed, the first twin as it is, the second changed, a third twin and NewCo new,
    // Gone left out. Added is the same day written another way.
    const QByteArray edited = "Name,URL,ShortCheck,ContactPhone,Added\r\n"
                              "Acme,acme.example/new,link,2,01.01.2024\r\n"
                              "Twin,twin.example/1,one,,\r\n"
                              "Twin,twin.example/2b,two,,\r\n"
                              "Twin,twin.example/3,three,,\r\n"
                              "NewCo,new.example,n,,\r\n";

    // Shared by the helpers above. It is a member, so each test starts with a folder of its own.
    TestFolder folder;
    QStringList historyBefore;
    QVariantList rowidsBefore;
};
} // namespace

// The counts come out as follows. Acme has a new address and phone, while 01.01.2024 is the stored
// 2024-01-01 and no change. Twin 1 is found by its address and is the one left unchanged. The
// address ending in 2b matches no twin, so that row takes the twin still free, the second. The row
// ending in 3 finds none left and is added as the third, NewCo is added, and Gone is in no row and
// would be removed.
TEST_F(ImportUpdate, ADryRunSaysWhatWouldChangeAndChangesNothing)
{
    const QByteArray before = folder.readFile(TableFile::fileName());
    const CliRun run = import(edited, {u"--update"_s, u"--prune"_s, u"--dry-run"_s});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(run.out,
              QByteArray("change: Acme: URL 'acme.example' → 'acme.example/new', ContactPhone "
                         "'1' → '2'\n"
                         "change: Twin (the 2nd of that name): URL 'twin.example/2' → "
                         "'twin.example/2b'\n"
                         "add: Twin (the 3rd of that name)\n"
                         "add: NewCo\n"
                         "remove: Gone\n"
                         "Would add 2 partners, change 2, leave 1 unchanged and remove 1; "
                         "nothing was changed (dry run)\n"));
    // The whole file is compared, so a write that altered a byte but left the same rows would be
    // found as well.
    EXPECT_EQ(folder.readFile(TableFile::fileName()), before);
}

// Run without --prune, so Gone, which the file leaves out, stays, and the summary says nothing of
// removed partners.
TEST_F(ImportUpdate, WritesTheChangedFieldsOfTheSamePartnersAndKeepsTheirHistory)
{
    const CliRun run = import(edited, {u"--update"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("Added 2 partners, changed 2, left 1 unchanged\n"));
    // The date stays as the table had it, and the empty fields of the twins' rows match the fields
    // that were never set.
    EXPECT_EQ(stored(folder.path()),
              (QList<QStringList>{
                      {u"Acme"_s, u"acme.example/new"_s, u"link"_s, u"2"_s, u"2024-01-01"_s},
                      {u"Twin"_s, u"twin.example/1"_s, u"one"_s, {}, {}},
                      {u"Twin"_s, u"twin.example/2b"_s, u"two"_s, {}, {}},
                      {u"Gone"_s, u"gone.example"_s, u"g"_s, {}, {}},
                      // A twin's row that names no twin's page is matched once every row was
                      // read, and so added after the others.
                      {u"NewCo"_s, u"new.example"_s, u"n"_s, {}, {}},
                      {u"Twin"_s, u"twin.example/3"_s, u"three"_s, {}, {}}}));
    // The same rows were changed, the fields the file leaves out kept, the history untouched.
    EXPECT_EQ(rowids().mid(0, 4), rowidsBefore);
    // The file has no LongCheck column, which must mean "leave it as it is" and not "make it
    // empty".
    EXPECT_EQ(
            TableSql::column(folder.path(), u"SELECT LongCheck FROM Pellora WHERE Name = 'Acme'"_s),
            QVariantList{u"keep me"_s});
    // Neither the changed partners nor the two new ones touch the history: an import is not a
    // check.
    EXPECT_EQ(historyRows(), historyBefore);
}

// The same file as in the test before, now with --prune, so Gone is the one difference: it was the
// fourth record, and the two added partners come after the twins.
TEST_F(ImportUpdate, PruneRemovesThePartnersTheFileLeavesOutAndTheirHistoryStays)
{
    const CliRun run = import(edited, {u"--update"_s, u"--prune"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("Added 2 partners, changed 2, left 1 unchanged, removed 1\n"));
    // The third twin stands after NewCo although its row comes first in the file, because it is
    // added once the whole file was read.
    EXPECT_EQ(TableSql::namesInStoredOrder(folder.path()),
              (QStringList{u"Acme"_s, u"Twin"_s, u"Twin"_s, u"NewCo"_s, u"Twin"_s}));
    // A removed partner's history stays under its name, as after a delete in the window.
    EXPECT_EQ(historyRows(), historyBefore);
}

// Takes the way a user takes: export, change one cell, import with --update. That works only if
// all the export writes, quotes and empty fields included, reads back as the value it came from.
TEST_F(ImportUpdate, AnEditedExportChangesThePartnersInsteadOfAddingThemAgain)
{
    // Named differently from edited.csv, which import() overwrites.
    const QString file = folder.filePath(u"export.csv"_s);
    ASSERT_EQ(CliRun::in(folder.path(), {u"export"_s, file}).exitCode, 0);
    const QByteArray exported = folder.readFile(u"export.csv"_s);

    // Nothing was edited, so all four partners must be left unchanged. A field that the export
    // writes in a form the import reads differently would be counted here as a change.
    const CliRun same = import(exported, {u"--update"_s});
    ASSERT_EQ(same.exitCode, 0) << same.err.toStdString();
    EXPECT_EQ(same.out, QByteArray("Added 0 partners, changed 0, left 4 unchanged\n"));

    QByteArray changed = exported;
    // The quotes belong to the searched text, so a whole field is replaced. If the export did not
    // quote its fields, nothing would be replaced and the count of one changed partner below would
    // fail.
    changed.replace("\"twin.example/2\"", "\"twin.example/two\"");
    const CliRun edit = import(changed, {u"--update"_s});
    ASSERT_EQ(edit.exitCode, 0) << edit.err.toStdString();
    EXPECT_EQ(edit.out, QByteArray("Added 0 partners, changed 1, left 3 unchanged\n"));
    // The second twin got the new address and the first kept its own, although no row names the
    // old address any more: the twin left over after matching by address takes the row.
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT URL FROM Pellora WHERE Name = 'Twin' ORDER BY rowid"_s),
              (QVariantList{u"twin.example/1"_s, u"twin.example/two"_s}));
    EXPECT_EQ(rowids(), rowidsBefore);
    EXPECT_EQ(historyRows(), historyBefore);
}

// Twins are matched by their page address first: a sheet sorted by address changes only what
// changed, each twin keeping its own record and so its history.
TEST_F(ImportUpdate, ASheetSortedByAddressKeepsEachTwinItsOwnRecord)
{
    // The second twin's row now stands before the first's. Matched by position, it would go to
    // record 1, and both twins would get each other's address. Matched by address, one ShortCheck
    // changes and the other three partners stay as they are.
    const QByteArray sorted = "Name,URL,ShortCheck\r\n"
                              "Acme,acme.example,link\r\n"
                              "Gone,gone.example,g\r\n"
                              "Twin,twin.example/2,two changed\r\n"
                              "Twin,twin.example/1,one\r\n";
    const CliRun dry = import(sorted, {u"--update"_s, u"--dry-run"_s});
    // "The 2nd of that name" counts the twins in the table, not in the file, where this row is the
    // first of the two.
    EXPECT_EQ(dry.out,
              QByteArray("change: Twin (the 2nd of that name): ShortCheck 'two' → 'two "
                         "changed'\nWould add 0 partners, change 1, leave 3 unchanged; "
                         "nothing was changed (dry run)\n"))
            << dry.err.toStdString();

    const CliRun run = import(sorted, {u"--update"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Address and ShortCheck are read as one text, so the test also fails if the right values end
    // up paired with the wrong twin.
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT URL || ' ' || ShortCheck FROM Pellora "
                               u"WHERE Name = 'Twin' ORDER BY rowid"_s),
              (QVariantList{u"twin.example/1 one"_s, u"twin.example/2 two changed"_s}));
    EXPECT_EQ(rowids(), rowidsBefore);
    EXPECT_EQ(historyRows(), historyBefore);
}

// With one twin in the file, matching by position would give the row to the first record, change
// its address and remove the second. The record of twin.example/2 has to survive under its own
// rowid.
TEST_F(ImportUpdate, PruneRemovesTheTwinTheFileLeavesOutAndNotItsSibling)
{
    const QByteArray oneTwin = "Name,URL,ShortCheck\r\n"
                               "Acme,acme.example,link\r\n"
                               "Twin,twin.example/2,two\r\n"
                               "Gone,gone.example,g\r\n";
    const CliRun dry = import(oneTwin, {u"--update"_s, u"--prune"_s, u"--dry-run"_s});
    // The first of a name is printed without a number, so "remove: Twin" means the record of
    // twin.example/1.
    EXPECT_EQ(dry.out,
              QByteArray("remove: Twin\nWould add 0 partners, change 0, leave 3 "
                         "unchanged and remove 1; nothing was changed (dry run)\n"));

    const CliRun run = import(oneTwin, {u"--update"_s, u"--prune"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The list expected has one entry, the rowid of the second twin: index 0 is Acme and index 1
    // the first twin. A twin removed and added again under the same address would show here.
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT rowid, URL FROM Pellora WHERE Name = 'Twin'"_s),
              QVariantList{rowidsBefore.at(2)});
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT URL FROM Pellora WHERE Name = 'Twin'"_s),
              QVariantList{u"twin.example/2"_s});
}

// A file without rows names no partner, so pruning by it would empty the table. It is more likely
// a failed save than a wish, and the import refuses it with exit code 2.
TEST_F(ImportUpdate, PruneWithAFileOfNoRowsIsRefusedAndChangesNothing)
{
    const QByteArray before = folder.readFile(TableFile::fileName());
    // Once a header alone, and once with a row of empty cells and a blank line after it. Both are
    // skipped as empty rows, so they must not count as partners that make the file fit for
    // pruning.
    for (const QByteArray& empty :
         {QByteArray("Name,URL,ShortCheck\r\n"), QByteArray("Name,URL,ShortCheck\r\n,,\r\n\r\n")}) {
        const CliRun run = import(empty, {u"--update"_s, u"--prune"_s});
        EXPECT_EQ(run.exitCode, 2) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("the file has no partner rows: --prune would remove every "
                                     "partner; nothing was changed"))
                << run.err.toStdString();
        EXPECT_EQ(folder.readFile(TableFile::fileName()), before);
    }
}

// A name typed in another case, with blanks around it or doubled, a no-break space or its
// accents composed otherwise is the partner it names: the partner keeps its name, its record
// and its history, and prune removes nothing.
TEST_F(ImportUpdate, ANameThatDiffersOnlyInCaseOrBlanksIsThePartnerItNames)
{
    // A fifth partner whose name has accents and a blank, so it can be typed in all the ways
    // listed below.
    TableSql::exec(folder.path(), u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES (?, ?, ?)"_s,
                   {u"Café Müller"_s, u"cafe.example"_s, u"c"_s});
    // The history object is a temporary and is gone at the end of this statement, before the
    // import opens the same table.
    CheckHistory(folder.path(), CheckHistory::Mode::Write)
            .record({HistoryEntry{u"Café Müller"_s,
                                  QDateTime::currentDateTimeUtc(),
                                  StatusCode::BothFound,
                                  true,
                                  {},
                                  {}}});
    // Taken anew, since historyBefore and rowidsBefore from SetUp lack the partner added just now.
    const QStringList history = historyRows();
    const QVariantList rows = rowids();
    // The four files are imported one after another into the same table. Each expects the counts
    // of an untouched table, so a run that changed anything also spoils the next one.
    for (const QString& typed : {u"  Café Müller "_s, u"Café\u00a0Müller"_s, u"CAFÉ MÜLLER"_s,
                                 u"cafe\u0301  mu\u0308ller"_s}) {
        // The other four partners are listed as they are stored, so the typed name alone decides
        // whether --prune finds someone to remove.
        const QByteArray file = "Name,URL,ShortCheck\r\nAcme,acme.example,link\r\n"
                                "Twin,twin.example/1,one\r\nTwin,twin.example/2,two\r\n"
                                "Gone,gone.example,g\r\n"
                + typed.toUtf8() + ",cafe.example,c\r\n";
        const CliRun run = import(file, {u"--update"_s, u"--prune"_s});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Were the typed name taken for a new one, this would read "Added 1 partner" and "removed
        // 1". The other spelling is no change either. With --prune the number removed is printed
        // even when it is 0.
        EXPECT_EQ(run.out, QByteArray("Added 0 partners, changed 0, left 5 unchanged, removed 0\n"))
                << typed.toStdString();
        // The user is told in a warning that the name was matched to another spelling, as the file
        // and the table keep differing.
        EXPECT_TRUE(run.err.contains("taken for the partner 'Café Müller'"))
                << run.err.toStdString();
        EXPECT_EQ(rowids(), rows);
        // The partner is looked up by its address, as its name is what is being tested: it must
        // still be the stored spelling.
        EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Name FROM Pellora WHERE URL = ?"_s,
                                   {u"cafe.example"_s}),
                  QVariantList{u"Café Müller"_s});
        EXPECT_EQ(historyRows(), history);
    }
}

TEST_F(ImportUpdate, ANewNameWithAKnownPageAddressIsAskedAboutInADryRun)
{
    const CliRun dry = import("Name,URL,ShortCheck\r\nAcme Inc,http://www.acme.example/,link\r\n",
                              {u"--update"_s, u"--dry-run"_s});
    // Acme and the other partners are in no row, so they count neither as changed nor as
    // unchanged, and without --prune they are not listed for removal.
    EXPECT_EQ(dry.out,
              QByteArray("add: Acme Inc (renamed? the partner 'Acme' has this page address)\n"
                         "Would add 1 partner, change 0, leave 0 unchanged; nothing was changed "
                         "(dry run)\n"));
}

namespace {
// The sample partners as the tool exported them (partners.csv), imported into a table, and
// the files the spreadsheets saved of them.
class SavedSpreadsheets : public ::testing::Test
{
protected:
    // A failed ASSERT here also skips the test body, so no test runs on a half-filled table.
    void SetUp() override
    {
        source.createTable();
        const CliRun run = CliRun::in(source.path(), {u"import"_s, fixture(u"partners.csv"_s)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The number ten comes back in the expected texts below, as in "Imported 10 partners" and
        // "left 10 unchanged", so a partner added to partners.csv changes those too.
        ASSERT_EQ(partners(source.path()).size(), 10);
    }

    // Gives the path of a stored file and reads from that folder only. Files written during a test
    // go to a TestFolder.
    static QString fixture(const QString& name) { return QDir(kSpreadsheets).filePath(name); }

    // Imports file into a new table and returns what the import printed.
    CliRun importCopy(const QString& file)
    {
        // The table is created here and not in SetUp, so a test calls this once. Tests that go
        // through several files make a new folder for each.
        copy.createTable();
        return CliRun::in(copy.path(), {u"import"_s, file});
    }

    // The field of every partner in name order.
    static QStringList column(const QList<QStringList>& partners, int field)
    {
        // The field is a position in the texts that partners() returns, given as a value of the
        // enum Field. It has to be within the row, as at() does not check for the caller.
        QStringList values;
        for (const QStringList& partner : partners)
            values.append(partner.at(field));
        return values;
    }

    // The reference the saved files are compared with. The update tests also import into it, so
    // they read the values they want kept before the import.
    TestFolder source;
    // Stays empty until importCopy() makes its table.
    TestFolder copy;
};

// Positions in a row of partners(), so the order has to follow the table's columns. Unscoped, so a
// value passes as the int that column() takes. The table's last two columns, MyPage and
// AgreedUntil, have no entry because no test picks them.
enum Field {
    Name,
    Url,
    ShortCheck,
    LongCheck,
    ContactName,
    ContactCompany,
    Contactemail,
    ContactPhone,
    Added,
    LastFound
};
} // namespace

// These two files were saved with quoted fields kept as text, so nothing was computed or rounded
// and all fields can be compared, the phone numbers included.
TEST_F(SavedSpreadsheets, CalcWithQuotedFieldsAsTextGivesBackEveryPartner)
{
    for (const QString& file : {u"calc-quoted-as-text.csv"_s, u"calc-tabs.csv"_s}) {
        // A new table for each file, so the partners of the first do not mix with those of the
        // second.
        TestFolder target;
        target.createTable();
        const CliRun run = CliRun::in(target.path(), {u"import"_s, fixture(file)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        EXPECT_EQ(partners(target.path()), partners(source.path())) << file.toStdString();
    }
}

TEST_F(SavedSpreadsheets, CalcWithItsDefaultsKeepsACellTheExportProtectedAsText)
{
    // The export writes the name "=Equal Links=" as "'=Equal Links=", which Calc keeps as text.
    const CliRun run = importCopy(fixture(u"calc-defaults.csv"_s));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QList<QStringList> imported = partners(copy.path());
    // Names alone are compared, since with its defaults Calc does change phone numbers in this
    // file. The check after it makes sure the name with the equals signs is really among the
    // samples.
    EXPECT_EQ(column(imported, Name), column(partners(source.path()), Name));
    EXPECT_TRUE(column(imported, Name).contains(u"=Equal Links="_s));
}

TEST_F(SavedSpreadsheets, CalcWithItsDefaultsTakesANameForAFormulaWhichIsWarnedOf)
{
    // Another program's file, in which nothing kept "=Equal Links=" from being computed.
    const CliRun run = importCopy(fixture(u"calc-defaults-unprotected.csv"_s));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err,
              QByteArray("quorvane-cli: warning: line 2: column 1 (Name): 'Err:509' is a "
                         "spreadsheet's error value, not the text; the spreadsheet took "
                         "the cell for a formula\n"));
    const QList<QStringList> imported = partners(copy.path());
    ASSERT_EQ(imported.size(), 10);
    // What Calc made of the numbers is not the import's to mend: leading zeros and plus signs
    // are gone, a long number is rounded.
    EXPECT_TRUE(column(imported, ContactPhone).contains(u"30123456"_s));
    // These were 030123456 and 12345678901234567 in the sample. A plain import has no older value
    // to hold them against, so it stores what the file says and gives no warning.
    EXPECT_TRUE(column(imported, ContactPhone).contains(u"1.23456789012346E+016"_s));
    // The name Calc computed sorts elsewhere; the dates are the same.
    QStringList dates = column(imported, Added);
    QStringList original = column(partners(source.path()), Added);
    dates.sort();
    original.sort();
    // Sorted lists show that no date was lost or altered, but not that each still belongs to its
    // partner.
    EXPECT_EQ(dates, original);
}

// An update from what Calc or Gnumeric saved with their defaults keeps the digits they changed
// (leading zeros dropped, a long number in exponent form, a number taken for a date), naming
// partner, field and both values.
TEST_F(SavedSpreadsheets, AnUpdateFromASavedSpreadsheetKeepsTheNumbersItChangedAndSaysSo)
{
    // Each warning is searched for anywhere in standard error, so their order and further warnings
    // do not matter. The second file repeats two of the numbers in the forms Gnumeric gives them,
    // such as 2026/01/02 where Calc has 01/02/26.
    const struct {
        QString file;
        QList<QByteArray> warnings;
    } saved[] = {
            {u"calc-defaults.csv"_s,
             {"line 3: Big Number Ltd: ContactPhone is '1.23456789012346E+016' in the file, what a "
              "spreadsheet makes of '12345678901234567' (the number turned to exponent form); kept "
              "'12345678901234567'",
              "line 4: Café Müller, Straße: ContactPhone is '30123456' in the file, what a "
              "spreadsheet makes of '030123456' (leading zeros dropped); kept '030123456'",
              "ContactPhone is '7' in the file, what a spreadsheet makes of ' 007 ' (leading zeros "
              "dropped)",
              "ContactPhone is '01/02/26' in the file, what a spreadsheet makes of '1/2' (turned "
              "into a date)"}},
            {u"gnumeric-defaults.csv"_s,
             {"ContactPhone is '30123456' in the file, what a spreadsheet makes of '030123456'",
              "ContactPhone is '2026/01/02' in the file, what a spreadsheet makes of '1/2' "
              "(turned into a date)"}},
    };
    // Read before the loop, as the updates below run on source itself.
    const QStringList phones = column(partners(source.path()), ContactPhone);
    for (const auto& file : saved) {
        // The second file meets the table as the first update left it, which is why the phones are
        // compared inside the loop and not once after it.
        const CliRun run
                = CliRun::in(source.path(), {u"import"_s, u"--update"_s, fixture(file.file)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        for (const QByteArray& warning : file.warnings)
            EXPECT_TRUE(run.err.contains(warning))
                    << file.file.toStdString() << ": " << run.err.toStdString();
        EXPECT_EQ(column(partners(source.path()), ContactPhone), phones) << file.file.toStdString();
    }
}

// Whatever Calc and Gnumeric saved of the export, with their defaults or not, an update from it
// changes no partner: the numbers they changed are kept, and the line ends of a cell are no
// change.
TEST_F(SavedSpreadsheets, AnUpdateFromWhatASpreadsheetSavedChangesNothing)
{
    // An update that finds no change must not write to the table at all, so the file stays the
    // same byte for byte even after five imports.
    const QByteArray before = source.readFile(TableFile::fileName());
    for (const QString& file :
         {u"calc-defaults.csv"_s, u"calc-quoted-as-text.csv"_s, u"calc-tabs.csv"_s,
          u"gnumeric-defaults.csv"_s, u"gnumeric-semicolons.csv"_s}) {
        const CliRun run = CliRun::in(source.path(), {u"import"_s, u"--update"_s, fixture(file)});
        ASSERT_EQ(run.exitCode, 0) << file.toStdString() << ": " << run.err.toStdString();
        // Only the beginning is compared: for some of these files the line goes on with the
        // separator that was found.
        EXPECT_TRUE(run.out.startsWith("Added 0 partners, changed 0, left 10 unchanged"))
                << file.toStdString() << ": " << run.out.toStdString();
    }
    EXPECT_EQ(source.readFile(TableFile::fileName()), before);
}

TEST_F(SavedSpreadsheets, CalcReadingUtf8AsWindows1252IsWarnedOfCellByCell)
{
    const CliRun run = importCopy(fixture(u"calc-windows-1252-semicolons.csv"_s));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("Imported 10 partners (columns separated by semicolons)\n"));
    const QList<QByteArray> warnings = linesOf(run.err);
    int garbledNames = 0;
    for (const QByteArray& warning : warnings) {
        EXPECT_TRUE(warning.contains("looks like UTF-8 text read as Windows-1252")
                    || warning.contains("'Err:509' is a spreadsheet's error value"))
                << warning.toStdString();
        // Adds 1 for a warning that is about both the Name column and the encoding. The second
        // condition is needed because "Err:509" is warned of in the Name column too.
        garbledNames += warning.contains(": column 1 (Name): ") && warning.contains("Windows-1252");
    }
    // Every name beyond ASCII came back garbled, and each is named.
    int wideNames = 0;
    // Counts the names with at least one character above 0x7F. UTF-8 writes such a character in
    // several bytes, which Windows-1252 shows as several letters, while ASCII looks the same in
    // both.
    for (const QString& name : column(partners(source.path()), Name))
        wideNames += std::any_of(name.begin(), name.end(),
                                 [](QChar c) { return c.unicode() > 0x7F; });
    EXPECT_EQ(garbledNames, wideNames);
    // A fixed number besides the comparison, because 0 garbled names would also equal 0 wide ones
    // if the samples lost their accents.
    EXPECT_EQ(wideNames, 6);
}

TEST_F(SavedSpreadsheets, GnumericsDatesWithSlashesAndItsSemicolonsAreRead)
{
    const QList<QStringList> original = partners(source.path());
    for (const QString& file : {u"gnumeric-defaults.csv"_s, u"gnumeric-semicolons.csv"_s}) {
        TestFolder target;
        target.createTable();
        const CliRun run = CliRun::in(target.path(), {u"import"_s, fixture(file)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        const QList<QStringList> imported = partners(target.path());
        // ContactPhone is left out because Gnumeric changes numbers on its own, for example
        // 030123456 to 30123456. The dates must match although the file writes them with slashes.
        for (const Field field : {Name, Url, ShortCheck, LongCheck, Added, LastFound})
            EXPECT_EQ(column(imported, field), column(original, field))
                    << file.toStdString() << " field " << int(field);
    }
}

namespace {
// Runs a spreadsheet program with a home folder of its own; false when it did not end well.
bool runProgram(const QString& program, const QStringList& arguments, const QString& home)
{
    QProcess process;
    // Starts from the environment of the test, so the program still finds its PATH and libraries,
    // and replaces HOME alone. Settings looked up there then come from the test's folder and not
    // from the user's, which could change the outcome.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home);
    process.setProcessEnvironment(environment);
    // A failed start is not reported here. It shows below, where waitForFinished() returns false,
    // as it does after the five minutes have passed. The destructor of QProcess then kills a
    // program that still runs.
    process.start(program, arguments);
    // Only a bound against a hang: a conversion takes seconds.
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
}
} // namespace

TEST_F(SavedSpreadsheets, WhatCalcItselfSavesOfTheToolsExportComesBackWhole)
{
    // Empty when the program is not in the PATH, and the test is then skipped and not failed.
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice Calc (libreoffice-calc-nogui) is not installed; the saved "
                        "copies of its files are tested instead";
    TestFolder work;
    // The export goes to a folder of its own, which also serves the spreadsheet as its home.
    ASSERT_EQ(CliRun::in(source.path(), {u"export"_s, work.filePath(u"partners.csv"_s)}).exitCode,
              0);
    // The first numbers are character codes: the file is read with commas (44) and quotes (34) and
    // saved with semicolons (59). The "true" at the end has Calc take quoted fields as text,
    // without which it would compute "=Equal Links=" or round long numbers. The saved file keeps
    // its name and lands in the folder given with --outdir.
    ASSERT_TRUE(
            runProgram(soffice,
                       {u"--headless"_s, u"--infilter=CSV:44,34,76,1,,0,true"_s, u"--convert-to"_s,
                        u"csv:Text - txt - csv (StarCalc):59,34,76,1,,0,true"_s, u"--outdir"_s,
                        work.filePath(u"out"_s), work.filePath(u"partners.csv"_s)},
                       work.path()));
    const CliRun run = importCopy(work.filePath(u"out/partners.csv"_s));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("Imported 10 partners (columns separated by semicolons)\n"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // All fields of all partners are compared, which holds because the cells were taken as text on
    // the way.
    EXPECT_EQ(partners(copy.path()), partners(source.path()));
}

TEST_F(SavedSpreadsheets, WhatGnumericItselfSavesOfTheToolsExportIsRead)
{
    const QString ssconvert = QStandardPaths::findExecutable(u"ssconvert"_s);
    if (ssconvert.isEmpty())
        GTEST_SKIP() << "Gnumeric's ssconvert (gnumeric) is not installed; the saved copies of "
                        "its files are tested instead";
    TestFolder work;
    ASSERT_EQ(CliRun::in(source.path(), {u"export"_s, work.filePath(u"partners.csv"_s)}).exitCode,
              0);
    // Called with no options, so this is what Gnumeric does by default, the type of both files
    // being told by their ending.
    ASSERT_TRUE(runProgram(ssconvert,
                           {work.filePath(u"partners.csv"_s), work.filePath(u"saved.csv"_s)},
                           work.path()));
    const CliRun run = importCopy(work.filePath(u"saved.csv"_s));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // The fields are compared one by one to leave out the phone numbers, which Gnumeric's defaults
    // alter.
    const QList<QStringList> imported = partners(copy.path());
    for (const Field field : {Name, Url, ShortCheck, LongCheck, Added, LastFound})
        EXPECT_EQ(column(imported, field), column(partners(source.path()), field))
                << "field " << int(field);
}

// The two kinds of warning are limited differently. A cut loses text, so all 150 are listed.
// Garbled cells are listed up to 100 and the rest are given as a number, 150 - 100 = 50.
TEST(ImportWarnings, EveryCutIsListedAndGarbledCellsBeyondAHundredAreCounted)
{
    TestFolder folder;
    folder.createTable();
    QByteArray csv = "Name,URL,ShortCheck\r\n";
    // Each row gives one warning of either kind: the name is garbled, and the ShortCheck of 256
    // characters is one longer than its field. The row number keeps the names apart, so no two
    // rows are twins.
    for (int row = 0; row < 150; ++row)
        csv += "CafÃ© " + QByteArray::number(row) + ",a.example," + QByteArray(256, 's') + "\r\n";
    folder.writeFile(u"in.csv"_s, csv);
    const CliRun run = CliRun::in(folder.path(),
                                  {u"import"_s, u"--cut-long"_s, folder.filePath(u"in.csv"_s)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("Imported 150 partners\n"));
    const QList<QByteArray> warnings = linesOf(run.err);
    // The text is the same for all rows but for the line number, so the matches are counted
    // instead of compared with a list.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const QByteArray& line) {
                                return line.contains("(ShortCheck) cut from 256 to 255 characters");
                            }),
              150);
    // The closing total does not contain "Windows-1252" and so is not counted among the hundred.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const QByteArray& line) { return line.contains("Windows-1252"); }),
              100);
    // The total has to be the last line, after the warnings it sums up, and it names no line of
    // the file.
    EXPECT_EQ(warnings.last(),
              QByteArray("quorvane-cli: warning: 50 more cells look garbled like these"));
}

// The same promise as for the stored copy calc-defaults.csv, tested with the Calc installed here,
// whose defaults may treat numbers in another way.
TEST_F(SavedSpreadsheets, WhatCalcSavesWithItsDefaultsDoesNotChangeTheNumbersOnUpdate)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice Calc (libreoffice-calc-nogui) is not installed; the saved "
                        "copy calc-defaults.csv is tested instead";
    TestFolder work;
    ASSERT_EQ(CliRun::in(source.path(), {u"export"_s, work.filePath(u"partners.csv"_s)}).exitCode,
              0);
    // Without the "true" of the earlier test, so Calc reads the cells as it does by default and
    // turns 030123456 into a number.
    ASSERT_TRUE(runProgram(soffice,
                           {u"--headless"_s, u"--infilter=CSV:44,34,76,1"_s, u"--convert-to"_s,
                            u"csv:Text - txt - csv (StarCalc):44,34,76,1"_s, u"--outdir"_s,
                            work.filePath(u"out"_s), work.filePath(u"partners.csv"_s)},
                           work.path()));
    // Taken before the update, which runs on source and would otherwise be compared with its own
    // outcome.
    const QStringList phones = column(partners(source.path()), ContactPhone);
    const CliRun run = CliRun::in(
            source.path(), {u"import"_s, u"--update"_s, work.filePath(u"out/partners.csv"_s)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Looks for the table's value in the message, not for what Calc made of it. It also proves
    // that Calc did change the number, without which the comparison below would show nothing.
    EXPECT_TRUE(run.err.contains("what a spreadsheet makes of '030123456'"))
            << run.err.toStdString();
    EXPECT_EQ(column(partners(source.path()), ContactPhone), phones);
}

// As with Calc above, but Gnumeric turns numbers and dates into forms of its own, so the import
// has to recognise those as well.
TEST_F(SavedSpreadsheets, WhatGnumericSavesWithItsDefaultsDoesNotChangeTheNumbersOnUpdate)
{
    const QString ssconvert = QStandardPaths::findExecutable(u"ssconvert"_s);
    if (ssconvert.isEmpty())
        GTEST_SKIP() << "Gnumeric's ssconvert (gnumeric) is not installed; the saved copy "
                        "gnumeric-defaults.csv is tested instead";
    TestFolder work;
    ASSERT_EQ(CliRun::in(source.path(), {u"export"_s, work.filePath(u"partners.csv"_s)}).exitCode,
              0);
    ASSERT_TRUE(runProgram(ssconvert,
                           {work.filePath(u"partners.csv"_s), work.filePath(u"saved.csv"_s)},
                           work.path()));
    const QStringList phones = column(partners(source.path()), ContactPhone);
    // Imports into source and not into a copy: the digits can be kept only where the partner with
    // the old value is already in the table.
    const CliRun run = CliRun::in(source.path(),
                                  {u"import"_s, u"--update"_s, work.filePath(u"saved.csv"_s)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("what a spreadsheet makes of '030123456'"))
            << run.err.toStdString();
    // All phone numbers are compared, not just the one named in the warning, so a number replaced
    // in silence fails the test too.
    EXPECT_EQ(column(partners(source.path()), ContactPhone), phones);
}
