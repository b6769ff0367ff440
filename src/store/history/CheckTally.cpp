/*
 * Counts check outcomes in one pass and words the counts, with unread pages kept out of the total
 * that found is measured against.
 */
#include "store/history/CheckTally.h"

#include "store/history/HistoryEntry.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

CheckTally CheckTally::of(const QList<HistoryEntry>& checks)
{
    CheckTally tally;
    for (const HistoryEntry& check : checks) {
        // An empty optional must be caught first, since the next branch dereferences it.
        if (!check.found)
            ++tally.unread;
        else if (*check.found)
            ++tally.found;
        else
            ++tally.missing;
    }
    return tally;
}

QString CheckTally::words() const
{
    // No readable check leaves no ratio to give: 0 unread returns empty text, 1 the singular
    // wording.
    if (read() == 0) {
        if (unread == 0)
            return {};
        return unread == 1 ? u"the last check could not read the page"_s
                           : u"none of the last %1 checks could read the page"_s.arg(unread);
    }
    QString text = u"found on %1 of the last %2 checks that could read the page"_s.arg(found).arg(
            read());
    if (unread > 0)
        text += u"; %1 could not be read"_s.arg(unread);
    return text;
}

} // namespace Quorvane
