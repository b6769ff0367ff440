#pragma once

#include <QByteArray>

namespace Quorvane {

// Converts text from a named character set to UTF-8 with iconv. Bytes the set does not define,
// and a sequence cut short at the end, each become U+FFFD, so hostile input never stops the
// conversion; the output grows with the input only (at most three bytes per input byte).
class CharsetConverter
{
public:
    // Whether iconv knows the set.
    static bool knows(const QByteArray& charset);
    // The text as UTF-8; the bytes unchanged when the set is unknown.
    static QByteArray toUtf8(const QByteArray& text, const QByteArray& charset);
};

} // namespace Quorvane
