#pragma once

#include <QString>

namespace Quorvane {

// The table file as the programs make and keep it: the partner table, which TableFile creates
// and maintains, and the check history's tables beside it. This is the one place that prepares
// both schemas, so the partner table's code knows nothing of the history.
class TableSetup
{
public:
    // TableFile::create, then the empty check history; no file is left behind when either fails.
    static void create(const QString& folder);

    // The start-up maintenance: TableFile::maintain, then, when it went through, the check
    // history's tables made where they are missing (a table file from before they existed).
    // Best effort, as TableFile::maintain: any error is logged as a warning and dropped; what
    // stopped the table's part is returned (empty when nothing did), for a caller that says it.
    static QString maintain(const QString& folder);
};

} // namespace Quorvane
