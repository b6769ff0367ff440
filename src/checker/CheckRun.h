#pragma once

#include "checker/HttpClient.h"
#include "checker/RunSteps.h"

// One check run: every partner (or only the selected one) in table order, each page fetched and
// evaluated on the calling thread, every step that touches the window or the table done through
// RunSteps. A failed fetch gives the partner code 5 or 6 and the run goes on; any other error
// ends the loop, the end steps still run, and the error is reported.
class CheckRun
{
public:
    CheckRun(RunSteps& steps, bool selectedOnly, const FetchLimits& limits = FetchLimits());

    void execute();

    // Fetches and judges one partner; never throws for a failed fetch.
    static PartnerVerdict judge(HttpClient& client, const PartnerToCheck& partner, bool& stampNeeded);

private:
    void checkPartners(HttpClient& client);
    // False when the run is to stop after this partner.
    bool checkOne(HttpClient& client);

    RunSteps& steps_;
    bool selectedOnly_;
    FetchLimits limits_;
};
