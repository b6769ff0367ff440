/*
 * Feeds a check run from a vector and tallies its verdicts. next_ marks the partner being checked:
 * nextPartner() moves it, and upcomingUrls() looks ahead from it without moving it.
 */
#include "BenchSteps.h"

#include <cstdio>

namespace Quorvane {

BenchSteps::BenchSteps(std::vector<PartnerToCheck> partners)
    : partners_(std::move(partners))
{
}

std::optional<PartnerToCheck> BenchSteps::nextPartner(bool, bool first)
{
    // The first call must not advance, or partner 0 would be skipped.
    if (!first)
        ++next_;
    if (next_ >= partners_.size())
        return std::nullopt;
    return partners_[next_];
}

QStringList BenchSteps::upcomingUrls(int skip, int count)
{
    QStringList urls;
    // With next_ at 4, skip 2 and count 3, this gives the URLs of partners 7, 8 and 9, or fewer
    // near the end of the list.
    for (size_t i = next_ + 1 + size_t(skip); i < partners_.size() && urls.size() < count; ++i)
        urls.append(partners_[i].url);
    return urls;
}

void BenchSteps::settle(QList<PartnerVerdict>& verdicts)
{
    for (const PartnerVerdict& verdict : std::as_const(verdicts)) {
        // A verdict with an error counts as judged too.
        ++judged_;
        found_ += verdict.shortFound ? 1 : 0;
        linked_ += verdict.link.count > 0 ? 1 : 0;
        if (!verdict.error.isEmpty())
            std::fprintf(stderr, "%s: %s\n", qPrintable(verdict.name), qPrintable(verdict.error));
    }
}

void BenchSteps::reportError(const QString& message)
{
    std::fprintf(stderr, "run error: %s\n", qPrintable(message));
}

} // namespace Quorvane
