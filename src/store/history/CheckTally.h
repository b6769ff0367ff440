#pragma once

#include <QList>
#include <QString>

namespace Quorvane {

struct HistoryEntry;

// How a partner's latest checks came out. A check that could not read the page (a failed
// download, a page too short to judge) counts as neither found nor missing.
struct CheckTally {
    int found = 0;   // the page was read and the link was on it
    int missing = 0; // the page was read and the link was not on it
    int unread = 0;  // the page could not be read

    static CheckTally of(const QList<HistoryEntry>& checks);

    int read() const { return found + missing; }

    // The words the window's tooltip and the report both use: "found on 3 of the last 4 checks
    // that could read the page; 2 could not be read" (the last part only when some could not),
    // or "none of the last 2 checks could read the page". Empty when there were no checks.
    QString words() const;
};

} // namespace Quorvane
