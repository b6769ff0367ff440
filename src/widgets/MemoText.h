#pragma once

#include <QString>
#include <QStringList>

namespace Quorvane {

// The text a memo shows for a list of lines: the lines joined by line breaks, plus one more
// break when the last line is empty, so that the memo's text read back by the line rules (a
// break at the very end adds no line) gives the same lines.
QString memoTextOf(const QStringList& lines);

} // namespace Quorvane
