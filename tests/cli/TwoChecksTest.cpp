#include "RunningTool.h"
#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/table/TableFile.h"
#include "support/Immutable.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Two real quorvane-cli processes on one table, as the daily timer and a check started by hand
// are: one check of a table at a time. The pages are held back by a gate until the second check
// is seen waiting, so both would be under way together without the claim on the table.
namespace {

constexpr int kPartners = 6;
constexpr int kWaitMs = RunningTool::kWaitMs;

const QByteArray kLinkPage
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";
const QByteArray kGonePage = "<html><body>No partners listed here any more, sorry.</body></html>";

using Tool = RunningTool;

class TwoChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        for (int n = 0; n < kPartners; ++n) {
            const QByteArray path = "/p" + QByteArray::number(n);
            TableSql::addPartner(folder.path(), u"partner %1"_s.arg(n),
                                 QString::fromUtf8(server.partnerField(path)), u"Me Example"_s);
            server.serveInTurn(path,
                               {LoopbackHttpServer::page(kLinkPage),
                                LoopbackHttpServer::gated(kGonePage, gate)});
        }
        // Every link is found once; the pages then lose it, held back until the gate opens.
        const CliRun found = CliRun::in(folder.path(), {u"check"_s, u"--format"_s, u"json"_s});
        ASSERT_EQ(found.exitCode, 0) << found.err.toStdString();
        ASSERT_EQ(found.jsonLines().size(), kPartners);
        foundStatus = found.jsonLines().first()[u"status"_s].toInt();
    }

    QStringList check() const
    {
        return {u"check"_s, u"--format"_s, u"json"_s, u"--dir"_s, folder.path()};
    }
    int count(const QString& sql) const
    {
        return TableSql::column(folder.path(), sql).value(0).toInt();
    }

    TestFolder folder;
    LoopbackHttpServer server{300s};
    std::shared_ptr<LoopbackHttpServer::Gate> gate = std::make_shared<LoopbackHttpServer::Gate>();
    int foundStatus = 0;
};

} // namespace

TEST_F(TwoChecks, TwoChecksStartedTogetherTellEachLossOnceAndKeepOneCheckAfterAnother)
{
    Tool first;
    Tool second;
    ASSERT_NO_FATAL_FAILURE(first.start(check()));
    ASSERT_NO_FATAL_FAILURE(second.start(check()));
    // Whichever came second waits, naming the other, while the pages are held back.
    const QByteArray waiting = "another check of ";
    Tool* waiter = nullptr;
    for (int waited = 0; !waiter && waited < kWaitMs; waited += 100) {
        for (Tool* tool : {&first, &second}) {
            tool->process->waitForReadyRead(50);
            tool->read();
            if (tool->err.contains(waiting))
                waiter = tool;
        }
    }
    ASSERT_NE(waiter, nullptr) << first.err.toStdString() << second.err.toStdString();
    Tool* holder = waiter == &first ? &second : &first;
    EXPECT_TRUE(waiter->err.contains("by quorvane-cli (process "
                                     + QByteArray::number(holder->process->processId()) + ")"))
            << waiter->err.toStdString();
    gate->open();

    EXPECT_EQ(holder->finish(), 1) << holder->err.toStdString();
    EXPECT_EQ(waiter->finish(), 1) << waiter->err.toStdString();
    EXPECT_FALSE(holder->err.contains(waiting)) << holder->err.toStdString();
    EXPECT_TRUE(waiter->err.contains("the other check has ended after"))
            << waiter->err.toStdString();
    int toldLost = 0;
    for (const Tool* tool : {holder, waiter}) {
        ASSERT_EQ(tool->lines().size(), kPartners) << tool->out.toStdString();
        for (const QJsonObject& line : tool->lines())
            toldLost += line[u"previous_status"_s].toInt() == foundStatus
                    && line[u"status"_s].toInt() != foundStatus;
    }
    EXPECT_EQ(toldLost, kPartners);
    // Each loss is confirmed once, and every check follows one check before it.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PartnerHistory WHERE Confirmed = 1"_s), kPartners);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM (SELECT Previous FROM PartnerHistory WHERE Previous IS "
                    u"NOT NULL GROUP BY Previous HAVING COUNT(*) > 1)"_s),
              0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PartnerHistory"_s), 3 * kPartners);
}

// A check killed while it holds the table (SIGKILL, nothing cleaned up) leaves its lock file
// behind: the next check takes it over at once, without waiting, and checks every partner.
TEST_F(TwoChecks, ACheckKilledWhileItHoldsTheTableLeavesItToTheNextOne)
{
    Tool killed;
    ASSERT_NO_FATAL_FAILURE(killed.start(check()));
    for (int waited = 0; server.pageRequestCount() <= kPartners && waited < kWaitMs; waited += 50)
        killed.process->waitForFinished(50);
    ASSERT_GT(server.pageRequestCount(), kPartners); // the killed check was under way
    killed.process->kill();
    ASSERT_TRUE(killed.process->waitForFinished(kWaitMs));
    gate->open();

    Tool next;
    ASSERT_NO_FATAL_FAILURE(next.start(check()));
    EXPECT_EQ(next.finish(), 1) << next.err.toStdString();
    EXPECT_FALSE(next.err.contains("another check of")) << next.err.toStdString();
    EXPECT_EQ(next.lines().size(), kPartners) << next.err.toStdString();
    EXPECT_EQ(TableSql::column(folder.path(), u"PRAGMA integrity_check"_s).value(0),
              QVariant(u"ok"_s));
}

// A read-only check of a folder nobody may write keeps its claim elsewhere and runs; a second
// one beside it waits for it as anywhere else.
TEST_F(TwoChecks, ReadOnlyChecksOfAFolderNobodyCanWriteRunOneAfterTheOther)
{
    Immutable frozen(folder.path());
    if (!frozen.works())
        GTEST_SKIP() << "no immutable attribute on this file system";
    Tool first;
    Tool second;
    ASSERT_NO_FATAL_FAILURE(first.start(check() << u"--read-only"_s));
    for (int waited = 0; server.pageRequestCount() <= kPartners && waited < kWaitMs; waited += 50)
        first.process->waitForFinished(50);
    ASSERT_NO_FATAL_FAILURE(second.start(check() << u"--read-only"_s));
    EXPECT_TRUE(second.waitToSay("another check of ")) << second.err.toStdString();
    gate->open();
    EXPECT_EQ(first.finish(), 1) << first.err.toStdString();
    EXPECT_EQ(second.finish(), 1) << second.err.toStdString();
    EXPECT_EQ(first.lines().size(), kPartners) << first.err.toStdString();
    EXPECT_EQ(second.lines().size(), kPartners) << second.err.toStdString();
}
