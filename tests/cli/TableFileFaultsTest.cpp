#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// Table files as a crash or a mistake leaves them: every command says what it met, or works on
// what the file truly holds.
namespace {

const QByteArray kLinkPage
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";

// The table file and its journal as a write killed before its commit leaves them: another
// connection updates every partner's name with a page cache too small to hold the change, so
// the changed pages are in the file and the old ones only in the journal, and both are copied
// while the transaction is still open.
void copyMidWrite(const TestFolder& from, const TestFolder& to)
{
    const QString name = u"mid-write"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(TableFile::path(from.path()));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"PRAGMA cache_size = 1"_s));
        ASSERT_TRUE(query.exec(u"BEGIN IMMEDIATE"_s));
        ASSERT_TRUE(query.exec(u"UPDATE Pellora SET Name = 'uncommitted ' || Name, "
                               u"LongCheck = hex(randomblob(2000))"_s));
        for (const QString& suffix : {u""_s, u"-journal"_s})
            ASSERT_TRUE(QFile::copy(TableFile::path(from.path()) + suffix,
                                    TableFile::path(to.path()) + suffix));
        ASSERT_TRUE(query.exec(u"ROLLBACK"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

TEST(TableFileFaults, AnEmptyTableFileIsToldByEveryCommandThatReadsIt)
{
    for (const QString& command : {u"history"_s, u"list"_s, u"check"_s, u"repair"_s}) {
        SCOPED_TRACE(command.toStdString());
        TestFolder folder;
        QFile empty(TableFile::path(folder.path()));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        const CliRun run = CliRun::in(folder.path(), {command});
        EXPECT_EQ(run.exitCode, 2) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("Table Pellora does not exist in")) << run.err.toStdString();
        EXPECT_EQ(QFile(TableFile::path(folder.path())).size(), 0);
    }
}

// A read-only check of a writable table that an import was killed in: the interrupted write is
// rolled back first, as a plain list would, and the check reads the partners as committed.
TEST(TableFileFaults, AReadOnlyCheckAfterAnInterruptedWriteChecksTheCommittedPartners)
{
    LoopbackHttpServer server;
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    TestFolder sound;
    sound.createTable();
    for (int n = 0; n < 40; ++n)
        TableSql::addPartner(sound.path(), u"partner %1"_s.arg(n, 2, 10, QChar(u'0')),
                             QString::fromUtf8(server.partnerField("/p")), u"Me Example"_s);
    TestFolder crashed;
    ASSERT_NO_FATAL_FAILURE(copyMidWrite(sound, crashed));
    ASSERT_GT(QFile(TableFile::path(crashed.path()) + u"-journal"_s).size(), 0);

    const CliRun run
            = CliRun::in(crashed.path(), {u"check"_s, u"--read-only"_s, u"--format"_s, u"json"_s});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QJsonObject> lines = run.jsonLines();
    ASSERT_EQ(lines.size(), 40) << run.err.toStdString();
    EXPECT_EQ(lines.first()[u"name"_s].toString(), u"partner 00"_s);
    EXPECT_EQ(TableSql::column(crashed.path(), u"PRAGMA integrity_check"_s).value(0),
              QVariant(u"ok"_s));
}
