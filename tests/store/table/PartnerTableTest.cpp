#include "store/table/PartnerTable.h"
#include "store/table/TableHeld.h"
#include "support/EngineFolder.h"
#include "support/QtPrinters.h"
#include "support/TableLock.h"
#include "support/TableSql.h"
#include "text/QvError.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
using Engine = EngineFolder::Engine;

// A table with event counters, on a fresh folder whose table lives on the engine given.
class PartnerTableFixture
{
protected:
    explicit PartnerTableFixture(Engine engine)
        : folder(engine)
    {
    }

    void setUp()
    {
        folder.createTable();
        QObject::connect(&table, &PartnerTable::beforePost, [this] { ++beforePosts; });
        QObject::connect(&table, &PartnerTable::afterPost, [this] { ++afterPosts; });
        QObject::connect(&table, &PartnerTable::afterScroll, [this] { ++scrolls; });
        QObject::connect(&table, &PartnerTable::afterDelete, [this] { ++deletes; });
    }

    void openWith(const QStringList& names)
    {
        for (const QString& name : names)
            TableSql::addPartner(folder.path(), name);
        table.open();
    }

    QString name() { return table.fieldByName(u"Name"_s).text(); }

    EngineFolder folder;
    PartnerTable table{folder.path()};
    int beforePosts = 0;
    int afterPosts = 0;
    int scrolls = 0;
    int deletes = 0;
};

// What the table does on both engines alike.
class PartnerTableTest : public ::testing::TestWithParam<Engine>, public PartnerTableFixture
{
protected:
    PartnerTableTest()
        : PartnerTableFixture(GetParam())
    {
    }

    void SetUp() override
    {
        if (const QString why = EngineFolder::unavailable(GetParam()); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        setUp();
    }
};

// What only a table file shows: SQLite's own triggers, and rows written with SQLite's rowid.
class PartnerTableFileTest : public PartnerTableFixture, public ::testing::Test
{
protected:
    PartnerTableFileTest()
        : PartnerTableFixture(Engine::SQLite)
    {
    }

    void SetUp() override { setUp(); }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, PartnerTableTest,
                         ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const ::testing::TestParamInfo<Engine>& engine) {
                             return EngineFolder::nameOf(engine.param).toStdString();
                         });

TEST_P(PartnerTableTest, EmptyTableOpensAtItsEnd)
{
    table.open();
    EXPECT_TRUE(table.isActive());
    EXPECT_TRUE(table.isEmpty());
    table.first();
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(name(), QString());
    EXPECT_EQ(scrolls, 0);
}

TEST_P(PartnerTableTest, WalksInNameOrder)
{
    openWith({u"delta"_s, u"Alpha"_s, u"charlie"_s, u"bravo"_s});
    QStringList walked;
    for (table.first(); !table.eof(); table.next())
        walked.append(name());
    EXPECT_EQ(walked, QStringList({u"Alpha"_s, u"bravo"_s, u"charlie"_s, u"delta"_s}));
    EXPECT_EQ(name(), u"delta"_s); // the end test turns true after Next from the last record
}

TEST_P(PartnerTableTest, FindKeyThatMissesKeepsTheRecordAndFiresNoScroll)
{
    openWith({u"alpha"_s, u"bravo"_s});
    table.next();
    const int scrollsBefore = scrolls;
    EXPECT_FALSE(table.findKey(u"BRAVO"_s));
    EXPECT_EQ(name(), u"bravo"_s);
    EXPECT_EQ(scrolls, scrollsBefore);
    EXPECT_TRUE(table.findKey(u"alpha"_s));
    EXPECT_EQ(name(), u"alpha"_s);
    EXPECT_EQ(scrolls, scrollsBefore + 1);
}

TEST_P(PartnerTableTest, FindKeyPostsAModifiedEdit)
{
    openWith({u"alpha"_s, u"bravo"_s});
    table.edit();
    table.fieldByName(u"ContactName"_s).setText(u"Ann"_s);
    table.findKey(u"bravo"_s);
    EXPECT_EQ(beforePosts, 1);
    EXPECT_EQ(afterPosts, 1);
    EXPECT_EQ(table.state(), PartnerTable::State::Browse);
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT ContactName FROM Pellora WHERE Name = 'alpha'"_s)
                      .first(),
              u"Ann"_s);
}

TEST_P(PartnerTableTest, FindKeyCancelsAnUnmodifiedEdit)
{
    openWith({u"alpha"_s, u"bravo"_s});
    table.edit();
    table.findKey(u"bravo"_s);
    EXPECT_EQ(beforePosts, 0);
    EXPECT_EQ(afterPosts, 0);
    EXPECT_EQ(table.state(), PartnerTable::State::Browse);
    EXPECT_EQ(name(), u"bravo"_s);
}

TEST_P(PartnerTableTest, StringsAreCutToTheFieldSize)
{
    openWith({u"alpha"_s});
    table.edit();
    const PartnerField phone = table.fieldByName(u"ContactPhone"_s);
    ASSERT_EQ(phone.size(), 32);
    table.fieldByName(u"ContactPhone"_s).setText(QString(40, u'7'));
    // A character outside the basic plane is never split in two.
    table.fieldByName(u"ContactName"_s).setText(QString(63, u'a') + u"😀😀"_s);
    table.post();
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT ContactPhone FROM Pellora"_s)
                      .first()
                      .toString(),
              QString(32, u'7'));
    EXPECT_EQ(table.fieldByName(u"ContactName"_s).text(), QString(63, u'a') + u"😀"_s);
}

TEST_P(PartnerTableTest, MemoLinesRoundTrip)
{
    openWith({u"alpha"_s});
    table.edit();
    const QStringList lines = {u"<a href=\"http://x\">"_s, u""_s, u"  indented ü"_s};
    table.fieldByName(u"LongCheck"_s).setLines(lines);
    table.post();
    EXPECT_EQ(
            TableSql::column(folder.path(), u"SELECT LongCheck FROM Pellora"_s).first().toString(),
            u"<a href=\"http://x\">\r\n\r\n  indented ü\r\n"_s);
    table.close();
    table.open();
    EXPECT_EQ(table.fieldByName(u"LongCheck"_s).lines(), lines);
}

TEST_P(PartnerTableTest, DatesAreWrittenAsDatesOnly)
{
    openWith({u"alpha"_s});
    table.edit();
    table.fieldByName(u"Added"_s).setAsDate(QDate(2026, 3, 5));
    table.post();
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Added FROM Pellora"_s).first().toString(),
              u"2026-03-05"_s);
    EXPECT_EQ(table.fieldByName(u"Added"_s).asDate(), QDate(2026, 3, 5));
    EXPECT_TRUE(table.fieldByName(u"LastFound"_s).isNull());
}

TEST_P(PartnerTableTest, EditOnAnEmptyTableInserts)
{
    table.open();
    table.edit();
    EXPECT_EQ(table.state(), PartnerTable::State::Insert);
    table.fieldByName(u"Name"_s).setText(u"new"_s);
    table.post();
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_EQ(name(), u"new"_s);
}

TEST_P(PartnerTableTest, InsertPostThenCancelAndDelete)
{
    openWith({u"bravo"_s, u"delta"_s});
    table.next();
    table.insert();
    EXPECT_EQ(name(), QString());
    table.fieldByName(u"Name"_s).setText(u"charlie"_s);
    table.post();
    EXPECT_EQ(name(), u"charlie"_s);
    EXPECT_EQ(table.recordNumber(), 1);

    table.insert();
    table.cancel();
    EXPECT_EQ(name(), u"charlie"_s);

    const int scrollsBefore = scrolls;
    table.deleteRecord();
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(scrolls, scrollsBefore + 1);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(name(), u"delta"_s);
}

TEST_P(PartnerTableTest, WritingWhileBrowsingAndUnknownFieldsAreErrors)
{
    openWith({u"alpha"_s});
    EXPECT_THROW(table.fieldByName(u"Name"_s).setText(u"x"_s), QvError);
    EXPECT_THROW(table.fieldByName(u"Nope"_s), QvError);
    table.close();
    EXPECT_THROW(table.first(), QvError);
}

TEST_F(PartnerTableFileTest, FailingPostLeavesTheRecordInEdit)
{
    TableSql::exec(folder.path(),
                   u"CREATE TRIGGER refuse BEFORE UPDATE ON Pellora WHEN NEW.Name = 'bad' "
                   u"BEGIN SELECT RAISE(ABORT, 'name refused'); END"_s);
    openWith({u"alpha"_s});
    table.edit();
    table.fieldByName(u"Name"_s).setText(u"bad"_s);
    try {
        table.post();
        FAIL() << "posted";
    } catch (const QvError& error) {
        EXPECT_TRUE(error.message().contains(u"name refused"_s));
    }
    EXPECT_EQ(table.state(), PartnerTable::State::Edit);
    EXPECT_EQ(name(), u"bad"_s);
    table.cancel();
    EXPECT_EQ(name(), u"alpha"_s);
}

TEST_P(PartnerTableTest, FieldTextNeverBecomesSql)
{
    const QString hostile = u"x'); DROP TABLE Pellora; --"_s;
    openWith({hostile});
    EXPECT_TRUE(table.findKey(hostile));
    table.edit();
    table.fieldByName(u"URL"_s).setText(u"\"; DELETE FROM Pellora; --"_s);
    table.post();
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora"_s).first().toInt(),
              1);
    EXPECT_EQ(name(), hostile);
}

TEST_P(PartnerTableTest, DisabledControlsHearOfTheRecordOnceWhenEnabled)
{
    openWith({u"a"_s, u"b"_s, u"c"_s});
    int changes = 0;
    QObject::connect(&table, &PartnerTable::recordChanged, &table, [&] { ++changes; });
    table.disableControls();
    for (table.first(); !table.eof(); table.next()) { }
    EXPECT_EQ(changes, 0);
    table.enableControls();
    EXPECT_EQ(changes, 1);
}

TEST_F(PartnerTableFileTest, RecordChangedByAnotherProgramIsNeitherOverwrittenNorDeleted)
{
    openWith({u"alpha"_s, u"bravo"_s});
    // Another program renumbers the records, as a maintenance run does: alpha's row id now
    // belongs to bravo.
    TableSql::exec(folder.path(),
                   u"CREATE TEMP TABLE t AS SELECT * FROM Pellora ORDER BY Name DESC"_s);
    TableSql::exec(folder.path(), u"DELETE FROM Pellora"_s);
    TableSql::exec(
            folder.path(),
            u"INSERT INTO Pellora SELECT * FROM (SELECT 'bravo' AS Name, 'example.com/links', "
            u"'example', '', NULL, NULL, NULL, NULL, NULL, NULL UNION ALL SELECT 'alpha', "
            u"'example.com/links', 'example', '', NULL, NULL, NULL, NULL, NULL, NULL)"_s);
    EXPECT_THROW(table.deleteRecord(), QvError);
    table.edit();
    table.fieldByName(u"ContactName"_s).setText(u"for alpha"_s);
    EXPECT_THROW(table.post(), QvError);
    table.cancel();
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Name FROM Pellora ORDER BY rowid"_s),
              QVariantList({u"bravo"_s, u"alpha"_s}));
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT COUNT(*) FROM Pellora WHERE ContactName IS NOT NULL"_s)
                      .first()
                      .toInt(),
              0);
    table.refresh();
    table.first();
    table.edit();
    table.fieldByName(u"ContactName"_s).setText(u"for alpha"_s);
    table.post();
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT Name FROM Pellora WHERE ContactName = 'for alpha'"_s),
              QVariantList({u"alpha"_s}));
}

// With a write wait, a post that another program's write lock keeps waiting longer raises
// TableHeld naming the file, keeps the edit as it was and writes it once the lock is gone.
TEST_F(PartnerTableFileTest, AWriteWaitRaisesTableHeldKeepingTheEditToPostAgain)
{
    openWith({u"alpha"_s});
    table.setWriteWait(std::chrono::milliseconds(50));
    table.first();
    table.edit();
    table.fieldByName(u"ContactName"_s).setText(u"kept"_s);
    {
        const TableLock lock(QDir(folder.path()).filePath(u"Pellora.db"_s));
        ASSERT_TRUE(lock.held());
        try {
            table.post();
            FAIL() << "the post went through another program's lock";
        } catch (const TableHeld& held) {
            EXPECT_TRUE(held.message().startsWith(u"Another program holds "_s
                                                  + QDir(folder.path()).filePath(u"Pellora.db"_s)))
                    << held.message().toStdString();
        }
        EXPECT_EQ(table.state(), PartnerTable::State::Edit);
        EXPECT_EQ(table.fieldByName(u"ContactName"_s).text(), u"kept"_s);
        EXPECT_EQ(afterPosts, 0);
    }
    table.post();
    EXPECT_EQ(afterPosts, 1);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT ContactName FROM Pellora"_s),
              QVariantList({u"kept"_s}));
}
