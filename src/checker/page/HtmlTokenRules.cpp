/*
 * Byte scans for the end of a comment and of a raw-text element, which give the page's size when
 * no end is found.
 */
#include "checker/page/HtmlTokenRules.h"

namespace Quorvane::HtmlTokenRules {

bool equalsLower(QByteArrayView text, QByteArrayView lowerName)
{
    if (text.size() != lowerName.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != lowerName[i])
            return false;
    }
    return true;
}

qsizetype commentEnd(QByteArrayView page, qsizetype at)
{
    // The caller must have seen a whole "<!--" at at, as slicing past the page's end is not
    // allowed.
    const qsizetype body = at + 4;
    if (page.sliced(body).startsWith(">"))
        return body + 1;
    if (page.sliced(body).startsWith("->"))
        return body + 2;
    qsizetype dashes = page.indexOf("--", body);
    while (dashes >= 0) {
        if (dashes + 2 < page.size() && page[dashes + 2] == '>')
            return dashes + 3;
        if (dashes + 3 < page.size() && page[dashes + 2] == '!' && page[dashes + 3] == '>')
            return dashes + 4;
        // One byte on, not two, as pairs of dashes may overlap: in "a--->" the first pair is
        // followed by '-', the second by '>'.
        dashes = page.indexOf("--", dashes + 1);
    }
    return page.size();
}

qsizetype rawTextEnd(QByteArrayView page, qsizetype from, QByteArrayView lowerName)
{
    qsizetype at = page.indexOf("</", from);
    while (at >= 0) {
        const qsizetype after = at + 2 + lowerName.size();
        // The length is checked before slicing, and a delimiter must follow the name, so
        // "</scripts>" does not end a script.
        if (after <= page.size() && equalsLower(page.sliced(at + 2, lowerName.size()), lowerName)
            && (after == page.size() || isSpace(page[after]) || page[after] == '/'
                || page[after] == '>'))
            return at;
        at = page.indexOf("</", at + 2);
    }
    return page.size();
}

} // namespace Quorvane::HtmlTokenRules
