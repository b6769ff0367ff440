#pragma once

#include "TableSnapshot.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

// What the check history must look like after a kill, compared with what it does look like.
// Each function returns the problems it finds (at most a handful, each naming the partner or
// the check), or none. Moments are compared as the history stores them: UTC text to the
// millisecond ("2024-05-01T12:00:00.000Z"), which sorts as the times do.
namespace HistoryExpectations {

// The same checks, row for row and byte for byte, and the same standings.
QStringList differences(const TableSnapshot& expected, const TableSnapshot& actual);

// Whether the standings and the links between the checks are the ones the checks give: every
// check linked to its name's check before it, and every name's standing that of its latest
// check (moment, status, row), with the outcome of its latest check that could be made and the
// moment that outcome began. A kill between a check and its standing would leave them apart.
QStringList tornStandings(const TableSnapshot& snapshot);

// After a check run, killed at any moment or run to its end, from the JSON verdicts it printed
// and the moments it began and ended:
// - the earlier checks are kept as they were, and the run's checks are appended after them,
//   all taken within the run, one per partner in the walk's name order;
// - the first of them are the printed verdicts, in print order, each with its status, outcome
//   and failure; after them comes at most the unprinted rest of one batch (a batch is kept with
//   its stamps before its first verdict is printed, and all its checks share one moment);
// - the run stamped a partner exactly when it kept the partner's check as found;
// - each printed verdict's previous status and "lost since" are the history's.
QStringList afterCheckRun(const TableSnapshot& before, const TableSnapshot& after,
                          const QList<QJsonObject>& printed, const QString& began,
                          const QString& ended, const QList<QByteArray>& todays);

// How many checks the table holds beyond the ones before.
int addedChecks(const TableSnapshot& before, const TableSnapshot& after);

} // namespace HistoryExpectations
