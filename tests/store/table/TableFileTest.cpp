/*
 * These tests drive the partner table's file on SQLite: creation, repair, optimizing, opening, and
 * the permissions and links on disk. Each one builds a file in a temporary folder, often damaging
 * it by hand through raw SQL or bytes, and then calls the maintenance, the table or the import and
 * export on it. The result is read back through separate queries, the file's bytes or size, or the
 * captured log. A recurring pattern is that the lower-level repair or optimize throws a QvError,
 * while the maintenance swallows it, logs it and leaves an unusable file as it found it.
 */
#include "store/table/TableFile.h"
#include "store/csv/PartnerCsv.h"
#include "store/csv/PartnerImport.h"
#include "store/history/TableSetup.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "support/CapturedMessages.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"
#include "text/QvError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
// INDEXED BY makes SQLite use Nameidx or refuse the statement, so a wrong index shows up as a miss
// instead of being hidden by a scan of the table. An empty text means not found.
QString nameFoundThroughIndex(const QString& folder, const QString& name)
{
    const QVariantList rows = TableSql::column(
            folder, u"SELECT Name FROM Pellora INDEXED BY Nameidx WHERE Name = ?"_s, {name});
    return rows.isEmpty() ? QString() : rows.first().toString();
}

// Catches QvError alone, so another exception still fails the test. An action that succeeds gives
// "no error", which makes a failed comparison with an expected message easy to read.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const QvError& error) {
        return error.message();
    }
    return u"no error"_s;
}

const QString kMaintenanceLog = u"quorvane.maintenance"_s;
} // namespace

TEST(TableFile, CreateMakesAnEmptyTableAndRefusesAnExistingOne)
{
    TestFolder folder;
    TableSetup::create(folder.path());
    EXPECT_TRUE(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora"_s).first().toInt()
                == 0);
    // With a record in it the file differs from a newly created one, so the byte comparison below
    // would notice a table made afresh over it.
    TableSql::addPartner(folder.path(), u"Kept"_s);
    const QByteArray before = folder.readFile(u"Pellora.db"_s);
    EXPECT_THROW(TableSetup::create(folder.path()), QvError);
    EXPECT_EQ(folder.readFile(u"Pellora.db"_s), before);
}

TEST(TableFile, MaintenanceRebuildsAnIndexThatDisagreesWithTheData)
{
    TestFolder folder;
    folder.createTable();
    // A second index over the same rows gives Nameidx a well-formed tree to be pointed at, whose
    // keys are nevertheless the wrong ones.
    TableSql::exec(folder.path(), u"CREATE INDEX Urlidx ON Pellora (URL)"_s);
    TableSql::addPartner(folder.path(), u"alpha"_s, u"zulu.example"_s);
    TableSql::addPartner(folder.path(), u"bravo"_s, u"yankee.example"_s);
    {
        // Swap the two indexes' storage, so Nameidx holds URL keys: lookups by name now miss.
        SqlConnection connection(TableFile::path(folder.path()));
        // The order matters for reading the two rows: Nameidx comes first, Urlidx second.
        QSqlQuery roots = connection.exec(
                u"SELECT name, rootpage FROM sqlite_master WHERE name IN ('Nameidx', 'Urlidx') ORDER BY name"_s);
        roots.next();
        const int nameRoot = roots.value(1).toInt();
        roots.next();
        const int urlRoot = roots.value(1).toInt();
        // Ends the SELECT, so that no open read on the schema table is left while the next
        // statements change it.
        roots.finish();
        // SQLite rejects direct writes to sqlite_master without this. The setting belongs to this
        // connection and goes with it at the end of the block.
        connection.exec(u"PRAGMA writable_schema = ON"_s);
        connection.exec(u"UPDATE sqlite_master SET rootpage = ? WHERE name = 'Nameidx'"_s,
                        {urlRoot});
        connection.exec(u"UPDATE sqlite_master SET rootpage = ? WHERE name = 'Urlidx'"_s,
                        {nameRoot});
    }
    // Proves that the damage took hold: searching for "alpha" among "yankee.example" and
    // "zulu.example" finds nothing. Without this check the test could pass on a healthy index.
    ASSERT_TRUE(nameFoundThroughIndex(folder.path(), u"alpha"_s).isEmpty());

    TableSetup::maintain(folder.path());

    EXPECT_EQ(nameFoundThroughIndex(folder.path(), u"alpha"_s), u"alpha"_s);
    // The check gives the single row "ok" only when it finds no fault, so it covers Urlidx as well
    // as the index looked up above.
    EXPECT_EQ(TableSql::column(folder.path(), u"PRAGMA integrity_check"_s).first().toString(),
              u"ok"_s);
}

// A table made from the schema alone, without the automatic vacuum the program's own
// tables have: the maintenance must give its deleted space back by itself.
void createPlainTable(const QString& folder)
{
    QFile schema(QStringLiteral(QV_SOURCE_SHARE_DIR) + u"/Pellora.sql"_s);
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    QString code;
    // Comment lines go before the code is split, since a semicolon in one would cut a statement in
    // two. The split is at every semicolon, so the schema's statements must have none inside them.
    for (const QString& line : QString::fromUtf8(schema.readAll()).split(u'\n')) {
        if (!line.trimmed().startsWith(u"--"_s))
            code += line + u'\n';
    }
    SqlConnection connection(TableFile::path(folder), SqlConnection::Mode::Create);
    for (const QString& statement : code.split(u';')) {
        if (!statement.trimmed().isEmpty())
            connection.exec(statement);
    }
}

TEST(TableFile, NewTablesGiveDeletedSpaceBackAtOnce)
{
    TestFolder folder;
    folder.createTable();
    // A hundred records of 4000 characters each make the long text dominate the file's size, so
    // deleting half of them must show clearly in it.
    for (int i = 0; i < 100; ++i)
        TableSql::addPartner(folder.path(), u"p%1"_s.arg(i), u"u"_s, u"s"_s, QString(4000, u'x'));
    const qint64 full = QFileInfo(folder.filePath(u"Pellora.db"_s)).size();
    TableSql::exec(folder.path(), u"DELETE FROM Pellora WHERE rowid % 2 = 0"_s);
    // No maintenance runs in between: the delete itself has to shrink the file. Half the data
    // remains, and the limit of two thirds leaves room for the pages that do not shrink.
    EXPECT_LT(QFileInfo(folder.filePath(u"Pellora.db"_s)).size(), full * 2 / 3);
}

TEST(TableFile, MaintenanceGivesBackDeletedSpaceAndStoresRecordsInNameOrder)
{
    TestFolder folder;
    createPlainTable(folder.path());
    const QString filler(4000, u'x');
    // Names are added backwards, from "partner 199" for i = 0 to "partner 000" for i = 199, so the
    // stored order starts out opposite to the name order. Padding to three digits makes the order
    // of the texts that of the numbers.
    for (int i = 0; i < 200; ++i)
        TableSql::addPartner(folder.path(), u"partner %1"_s.arg(199 - i, 3, 10, QChar(u'0')),
                             u"u"_s, u"s"_s, filler);
    // Removes every other record, which leaves 100 of the 200 and gaps throughout the file.
    TableSql::exec(folder.path(), u"DELETE FROM Pellora WHERE rowid % 2 = 0"_s);
    const qint64 sizeBefore = QFileInfo(folder.filePath(u"Pellora.db"_s)).size();

    TableSetup::maintain(folder.path());

    EXPECT_LT(QFileInfo(folder.filePath(u"Pellora.db"_s)).size(), sizeBefore * 2 / 3);
    QStringList stored = TableSql::namesInStoredOrder(folder.path());
    ASSERT_EQ(stored.size(), 100);
    QStringList sorted = stored;
    sorted.sort();
    EXPECT_EQ(stored, sorted);
    // Counts the records whose long text is still whole, as moving them into name order must not
    // lose or cut any content.
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora WHERE LongCheck = ?"_s,
                               {filler})
                      .first()
                      .toInt(),
              100);
}

TEST(TableFile, FailingRepairSkipsTheOptimizeSilentlyAndTheTableStillOpens)
{
    TestFolder folder;
    folder.createTable();
    // Stored against the name order on purpose, so that an optimize would be visible as a swap of
    // the two.
    TableSql::addPartner(folder.path(), u"zulu"_s);
    TableSql::addPartner(folder.path(), u"alpha"_s);
    // Pages that no table owns any more: damage a rebuild of the indexes does not mend.
    TableSql::exec(folder.path(), u"CREATE TABLE junk (x)"_s);
    // The recursive query yields the numbers 1 to 300, one row of 1000 random bytes for each,
    // which spreads the junk over many pages.
    TableSql::exec(folder.path(),
                   u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                   u"INSERT INTO junk SELECT randomblob(1000) FROM n"_s);
    {
        SqlConnection connection(TableFile::path(folder.path()));
        connection.exec(u"PRAGMA writable_schema = ON"_s);
        connection.exec(u"DELETE FROM sqlite_master WHERE name = 'junk'"_s);
    }
    // Shows that this damage really defeats the repair; the silence of the maintenance below then
    // comes from dropping the error, not from having none.
    EXPECT_THROW(TableFile::repair(folder.path()), QvError);

    EXPECT_NO_THROW(TableSetup::maintain(folder.path()));

    // Not optimized: the records keep their stored order.
    EXPECT_EQ(TableSql::namesInStoredOrder(folder.path()), QStringList({u"zulu"_s, u"alpha"_s}));
    PartnerTable table(folder.path());
    table.open();
    EXPECT_EQ(table.recordCount(), 2);
    // The first record shown is alpha although zulu is stored first: the table's order comes from
    // the names, not from the storage.
    EXPECT_EQ(table.fieldByName(u"Name"_s).text(), u"alpha"_s);
}

TEST(TableFile, DamagedFilesFailToOpenWithTheEnginesMessage)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Neither case is a file of zero length, because SQLite takes that for a valid empty database.
    const Case cases[] = {
            {"not a database", QByteArray("this is a text file, not a table\n").repeated(200)},
            {"zero-filled", QByteArray(8192, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        folder.writeFile(u"Pellora.db"_s, c.bytes);
        EXPECT_NO_THROW(TableSetup::maintain(folder.path()));
        PartnerTable table(folder.path());
        try {
            table.open();
            // Reached only if the open did not throw. FAIL records the failure and returns from
            // the test, so the checks after it are skipped.
            FAIL() << "opened";
        } catch (const QvError& error) {
            EXPECT_FALSE(error.message().isEmpty());
        }
        EXPECT_FALSE(table.isActive());
        // Covers both the maintenance and the attempt to open: neither may write to a file it
        // cannot read.
        EXPECT_EQ(folder.readFile(u"Pellora.db"_s), c.bytes);
    }
}

TEST(TableFile, TruncatedFileNeverCrashesAndIsLeftAsItWas)
{
    TestFolder folder;
    folder.createTable();
    for (int i = 0; i < 300; ++i)
        TableSql::addPartner(folder.path(), u"p%1"_s.arg(i), u"u"_s, u"s"_s, QString(500, u'y'));
    QByteArray bytes = folder.readFile(u"Pellora.db"_s);
    // The first half keeps the database header and the early pages, so the damage may come to
    // light only when a later page is needed.
    bytes.truncate(bytes.size() / 2);
    folder.writeFile(u"Pellora.db"_s, bytes);

    TableSetup::maintain(folder.path());
    PartnerTable table(folder.path());
    try {
        table.open();
        // Visits every record, since an open that succeeds does not prove that the rest can be
        // read.
        for (table.first(); !table.eof(); table.next())
            table.fieldByName(u"Name"_s).text();
    } catch (const QvError&) {
        // Either outcome is fine; what matters is no crash and no further damage.
    }
    EXPECT_EQ(folder.readFile(u"Pellora.db"_s), bytes);
}

TEST(TableFile, MissingFileIsNotCreated)
{
    TestFolder folder;
    TableSetup::maintain(folder.path());
    PartnerTable table(folder.path());
    // SQLite's usual way of opening creates a missing file, so the error has to come before that;
    // the next line checks that no empty file was left behind.
    EXPECT_THROW(table.open(), QvError);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"Pellora.db"_s)));
}

TEST(TableFile, EveryUseOfAMissingFileNamesItTheSameWay)
{
    TestFolder folder;
    const QString expected = u"Table Pellora does not exist: %1 is missing"_s.arg(
            QDir::toNativeSeparators(folder.filePath(u"Pellora.db"_s)));
    PartnerTable table(folder.path());
    EXPECT_EQ(errorOf([&] { table.open(); }), expected);
    EXPECT_EQ(errorOf([&] { TableFile::repair(folder.path()); }), expected);
    EXPECT_EQ(errorOf([&] { TableFile::optimize(folder.path()); }), expected);
    // The CSV is well formed, with a header and one record, so the missing table is the only thing
    // the import can complain about.
    EXPECT_EQ(errorOf([&] {
                  QBuffer csv;
                  csv.setData("Name,URL,ShortCheck\r\na,a,a\r\n");
                  csv.open(QIODevice::ReadOnly);
                  PartnerImport(folder.path(), {}).read(csv);
              }),
              expected);
    EXPECT_EQ(errorOf([&] { PartnerCsv::exportFrom(folder.path()); }), expected);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"Pellora.db"_s)));
}

TEST(TableFile, AFileWithoutTheTableIsNamedInTheError)
{
    TestFolder folder;
    {
        // A sound database that merely lacks the table. It gets a wording of its own, distinct
        // from that of a missing file.
        SqlConnection connection(TableFile::path(folder.path()), SqlConnection::Mode::Create);
        connection.exec(u"CREATE TABLE Other (Name TEXT)"_s);
    }
    const QString expected = u"Table Pellora does not exist in %1"_s.arg(
            QDir::toNativeSeparators(folder.filePath(u"Pellora.db"_s)));
    PartnerTable table(folder.path());
    EXPECT_EQ(errorOf([&] { table.open(); }), expected);
    EXPECT_EQ(errorOf([&] { TableFile::optimize(folder.path()); }), expected);
    EXPECT_EQ(errorOf([&] {
                  QBuffer csv;
                  csv.setData("Name,URL,ShortCheck\r\na,a,a\r\n");
                  csv.open(QIODevice::ReadOnly);
                  PartnerImport(folder.path(), {}).read(csv);
              }),
              expected);
    EXPECT_EQ(errorOf([&] { PartnerCsv::exportFrom(folder.path()); }), expected);
}

TEST(TableFile, MaintenanceLogsEveryErrorItDrops)
{
    struct Case {
        const char* what;
        // Brings an empty folder into the state to be maintained; doing nothing is itself the case
        // of the missing file.
        std::function<void(const TestFolder&)> prepare;
    };
    const Case cases[] = {
            {"not a database",
             [](const TestFolder& folder) {
                 folder.writeFile(u"Pellora.db"_s, QByteArray(8192, 'x'));
             }},
            {"missing file", [](const TestFolder&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        c.prepare(folder);
        // The expected reason is taken from the repair on the same folder, so the test does not
        // depend on the engine's wording. The capture starts only afterwards and holds just what
        // the maintenance logs.
        const QString reason = errorOf([&] { TableFile::repair(folder.path()); });
        CapturedMessages log;

        EXPECT_NO_THROW(TableSetup::maintain(folder.path()));

        const QList<CapturedMessages::Message> messages = log.inCategory(kMaintenanceLog);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first().type, QtWarningMsg);
        EXPECT_EQ(messages.first().text,
                  u"Maintenance of %1 failed: %2"_s.arg(
                          QDir::toNativeSeparators(folder.filePath(u"Pellora.db"_s)), reason));
    }
}

TEST(TableFile, SuccessfulMaintenanceLogsNothing)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"zulu"_s);
    TableSql::addPartner(folder.path(), u"alpha"_s);
    CapturedMessages log;

    TableSetup::maintain(folder.path());

    // The changed order proves that the maintenance ran to its end, so the empty log does not come
    // from work that was skipped.
    EXPECT_EQ(TableSql::namesInStoredOrder(folder.path()), QStringList({u"alpha"_s, u"zulu"_s}));
    EXPECT_TRUE(log.inCategory(kMaintenanceLog).isEmpty());
}

TEST(TableFile, OptimizeKeepsTheTablesTriggersWithoutFiringThem)
{
    TestFolder folder;
    folder.createTable();
    TableSql::exec(folder.path(), u"CREATE TABLE changes (what TEXT)"_s);
    // After the C++ escapes and SQL's doubled quotes the trigger is named on "insert", with a
    // space and quotes in it. Code that puts the name into SQL unquoted would break on it.
    TableSql::exec(folder.path(),
                   u"CREATE TRIGGER \"on \"\"insert\"\"\" AFTER INSERT ON Pellora "
                   u"BEGIN INSERT INTO changes VALUES ('insert'); END"_s);
    TableSql::exec(folder.path(),
                   u"CREATE TRIGGER on_delete AFTER DELETE ON Pellora "
                   u"BEGIN INSERT INTO changes VALUES ('delete'); END"_s);
    TableSql::addPartner(folder.path(), u"zulu"_s);
    TableSql::addPartner(folder.path(), u"alpha"_s);
    const QString countChanges = u"SELECT COUNT(*) FROM changes"_s;
    ASSERT_EQ(TableSql::column(folder.path(), countChanges).first().toInt(), 2);

    TableFile::optimize(folder.path());

    EXPECT_EQ(TableSql::namesInStoredOrder(folder.path()), QStringList({u"alpha"_s, u"zulu"_s}));
    // Still the two rows from the two additions. Had the rewriting of the records fired the
    // triggers, its inserts or deletes would have raised the count.
    EXPECT_EQ(TableSql::column(folder.path(), countChanges).first().toInt(), 2);
    // Names sort by their bytes: the capital P comes before the small o, and the space in on
    // "insert" before the underscore in on_delete.
    const QVariantList triggers = TableSql::column(
            folder.path(),
            u"SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"_s);
    // The user's two and the one that carries the check history over on a rename.
    EXPECT_EQ(triggers,
              QVariantList({u"PelloraRenameHistory"_s, u"on \"insert\""_s, u"on_delete"_s}));
    // One more addition must add exactly one row, which shows that the insert trigger still works
    // and exists once.
    TableSql::addPartner(folder.path(), u"mike"_s);
    EXPECT_EQ(TableSql::column(folder.path(), countChanges).first().toInt(), 3);
}

namespace {
// Sets the process's umask for one test.
class ScopedUmask
{
public:
    // The system call sets the new mask and returns the old one in a single step. The mask belongs
    // to the whole process, so it also affects files that other threads create meanwhile.
    explicit ScopedUmask(mode_t mask)
        : previous_(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(previous_); }
    // A copy would restore the old mask a second time, possibly over one set since.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// Looks at a link itself, not at its target, and keeps the permission bits without the file type.
// A failure gives 0, which matches none of the modes expected here, so a missing file fails the
// comparison.
mode_t modeOf(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class TableFileMode : public ::testing::TestWithParam<mode_t>
{ };
} // namespace

TEST_P(TableFileMode, TheTableAndItsJournalAreTheOwnersAloneWhateverTheUmask)
{
    TestFolder folder;
    // Declared after the folder, so the folder is made under the normal mask, and the mask is
    // restored before the folder is destroyed.
    const ScopedUmask mask(GetParam());
    TableSetup::create(folder.path());
    const QString file = TableFile::path(folder.path());
    // Under a mask of 0 nothing is taken away from the mode asked for, so 0600 has to come from
    // the creation itself; under 077 the mask alone would hide a wider one.
    EXPECT_EQ(modeOf(file), mode_t(0600));
    // The journal exists while a write is under way.
    SqlConnection connection(file);
    connection.transaction();
    connection.exec(u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES ('a', 'a', 'a')"_s);
    ASSERT_TRUE(QFileInfo::exists(file + u"-journal"_s));
    EXPECT_EQ(modeOf(file + u"-journal"_s), mode_t(0600));
    connection.commit();
}

INSTANTIATE_TEST_SUITE_P(Umasks, TableFileMode,
                         ::testing::Values(mode_t(0), mode_t(022), mode_t(077)),
                         [](const ::testing::TestParamInfo<mode_t>& instance) {
                             // Spells the mask in octal, three bits to a digit: 022 gives 0, 2 and
                             // 2, hence "Umask0022". Test names may hold only letters, digits and
                             // underscores.
                             return "Umask0" + std::to_string(instance.param >> 6)
                                     + std::to_string((instance.param >> 3) & 7)
                                     + std::to_string(instance.param & 7);
                         });

TEST(TableFile, AnExistingTablesModeIsLeftAlone)
{
    TestFolder folder;
    TableSetup::create(folder.path());
    const QString file = TableFile::path(folder.path());
    // Differs from the 0600 that creation gives, so an import or a maintenance that set the mode
    // again would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    QBuffer csv;
    csv.setData("Name,URL,ShortCheck\r\na,a,a\r\n");
    csv.open(QIODevice::ReadOnly);
    PartnerImport(folder.path(), {}).read(csv);
    TableSetup::maintain(folder.path());
    EXPECT_EQ(modeOf(file), mode_t(0644));
}

TEST(TableFile, ALinkToNothingIsNotFollowedToMakeTheTable)
{
    TestFolder folder;
    TestFolder elsewhere;
    const QString target = elsewhere.filePath(u"Pellora.db"_s);
    // The link's target lies in a folder that exists, so creating the file through the link would
    // be possible; only a deliberate check prevents it.
    ASSERT_TRUE(QFile::link(target, TableFile::path(folder.path())));
    EXPECT_EQ(errorOf([&] { TableSetup::create(folder.path()); }),
              u"%1 is a symbolic link to %2, which does not exist; no table is made through a "
              u"link: remove the link, or make the table where it points"_s.arg(
                      QDir::toNativeSeparators(TableFile::path(folder.path())), target));
    EXPECT_FALSE(QFileInfo::exists(target));
    // The existence check above follows links, while this one looks at the link itself: it must be
    // neither replaced nor removed.
    EXPECT_TRUE(QFileInfo(TableFile::path(folder.path())).isSymLink());
}
