#pragma once

#include "checker/fetch/FetchResult.h"

#include <QtGlobal>

namespace Quorvane {

// What a check run's pages may hold in memory together, and what judging one page holds at its
// peak. A run holds the page it waits for (up to FetchLimits::maxPageBytes, which may pass every
// budget), the bodies of the other pages in transfer, and the pages being judged with their copies
// and parse trees; kRunBudget bounds the sum, so that a run stays within 512 MiB with the
// process's own memory, whatever its pages and its jobs. A page is judged beside others only
// while the estimates of all together fit what is left for judgements (a page alone is always
// judged), and the transfers get what the judgements leave, up to FetchLimits::bodyBudget.
class JudgementMemory
{
public:
    static constexpr qint64 kMiB = 1024 * 1024;
    static constexpr qint64 kRunBudget = 448 * kMiB;
    // The transfers' least share: they always go on, if slowly.
    static constexpr qint64 kLeastForTransfers = 4 * kMiB;

    // The peak a page of this many bytes may cost while it is judged: the page and its copies
    // (its text in UTF-8, the texts compared, the part given to the parser; about five times the
    // page in all), and the parse tree with the links read from it, at most about twelve times
    // the part parsed (measured on pages of bare elements, of a million links and of 60 MiB,
    // bench/page).
    static qint64 of(qint64 pageBytes);
    // What the judgements of a run with these limits may hold together: the run's budget less
    // the page waited for and the transfers' least share.
    static qint64 forJudgements(const FetchLimits& limits);
    // What the bodies of the other pages in transfer may hold while judgements hold judged.
    static qint64 forTransfers(const FetchLimits& limits, qint64 judged);
};

} // namespace Quorvane
