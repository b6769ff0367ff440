#include "CliRun.h"

#include "store/history/CheckHistory.h"
#include "store/history/PartnerMyPages.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "support/PostgresServer.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The tool on a partner table in a PostgreSQL database: made there by init, chosen by
// --database, QUORVANE_DATABASE or quorvane.ini, copied there and back whole, and an address's
// password never shown.
namespace {
const QDateTime kStart = QDateTime(QDate(2026, 11, 2), QTime(7, 30), Qt::UTC);

QJsonArray partnersOf(const CliRun& listed)
{
    return QJsonDocument::fromJson(listed.out).array();
}

class DatabaseTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = PostgresServer::shared();
        if (!server)
            GTEST_SKIP() << PostgresServer::unavailable().toStdString();
        address = server->createDatabase();
    }

    CliRun onDatabase(const QStringList& arguments)
    {
        return CliRun::of(QStringList{u"--database"_s, address} + arguments);
    }

    // A table file with twins, every field, a page of mine and a history of three checks.
    void fillFileTable(const TestFolder& at)
    {
        TableSql::exec(at.path(), u"INSERT INTO Pellora VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {u"mango"_s, u"mango.localhost/links"_s, u"Mango & Co"_s,
                        u"<a href=\"x\">\r\nM\r\n</a>\r\n"_s, u"Mia Mango"_s, u"Mango Ltd"_s,
                        u"mia@mango.localhost"_s, u"+44 1234"_s, u"2024-02-29"_s, u"2024-03-01"_s});
        TableSql::addPartner(at.path(), u"Ärger"_s, u"aerger.localhost/links"_s);
        TableSql::addPartner(at.path(), u"twin"_s, u"one.localhost/links"_s);
        TableSql::addPartner(at.path(), u"twin"_s, u"two.localhost/links"_s);
        CheckHistory history(at.path(), CheckHistory::Mode::Write);
        for (int day = 0; day < 3; ++day) {
            HistoryEntry mango{u"mango"_s, kStart.addDays(day),
                               day < 2 ? StatusCode::MinimumFound : StatusCode::MinimumMissing,
                               day < 2};
            HistoryEntry twin{u"twin"_s, kStart.addDays(day), StatusCode::MinimumFound, true};
            twin.twin = 1;
            history.record({mango, twin});
        }
        SqlConnection connection(TableFile::path(at.path()));
        PartnerMyPages(connection).set({u"twin"_s, 1}, u"https://me.localhost/two.html"_s);
    }

    PostgresServer* server = nullptr;
    QString address;
};
} // namespace

TEST_F(DatabaseTool, InitMakesTheTablesThereAndRefusesToMakeThemTwice)
{
    TestFolder folder;
    const CliRun made = onDatabase({u"init"_s, u"--dir"_s, folder.path()});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(made.out, (u"Created "_s + address + u"\n"_s).toUtf8());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"Pellora.db"_s))); // nothing in the folder

    const CliRun again = onDatabase({u"init"_s});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(again.err.contains("already holds a table Pellora")) << again.err.toStdString();

    const CliRun listed = onDatabase({u"list"_s, u"--format"_s, u"json"_s});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(partnersOf(listed).isEmpty()) << listed.out.toStdString();
    folder.writeFile(u"partners.csv"_s,
                     "Name,URL,ShortCheck,Added\r\nbeta,b.localhost/l,B,"
                     "2025-01-02\r\nAlpha,a.localhost/l,A,\r\n");
    const CliRun imported = onDatabase({u"import"_s, folder.filePath(u"partners.csv"_s)});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    const QJsonArray partners = partnersOf(onDatabase({u"list"_s, u"--format"_s, u"json"_s}));
    ASSERT_EQ(partners.size(), 2);
    EXPECT_EQ(partners.at(0)[u"Name"_s].toString(), u"Alpha"_s);
    EXPECT_EQ(partners.at(1)[u"Added"_s].toString(), u"2025-01-02"_s);
}

TEST_F(DatabaseTool, APasswordInTheAddressIsNeverShown)
{
    const QString secret = u"Sup3r-s3cret"_s;
    const QString wrong = u"postgresql://%1:%2@127.0.0.1:%3/no_such_database"_s
                                  .arg(PostgresServer::superuser(), secret)
                                  .arg(server->port());
    for (const QStringList& arguments :
         {QStringList{u"--database"_s, wrong, u"list"_s},
          QStringList{u"--database"_s, wrong, u"init"_s}, QStringList{u"copy"_s, u"--to"_s, wrong},
          QStringList{u"copy"_s, u"--from"_s, wrong}}) {
        TestFolder folder;
        folder.createTable();
        const CliRun run = CliRun::in(folder.path(), arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_FALSE(run.err.contains(secret.toUtf8())) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains(secret.toUtf8())) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("no_such_database")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(":***@127.0.0.1")) << run.err.toStdString();
    }
}

TEST_F(DatabaseTool, TheSettingsAndTheEnvironmentNameTheDatabaseAndTheOptionGoesFirst)
{
    TestFolder folder;
    ASSERT_EQ(onDatabase({u"init"_s}).exitCode, 0);
    folder.writeFile(u"quorvane.ini"_s, (u"[database]\nurl="_s + address + u"\n"_s).toUtf8());
    {
        SqlConnection connection(address);
        connection.exec(
                u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES ('in-db', 'x', 'y')"_s);
    }
    const CliRun fromSettings = CliRun::in(folder.path(), {u"list"_s});
    EXPECT_EQ(fromSettings.exitCode, 0) << fromSettings.err.toStdString();
    EXPECT_TRUE(fromSettings.out.startsWith("in-db\t")) << fromSettings.out.toStdString();

    // The environment's database goes before the file's, the option's before both.
    TestFolder other;
    other.createTable();
    TableSql::addPartner(other.path(), u"in-file"_s);
    const QString otherAddress = server->createDatabase();
    ASSERT_EQ(CliRun::of({u"--database"_s, otherAddress, u"init"_s}).exitCode, 0);
    qputenv("QUORVANE_DATABASE", otherAddress.toUtf8());
    const CliRun fromEnvironment = CliRun::in(folder.path(), {u"list"_s});
    const CliRun fromOption = CliRun::in(folder.path(), {u"--database"_s, address, u"list"_s});
    qunsetenv("QUORVANE_DATABASE");
    EXPECT_EQ(fromEnvironment.exitCode, 0) << fromEnvironment.err.toStdString();
    EXPECT_EQ(fromEnvironment.out, QByteArray()); // the other database is empty
    EXPECT_TRUE(fromOption.out.startsWith("in-db\t")) << fromOption.out.toStdString();
}

TEST_F(DatabaseTool, APasswordInTheSettingsIsRefusedNamingTheFileAndWhereItBelongs)
{
    TestFolder folder;
    folder.createTable();
    folder.writeFile(u"quorvane.ini"_s,
                     "[database]\nurl=postgresql://ann:hunter2@127.0.0.1/links\n");
    const CliRun run = CliRun::in(folder.path(), {u"list"_s});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("quorvane.ini")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("~/.pgpass")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("hunter2")) << run.err.toStdString();
}

TEST_F(DatabaseTool, CopyGoesThereAndBackWholeAndSaysWhatItCopied)
{
    TestFolder original;
    original.createTable();
    fillFileTable(original);
    const QStringList list = {u"list"_s, u"--format"_s, u"json"_s};
    const QStringList history = {u"history"_s, u"--format"_s, u"csv"_s};
    const CliRun listedBefore = CliRun::in(original.path(), list);
    const CliRun historyBefore = CliRun::in(original.path(), history);
    ASSERT_EQ(listedBefore.exitCode, 0) << listedBefore.err.toStdString();
    ASSERT_EQ(partnersOf(listedBefore).size(), 4);
    ASSERT_EQ(historyBefore.out.count('\n'), 7) << historyBefore.out.toStdString(); // header + 6

    const CliRun there = CliRun::in(original.path(), {u"copy"_s, u"--to"_s, address});
    ASSERT_EQ(there.exitCode, 0) << there.err.toStdString();
    EXPECT_TRUE(there.out.startsWith("Copied 4 partner(s), 6 check(s) of their history, 2 "
                                     "standing(s) and 1 more record(s)"))
            << there.out.toStdString();
    EXPECT_TRUE(there.out.contains(address.toUtf8())) << there.out.toStdString();
    EXPECT_EQ(onDatabase(list).out, listedBefore.out);
    EXPECT_EQ(onDatabase(history).out, historyBefore.out);
    {
        SqlConnection connection(address);
        EXPECT_EQ(PartnerMyPages(connection).of({u"twin"_s, 1}),
                  u"https://me.localhost/two.html"_s);
        // The standing's latest check leads back along the copied history.
        CheckHistory copied(connection, CheckHistory::Mode::Read);
        EXPECT_EQ(copied.recent(u"mango"_s, 30).size(), 3);
        EXPECT_TRUE(copied.standing(u"mango"_s).missing());
    }

    // A table that holds partners already is left as it is.
    const CliRun twice = CliRun::in(original.path(), {u"copy"_s, u"--to"_s, address});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_TRUE(twice.err.contains("holds 4 partner(s) and 6 check(s) already"))
            << twice.err.toStdString();
    EXPECT_EQ(onDatabase(list).out, listedBefore.out);

    TestFolder back;
    const CliRun fetched = CliRun::in(back.path(), {u"copy"_s, u"--from"_s, address});
    ASSERT_EQ(fetched.exitCode, 0) << fetched.err.toStdString();
    EXPECT_TRUE(fetched.out.contains(TableFile::path(back.path()).toUtf8()));
    EXPECT_EQ(CliRun::in(back.path(), list).out, listedBefore.out);
    EXPECT_EQ(CliRun::in(back.path(), history).out, historyBefore.out);
    // Later partners get row ids after the copied ones on the server, as in the file.
    {
        SqlConnection connection(address);
        connection.exec(u"INSERT INTO Pellora (Name) VALUES ('later')"_s);
        EXPECT_EQ(connection.column(u"SELECT Name FROM Pellora ORDER BY rowid DESC LIMIT 1"_s)
                          .value(0),
                  QVariant(u"later"_s));
    }
}

TEST_F(DatabaseTool, CopyNeedsOneSideAndACopyIntoAFileThatFailsLeavesNoFile)
{
    TestFolder folder;
    EXPECT_EQ(CliRun::in(folder.path(), {u"copy"_s}).exitCode, 2);
    EXPECT_EQ(CliRun::in(folder.path(), {u"copy"_s, u"--to"_s, address, u"--from"_s, address})
                      .exitCode,
              2);
    // The database has no table to copy from.
    const CliRun empty = CliRun::in(folder.path(), {u"copy"_s, u"--from"_s, address});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(empty.err.contains("Table Pellora does not exist in")) << empty.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"Pellora.db"_s)));
}

TEST_F(DatabaseTool, RepairRebuildsTheIndexesAndFreesSpaceWhenAsked)
{
    ASSERT_EQ(onDatabase({u"init"_s}).exitCode, 0);
    const CliRun repaired = onDatabase({u"repair"_s});
    EXPECT_EQ(repaired.exitCode, 0) << repaired.err.toStdString();
    EXPECT_TRUE(repaired.out.startsWith((u"Repaired "_s + address
                                         + u": every index of table Pellora rebuilt; the space of "
                                           "deleted rows of Pellora, PartnerHistory, "
                                           "PartnerStanding freed\n"_s)
                                                .toUtf8()))
            << repaired.out.toStdString();
    EXPECT_FALSE(repaired.out.contains("kept at"));
}
