#pragma once

#include "checker/fetch/ConcurrentFetcher.h"
#include "checker/run/JudgePool.h"
#include "checker/run/RunCaches.h"
#include "checker/run/RunSteps.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace Quorvane {

class PageRendering;

// One check run: every partner (or only the selected one) in table order, each page fetched on
// the calling thread and judged on a small pool of threads (JudgePool), every step that touches
// the window or the table done through RunSteps. The calling thread never waits for a judgement
// without keeping the transfers going, so a page that is slow to judge never starves the
// downloads in flight. With more than one job the pages of the next partners are fetched while
// earlier ones are still awaited, but every verdict still comes in table order, exactly as in a
// run that fetches and judges one page at a time; the pages held at once, in transfer or
// judgement, stay within the jobs. Verdicts are stamped and handed over in short batches: one
// transaction for all of a batch's stamps, each verdict shown only once its stamp is stored. A
// failed fetch gives the partner Bad URL or a failed check and the run goes on; any other error
// ends the loop, the verdicts judged so far and the end steps still run, and the error is
// reported. An abort ends the run within kAbortGrace of the page under way having arrived,
// however long the judgements under way would still take: they are left behind.
class CheckRun
{
public:
    // Pages in flight at once, the window's and the tool's. Chosen by measurement (bench/scale
    // run-jobs): with 32, a run over partners on their own hosts that answer after 100 ms takes
    // within 1.1 x of the time 32 fetches at once allow, four times faster than 8, at a number
    // of connections any desktop affords. At most two go to one host, whatever the number.
    static constexpr int kDefaultJobs = 32;
    // A verdict waits at most about this long for the others of its batch.
    static constexpr std::chrono::milliseconds kBatchTime{250};
    // After an abort, the judgements under way get this long to end; the partners of those still
    // under way then keep code 0, like the ones the run did not reach, and the run ends.
    static constexpr std::chrono::milliseconds kAbortGrace{500};

    // Judging threads: 0 takes one per core.
    CheckRun(RunSteps& steps, bool selectedOnly, int jobs = kDefaultJobs,
             const FetchLimits& limits = FetchLimits(), int judgeThreads = 0);

    void execute();

    // How a page is judged; judge() unless a test puts another in.
    using Judge = std::function<PartnerVerdict(const PartnerToCheck&, const FetchResult&)>;
    void setJudge(Judge judge) { judge_ = std::move(judge); }

    // The verdict on a partner from its fetched page (or the fetch's failure).
    // The page is read in the charset it declares; the link report is made when the partner
    // has counterpart sites to look for.
    // A reading stopped by its limit (ReadingLimit) gives a failed check saying so.
    static PartnerVerdict judge(const PartnerToCheck& partner, const FetchResult& page);
    // The hosts the partner's preferred code links to, else those of the default preferred
    // code, and the extra ones.
    static QStringList counterpartSites(const PartnerToCheck& partner);
    // Whether the address asked for led, by redirects, to the home page of its own site.
    static bool ledToHomePage(const QByteArray& asked, const QByteArray& reached);
    // The addresses of those sites: the preferred code's links (else the default one's), with
    // their schemes and ports, and the extra hosts at their default ports.
    static QList<QUrl> counterpartAddresses(const PartnerToCheck& partner);

private:
    static void readPage(const PartnerToCheck& partner, const FetchResult& page,
                         PartnerVerdict& verdict);

    struct Ahead {
        QString url;
        std::optional<ConcurrentFetcher::Ticket> ticket; // empty until a slot was free for it
    };

    void checkPartners(ConcurrentFetcher& fetcher, JudgePool& pool);
    void checkOne(ConcurrentFetcher& fetcher, JudgePool& pool, const PartnerToCheck& partner);
    void judged(PartnerVerdict verdict);
    void collectJudged();
    PartnerVerdict confirmed(const PartnerToCheck& partner, PartnerVerdict verdict);
    static PartnerVerdict goneVerdict(const PartnerToCheck& partner, PartnerVerdict verdict);
    void waitForJudgements(ConcurrentFetcher& fetcher, std::size_t atMost);
    std::size_t judgementsUnderWay() const;
    std::size_t verdictsBehind() const;
    int recordsAhead() const;
    int aheadRoom(int count) const;
    FetchResult fetch(ConcurrentFetcher& fetcher, const PartnerToCheck& partner);
    ConcurrentFetcher::Ticket ticketFor(ConcurrentFetcher& fetcher, const PartnerToCheck& partner);
    // Keeps the fetches of up to count records after the current one under way.
    void fetchAhead(ConcurrentFetcher& fetcher, int count);
    bool learnUrlsAhead(ConcurrentFetcher& fetcher, int count);
    void dropAhead(ConcurrentFetcher& fetcher);
    void whileWaiting();
    void stopIfAbortDue();
    void queue(PartnerVerdict verdict);
    void settleIfDue();
    void settle();

    RunSteps& steps_;
    bool selectedOnly_;
    int jobs_;
    FetchLimits limits_;
    int judgeThreads_;
    Judge judge_ = &CheckRun::judge;
    // Pages built by scripts, judged as a browser shows them where the settings or the partner
    // ask for it.
    std::shared_ptr<PageRendering> rendering_;
    // A judgement under way, with the partner it judges, for a confirmation.
    struct Judging {
        std::future<PartnerVerdict> verdict;
        // kept only when a miss or a page gone would be confirmed
        std::optional<PartnerToCheck> partner;
    };
    // The estimated peak memory of the judgements that have not ended (JudgementMemory).
    qint64 unjudgedBytes() const;
    void waitForJudgementRoom(ConcurrentFetcher& fetcher, qint64 bytes);
    void keepFetching(ConcurrentFetcher& fetcher);

    void releaseJudged();

    std::deque<Judging> judging_; // judgements under way, in table order
    // The judgements of judging_ that have not ended, and the memory they may hold; shared with
    // the judgements, which may end after the run has let them go.
    struct JudgingNow {
        std::atomic<int> judgements = 0;
        std::atomic<qint64> bytes = 0;
    };
    std::shared_ptr<JudgingNow> judgingNow_ = std::make_shared<JudgingNow>();
    // Judged, in table order, waiting for their host's robots.txt, their link's target or the
    // user's pages (or behind one that waits).
    std::deque<PartnerVerdict> awaitingLinkFacts_;
    RunCaches caches_;           // what the run fetches once for all its partners
    std::deque<Ahead> ahead_;    // the records after the current one, in order
    bool aheadComplete_ = false; // ahead_ reaches the end of the table
    bool aheadDisabled_ = false; // reading ahead failed once: every page is fetched in its turn
    ConcurrentFetcher* fetcher_ = nullptr; // during execute(), for confirmations
    QList<PartnerVerdict> pending_;        // judged, not yet stamped and handed over
    std::chrono::steady_clock::time_point pendingSince_;
    std::optional<std::chrono::steady_clock::time_point> abortSeen_; // when the run first saw it
};

} // namespace Quorvane
