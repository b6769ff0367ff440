/*
 * Works out which character set a page is in and re-encodes the page as UTF-8. Conversion starts
 * by asking for the declared set, which tries the byte-order mark, then the header, then the
 * page's own meta tags, and stops at the first usable answer. Labels from the header and the tags
 * go through one alias table, so later comparisons see a single lower-case spelling. An empty
 * result means "nothing found" at each stage and lets the next source speak. Nothing is kept
 * between calls except the constant alias table.
 */
#include "checker/page/PageCharset.h"

#include "checker/page/CharsetConverter.h"

#include <QHash>

namespace Quorvane {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Strips blanks and quotes in any mix from both ends, so a label cut out of a quoted value with
// one stray quote still comes out bare. The result is a view into the caller's bytes and must not
// outlive them.
QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty()
           && (isBlank(text.front()) || text.front() == '"' || text.front() == '\''))
        text = text.sliced(1);
    while (!text.isEmpty() && (isBlank(text.back()) || text.back() == '"' || text.back() == '\''))
        text.chop(1);
    return text;
}

// Labels browsers read as another set than their name says, and spellings iconv lacks.
const QHash<QByteArray, QByteArray>& aliases()
{
    // Keys must be lower case, because the lookup lower-cases the label first. A value is not
    // looked up again, so each entry has to give the final name.
    static const QHash<QByteArray, QByteArray> table{
            {"utf8", "utf-8"},
            {"unicode-1-1-utf-8", "utf-8"},
            {"iso-8859-1", "windows-1252"},
            {"iso8859-1", "windows-1252"},
            {"iso_8859-1", "windows-1252"},
            {"latin1", "windows-1252"},
            {"l1", "windows-1252"},
            {"cp819", "windows-1252"},
            {"us-ascii", "windows-1252"},
            {"ascii", "windows-1252"},
            {"iso-8859-9", "windows-1254"},
            {"latin5", "windows-1254"},
            {"tis-620", "windows-874"},
            {"iso-8859-11", "windows-874"},
            {"gb2312", "gb18030"},
            {"gbk", "gb18030"},
            {"x-gbk", "gb18030"},
            {"euc-kr", "cp949"},
            {"ks_c_5601-1987", "cp949"},
            {"x-sjis", "shift_jis"},
            {"ms_kanji", "shift_jis"},
            {"windows-31j", "cp932"},
            {"koi8", "koi8-r"},
            {"x-user-defined", "windows-1252"},
            {"utf-16", "utf-16le"},
            {"unicode", "utf-16le"},
            {"unicodefeff", "utf-16le"},
            {"ucs-2", "utf-16le"},
            {"unicodefffe", "utf-16be"},
    };
    return table;
}

// The value of attribute name in a tag's text, or a null view.
QByteArrayView attribute(QByteArrayView tag, QByteArrayView name)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = QByteArrayView(tag).indexOf(name, from);
        if (at < 0)
            return {};
        from = at + name.size();
        // The name must follow a blank, so "data-charset" does not pass for "charset"; the search
        // then goes on behind it.
        if (at == 0 || !isBlank(tag.at(at - 1)))
            continue;
        qsizetype i = from;
        while (i < tag.size() && isBlank(tag.at(i)))
            ++i;
        if (i >= tag.size() || tag.at(i) != '=')
            continue;
        ++i;
        while (i < tag.size() && isBlank(tag.at(i)))
            ++i;
        if (i < tag.size() && (tag.at(i) == '"' || tag.at(i) == '\'')) {
            const qsizetype end = tag.indexOf(tag.at(i), i + 1);
            // Without a closing quote the value runs to the end of the tag's text.
            return tag.sliced(i + 1, (end < 0 ? tag.size() : end) - i - 1);
        }
        qsizetype end = i;
        while (end < tag.size() && !isBlank(tag.at(end)) && tag.at(end) != '>')
            ++end;
        return tag.sliced(i, end - i);
    }
}

QByteArray charsetOfMetaTag(const QByteArray& tag)
{
    const QByteArrayView charset = attribute(tag, "charset");
    // Null means no such attribute, while charset="" gives an empty but non-null view and ends the
    // matter for this tag.
    if (!charset.isNull())
        return trimmed(charset).toByteArray();
    if (trimmed(attribute(tag, "http-equiv")).compare("content-type", Qt::CaseInsensitive) != 0)
        return {};
    return PageCharset::fromContentType(attribute(tag, "content"));
}

} // namespace

// For 'text/html; charset="UTF-8"; x=1' the name is found at 11, the equals sign at 18, and the
// text up to the next semicolon loses its quotes: utf-8.
QByteArray PageCharset::fromContentType(QByteArrayView value)
{
    const QByteArray lower = value.toByteArray().toLower();
    const qsizetype at = lower.indexOf("charset");
    if (at < 0)
        return {};
    qsizetype i = at + 7;
    while (i < lower.size() && isBlank(lower.at(i)))
        ++i;
    if (i >= lower.size() || lower.at(i) != '=')
        return {};
    qsizetype end = lower.indexOf(';', i + 1);
    return trimmed(QByteArrayView(lower).sliced(i + 1, (end < 0 ? lower.size() : end) - i - 1))
            .toByteArray();
}

QByteArray PageCharset::fromMeta(QByteArrayView body)
{
    // Lower-casing the copy once lets the plain searches below match tags and attributes written
    // in any case.
    const QByteArray head = body.first(qMin(body.size(), kPrescanBytes)).toByteArray().toLower();
    qsizetype from = 0;
    while (from < head.size()) {
        const qsizetype comment = head.indexOf("<!--", from);
        const qsizetype meta = head.indexOf("<meta", from);
        if (meta < 0)
            return {};
        // A meta tag inside a comment declares nothing, so the scan resumes behind the comment;
        // one not closed within the prescanned bytes ends the search.
        if (comment >= 0 && comment < meta) {
            const qsizetype close = head.indexOf("-->", comment + 4);
            if (close < 0)
                return {};
            from = close + 3;
            continue;
        }
        const qsizetype close = head.indexOf('>', meta);
        // A tag cut off by the prescan limit is read as far as it goes.
        const QByteArray tag = head.mid(meta, close < 0 ? -1 : close - meta);
        if (const QByteArray charset = charsetOfMetaTag(tag); !charset.isEmpty())
            return charset;
        from = meta + 5;
    }
    return {};
}

QByteArray PageCharset::canonical(QByteArrayView label)
{
    const QByteArray name = trimmed(label).toByteArray().toLower();
    // A name without an alias is returned as it is, known or not.
    return aliases().value(name, name);
}

QByteArray PageCharset::fromByteOrderMark(QByteArrayView body)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        return "utf-8";
    if (body.startsWith("\xFF\xFE"))
        return "utf-16le";
    if (body.startsWith("\xFE\xFF"))
        return "utf-16be";
    return {};
}

QByteArray PageCharset::declared(const QByteArray& body, QByteArrayView contentType)
{
    if (const QByteArray mark = fromByteOrderMark(body); !mark.isEmpty())
        return mark;
    // A label the header gives that no charset goes by is passed over, as browsers do.
    if (const QByteArray header = canonical(fromContentType(contentType));
        !header.isEmpty() && (header == "utf-8" || CharsetConverter::knows(header)))
        return header;
    const QByteArray meta = canonical(fromMeta(body));
    // A page that calls itself UTF-16 in its own ASCII bytes cannot be UTF-16.
    if (meta.startsWith("utf-16"))
        return "utf-8";
    return meta;
}

QByteArray PageCharset::toUtf8(const QByteArray& body, QByteArrayView contentType)
{
    const QByteArray charset = declared(body, contentType);
    // An unknown set leaves the bytes untouched, so callers cannot count on valid UTF-8. A UTF-8
    // byte-order mark also stays in place.
    if (charset.isEmpty() || charset == "utf-8" || !CharsetConverter::knows(charset))
        return body;
    // The byte-order mark is no character of the text.
    if (charset.startsWith("utf-16") && fromByteOrderMark(body) == charset)
        return CharsetConverter::toUtf8(body.sliced(2), charset);
    return CharsetConverter::toUtf8(body, charset);
}

} // namespace Quorvane
