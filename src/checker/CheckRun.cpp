#include "checker/CheckRun.h"

#include "checker/MatchEvaluation.h"
#include "checker/PartnerAddress.h"

CheckRun::CheckRun(RunSteps& steps, bool selectedOnly, int jobs, const FetchLimits& limits)
    : steps_(steps)
    , selectedOnly_(selectedOnly)
    , jobs_(qMax(1, jobs))
    , limits_(limits)
{
}

void CheckRun::execute()
{
    QString failure;
    try {
        steps_.begin(selectedOnly_);
        ConcurrentFetcher fetcher(jobs_, limits_);
        checkPartners(fetcher);
        // Fetches started for partners the run did not get to (after an abort) end here.
    } catch (const RunStopped&) {
        // The program is ending: nothing to report.
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    ahead_.clear();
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

void CheckRun::checkPartners(ConcurrentFetcher& fetcher)
{
    while (steps_.nextPartner(selectedOnly_)) {
        checkOne(fetcher);
        if (selectedOnly_)
            return;
        steps_.advance();
    }
}

void CheckRun::checkOne(ConcurrentFetcher& fetcher)
{
    PartnerToCheck partner;
    try {
        partner = steps_.readPartner();
    } catch (const std::exception& error) {
        // Reading the partner belongs to the fetch: its failure gives code 6, and the run goes on.
        dropAhead(fetcher, 0);
        PartnerVerdict verdict;
        verdict.code = 6;
        verdict.error = QString::fromUtf8(error.what());
        steps_.handOver(verdict);
        return;
    }
    const ConcurrentFetcher::Ticket ticket = ticketFor(fetcher, partner);
    const bool ahead = jobs_ > 1 && !selectedOnly_;
    if (ahead)
        fetchAhead(fetcher, jobs_ - 1);
    const FetchResult page = fetcher.wait(ticket, [this] { return steps_.stopRequested(); });
    // This partner's slot is free again: the next page starts while this one is stamped and shown.
    if (ahead)
        fetchAhead(fetcher, jobs_);
    bool stampNeeded = false;
    const PartnerVerdict verdict = judge(partner, page, stampNeeded);
    if (stampNeeded)
        steps_.stampLastFound(partner.name);
    steps_.handOver(verdict);
}

ConcurrentFetcher::Ticket CheckRun::ticketFor(ConcurrentFetcher& fetcher, const PartnerToCheck& partner)
{
    if (!ahead_.empty() && ahead_.front().url == partner.url) {
        const ConcurrentFetcher::Ticket ticket = ahead_.front().ticket;
        ahead_.pop_front();
        return ticket;
    }
    // The table is not where the fetches ahead expected it: they serve nobody.
    dropAhead(fetcher, 0);
    return fetcher.start(partnerAddress(partner.url));
}

void CheckRun::fetchAhead(ConcurrentFetcher& fetcher, int count)
{
    const QStringList upcoming = steps_.upcomingUrls(count);
    std::size_t index = 0;
    while (index < ahead_.size() && index < std::size_t(upcoming.size()) && ahead_[index].url == upcoming[index])
        ++index;
    dropAhead(fetcher, index);
    for (; index < std::size_t(upcoming.size()); ++index) {
        const QByteArray address = partnerAddress(upcoming[index]);
        if (!fetcher.canStart(address))
            break; // keep the fetches ahead in table order: the rest waits for a free slot
        ahead_.push_back({upcoming[index], fetcher.start(address)});
    }
}

void CheckRun::dropAhead(ConcurrentFetcher& fetcher, std::size_t from)
{
    while (ahead_.size() > from) {
        fetcher.drop(ahead_.back().ticket);
        ahead_.pop_back();
    }
}

PartnerVerdict CheckRun::judge(const PartnerToCheck& partner, const FetchResult& page, bool& stampNeeded)
{
    PartnerVerdict verdict;
    verdict.name = partner.name;
    verdict.row = partner.row;
    verdict.address = partnerAddress(partner.url);
    stampNeeded = false;
    if (!page.ok) {
        verdict.code = 6;
        verdict.error = page.error;
        return verdict;
    }
    if (page.body.size() < kMinimumPageLength) {
        verdict.code = 5;
        verdict.error = kShortPageReason.toString();
        return verdict;
    }
    const MatchResult match = MatchEvaluation::evaluate(page.body, partner.shortCheck, partner.longCheck, partner.crunch);
    verdict.code = match.statusCode;
    verdict.shortFound = match.shortFound;
    verdict.longFound = match.longFound;
    stampNeeded = match.shortFound || match.longFound;
    return verdict;
}
