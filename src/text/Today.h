#pragma once

#include <QDate>
#include <QDateTime>

namespace Quorvane {

// The moment the agreements' terms and the partners' records are judged at: the system clock,
// unless a test fixed it. Only the agreement's code asks it, and the run's history takes its
// checks' moments from it, so that a test can walk a partner through the days of its agreement
// in a few runs.
class Today
{
public:
    // Now, in UTC.
    static QDateTime now();
    // Today's date where the user is.
    static QDate date();
    // Fixes the clock at the moment (UTC); an invalid moment lets it go again. Tests only.
    static void fixAt(const QDateTime& moment);
};

} // namespace Quorvane
