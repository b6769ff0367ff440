#include "checker/page/ReadingLimit.h"
#include "checker/run/CheckRun.h"
#include "checker/run/JudgePool.h"
#include "checker/run/JudgementMemory.h"
#include "checker/run/TableRun.h"
#include "cli/CliRunDisplay.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/table/PartnerTable.h"
#include "support/TableSql.h"
#include "support/TempStream.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Pages are judged on threads of their own while the run keeps the transfers going: a page that
// is slow to judge holds back neither the downloads in flight nor the order of the verdicts.
namespace {

const QByteArray kLinkPage
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";

// Waits until the condition holds or the time is up; whether it held.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The tool's display with an Abort button the test presses.
class AbortableDisplay : public CliRunDisplay
{
public:
    using CliRunDisplay::CliRunDisplay;
    bool isAbortRequested() const override { return aborted; }
    std::atomic<bool> aborted = false;
};

class JudgingRun : public ::testing::Test
{
protected:
    void SetUp() override { folder.createTable(); }

    // A partner on a host of its own, its page's path its name.
    void addPartner(const QString& name)
    {
        TableSql::addPartner(folder.path(), name,
                             u"p%1.localhost:%2/%3"_s.arg(name).arg(server.port()).arg(name),
                             u"Me Example"_s);
    }

    // Runs the check over the table with the judge given, and gives the names of the printed
    // verdicts in their order.
    QStringList run(int jobs, int judgeThreads, const CheckRun::Judge& judge,
                    const FetchLimits& limits = FetchLimits(), QList<QJsonObject>* lines = nullptr)
    {
        PartnerTable table(folder.path());
        table.open();
        const TempStream out;
        const TempStream err;
        AbortableDisplay display(true, CliRunDisplay::Format::Json, out.get(), err.get());
        display_ = &display;
        TableRun steps(table, display, {{}, false});
        CheckRun run(steps, false, jobs, limits, judgeThreads);
        run.setJudge(judge);
        run.execute();
        display_ = nullptr;
        EXPECT_FALSE(display.failed()) << err.contents().toStdString();
        QStringList names;
        for (const QByteArray& line : out.contents().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject verdict = QJsonDocument::fromJson(line).object();
            EXPECT_EQ(verdict.value(u"status"_s).toInt(), 7) << line.toStdString();
            names.append(verdict.value(u"name"_s).toString());
            if (lines)
                lines->append(verdict);
        }
        return names;
    }

    // Presses Abort during run(), from a judgement.
    void abort() { display_->aborted = true; }

    TestFolder folder;
    LoopbackHttpServer server{120s};
    AbortableDisplay* display_ = nullptr;
};

} // namespace

// The first page's judgement waits until the second page has been read whole. The second page
// is far larger than the sockets' buffers, so its server can only hand over the last byte when
// the run keeps reading while the first page is judged.
TEST_F(JudgingRun, ASlowJudgementNeverHoldsBackTheTransfersInFlight)
{
    auto bigPageSent = std::make_shared<LoopbackHttpServer::Gate>();
    LoopbackHttpServer::Reply big = LoopbackHttpServer::page("<html><body>");
    big.filler = QByteArray(64 * 1024, 'x');
    big.fillerRepeats = 512; // 32 MiB
    big.trailer = kLinkPage;
    big.sent = bigPageSent;
    server.serve("/first", LoopbackHttpServer::page(kLinkPage));
    server.serve("/second", big);
    addPartner(u"first"_s);
    addPartner(u"second"_s);

    std::atomic<bool> readMeanwhile = false;
    const QStringList names
            = run(2, 2, [&](const PartnerToCheck& partner, const FetchResult& page) {
                  if (partner.name == u"first"_s)
                      readMeanwhile = waitUntil([&] { return bigPageSent->isOpen(); });
                  return CheckRun::judge(partner, page);
              });
    EXPECT_TRUE(readMeanwhile);
    EXPECT_EQ(names, QStringList({u"first"_s, u"second"_s}));
}

// The first page's judgement waits until the second's is done: two pages are judged at once,
// and the verdicts still come in table order.
TEST_F(JudgingRun, PagesAreJudgedSideBySideAndVerdictsKeepTableOrder)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    QStringList partners;
    for (int n = 0; n < 6; ++n) {
        partners.append(u"p%1"_s.arg(n));
        addPartner(partners.last());
    }
    std::atomic<bool> secondJudged = false;
    std::atomic<bool> firstWaited = false;
    const QStringList names
            = run(4, 2, [&](const PartnerToCheck& partner, const FetchResult& page) {
                  const PartnerVerdict verdict = CheckRun::judge(partner, page);
                  if (partner.name == u"p0"_s)
                      firstWaited = waitUntil([&] { return secondJudged.load(); });
                  if (partner.name == u"p1"_s)
                      secondJudged = true;
                  return verdict;
              });
    EXPECT_TRUE(firstWaited);
    EXPECT_EQ(names, partners);
}

// While the first page's judgement is held, the run fetches only the pages of the records it
// reads ahead (sixteen for each job) and of the verdicts that may wait judged behind the held one
// (holding no page), not the rest of the table.
TEST_F(JudgingRun, PagesHeldAtOnceStayWithinTheJobsWhileAJudgementIsSlow)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    QStringList partners;
    for (int n = 0; n < 150; ++n) {
        partners.append(u"p%1"_s.arg(n, 3, 10, QChar(u'0')));
        addPartner(partners.last());
    }
    constexpr int jobs = 4;
    constexpr int threads = 2;
    qsizetype fetchedMeanwhile = -1;
    const QStringList names
            = run(jobs, threads, [&](const PartnerToCheck& partner, const FetchResult& page) {
                  if (partner.name == u"p000"_s) {
                      // Long enough for an unbounded run to fetch the whole table.
                      std::this_thread::sleep_for(1500ms);
                      fetchedMeanwhile = server.requestCount();
                  }
                  return CheckRun::judge(partner, page);
              });
    EXPECT_EQ(names, partners);
    // The held page, the verdicts judged behind it and waiting for it (four for each job, two
    // for each thread), and the fetches ahead.
    EXPECT_GE(fetchedMeanwhile, 1);
    EXPECT_LE(fetchedMeanwhile, 1 + (4 * jobs + 2 * threads) + 16 * jobs);
    EXPECT_LT(fetchedMeanwhile, qsizetype(partners.size()));
}

// Pages are judged side by side only while what their judgements may hold together fits the
// run's memory: pages of 12 MB, each estimated at 132 MiB with its copies and tree, go two at a
// time on eight threads, however many arrive at once. The first judgement waits for a second to
// begin, so that two at once are shown to be allowed, and a third never begins beside them.
TEST_F(JudgingRun, PagesJudgedAtOnceStayWithinTheRunsMemory)
{
    const QByteArray large = kLinkPage + QByteArray(12 * 1000 * 1000 - kLinkPage.size(), ' ');
    server.serveByDefault(LoopbackHttpServer::page(large));
    for (int n = 0; n < 6; ++n)
        addPartner(u"p%1"_s.arg(n));
    const qint64 cost = JudgementMemory::of(large.size());
    const qint64 room = JudgementMemory::forJudgements(FetchLimits());
    ASSERT_GE(room, 2 * cost);
    ASSERT_LT(room, 3 * cost);
    std::atomic<int> judging = 0;
    std::atomic<int> most = 0;
    const QStringList names
            = run(8, 8, [&](const PartnerToCheck& partner, const FetchResult& page) {
                  const int now = ++judging;
                  for (int seen = most; seen < now && !most.compare_exchange_weak(seen, now);) { }
                  if (partner.name == u"p0"_s)
                      waitUntil([&] { return judging.load() >= 2; });
                  else
                      std::this_thread::sleep_for(100ms);
                  PartnerVerdict verdict = CheckRun::judge(partner, page);
                  --judging;
                  return verdict;
              });
    EXPECT_EQ(names.size(), 6);
    EXPECT_EQ(most, 2);
}

// The verdict first in line waits for its host's robots.txt (and its link's target, and the
// user's pages); the other hosts' robots.txt may have filled the fetcher's budget for bodies
// meanwhile, each paused for the others. What the first verdict waits for passes the budget, so
// the run goes on instead of waiting for the paused transfers' time limit.
TEST_F(JudgingRun, WhatTheFirstVerdictWaitsForPassesABudgetFullOfOtherFetches)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    server.serve("/robots.txt",
                 LoopbackHttpServer::page("User-agent: *\nDisallow:\n"
                                          + QByteArray("# padding\n").repeated(50000)));
    // The default preferred code names the site looked for.
    QFile longCheck(folder.path() + u"/long.txt"_s);
    ASSERT_TRUE(longCheck.open(QIODevice::WriteOnly));
    longCheck.write("<a href=\"http://me.localhost/\">Me</a>\r\n");
    longCheck.close();
    for (int n = 0; n < 12; ++n)
        addPartner(u"p%1"_s.arg(n, 2, 10, QChar(u'0')));
    FetchLimits limits;
    limits.bodyBudget = 1024 * 1024; // two of the 500 KB files fill it
    limits.totalTimeout = 60s;
    QList<QJsonObject> lines;
    const QStringList names = run(8, 2, &CheckRun::judge, limits, &lines);
    ASSERT_EQ(names.size(), 12);
    for (const QJsonObject& line : std::as_const(lines)) {
        const QJsonObject link = line.value(u"link"_s).toObject();
        EXPECT_EQ(link.value(u"count"_s).toInt(), 1);
        EXPECT_TRUE(link.value(u"robots"_s).isNull())
                << link.value(u"robots"_s).toString().toStdString();
    }
}

// After an abort the judgements under way get a moment to end: a page whose judgement ends at
// once still gets its verdict, in table order, and no partner after the abort's is taken up
// beyond the pages already fetched.
TEST_F(JudgingRun, AnAbortKeepsAVerdictJudgedAtOnceAndStopsTheRun)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    for (int n = 0; n < 40; ++n)
        addPartner(u"p%1"_s.arg(n, 2, 10, QChar(u'0')));
    const QStringList names
            = run(1, 2, [&](const PartnerToCheck& partner, const FetchResult& page) {
                  if (partner.name == u"p01"_s)
                      abort();
                  return CheckRun::judge(partner, page);
              });
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names.mid(0, 2), QStringList({u"p00"_s, u"p01"_s}));
    EXPECT_LT(names.size(), 40);
    JudgePool::waitForLeftJudgements(); // none, unless the machine was slower than the grace
}

// A judgement that outlasts the abort's grace is left behind: the run ends while it still runs,
// with the verdicts before it, and the judgement ends later on its own thread.
TEST_F(JudgingRun, AnAbortLeavesALongJudgementBehindAndEndsTheRun)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    for (const QString& name : {u"a"_s, u"b"_s, u"c"_s})
        addPartner(name);
    auto release = std::make_shared<std::promise<void>>();
    const std::shared_future<void> released = release->get_future().share();
    auto aJudged = std::make_shared<std::atomic<bool>>(false);
    auto bEnded = std::make_shared<std::atomic<bool>>(false);
    const QStringList names
            = run(4, 2,
                  [this, released, aJudged, bEnded](const PartnerToCheck& partner,
                                                    const FetchResult& page) {
                      const PartnerVerdict verdict = CheckRun::judge(partner, page);
                      if (partner.name == u"a"_s)
                          *aJudged = true;
                      if (partner.name == u"b"_s) {
                          waitUntil([&] { return aJudged->load(); });
                          abort();
                          released.wait_for(60s); // bounded, so a failing test cannot hang
                          *bEnded = true;
                      }
                      return verdict;
                  });
    EXPECT_FALSE(*bEnded);
    EXPECT_EQ(names, QStringList({u"a"_s}));
    release->set_value();
    JudgePool::waitForLeftJudgements();
    EXPECT_TRUE(*bEnded);
}

namespace {

// A page without the link whose characters all change length when folded for host names: its
// pre-check reads it whole.
PartnerToCheck ligaturePartner()
{
    PartnerToCheck partner;
    partner.name = u"ligatures"_s;
    partner.url = u"partner.localhost/page.html"_s;
    partner.shortCheck = u"Me Example"_s;
    partner.longCheck = u"<a href=\"http://me.localhost/\">Me Example</a>"_s;
    return partner;
}

const FetchResult kLigaturePage
        = FetchResult::page("Me Example " + QByteArray("\xEF\xB7\xBA").repeated(20000), 200);

} // namespace

// A reading that outlives its time limit ends with a reason, as a page that could not be read:
// never a loss, no stamp, no link report.
TEST(JudgementLimits, AJudgementPastItsTimeLimitSaysThePageWasTooCostlyToRead)
{
    const PartnerToCheck partner = ligaturePartner();
    JudgePool unhurried(1, 60s);
    const PartnerVerdict read
            = unhurried.submit([&] { return CheckRun::judge(partner, kLigaturePage); }).get();
    EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_TRUE(read.link.made);
    JudgePool hurried(1, 0ms);
    const PartnerVerdict stopped
            = hurried.submit([&] { return CheckRun::judge(partner, kLigaturePage); }).get();
    EXPECT_EQ(stopped.error, u"page too costly to read"_s);
    EXPECT_EQ(stopped.code, StatusCode::MinimumMissing);
    EXPECT_FALSE(stopped.stamp);
    EXPECT_FALSE(stopped.shortFound);
    EXPECT_FALSE(stopped.link.made);
}

// A run that is aborted or stopped (the window closed) lets its pool go: a reading under way
// then ends at its next look at the limit instead of holding a core.
TEST(JudgementLimits, AReadingUnderWayWhenItsPoolGoesIsCalledOff)
{
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto calledOff = std::make_shared<std::atomic<bool>>(false);
    {
        JudgePool pool(1, 1h);
        pool.submit([started, calledOff] {
            *started = true;
            try {
                for (int look = 0; look < 600000; ++look) { // bounded: ten minutes at most
                    ReadingLimit::check();
                    std::this_thread::sleep_for(1ms);
                }
            } catch (const PageTooCostly&) {
                *calledOff = true;
            }
            return PartnerVerdict();
        });
        ASSERT_TRUE(waitUntil([&] { return started->load(); }));
        EXPECT_FALSE(*calledOff);
    }
    EXPECT_TRUE(waitUntil([&] { return calledOff->load(); }));
    JudgePool::waitForLeftJudgements();
}
