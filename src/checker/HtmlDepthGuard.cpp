/*
 * Estimates nesting in one forward pass over the bytes, without building a tree. parseableLength()
 * jumps from '<' to '<', keeps the current depth and a running sum of depths, and returns the
 * offset of the first tag that breaks a limit, so the kept part ends just before that tag.
 * Comments and the content of raw text elements are stepped over, because a '<' in there opens
 * nothing.
 */
#include "checker/HtmlDepthGuard.h"

#include <array>

namespace Quorvane {

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNameChar(char c)
{
    return isLetter(c) || (c >= '0' && c <= '9') || c == '-';
}

// Elements that never hold others, or that the next sibling of their kind closes.
constexpr std::array<const char*, 33> kFlat{
        "area",    "base",  "br",     "col",    "embed",    "hr",      "img",   "input", "link",
        "meta",    "param", "source", "track",  "wbr",      "p",       "li",    "dt",    "dd",
        "tr",      "td",    "th",     "option", "optgroup", "tbody",   "thead", "tfoot", "colgroup",
        "caption", "rb",    "rt",     "rp",     "keygen",   "basefont"};

constexpr std::array<const char*, 5> kRawText{"script", "style", "textarea", "title", "xmp"};

template <size_t N>
bool isOneOf(QByteArrayView name, const std::array<const char*, N>& names)
{
    for (const char* each : names) {
        if (name.compare(QByteArrayView(each), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool HtmlDepthGuard::opensLevel(QByteArrayView name, bool selfClosed)
{
    return !selfClosed && !isOneOf(name, kFlat);
}

// Gives the offset of the end tag's own '<', not the place behind it, so the caller's loop still
// reads that tag and takes the level back. Without an end tag, the rest of the page counts as
// text.
qsizetype HtmlDepthGuard::skipRawText(QByteArrayView html, qsizetype from, QByteArrayView name)
{
    qsizetype at = html.indexOf("</", from);
    while (at >= 0) {
        const QByteArrayView rest = html.sliced(at + 2);
        if (rest.size() >= name.size()
            && rest.first(name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return at;
        at = html.indexOf("</", at + 2);
    }
    return html.size();
}

qsizetype HtmlDepthGuard::parseableLength(QByteArrayView html)
{
    qint64 depth = 0;
    qint64 work = 0;
    qsizetype i = html.indexOf('<');
    while (i >= 0 && i + 1 < html.size()) {
        const bool closing = html.at(i + 1) == '/';
        qsizetype start = i + (closing ? 2 : 1);
        if (html.sliced(i).startsWith("<!--")) {
            const qsizetype end = html.indexOf("-->", i + 4);
            i = end < 0 ? -1 : html.indexOf('<', end + 3);
            continue;
        }
        qsizetype end = start;
        while (end < html.size() && isNameChar(html.at(end)))
            ++end;
        const QByteArrayView name = html.sliced(start, end - start);
        const qsizetype close = html.indexOf('>', end);
        if (name.isEmpty() || !isLetter(name.front()) || close < 0) {
            i = html.indexOf('<', i + 1);
            continue;
        }
        // End tags are not matched with what is open; the floor at 0 keeps stray ones from making
        // room for later levels.
        if (closing) {
            if (opensLevel(name, false))
                depth = qMax<qint64>(0, depth - 1);
        } else if (opensLevel(name, html.at(close - 1) == '/')) {
            if (++depth > kMaxDepth)
                return i;
        }
        // The extra 1 gives tags at depth 0 a cost too: a div, a p inside it and the closing div
        // add 2, 2 and 1.
        work += depth + 1;
        if (work > kMaxWork)
            return i;
        qsizetype next = close + 1;
        if (!closing && isOneOf(name, kRawText))
            next = skipRawText(html, next, name);
        i = html.indexOf('<', next);
    }
    return html.size();
}

} // namespace Quorvane
