#pragma once

#include <QString>

namespace Quorvane {

// text with every control character written out visibly, for text meant for a terminal: a name
// or a cell holding ESC [31m or ESC ]0;title BEL can then neither colour nor retitle the
// terminal, nor break a line or a column of the output. A tab is written as \t, a line feed as
// \n, a carriage return as \r, any other control character (U+0000 to U+001F, DEL and
// U+0080 to U+009F) as \x and two hexadecimal digits, and the bidirectional controls that
// reorder a line (U+202A to U+202E, U+2066 to U+2069) as \u and four; everything else stays as
// it is.
QString visibleText(const QString& text);

} // namespace Quorvane
