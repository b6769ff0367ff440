#include "checker/page/LinkPrecheck.h"

#include "checker/page/HostFolding.h"
#include "checker/page/SiteName.h"

#include <algorithm>
#include <functional>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendCodePoint(QByteArray& out, char32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    out += QString::fromUcs4(&code, 1).toUtf8();
}

// "&#109;", "&#x6D;", "&#0109" (the ';' may be missing): the code point and the reference's
// length, or a length of 0.
qsizetype numericReference(QByteArrayView text, qsizetype at, char32_t* code)
{
    qsizetype i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    const qsizetype digits = i;
    quint64 value = 0;
    while (i < text.size()) {
        const int digit
                = hex ? hexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        value = qMin<quint64>(value * (hex ? 16 : 10) + quint64(digit), 0x110000);
        ++i;
    }
    if (i == digits)
        return 0;
    if (i < text.size() && text[i] == ';')
        ++i;
    *code = char32_t(value);
    return i - at;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether the page's bytes hold the ASCII host name, in any case.
bool spelledAsIs(const QByteArray& page, const QByteArray& host)
{
    if (host.isEmpty())
        return false;
    const auto lowerHash = [](char c) { return std::hash<char>()(asciiLower(c)); };
    const auto lowerEqual = [](char a, char b) { return asciiLower(a) == asciiLower(b); };
    const std::boyer_moore_horspool_searcher searcher(host.begin(), host.end(), lowerHash,
                                                      lowerEqual);
    return std::search(page.begin(), page.end(), searcher) != page.end();
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Named references of characters no host can hold: the URL parser refuses a host with any of
// them. Signs such as &copy; or &trade; are no such names: a host may hold ©, and ™ folds to
// "tm".
bool harmless(QByteArrayView name)
{
    static const QByteArrayView names[] = {"amp", "lt", "gt", "quot", "apos", "nbsp"};
    for (const QByteArrayView each : names) {
        if (name == each)
            return true;
    }
    return false;
}

// The letters and digits of a reference's name, after its '&'.
QByteArrayView referenceName(QByteArrayView rest)
{
    qsizetype end = 1;
    while (end < rest.size()
           && (isAsciiLetter(rest[end]) || (rest[end] >= '0' && rest[end] <= '9')))
        ++end;
    return rest.sliced(1, end - 1);
}

// The named references of the characters U+00A0 to U+00FF, in their order: the letters with
// accents of the Latin alphabets, and the signs around them, as pages in those languages write
// them (&eacute;, &uuml;, &szlig;).
constexpr const char* kLatin1Names[] = {
        "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
        "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
        "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
        "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
        "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
        "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
        "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
        "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
        "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
        "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
        "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Common typographic names beyond U+00FF, and the characters they stand for.
struct NamedCharacter {
    const char* name;
    char32_t code;
};
constexpr NamedCharacter kTypographicNames[] = {
        {"trade", 0x2122}, {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026},
        {"bull", 0x2022},  {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
        {"rdquo", 0x201D}, {"euro", 0x20AC},
};

// The character a named reference of those above ("&eacute;", with its ';') stands for, and the
// reference's length; a length of 0 for any other text. With its ';' such a reference means that
// character in every place of a page, the values of attributes included.
qsizetype namedReference(QByteArrayView rest, char32_t* code)
{
    // The longest name has six letters: only the ';' right after one is looked for.
    const qsizetype semicolon = rest.first(qMin<qsizetype>(rest.size(), 8)).indexOf(';');
    if (semicolon < 2)
        return 0;
    const QByteArrayView name = rest.sliced(1, semicolon - 1);
    for (std::size_t index = 0; index < std::size(kLatin1Names); ++index) {
        if (name == QByteArrayView(kLatin1Names[index])) {
            *code = char32_t(0xA0 + index);
            return semicolon + 1;
        }
    }
    for (const NamedCharacter& named : kTypographicNames) {
        if (name == QByteArrayView(named.name)) {
            *code = named.code;
            return semicolon + 1;
        }
    }
    return 0;
}

// Decodes numeric references and the named ones it knows but the harmless; sets *unsure when
// another named reference occurs, which might stand for a letter of a host.
QByteArray withoutReferences(QByteArrayView text, bool* unsure)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const QByteArrayView rest = text.sliced(i);
        char32_t code = 0;
        if (rest.startsWith("&#")) {
            if (const qsizetype length = numericReference(text, i, &code); length > 0) {
                appendCodePoint(out, code);
                i += length - 1;
                continue;
            }
        } else if (rest.startsWith("&period;")) {
            out += '.';
            i += 7;
            continue;
        } else if (rest.startsWith("&fjlig;")) {
            out += "fj";
            i += 6;
            continue;
        } else if (rest.size() > 1 && isAsciiLetter(rest[1]) && !harmless(referenceName(rest))) {
            if (const qsizetype length = namedReference(rest, &code); length > 0) {
                appendCodePoint(out, code);
                i += length - 1;
                continue;
            }
            *unsure = true;
        }
        out += '&';
    }
    return out;
}

QByteArray withoutPercentEscapes(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

bool isAscii(QByteArrayView text)
{
    for (const char c : text) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// What host-name preparation maps to nothing.
bool dropped(char32_t c)
{
    return c == 0xAD || c == 0x34F || c == 0x1806 || (c >= 0x180B && c <= 0x180D)
            || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F)
            || c == 0xFEFF;
}

// Whether the page's comparable text is the page itself in lower case: ASCII, with no percent
// escape and no reference but the harmless named ones (&amp;, &nbsp;), which the text keeps as
// they are. The search of the bytes as they are then was the search of that text. One pass over
// the bytes, with no copy.
bool comparesAsIs(QByteArrayView page)
{
    for (qsizetype i = 0; i < page.size(); ++i) {
        const char c = page[i];
        if (uchar(c) >= 0x80)
            return false;
        if (c == '%' && i + 2 < page.size() && hexValue(page[i + 1]) >= 0
            && hexValue(page[i + 2]) >= 0)
            return false;
        if (c != '&' || i + 1 >= page.size())
            continue;
        const QByteArrayView rest = page.sliced(i);
        if (rest[1] == '#' || (isAsciiLetter(rest[1]) && !harmless(referenceName(rest))))
            return false;
    }
    return true;
}

// The forms a site is looked for in the page's comparable text: its Unicode form, its ASCII
// (punycode) form and the site as given, each in the case the text has; those that exist.
QStringList formsOf(const QString& site)
{
    QStringList forms{QUrl::fromAce(site.toLatin1(), QUrl::IgnoreIDNWhitelist).toCaseFolded(),
                      QString::fromLatin1(QUrl::toAce(site)).toLower(), site.toCaseFolded()};
    forms.removeAll(QString());
    return forms;
}

// Whether every form a site is looked for in is its ASCII name or holds a character no ASCII text
// can: an ASCII page whose bytes do not spell the ASCII names then holds none of the forms.
bool sitesCompareAsIs(const QStringList& sites)
{
    for (const QString& site : sites) {
        const QByteArray ace = QUrl::toAce(site);
        if (ace.isEmpty())
            return false;
        const QString ascii = QString::fromLatin1(ace).toLower();
        for (const QString& form : formsOf(site)) {
            if (form != ascii && isAscii(form.toUtf8()))
                return false;
        }
    }
    return true;
}

} // namespace

QString LinkPrecheck::comparable(const QByteArray& page, bool* unsure)
{
    bool unknownReference = false;
    const QByteArray decoded = withoutPercentEscapes(withoutReferences(page, &unknownReference));
    if (unsure)
        *unsure = unknownReference;
    if (isAscii(decoded))
        return QString::fromLatin1(decoded).toLower();
    // Folded piece by piece: normalising the whole page at once costs the square of its length
    // on texts whose characters change length. A text that cannot be cut is parsed instead.
    bool uncut = false;
    const QString text = HostFolding::folded(QString::fromUtf8(decoded), &uncut);
    if (uncut && unsure)
        *unsure = true;
    // The full stops and dropped characters are all in the Basic Multilingual Plane: the text is
    // filtered by its UTF-16 units, surrogates passing as they are.
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // Full stops that host names read as dots.
        if (c == QChar(0x3002) || c == QChar(0xFF0E) || c == QChar(0xFF61))
            kept += u'.';
        else if (!dropped(c.unicode()))
            kept += c;
    }
    return kept;
}

bool LinkPrecheck::mayLink(const QByteArray& page, const QUrl& address, const QStringList& sites)
{
    if (sites.contains(SiteName::of(address.host())))
        return true; // relative links lead to a site looked for
    if (sites.contains(QString()))
        return true; // a site without a name: nothing to look for, so the parse decides
    // Most pages of a partner spell the host as it is: found in the raw bytes, the page goes to
    // the parse without the page's comparable text being made, which costs more than the search.
    for (const QString& site : sites) {
        if (spelledAsIs(page, QUrl::toAce(site)))
            return true;
    }
    // Most pages are ASCII with only &amp; and its kind: the search above was then the whole
    // check, and the page's comparable text need not be made.
    if (comparesAsIs(page) && sitesCompareAsIs(sites))
        return false;
    bool unsure = false;
    const QString text = comparable(page, &unsure);
    if (unsure)
        return true;
    for (const QString& site : sites) {
        for (const QString& form : formsOf(site)) {
            if (text.contains(form))
                return true;
        }
    }
    return false;
}

} // namespace Quorvane
