/*
 * Folds one check into a partner's standing, so checks must come oldest first.
 */
#include "store/history/HistoryEntry.h"

#include "store/history/TradeBalance.h"

namespace Quorvane {

void HistoryStanding::follow(const HistoryEntry& entry)
{
    checked = entry.checked;
    status = entry.status;
    if (TradeBalance::isKnown(entry.balance) && entry.balance != balance) {
        balance = entry.balance;
        balanceSince = entry.checked;
    }
    if (!entry.found)
        return;
    // The first outcome differs from an empty known, so it sets since too.
    if (known != entry.found)
        since = entry.checked;
    known = entry.found;
}

} // namespace Quorvane
