/*
 * Folds entries into a standing in which since marks when known last changed value.
 */
#include "store/HistoryEntry.h"

namespace Quorvane {

void HistoryStanding::follow(const HistoryEntry& entry)
{
    checked = entry.checked;
    status = entry.status;
    if (!entry.found)
        return;
    if (known != entry.found)
        since = entry.checked;
    known = entry.found;
}

} // namespace Quorvane
