/*
 * Runs against a real PostgreSQL database and checks what its tables do beyond storing records.
 * The fixture makes fresh tables before each test, and the tests then open several connections to
 * the same address, since notifications and change counts only mean something between sessions.
 * One test listens while another connection writes, one compares a table's change count around its
 * own and a foreign insert, and the last raises the stored layout version to see it refused.
 */
#include "store/table/PostgresSchema.h"
#include "store/history/TableSetup.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "support/EngineFolder.h"
#include "support/QtPrinters.h"
#include "support/Waits.h"
#include "text/QvError.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// What a table in PostgreSQL holds besides the store's tables: the notification of each
// changed record, the count of other sessions' changes and the layout's version.
namespace {
class PostgresSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp, so the tables are not made and the test body does not run.
        if (const QString why = EngineFolder::unavailable(EngineFolder::Engine::PostgreSQL);
            !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        folder.createTable();
    }

    EngineFolder folder{EngineFolder::Engine::PostgreSQL};
};
} // namespace

TEST_F(PostgresSchemaTest, EveryChangedRecordIsAnnouncedWithItsRowIdOnceCommitted)
{
    SqlConnection listener(folder.address());
    QStringList heard;
    // Connected before subscribing, so no announcement can arrive without being recorded.
    QObject::connect(listener.database().driver(),
                     qOverload<const QString&, QSqlDriver::NotificationSource, const QVariant&>(
                             &QSqlDriver::notification),
                     [&heard](const QString& channel, QSqlDriver::NotificationSource,
                              const QVariant& payload) {
                         heard.append(channel + u':' + payload.toString());
                     });
    ASSERT_TRUE(listener.database().driver()->subscribeToNotification(PostgresSchema::kChannel));

    SqlConnection writer(folder.address());
    writer.exec(u"INSERT INTO Pellora (Name) VALUES (?)"_s, {u"a"_s});
    const QString rowid = writer.column(u"SELECT rowid FROM Pellora"_s).value(0).toString();
    // The channel is spelled out here although the subscription uses kChannel, so a changed
    // constant fails the test. For rowid 7 the expected text is "quorvane_partners:7".
    const QString said = u"quorvane_partners:"_s + rowid;
    QV_TRY_VERIFY(heard.contains(said), 30000);
    heard.clear();
    // Nothing is told of a change that is not committed, and a change rolled back is never told.
    writer.transaction();
    writer.exec(u"UPDATE Pellora SET URL = ? WHERE rowid = ?"_s, {u"x.localhost"_s, rowid});
    writer.rollback();
    writer.exec(u"DELETE FROM Pellora WHERE rowid = ?"_s, {rowid});
    QV_TRY_VERIFY(!heard.isEmpty(), 30000);
    // The rolled back update would have announced the same rowid and so the same text; only the
    // length of the list tells it from the delete. PostgreSQL delivers in commit order, so it
    // would have come first.
    EXPECT_EQ(heard, QStringList{said});
}

TEST_F(PostgresSchemaTest, ATableSeesTheOtherSessionsChangesButNotItsOwn)
{
    PartnerTable table(folder.path());
    table.open();
    // Asked over the table's own connection, because what counts as another session's change
    // depends on who asks.
    const auto version = [&table] {
        return table.connection()
                .column(SqlDialect::dataVersionQuery(SqlDialect::Engine::PostgreSQL))
                .value(0)
                .toLongLong();
    };
    const qint64 before = version();
    table.insert();
    table.fieldByName(u"Name"_s).setText(u"mine"_s);
    table.post();
    EXPECT_EQ(version(), before); // its own change is no news to it
    SqlConnection other(folder.address());
    other.exec(u"INSERT INTO Pellora (Name) VALUES (?)"_s, {u"theirs"_s});
    EXPECT_NE(version(), before);
    // The table follows the other session's record, as it follows another program's file.
    EXPECT_EQ(table.names(), QStringList({u"mine"_s, u"theirs"_s}));
}

TEST_F(PostgresSchemaTest, ALayoutOfALaterVersionIsRefusedAndMakingTheTablesTwiceIsToo)
{
    SqlConnection connection(folder.address());
    EXPECT_EQ(PostgresSchema::version(connection), PostgresSchema::kVersion);
    EXPECT_NO_THROW(PostgresSchema::requireKnownVersion(connection));
    // The tables exist since SetUp. This runs before the version is raised, so that the refusal is
    // not due to the version.
    EXPECT_THROW(TableSetup::create(folder.path()), QvError);
    connection.exec(u"UPDATE QuorvaneSchema SET Version = ?"_s, {PostgresSchema::kVersion + 1});
    try {
        PostgresSchema::requireKnownVersion(connection);
        // Reached only if nothing was thrown; without it an accepted layout would pass unnoticed.
        ADD_FAILURE() << "a later layout was taken";
    } catch (const QvError& error) {
        EXPECT_TRUE(error.message().contains(u"later version of Quorvane"_s))
                << error.message().toStdString();
    }
    QString failure;
    // Maintenance reports the refusal by its result and the failure text, not by an exception.
    EXPECT_FALSE(TableFile::maintain(folder.path(), &failure));
    EXPECT_TRUE(failure.contains(u"later version"_s)) << failure.toStdString();
}
