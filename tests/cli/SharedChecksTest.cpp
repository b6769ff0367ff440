#include "RunningTool.h"
#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/table/SqlConnection.h"
#include "support/PostgresServer.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Real quorvane-cli processes checking one partner table in a PostgreSQL database at once, as
// two desktops and a server's daily check do: they share the round, each partner fetched by one
// of them and each loss told once, and a check killed on the way leaves its partners to the
// next. The pages are held back by a gate until both checks are under way.
namespace {

constexpr int kPartners = 12;
constexpr int kWaitMs = RunningTool::kWaitMs;

const QByteArray kLinkPage
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";
const QByteArray kGonePage = "<html><body>No partners listed here any more, sorry.</body></html>";

using Tool = RunningTool;

class SharedChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PostgresServer* server = PostgresServer::shared();
        if (!server)
            GTEST_SKIP() << PostgresServer::unavailable().toStdString();
        address = server->createDatabase();
        ASSERT_EQ(CliRun::of({u"--database"_s, address, u"init"_s}).exitCode, 0);
        SqlConnection connection(address);
        for (int n = 0; n < kPartners; ++n) {
            const QByteArray path = "/p" + QByteArray::number(n);
            connection.exec(u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES (?, ?, ?)"_s,
                            {u"partner %1"_s.arg(n, 2, 10, QChar(u'0')),
                             QString::fromUtf8(pages.partnerField(path)), u"Me Example"_s});
            pages.serveInTurn(path,
                              {LoopbackHttpServer::page(kLinkPage),
                               LoopbackHttpServer::gated(kGonePage, gate)});
        }
        // Every link is found once; the pages then lose it, held back until the gate opens.
        const CliRun found = CliRun::of(check());
        ASSERT_EQ(found.exitCode, 0) << found.err.toStdString();
        ASSERT_EQ(found.jsonLines().size(), kPartners);
        foundStatus = found.jsonLines().first()[u"status"_s].toInt();
    }

    QStringList check() const
    {
        return {u"--database"_s, address, u"check"_s, u"--format"_s, u"json"_s};
    }
    int count(const QString& sql) const
    {
        SqlConnection connection(address);
        return connection.column(sql).value(0).toInt();
    }
    // The check runs under way on the table (their sessions live).
    int runsUnderWay() const
    {
        return count(u"SELECT COUNT(*) FROM QuorvaneRun WHERE Backend IN "
                     u"(SELECT pid FROM pg_stat_activity)"_s);
    }
    // Until as many check runs as given are under way.
    bool waitForRuns(int runs) const
    {
        for (int waited = 0; waited < kWaitMs; waited += 20) {
            if (runsUnderWay() == runs)
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    // What the table's sessions are doing, for a failure's message.
    std::string sessions() const
    {
        SqlConnection connection(address);
        QSqlQuery rows = connection.exec(
                u"SELECT pid, state, wait_event_type, wait_event, query FROM pg_stat_activity "
                u"WHERE datname = current_database() AND pid <> pg_backend_pid()"_s);
        QString said;
        while (rows.next()) {
            for (int i = 0; i < 5; ++i)
                said += rows.value(i).toString() + u" | "_s;
            said += u'\n';
        }
        return said.toStdString();
    }
    // How often each page was asked for, by its path.
    QHash<QByteArray, int> requestsPerPage() const
    {
        QHash<QByteArray, int> counts;
        for (const QByteArray& request : pages.pageRequests())
            ++counts[request.split(' ').value(1)];
        return counts;
    }

    QString address;
    LoopbackHttpServer pages{300s};
    std::shared_ptr<LoopbackHttpServer::Gate> gate = std::make_shared<LoopbackHttpServer::Gate>();
    int foundStatus = 0;
};

} // namespace

TEST_F(SharedChecks, TwoChecksAtOnceFetchEachPartnerOnceAndTellEachLossOnce)
{
    Tool first;
    Tool second;
    ASSERT_NO_FATAL_FAILURE(first.start(check()));
    ASSERT_NO_FATAL_FAILURE(second.start(check()));
    // Both under way before any page comes; a check that finds every partner claimed by the
    // other ends at once, having nothing to fetch.
    bool together = false;
    for (int waited = 0; !together && waited < kWaitMs; waited += 20) {
        together = runsUnderWay() == 2 || first.ended() || second.ended();
        if (!together)
            QThread::msleep(20);
    }
    ASSERT_TRUE(together) << sessions();
    gate->open();
    // Each tells the losses of its own partners; one left none by the other found none.
    for (Tool* tool : {&first, &second}) {
        const int status = tool->finish();
        EXPECT_EQ(status, tool->lines().isEmpty() ? 0 : 1) << tool->err.toStdString();
    }
    EXPECT_FALSE(first.err.contains("another check of")) << first.err.toStdString();
    EXPECT_FALSE(second.err.contains("another check of")) << second.err.toStdString();

    QStringList checked;
    int toldLost = 0;
    for (const Tool* tool : {&first, &second}) {
        for (const QJsonObject& line : tool->lines()) {
            checked.append(line[u"name"_s].toString());
            toldLost += line[u"previous_status"_s].toInt() == foundStatus
                    && line[u"status"_s].toInt() != foundStatus;
        }
    }
    EXPECT_EQ(checked.size(), kPartners) << first.out.toStdString() << second.out.toStdString();
    EXPECT_EQ(QSet<QString>(checked.cbegin(), checked.cend()).size(), kPartners);
    EXPECT_EQ(toldLost, kPartners);
    // Found once, then fetched by one check and confirmed missing by a second fetch of its own.
    const QHash<QByteArray, int> requests = requestsPerPage();
    EXPECT_EQ(requests.size(), kPartners);
    for (auto it = requests.cbegin(); it != requests.cend(); ++it)
        EXPECT_EQ(it.value(), 3) << it.key().toStdString();
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PartnerHistory"_s), 2 * kPartners);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PartnerHistory WHERE Confirmed = 1"_s), kPartners);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM (SELECT Previous FROM PartnerHistory WHERE Previous IS "
                    u"NOT NULL GROUP BY Previous HAVING COUNT(*) > 1) AS twice"_s),
              0);
}

TEST_F(SharedChecks, ACheckKilledOnTheWayLeavesItsPartnersToTheNextOne)
{
    Tool killed;
    ASSERT_NO_FATAL_FAILURE(killed.start(check()));
    ASSERT_TRUE(waitForRuns(1));
    for (int waited = 0; pages.pageRequestCount() <= kPartners && waited < kWaitMs; waited += 50)
        killed.process->waitForFinished(50);
    ASSERT_GT(pages.pageRequestCount(), kPartners); // the killed check was fetching
    killed.process->kill();
    ASSERT_TRUE(killed.process->waitForFinished(kWaitMs));
    // The server ends the killed check's session, and its claims with it.
    ASSERT_TRUE(waitForRuns(0));
    gate->open();

    Tool next;
    ASSERT_NO_FATAL_FAILURE(next.start(check()));
    EXPECT_EQ(next.finish(), 1) << next.err.toStdString();
    EXPECT_EQ(next.lines().size(), kPartners) << next.err.toStdString();
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM QuorvaneRun WHERE Backend IN "
                    u"(SELECT pid FROM pg_stat_activity)"_s),
              0);
}
