#include "checker/run/CheckRun.h"

#include "checker/fetch/PartnerAddress.h"
#include "checker/page/MatchEvaluation.h"
#include "checker/page/PageCharset.h"
#include "checker/page/PageLinks.h"
#include "checker/page/ReadingLimit.h"
#include "checker/run/JudgementMemory.h"
#include "checker/run/PageRendering.h"

#include <QScopeGuard>
#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;
using std::chrono::steady_clock;

namespace {
// URLs ahead are read this many at a time, so reading them costs one step per many partners.
constexpr int kUrlsAheadPerRead = 64;
// A batch never grows beyond this many verdicts, however fast the pages come.
constexpr qsizetype kMaxBatch = 4096;

// Ends the run's loop when an abort has waited long enough for the judgements under way.
struct RunAborted { };
} // namespace

CheckRun::CheckRun(RunSteps& steps, bool selectedOnly, int jobs, const FetchLimits& limits,
                   int judgeThreads)
    : steps_(steps)
    , selectedOnly_(selectedOnly)
    , jobs_(qMax(1, jobs))
    , limits_(limits)
    , judgeThreads_(judgeThreads > 0 ? judgeThreads : JudgePool::defaultThreads())
    , caches_(limits)
{
    // Even under render=never: a partner may have a mode of its own.
    rendering_ = std::make_shared<PageRendering>(limits.client);
    judge_ = [rendering = rendering_](const PartnerToCheck& partner, const FetchResult& page) {
        return rendering->judge(partner, page);
    };
}

void CheckRun::execute()
{
    QString failure;
    try {
        steps_.begin(selectedOnly_);
        ConcurrentFetcher fetcher(jobs_, limits_);
        fetcher_ = &fetcher;
        caches_.begin(fetcher);
        // A page's judgement may take as long as its fetch may.
        JudgePool pool(judgeThreads_, limits_.totalTimeout);
        checkPartners(fetcher, pool);
        // The partners taken up are all judged before the run ends, unless an abort has waited
        // kAbortGrace for them.
        waitForJudgements(fetcher, 0);
        // Fetches started for partners the run did not get to (after an abort) end here.
    } catch (const RunStopped&) {
        // The program is ending: nothing to report.
    } catch (const RunAborted&) {
        // The user stopped the run: the verdicts judged so far are handed over below.
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // A browser still loading a page for a judgement left behind is ended now, not at its limit.
    rendering_->cancel();
    // Verdicts judged before an error or a stop go on without what robots.txt would have added.
    fetcher_ = nullptr;
    caches_.end();
    releaseJudged();
    ahead_.clear();
    // Judgements still under way after an error, a stop or an abort serve nobody; the pool that
    // made them has left the ones it had begun to end on their own.
    judging_.clear();
    // Partners judged before an error or a stop still get their stamps and verdicts.
    try {
        settle();
    } catch (const std::exception& error) {
        if (failure.isEmpty())
            failure = QString::fromUtf8(error.what());
    }
    // The end steps run however the run ended, so the window is always usable again.
    try {
        steps_.end(selectedOnly_);
    } catch (const std::exception& error) {
        if (failure.isEmpty())
            failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        steps_.reportError(failure);
}

void CheckRun::checkPartners(ConcurrentFetcher& fetcher, JudgePool& pool)
{
    bool first = true;
    while (const std::optional<PartnerToCheck> partner = steps_.nextPartner(selectedOnly_, first)) {
        first = false;
        checkOne(fetcher, pool, *partner);
        if (selectedOnly_)
            return;
    }
}

void CheckRun::checkOne(ConcurrentFetcher& fetcher, JudgePool& pool, const PartnerToCheck& partner)
{
    if (!partner.readError.isEmpty()) {
        // Reading the partner belongs to the fetch: its failure gives code 6 on the partner's own
        // row, and the run goes on. The fetch started ahead for this record serves nobody.
        if (!ahead_.empty()) {
            if (ahead_.front().ticket)
                fetcher.drop(*ahead_.front().ticket);
            ahead_.pop_front();
        }
        PartnerVerdict verdict;
        verdict.name = partner.name;
        verdict.row = partner.row;
        verdict.code = StatusCode::MinimumMissing;
        verdict.error = partner.readError;
        verdict.unreadable = true;
        judged(std::move(verdict));
        return;
    }
    caches_.askForOwnPage(partner.myPage);
    FetchResult page = fetch(fetcher, partner);
    // What the judgement holds at its peak, counted against the run's memory (JudgementMemory).
    const qint64 pageBytes = JudgementMemory::of(page.body.size());
    waitForJudgementRoom(fetcher, pageBytes);
    // Counted until the judgement ends, on whichever thread, and whether or not the run still
    // waits for it.
    ++judgingNow_->judgements;
    judgingNow_->bytes += pageBytes;
    // The judgement lets its page and partner go as it ends, on its own thread: the task that
    // holds them lives on until the run takes the verdict, perhaps long after.
    judging_.push_back(
            {pool.submit([judge = judge_, partner = partner, page = std::move(page),
                          now = judgingNow_, pageBytes]() mutable {
                 const auto ended = qScopeGuard([&] {
                     page = FetchResult();
                     partner = PartnerToCheck();
                     --now->judgements;
                     now->bytes -= pageBytes;
                 });
                 PartnerVerdict verdict = judge(partner, page);
                 verdict.myPage = partner.myPage;
                 return verdict;
             }),
             partner.foundBefore || partner.missingBefore ? std::optional(partner) : std::nullopt});
    collectJudged();
    // A few judgements may wait for a free thread; beyond that, the next page waits for them.
    waitForJudgements(fetcher, std::size_t(2 * judgeThreads_));
}

// A verdict that needs no judgement still comes after the ones under way.
void CheckRun::judged(PartnerVerdict verdict)
{
    std::promise<PartnerVerdict> ready;
    ready.set_value(std::move(verdict));
    judging_.push_back({ready.get_future(), std::nullopt});
    collectJudged();
}

// Queues the judgements that are done, in table order, up to the first one still under way.
void CheckRun::collectJudged()
{
    while (!judging_.empty()
           && judging_.front().verdict.wait_for(std::chrono::seconds(0))
                   == std::future_status::ready) {
        Judging front = std::move(judging_.front());
        judging_.pop_front();
        PartnerVerdict verdict = front.verdict.get();
        if (front.partner)
            verdict = confirmed(*front.partner, std::move(verdict));
        else
            verdict.gone.clear(); // a partner never judged may never have had the page right
        caches_.askAboutLink(verdict);
        awaitingLinkFacts_.push_back(std::move(verdict));
    }
    releaseJudged();
}

// Hands the judged verdicts over in table order as their robots.txt and link target are known.
void CheckRun::releaseJudged()
{
    while (!awaitingLinkFacts_.empty() && caches_.known(awaitingLinkFacts_.front())) {
        // Out of the list before it is queued: queueing may settle a batch, and a failure there
        // must not leave an emptied verdict behind to be handed over later.
        PartnerVerdict verdict = std::move(awaitingLinkFacts_.front());
        awaitingLinkFacts_.pop_front();
        caches_.note(verdict);
        queue(std::move(verdict));
    }
}

// A partner whose text was found at its last readable check and is missing now may only have met
// a page half updated, a cache or a flapping server: its page is fetched once more, on a
// connection of its own, and the second look is the verdict. Only a second miss makes the link
// missing; a second fetch that fails gives a page that could not be read, which is never a loss.
// Rare, so the run's own thread waits for it, the other transfers going on meanwhile.
// A page gone (404, 410, or a redirect to the site's home page) is looked at the same way, for a
// partner judged before: gone twice, its link is lost, in words that say why.
PartnerVerdict CheckRun::confirmed(const PartnerToCheck& partner, PartnerVerdict verdict)
{
    const bool miss = Status::outcome(verdict.code, !verdict.error.isEmpty()) == false;
    const bool gone = !verdict.gone.isEmpty();
    if ((!(miss && partner.foundBefore) && !gone) || fetcher_ == nullptr) {
        verdict.gone.clear();
        return verdict;
    }
    const ConcurrentFetcher::Ticket ticket
            = fetcher_->start(partnerAddress(partner.url), ConcurrentFetcher::Connection::Fresh);
    const FetchResult again = fetcher_->wait(ticket, [this] {
        if (steps_.stopRequested())
            throw RunStopped();
    });
    PartnerVerdict second = judge_(partner, again);
    second.myPage = partner.myPage;
    if (!second.gone.isEmpty())
        second = goneVerdict(partner, std::move(second));
    second.confirmed = Status::outcome(second.code, !second.error.isEmpty()) == false;
    return second;
}

// A page gone is a page without the link: the code of a page that holds neither text.
PartnerVerdict CheckRun::goneVerdict(const PartnerToCheck& partner, PartnerVerdict verdict)
{
    verdict.code = MatchEvaluation::evaluate(QByteArray(), partner.shortCheck, partner.longCheck,
                                             partner.crunch)
                           .statusCode;
    verdict.error.clear();
    verdict.blocked = false;
    verdict.shortFound = false;
    verdict.longFound = false;
    verdict.stamp = false;
    verdict.link = LinkReport();
    return verdict;
}

// The bytes of the pages whose judgement has not ended; an ended judgement has let its go.
qint64 CheckRun::unjudgedBytes() const
{
    return judgingNow_->bytes.load();
}

// Keeps the transfers going until at most atMost judgements are under way, and no more verdicts
// wait behind a slow one than verdictsBehind() allows; with atMost 0, until every judgement is
// done and its verdict handed on.
void CheckRun::waitForJudgements(ConcurrentFetcher& fetcher, std::size_t atMost)
{
    for (;;) {
        whileWaiting(); // collects the judgements that are done
        stopIfAbortDue();
        // Verdicts waiting only for robots.txt hold no page, only what they say: as many wait as
        // may wait behind a slow judgement. Their robots.txt is asked for in table order, so
        // fewer would hold the run to one robots.txt's round trip per few pages.
        if (atMost == 0 ? judging_.empty() && awaitingLinkFacts_.empty()
                        : judgementsUnderWay() <= atMost && judging_.size() <= verdictsBehind()
                            && awaitingLinkFacts_.size() <= verdictsBehind())
            return;
        keepFetching(fetcher);
    }
}

// The judgements that have not ended: those still holding their pages.
std::size_t CheckRun::judgementsUnderWay() const
{
    return std::size_t(qMax(0, judgingNow_->judgements.load()));
}

// Verdicts judged already may wait, in table order, behind one whose page takes long to judge:
// they hold no page, only what they say, so a few times the pages in flight may.
std::size_t CheckRun::verdictsBehind() const
{
    return std::size_t(4 * jobs_ + 2 * judgeThreads_);
}

// Keeps the transfers going until a page of this many bytes may join the pages being judged:
// together they hold at most what JudgementMemory leaves for judgements, or it is judged alone.
// Large pages are then judged one after the other, each with its copies and parse tree, instead
// of one per thread.
void CheckRun::waitForJudgementRoom(ConcurrentFetcher& fetcher, qint64 bytes)
{
    for (;;) {
        whileWaiting();
        stopIfAbortDue();
        const qint64 held = unjudgedBytes();
        if (held == 0 || held + bytes <= JudgementMemory::forJudgements(limits_))
            return;
        keepFetching(fetcher);
    }
}

// A moment of the transfers, or of waiting for the first judgement when none is in flight.
void CheckRun::keepFetching(ConcurrentFetcher& fetcher)
{
    constexpr std::chrono::milliseconds kStep{20};
    if (fetcher.inFlight() > 0)
        fetcher.pump(kStep);
    else if (!judging_.empty())
        judging_.front().verdict.wait_for(kStep);
}

// How many records ahead have their pages asked for: enough for the transfers to go on at full
// speed while this thread settles a batch (some 50 ms at ten pages a millisecond), and no more.
// What the pages asked for hold together stays within the fetcher's body budget besides.
int CheckRun::recordsAhead() const
{
    return 16 * jobs_;
}

// How many records ahead may be fetched while the judgements under way hold their pages.
int CheckRun::aheadRoom(int count) const
{
    // A page judged already holds no room: only the pages in transfer or judgement count.
    return qMax(0, count - int(judgementsUnderWay()));
}

FetchResult CheckRun::fetch(ConcurrentFetcher& fetcher, const PartnerToCheck& partner)
{
    const ConcurrentFetcher::Ticket ticket = ticketFor(fetcher, partner);
    const bool ahead = jobs_ > 1 && !selectedOnly_;
    if (ahead)
        fetchAhead(fetcher, aheadRoom(recordsAhead() - 1));
    FetchResult page = fetcher.wait(ticket, [this] { whileWaiting(); });
    // This partner's place is free again: the next record's page is asked for.
    if (ahead)
        fetchAhead(fetcher, aheadRoom(recordsAhead()));
    return page;
}

ConcurrentFetcher::Ticket CheckRun::ticketFor(ConcurrentFetcher& fetcher,
                                              const PartnerToCheck& partner)
{
    if (!ahead_.empty() && ahead_.front().url == partner.url) {
        const std::optional<ConcurrentFetcher::Ticket> ticket = ahead_.front().ticket;
        ahead_.pop_front();
        if (ticket)
            return *ticket;
    } else {
        // The table is not where the fetches ahead expected it: they serve nobody.
        dropAhead(fetcher);
    }
    return fetcher.start(partnerAddress(partner.url));
}

void CheckRun::fetchAhead(ConcurrentFetcher& fetcher, int count)
{
    if (!learnUrlsAhead(fetcher, count))
        return;
    // Queued in table order: the fetcher starts them as its transfers leave room, by itself, so
    // they go on while this thread stamps and writes a batch.
    for (std::size_t index = 0; index < ahead_.size() && index < std::size_t(count); ++index) {
        Ahead& entry = ahead_[index];
        if (!entry.ticket)
            entry.ticket = fetcher.queue(partnerAddress(entry.url));
    }
}

// Makes sure the URLs of at least count records ahead are known, unless the table ends first.
bool CheckRun::learnUrlsAhead(ConcurrentFetcher& fetcher, int count)
{
    if (aheadDisabled_)
        return false;
    if (aheadComplete_ || ahead_.size() >= std::size_t(count))
        return true;
    try {
        const int wanted = steps_.urlsAheadClaimed() ? count : qMax(count, kUrlsAheadPerRead);
        const QStringList urls = steps_.upcomingUrls(int(ahead_.size()), wanted);
        for (const QString& url : urls)
            ahead_.push_back({url, std::nullopt});
        aheadComplete_ = urls.size() < wanted;
        return true;
    } catch (const RunStopped&) {
        throw;
    } catch (const std::exception&) {
        // Fetching ahead only saves time: without it every page is still fetched in its turn,
        // and the verdicts are those of a run that fetches one page at a time.
        dropAhead(fetcher);
        aheadDisabled_ = true;
        return false;
    }
}

void CheckRun::dropAhead(ConcurrentFetcher& fetcher)
{
    // Last first: a transfer under way, which is among the first, frees its host's connection as
    // it goes, and the fetcher would start a page still queued behind it on that connection.
    for (auto entry = ahead_.crbegin(); entry != ahead_.crend(); ++entry) {
        if (entry->ticket)
            fetcher.drop(*entry->ticket);
    }
    ahead_.clear();
    aheadComplete_ = false;
}

void CheckRun::whileWaiting()
{
    if (steps_.stopRequested())
        throw RunStopped();
    // The transfers get what the judgements under way leave of the run's memory.
    if (fetcher_)
        fetcher_->setBodyBudget(JudgementMemory::forTransfers(limits_, unjudgedBytes()));
    // After an abort no page of a partner not taken up is asked for: those queued ahead go at
    // once, and only the transfers under way may end.
    if (!aheadDisabled_ && fetcher_ != nullptr && steps_.abortRequested()) {
        dropAhead(*fetcher_);
        aheadDisabled_ = true;
    }
    collectJudged();
    settleIfDue();
}

// The page under way when the user aborts still gets its verdict, and so do the partners whose
// judgement ends soon after; beyond kAbortGrace the run stops waiting for judgements. Asked only
// while the run waits for judgements, so a fetch under way always ends first.
void CheckRun::stopIfAbortDue()
{
    if (!steps_.abortRequested())
        return;
    const auto now = steady_clock::now();
    if (!abortSeen_)
        abortSeen_ = now;
    if (now - *abortSeen_ >= kAbortGrace)
        throw RunAborted();
}

void CheckRun::queue(PartnerVerdict verdict)
{
    if (pending_.isEmpty())
        pendingSince_ = steady_clock::now();
    pending_.append(std::move(verdict));
    settleIfDue();
}

void CheckRun::settleIfDue()
{
    if (!pending_.isEmpty()
        && (pending_.size() >= kMaxBatch || steady_clock::now() - pendingSince_ >= kBatchTime))
        settle();
}

void CheckRun::settle()
{
    if (pending_.isEmpty())
        return;
    QList<PartnerVerdict> batch;
    batch.swap(pending_);
    steps_.settle(batch);
}

PartnerVerdict CheckRun::judge(const PartnerToCheck& partner, const FetchResult& page)
{
    PartnerVerdict verdict;
    verdict.name = partner.name;
    verdict.row = partner.row;
    // What is printed and shown never holds a password the URL field may carry.
    verdict.address = shownAddress(partnerAddress(partner.url));
    verdict.record = partner.record;
    verdict.pageAddress = page.address;
    if (!page.ok) {
        verdict.code = StatusCode::MinimumMissing;
        verdict.error = page.error;
        verdict.blocked = page.blocked;
        if (!page.blocked && (page.httpStatus == 404 || page.httpStatus == 410))
            verdict.gone = u"the page is gone: %1"_s.arg(page.httpStatus);
        return verdict;
    }
    if (page.body.size() < kMinimumPageLength) {
        verdict.code = StatusCode::BadUrl;
        verdict.error = kShortPageReason.toString();
        return verdict;
    }
    try {
        readPage(partner, page, verdict);
    } catch (const PageTooCostly& stopped) {
        // Read past the partner's time limit: a page that could not be read, never a loss.
        verdict.code = StatusCode::MinimumMissing;
        verdict.error = QString::fromUtf8(stopped.what());
        verdict.shortFound = verdict.longFound = verdict.stamp = false;
        verdict.link = LinkReport();
    }
    return verdict;
}

void CheckRun::readPage(const PartnerToCheck& partner, const FetchResult& page,
                        PartnerVerdict& verdict)
{
    const QByteArray text = PageCharset::toUtf8(page.body, page.contentType);
    ReadingLimit::check();
    const MatchResult match = MatchEvaluation::evaluate(text, partner.shortCheck, partner.longCheck,
                                                        partner.crunch);
    verdict.code = match.statusCode;
    verdict.shortFound = match.shortFound;
    verdict.longFound = match.longFound;
    verdict.stamp = Status::info(verdict.code).stampsLastFound;
    if (!verdict.stamp && ledToHomePage(verdict.address, page.address))
        verdict.gone = u"the page is gone: it leads to the site's home page"_s;
    const QStringList sites = counterpartSites(partner);
    if (!sites.isEmpty()) {
        ReadingLimit::check();
        const QByteArray address = page.address.isEmpty() ? verdict.address : page.address;
        verdict.link
                = PageLinks::report(text, QUrl(QString::fromUtf8(address)), sites, page.robotsTag);
        if (verdict.link.count > 0)
            verdict.sitesLookedFor = counterpartAddresses(partner);
    }
}

QList<QUrl> CheckRun::counterpartAddresses(const PartnerToCheck& partner)
{
    QList<QUrl> addresses = PageLinks::webLinks(partner.longCheck.toUtf8(), QUrl());
    if (PageLinks::sitesIn(partner.longCheck).isEmpty())
        addresses = PageLinks::webLinks(partner.defaultLongCheck.toUtf8(), QUrl());
    for (const QString& extra : partner.extraSites)
        addresses.append(QUrl(u"http://"_s + extra));
    return addresses;
}

// Whether a page asked for led, by redirects, to the home page of its own site: what many sites
// answer for a page they no longer have (a "soft 404").
bool CheckRun::ledToHomePage(const QByteArray& asked, const QByteArray& reached)
{
    if (reached.isEmpty())
        return false;
    const QUrl from(QString::fromUtf8(asked));
    const QUrl to(QString::fromUtf8(reached));
    const auto isHome = [](const QUrl& url) {
        return (url.path().isEmpty() || url.path() == u"/"_s) && !url.hasQuery();
    };
    const auto site = [](const QUrl& url) {
        const QString host = url.host().toLower();
        return host.startsWith(u"www."_s) ? host.mid(4) : host;
    };
    return isHome(to) && !isHome(from) && site(from) == site(to);
}

QStringList CheckRun::counterpartSites(const PartnerToCheck& partner)
{
    QStringList sites = PageLinks::sitesIn(partner.longCheck);
    if (sites.isEmpty())
        sites = PageLinks::sitesIn(partner.defaultLongCheck);
    for (const QString& extra : partner.extraSites) {
        if (!sites.contains(extra))
            sites.append(extra);
    }
    return sites;
}

} // namespace Quorvane
