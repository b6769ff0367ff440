#pragma once

#include "cli/HtmlReport.h"
#include "store/history/HistoryEntry.h"

namespace Quorvane {

// What the tool's report shows, read from the partner table and the check history.
namespace ReportSource {

// Every partner of the table in folder, in name order, with its latest checks.
QList<ReportPartner> partners(const QString& folder);

// A partner from its latest checks (oldest first) and its standing in the history.
ReportPartner partner(const QString& name, const QString& url, const QList<HistoryEntry>& recent,
                      const HistoryStanding& standing);

} // namespace ReportSource

} // namespace Quorvane
