#include "text/VisibleText.h"

#include <algorithm>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// The bidirectional embeddings, overrides and isolates, which reorder what follows them on the
// line: a name holding U+202E shows another name, and turns the columns after it around.
bool isBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || isBidiControl(c);
}
} // namespace

QString visibleText(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (!isControl(unit))
            shown += c;
        else if (unit == u'\t')
            shown += u"\\t"_s;
        else if (unit == u'\n')
            shown += u"\\n"_s;
        else if (unit == u'\r')
            shown += u"\\r"_s;
        else if (isBidiControl(unit))
            shown += u"\\u%1"_s.arg(uint(unit), 4, 16, QChar(u'0'));
        else
            shown += u"\\x%1"_s.arg(uint(unit), 2, 16, QChar(u'0'));
    }
    return shown;
}

} // namespace Quorvane
