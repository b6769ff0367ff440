#pragma once

#include <QDateTime>
#include <QString>
#include <cstdio>

namespace Quorvane {

// The tool's history command: the kept checks, oldest first, as text lines, CSV or JSON lines.
namespace HistoryListing {

enum class Format {
    Text,
    Csv,
    Json
};

// Writes every kept check of the table in folder (of the partner name, when not empty; since the
// moment, when valid) to out as it is read, so a long history never sits in memory. A write to
// out that fails raises QvError ("write error: ..."), and so does a name that neither a partner
// nor a kept check has.
// Returns how many checks were listed.
int write(const QString& folder, const QString& name, const QDateTime& since, Format format,
          FILE* out);

// The moment --since names: a date (YYYY-MM-DD, from the start of that day) or a date and time
// (YYYY-MM-DDTHH:MM[:SS], with Z or an offset for another zone than the local one). Invalid when
// the text is neither.
QDateTime since(const QString& text);

} // namespace HistoryListing

} // namespace Quorvane
