/*
 * Estimates in bytes, from page sizes and limits alone, how a run's memory is split between the
 * pages judged and the pages in transfer.
 */
#include "checker/run/JudgementMemory.h"

#include "checker/page/HtmlPrepass.h"

namespace Quorvane {

namespace {
constexpr qint64 kCopies = 5;
constexpr qint64 kTreePerParsedByte = 12;
} // namespace

qint64 JudgementMemory::of(qint64 pageBytes)
{
    return kCopies * pageBytes + kTreePerParsedByte * qMin(pageBytes, HtmlPrepass::kMaxBytes);
}

qint64 JudgementMemory::forJudgements(const FetchLimits& limits)
{
    return qMax<qint64>(0, kRunBudget - limits.maxPageBytes - kLeastForTransfers);
}

qint64 JudgementMemory::forTransfers(const FetchLimits& limits, qint64 judged)
{
    // The upper bound is raised to the least share as well, since qBound needs a minimum no
    // greater than its maximum.
    return qBound(kLeastForTransfers, kRunBudget - limits.maxPageBytes - judged,
                  qMax(kLeastForTransfers, limits.bodyBudget));
}

} // namespace Quorvane
