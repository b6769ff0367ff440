/*
 * Copies the text unit by unit with controls written as escapes; a backslash already there is not
 * doubled, so the result cannot be turned back reliably.
 */
#include "text/VisibleText.h"

#include <algorithm>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
} // namespace

QString visibleText(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString shown;
    // An \x escape adds three characters, so 16 spare ones hold five before the string must grow.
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
        else
            shown += u"\\x%1"_s.arg(uint(unit), 2, 16, QChar(u'0'));
    }
    return shown;
}

} // namespace Quorvane
