#pragma once

#include "checker/ConcurrentFetcher.h"
#include "checker/RunSteps.h"

#include <deque>

// One check run: every partner (or only the selected one) in table order, each page fetched and
// evaluated on the calling thread, every step that touches the window or the table done through
// RunSteps. With more than one job the pages of the next partners are fetched while earlier
// ones are still awaited, but every step and verdict still comes in table order, exactly as in
// a run that fetches one page at a time. A failed fetch gives the partner code 5 or 6 and the
// run goes on; any other error ends the loop, the end steps still run, and the error is reported.
class CheckRun
{
public:
    static constexpr int kDefaultJobs = 8;

    CheckRun(RunSteps& steps, bool selectedOnly, int jobs = kDefaultJobs, const FetchLimits& limits = FetchLimits());

    void execute();

    // The verdict on a partner from its fetched page (or the fetch's failure).
    static PartnerVerdict judge(const PartnerToCheck& partner, const FetchResult& page, bool& stampNeeded);

private:
    struct Ahead {
        QString url;
        ConcurrentFetcher::Ticket ticket;
    };

    void checkPartners(ConcurrentFetcher& fetcher);
    void checkOne(ConcurrentFetcher& fetcher);
    ConcurrentFetcher::Ticket ticketFor(ConcurrentFetcher& fetcher, const PartnerToCheck& partner);
    // Starts the fetches for up to count records after the current one that are not under way.
    void fetchAhead(ConcurrentFetcher& fetcher, int count);
    void dropAhead(ConcurrentFetcher& fetcher, std::size_t from);

    RunSteps& steps_;
    bool selectedOnly_;
    int jobs_;
    FetchLimits limits_;
    std::deque<Ahead> ahead_; // fetches started for the records after the current one, in order
};
