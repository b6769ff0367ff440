#pragma once

#include <QString>

namespace Quorvane {

// text with every control character written out visibly, for text meant for a terminal: a name
// or a cell holding ESC [31m or ESC ]0;title BEL can then neither colour nor retitle the
// terminal, nor break a line or a column of the output. A tab is written as \t, a line feed as
// \n, a carriage return as \r, and any other control character (U+0000 to U+001F, DEL and
// U+0080 to U+009F) as \x and two hexadecimal digits; everything else stays as it is.
QString visibleText(const QString& text);

} // namespace Quorvane
