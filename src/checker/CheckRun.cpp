#include "checker/CheckRun.h"

#include "checker/MatchEvaluation.h"
#include "checker/PartnerAddress.h"

CheckRun::CheckRun(RunSteps& steps, bool selectedOnly, const FetchLimits& limits)
    : steps_(steps)
    , selectedOnly_(selectedOnly)
    , limits_(limits)
{
}

void CheckRun::execute()
{
    QString failure;
    try {
        steps_.begin(selectedOnly_);
        HttpClient client(limits_);
        checkPartners(client);
    } catch (const std::exception& error) {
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

void CheckRun::checkPartners(HttpClient& client)
{
    while (steps_.nextPartner(selectedOnly_)) {
        if (!checkOne(client) || selectedOnly_)
            return;
        steps_.advance();
    }
}

bool CheckRun::checkOne(HttpClient& client)
{
    PartnerToCheck partner;
    try {
        partner = steps_.readPartner();
    } catch (const std::exception& error) {
        // Reading the partner belongs to the fetch: its failure gives code 6, and the run goes on.
        PartnerVerdict verdict;
        verdict.code = 6;
        verdict.error = QString::fromUtf8(error.what());
        steps_.handOver(verdict);
        return true;
    }
    bool stampNeeded = false;
    const PartnerVerdict verdict = judge(client, partner, stampNeeded);
    if (stampNeeded)
        steps_.stampLastFound(partner.name);
    steps_.handOver(verdict);
    return true;
}

PartnerVerdict CheckRun::judge(HttpClient& client, const PartnerToCheck& partner, bool& stampNeeded)
{
    PartnerVerdict verdict;
    verdict.name = partner.name;
    verdict.row = partner.row;
    verdict.address = partnerAddress(partner.url);
    stampNeeded = false;
    const FetchResult page = client.get(verdict.address);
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
