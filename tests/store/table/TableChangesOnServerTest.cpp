#include "store/table/DataVersionPoll.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableChangeWatch.h"
#include "store/table/TableFile.h"
#include "support/EngineFolder.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/Waits.h"

#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

// Others' changes to a partner table on a PostgreSQL server reach the window's watch as they
// reach it from the embedded file: by the server's notification, naming the record, and by the
// server's change counter when it is polled; the table's own writes are neither.
namespace {

class TableChangesOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = EngineFolder::unavailable(EngineFolder::Engine::PostgreSQL);
            !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        folder = std::make_unique<EngineFolder>(EngineFolder::Engine::PostgreSQL);
        folder->createTable();
        for (const QString& name : {u"alpha"_s, u"bravo"_s, u"charlie"_s})
            TableSql::addPartner(folder->path(), name);
        table = std::make_unique<PartnerTable>(folder->path());
        table->open();
    }

    // A change through a connection of its own, as another user's program makes it.
    void elsewhere(const QString& sql)
    {
        SqlConnection other(TableFile::path(folder->path()));
        other.exec(sql);
    }

    qint64 rowidOf(const QString& name)
    {
        return TableSql::column(folder->path(), u"SELECT rowid FROM Pellora WHERE Name = ?"_s,
                                {name})
                .value(0)
                .toLongLong();
    }

    std::unique_ptr<EngineFolder> folder;
    std::unique_ptr<PartnerTable> table;
};

QList<qint64> recordsOf(const QSignalSpy& spy, qsizetype at)
{
    return spy.at(at).at(0).value<QList<qint64>>();
}

} // namespace

TEST_F(TableChangesOnServer, AnotherSessionsWriteIsNotifiedWithItsRecordAndTheTablesOwnIsNot)
{
    TableChangeWatch watch;
    ASSERT_TRUE(watch.listenTo(table->connection().database().driver()));
    QSignalSpy spy(&watch, &TableChangeWatch::tableChanged);

    elsewhere(u"UPDATE Pellora SET ContactName = 'Al' WHERE Name = 'alpha'"_s);
    QV_TRY_COMPARE(spy.count(), 1, 10000);
    EXPECT_EQ(recordsOf(spy, 0), QList<qint64>{rowidOf(u"alpha"_s)});

    // The table's own post sends a notification too; the watch knows it for its own. What comes
    // after it is only the next change by someone else.
    ASSERT_TRUE(table->findKey(u"bravo"_s));
    table->edit();
    table->fieldByName(u"ContactName"_s).setText(u"Bea"_s);
    table->post();
    // Qt's driver hands on a notification that came in during the connection's own statements
    // only at its next statement; the window's poll asks the connection every 250 ms.
    table->connection().column(u"SELECT 1"_s);
    elsewhere(u"UPDATE Pellora SET ContactName = 'Cy' WHERE Name = 'charlie'"_s);
    QV_TRY_COMPARE(spy.count(), 2, 10000);
    EXPECT_EQ(recordsOf(spy, 1), QList<qint64>{rowidOf(u"charlie"_s)});

    // A partner added and one deleted by someone else are told as well.
    elsewhere(u"DELETE FROM Pellora WHERE Name = 'alpha'"_s);
    QV_TRY_COMPARE(spy.count(), 3, 10000);
}

TEST_F(TableChangesOnServer, ThePollReadsTheServersCounterOfOthersChanges)
{
    TableChangeWatch watch;
    DataVersionPoll poll(*table, watch);
    QSignalSpy spy(&watch, &TableChangeWatch::tableChanged);
    // The ticks are this test's own calls: the timer waits an hour.
    poll.start(std::chrono::hours(1));
    poll.poll();
    QTest::qWait(0);
    EXPECT_EQ(spy.count(), 0);

    elsewhere(u"UPDATE Pellora SET ContactName = 'Al' WHERE Name = 'alpha'"_s);
    poll.poll();
    QV_TRY_COMPARE(spy.count(), 1, 5000);

    ASSERT_TRUE(table->findKey(u"bravo"_s));
    table->edit();
    table->fieldByName(u"ContactName"_s).setText(u"Bea"_s);
    table->post();
    poll.poll();
    elsewhere(u"UPDATE Pellora SET ContactName = 'Cy' WHERE Name = 'charlie'"_s);
    poll.poll();
    QV_TRY_COMPARE(spy.count(), 2, 5000);
    poll.poll();
    QTest::qWait(0);
    EXPECT_EQ(spy.count(), 2) << "each change told once";
    // The poll's questions leave the connection usable: no statement of SQLite's was sent.
    EXPECT_TRUE(table->findKey(u"charlie"_s));
    EXPECT_EQ(table->fieldByName(u"ContactName"_s).text(), u"Cy"_s);
}
