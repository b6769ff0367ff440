#include "checker/run/CheckRun.h"

#include "checker/fetch/PartnerAddress.h"
#include "checker/page/MatchEvaluation.h"
#include "checker/page/PageCharset.h"
#include "checker/page/PageLinks.h"
#include "store/history/TradeBalance.h"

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
{
}

void CheckRun::execute()
{
    QString failure;
    try {
        steps_.begin(selectedOnly_);
        ConcurrentFetcher fetcher(jobs_, limits_);
        fetcher_ = &fetcher;
        askForMyPages(fetcher);
        JudgePool pool(judgeThreads_);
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
    // Verdicts judged before an error or a stop go on without what robots.txt would have added.
    fetcher_ = nullptr;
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
    askForOwnPage(fetcher, partner.myPage);
    FetchResult page = fetch(fetcher, partner);
    const qint64 pageBytes = page.body.size();
    waitForJudgementRoom(fetcher, pageBytes);
    // Counted until the judgement ends, on whichever thread, and whether or not the run still
    // waits for it.
    ++judgingNow_->judgements;
    judgingNow_->bytes += pageBytes;
    // The judgement lets its page and partner go as it ends, on its own thread: the task that
    // holds them lives on until the run takes the verdict, perhaps long after.
    judging_.push_back({pool.submit([judge = judge_, partner = partner, page = std::move(page),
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
                        partner.foundBefore ? std::optional(partner) : std::nullopt});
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
        askAboutLink(verdict);
        awaitingLinkFacts_.push_back(std::move(verdict));
    }
    releaseJudged();
}

namespace {
// The search engine whose crawler robots.txt is read for: its group, else the one for all.
constexpr QByteArrayView kSearchEngine = "Googlebot";

bool hasLink(const PartnerVerdict& verdict)
{
    return verdict.link.made && verdict.link.count > 0 && !verdict.pageAddress.isEmpty();
}

QByteArray robotsKey(const QUrl& page)
{
    return (page.scheme() + u"://"_s + page.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo))
            .toUtf8();
}

// What a link's target answered. A refusal of the page itself is dead: a 4xx answer, or a page
// that came from another site (a move between example.com and www.example.com stays on it).
// What says nothing of the page is unknown: no answer (the name, the connection, the time), a
// server error, a wall against automated checks.
void judgeTarget(const FetchResult& answer, const QString& target, QString& dead, QString& unknown)
{
    if (answer.ok) {
        const QString arrived = QString::fromUtf8(answer.address);
        if (!arrived.isEmpty() && PageLinks::site(arrived) != PageLinks::site(target))
            dead = u"redirected to another host (%1)"_s.arg(
                    QString::fromUtf8(shownAddress(answer.address)));
        return;
    }
    if (!answer.blocked && answer.httpStatus >= 400 && answer.httpStatus < 500)
        dead = answer.error;
    else
        unknown = answer.error;
}
} // namespace

// A page that links to the counterpart site is only worth that link when search engines may read
// it and the link leads somewhere: the host's robots.txt and the link's target are fetched, once
// a run each, as the pages are.
void CheckRun::askAboutLink(const PartnerVerdict& verdict)
{
    if (!hasLink(verdict) || fetcher_ == nullptr)
        return;
    const QByteArray key = robotsKey(QUrl(QString::fromUtf8(verdict.pageAddress)));
    if (!robots_.count(key))
        robots_[key].ticket = fetcher_->start(key + "/robots.txt");
    const QString& target = verdict.link.target;
    if (!target.isEmpty() && !targets_.count(target))
        targets_[target].ticket = fetcher_->start(target.toUtf8());
}

// Whether what robots.txt and the link's target say is known (or will never be: the run ended
// early, and the verdict goes on without it).
bool CheckRun::linkFactsKnown(const PartnerVerdict& verdict)
{
    if (!myPagesKnown() || !ownPageKnown(verdict))
        return false;
    if (!hasLink(verdict) || fetcher_ == nullptr)
        return true;
    const auto robots = robots_.find(robotsKey(QUrl(QString::fromUtf8(verdict.pageAddress))));
    if (robots != robots_.end() && !robots->second.file) {
        if (!fetcher_->ended(robots->second.ticket))
            return false;
        const FetchResult answer = fetcher_->wait(robots->second.ticket);
        robots->second.file = answer.ok ? RobotsTxt::parse(answer.body)
                                        : RobotsTxt::unavailable(answer.httpStatus);
        robots->second.failure = answer.error;
    }
    const auto target = targets_.find(verdict.link.target);
    if (target != targets_.end() && !target->second.known) {
        if (!fetcher_->ended(target->second.ticket))
            return false;
        judgeTarget(fetcher_->wait(target->second.ticket), target->first, target->second.dead,
                    target->second.unknown);
        target->second.known = true;
    }
    return true;
}

// Adds what robots.txt says to a judged verdict, once it is known.
void CheckRun::noteRobots(PartnerVerdict& verdict)
{
    if (!hasLink(verdict))
        return;
    const QUrl page(QString::fromUtf8(verdict.pageAddress));
    const auto found = robots_.find(robotsKey(page));
    if (found == robots_.end() || !found->second.file)
        return;
    const HostRobots& host = found->second;
    const QByteArray path
            = page.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    const QByteArray rule = host.file->blockingRule(kSearchEngine.toByteArray(), path);
    if (!rule.isEmpty())
        verdict.link.robots = u"blocked by robots.txt (%1)"_s.arg(QString::fromUtf8(rule));
    else if (host.file->availability() == RobotsTxt::Availability::Unknown)
        verdict.link.robots = u"robots.txt unknown (%1)"_s.arg(host.failure);
}

// Adds whether the link's target answers to a judged verdict, once it is known.
void CheckRun::noteTarget(PartnerVerdict& verdict)
{
    const auto found = targets_.find(verdict.link.target);
    if (!hasLink(verdict) || found == targets_.end() || !found->second.known)
        return;
    verdict.link.targetDead = found->second.dead;
    verdict.link.targetUnknown = found->second.unknown;
}

// The user's own links pages are fetched once, at the start of the run, beside the partners'.
void CheckRun::askForMyPages(ConcurrentFetcher& fetcher)
{
    for (const QString& page : limits_.myPages) {
        const QByteArray address = page.toUtf8();
        myPages_.emplace_back(address, fetcher.start(address));
    }
}

// Whether what the user's pages link to is known (or will never be: the run ended early).
bool CheckRun::myPagesKnown()
{
    if (myPages_.empty() || mySide_ || fetcher_ == nullptr)
        return true;
    for (const auto& [address, ticket] : myPages_) {
        if (!fetcher_->ended(ticket))
            return false;
    }
    MySide side;
    for (const auto& [address, ticket] : myPages_)
        side.take(address, fetcher_->wait(ticket));
    mySide_ = std::move(side);
    return true;
}

// A partner's own page of the user's is fetched once a run, as the first partner that names it
// comes up; one of the settings' pages is fetched at the start anyway.
void CheckRun::askForOwnPage(ConcurrentFetcher& fetcher, const QString& page)
{
    if (page.isEmpty() || limits_.myPages.contains(page))
        return;
    const QByteArray address = page.toUtf8();
    if (!ownPages_.count(address))
        ownPages_[address].ticket = fetcher.start(address);
}

// Whether what the verdict's own page of the user's links to is known (or will never be).
bool CheckRun::ownPageKnown(const PartnerVerdict& verdict)
{
    const auto page = ownPages_.find(verdict.myPage.toUtf8());
    if (page == ownPages_.end() || page->second.side || fetcher_ == nullptr)
        return true;
    if (!fetcher_->ended(page->second.ticket))
        return false;
    MySide side;
    side.take(page->first, fetcher_->wait(page->second.ticket));
    page->second.side = std::move(side);
    return true;
}

namespace {
// Whether the partner's page links back: its link report, else the texts looked for; empty when
// the page could not be judged.
std::optional<bool> linksBack(const PartnerVerdict& verdict)
{
    if (verdict.unreadable || !verdict.error.isEmpty() || verdict.code == StatusCode::BadUrl)
        return std::nullopt;
    if (verdict.link.made)
        return verdict.link.count > 0;
    return verdict.shortFound || verdict.longFound;
}
} // namespace

// The settings' pages and the partner's own page of the user's, when it has one, together.
void CheckRun::noteMySide(PartnerVerdict& verdict) const
{
    const auto own = ownPages_.find(verdict.myPage.toUtf8());
    const bool ownPage = own != ownPages_.end();
    if (limits_.myPages.isEmpty() && !ownPage)
        return;
    const QString site = PageLinks::site(QString::fromUtf8(verdict.address));
    const auto linkOn = [&site](const std::optional<MySide>& side) {
        return side && !site.isEmpty() ? side->myLink(site) : u"unknown"_s;
    };
    QStringList sides;
    if (!limits_.myPages.isEmpty())
        sides.append(linkOn(mySide_));
    if (ownPage)
        sides.append(linkOn(own->second.side));
    verdict.myLink = MySide::strongest(sides);
    verdict.balance = TradeBalance::of(verdict.myLink, linksBack(verdict));
}

// Hands the judged verdicts over in table order as their robots.txt and link target are known.
void CheckRun::releaseJudged()
{
    while (!awaitingLinkFacts_.empty() && linkFactsKnown(awaitingLinkFacts_.front())) {
        // Out of the list before it is queued: queueing may settle a batch, and a failure there
        // must not leave an emptied verdict behind to be handed over later.
        PartnerVerdict verdict = std::move(awaitingLinkFacts_.front());
        awaitingLinkFacts_.pop_front();
        noteRobots(verdict);
        noteTarget(verdict);
        noteMySide(verdict);
        queue(std::move(verdict));
    }
}

// A partner whose text was found at its last readable check and is missing now may only have met
// a page half updated, a cache or a flapping server: its page is fetched once more, on a
// connection of its own, and the second look is the verdict. Only a second miss makes the link
// missing; a second fetch that fails gives a page that could not be read, which is never a loss.
// Rare, so the run's own thread waits for it, the other transfers going on meanwhile.
PartnerVerdict CheckRun::confirmed(const PartnerToCheck& partner, PartnerVerdict verdict)
{
    const bool miss = Status::outcome(verdict.code, !verdict.error.isEmpty()) == false;
    if (!miss || fetcher_ == nullptr)
        return verdict;
    const ConcurrentFetcher::Ticket ticket
            = fetcher_->start(partnerAddress(partner.url), ConcurrentFetcher::Connection::Fresh);
    const FetchResult again = fetcher_->wait(ticket, [this] {
        if (steps_.stopRequested())
            throw RunStopped();
    });
    PartnerVerdict second = judge_(partner, again);
    second.myPage = partner.myPage;
    second.confirmed = Status::outcome(second.code, !second.error.isEmpty()) == false;
    return second;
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
// together they hold at most kJudgedBytesAtOnce, or it is judged alone. Large pages are then
// judged one after the other, each with its copies and parse tree, instead of one per thread.
void CheckRun::waitForJudgementRoom(ConcurrentFetcher& fetcher, qint64 bytes)
{
    for (;;) {
        whileWaiting();
        stopIfAbortDue();
        const qint64 held = unjudgedBytes();
        if (held == 0 || held + bytes <= kJudgedBytesAtOnce)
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
        const int wanted = qMax(count, kUrlsAheadPerRead);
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
    for (const Ahead& entry : ahead_) {
        if (entry.ticket)
            fetcher.drop(*entry.ticket);
    }
    ahead_.clear();
    aheadComplete_ = false;
}

void CheckRun::whileWaiting()
{
    if (steps_.stopRequested())
        throw RunStopped();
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
        return verdict;
    }
    if (page.body.size() < kMinimumPageLength) {
        verdict.code = StatusCode::BadUrl;
        verdict.error = kShortPageReason.toString();
        return verdict;
    }
    const QByteArray text = PageCharset::toUtf8(page.body, page.contentType);
    const MatchResult match = MatchEvaluation::evaluate(text, partner.shortCheck, partner.longCheck,
                                                        partner.crunch);
    verdict.code = match.statusCode;
    verdict.shortFound = match.shortFound;
    verdict.longFound = match.longFound;
    verdict.stamp = Status::info(verdict.code).stampsLastFound;
    const QStringList sites = counterpartSites(partner);
    if (!sites.isEmpty()) {
        const QByteArray address = page.address.isEmpty() ? verdict.address : page.address;
        verdict.link
                = PageLinks::report(text, QUrl(QString::fromUtf8(address)), sites, page.robotsTag);
    }
    return verdict;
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
