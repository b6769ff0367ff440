#include "checker/page/LinkPrecheck.h"

#include "checker/page/CaselessFind.h"
#include "checker/page/HostCharacters.h"
#include "checker/page/SiteName.h"

#include <QHash>
#include <QSet>
#include <bitset>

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

// The character a reference to code stands for: U+FFFD for NUL, surrogates and beyond Unicode.
char32_t referredCharacter(char32_t code)
{
    return code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code;
}

void appendCodePoint(QByteArray& out, char32_t code)
{
    code = referredCharacter(code);
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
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

// The forms a site is looked for in the page's comparable text: its Unicode form, its ASCII
// (punycode) form and the site as given, each in the case the text has; those that exist.
QStringList formsOf(const QString& site)
{
    QStringList forms{QUrl::fromAce(site.toLatin1(), QUrl::IgnoreIDNWhitelist).toCaseFolded(),
                      QString::fromLatin1(QUrl::toAce(site)).toLower(), site.toCaseFolded()};
    forms.removeAll(QString());
    return forms;
}

// What a page is searched for: every form of every site, the characters they are made of, and
// how long they are.
struct Sought {
    QStringList forms;
    QList<QByteArray> asciiForms;
    std::bitset<128> ascii; // the ASCII characters of the forms
    QSet<char16_t> others;  // their other UTF-16 units
    qsizetype longest = 0;
    qsizetype shortest = 0;
    QHash<char32_t, bool> folds; // whether a character's fold holds any of the characters

    explicit Sought(const QStringList& sites)
    {
        for (const QString& site : sites) {
            for (const QString& form : formsOf(site)) {
                if (!forms.contains(form))
                    forms.append(form);
            }
        }
        shortest = forms.isEmpty() ? 0 : forms.first().size();
        for (const QString& form : std::as_const(forms)) {
            longest = qMax(longest, form.size());
            shortest = qMin(shortest, form.size());
            bool isAscii = true;
            for (const QChar c : form) {
                if (c.unicode() < 0x80)
                    ascii.set(c.unicode());
                else
                    others.insert(c.unicode());
                isAscii = isAscii && c.unicode() < 0x80;
            }
            if (isAscii)
                asciiForms.append(form.toLatin1());
        }
    }

    bool holds(QChar c) const
    {
        return c.unicode() < 0x80 ? ascii.test(c.unicode()) : others.contains(c.unicode());
    }

    // Whether the character, folded on its own, gives any character of a form.
    bool sharesCharacters(char32_t code)
    {
        const auto known = folds.constFind(code);
        if (known != folds.cend())
            return *known;
        bool shares = false;
        for (const QChar c : HostCharacters::folded(code))
            shares = shares || holds(c);
        folds.insert(code, shares);
        return shares;
    }
};

// One place of a page that may spell something other than its bytes: a character that is not
// ASCII, a character reference, a percent escape or an '&' or '%' standing for itself.
struct Unit {
    enum Kind {
        // Its text holds no character of a form: no host looked for can be spelled through it.
        Barrier,
        // May give part of a form; its text is its own, length UTF-16 units at most.
        Simple,
        // May give part of a form, and what it gives depends on its neighbours (a combining
        // mark, a reference to '%', an escaped byte of a UTF-8 sequence, ...).
        Entangled,
        // A named reference that may stand for any letter: the page is parsed.
        Unknown,
    };
    Kind kind = Barrier;
    qsizetype end = 0;
    qsizetype length = 0;
};

bool isHexDigit(char32_t c)
{
    return c < 0x80 && hexValue(char(c)) >= 0;
}

// An ASCII character a unit gives; by a reference, '%' and the hex digits may make an escape
// with what follows or what comes before.
Unit asciiUnit(char32_t c, qsizetype end, bool byReference, const Sought& sought)
{
    if (byReference && (c == '%' || isHexDigit(c)))
        return {Unit::Entangled, end, 0};
    if (sought.ascii.test(c))
        return {Unit::Simple, end, 1};
    return {Unit::Barrier, end, 0};
}

Unit characterUnit(char32_t code, qsizetype end, bool byReference, Sought& sought)
{
    if (code < 0x80)
        return asciiUnit(code, end, byReference, sought);
    const HostCharacters::Facts facts = HostCharacters::facts(code);
    if (!facts.startsSegment || facts.length >= HostCharacters::kLongest)
        return {Unit::Entangled, end, 0};
    if (facts.length == 0)
        return {Unit::Simple, end, 0}; // dropped: its neighbours meet
    if ((facts.hasAscii || (facts.hasOther && !sought.others.isEmpty()))
        && sought.sharesCharacters(code))
        return {Unit::Simple, end, facts.length};
    return {Unit::Barrier, end, 0};
}

// The code point of the valid UTF-8 sequence at at, and its length; a length of 0 when the bytes
// there are no such sequence.
int utf8Character(QByteArrayView page, qsizetype at, char32_t* code)
{
    const auto byte = [&](qsizetype i) { return at + i < page.size() ? uchar(page[at + i]) : 0; };
    const uchar lead = byte(0);
    const auto continues = [&](qsizetype i) { return (byte(i) & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF && continues(1)) {
        *code = char32_t(lead & 0x1F) << 6 | (byte(1) & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && continues(1) && continues(2)) {
        *code = char32_t(lead & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        return *code >= 0x800 && (*code < 0xD800 || *code > 0xDFFF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continues(1) && continues(2) && continues(3)) {
        *code = char32_t(lead & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12
                | char32_t(byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
        return *code >= 0x10000 && *code <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

// What the reference at at gives, as the comparable text decodes it.
Unit referenceUnit(QByteArrayView page, qsizetype at, Sought& sought)
{
    const QByteArrayView rest = page.sliced(at);
    char32_t code = 0;
    if (rest.startsWith("&#")) {
        if (const qsizetype length = numericReference(page, at, &code); length > 0)
            return characterUnit(referredCharacter(code), at + length, true, sought);
    } else if (rest.startsWith("&period;")) {
        return asciiUnit('.', at + 8, true, sought);
    } else if (rest.startsWith("&fjlig;")) {
        return {Unit::Entangled, at + 7, 0};
    } else if (rest.size() > 1 && isAsciiLetter(rest[1]) && !harmless(referenceName(rest))) {
        if (const qsizetype length = namedReference(rest, &code); length > 0)
            return characterUnit(code, at + length, true, sought);
        return {Unit::Unknown, at + 1, 0};
    }
    return asciiUnit('&', at + 1, false, sought); // an '&' that stands for itself
}

// What the percent sign at at gives, as the comparable text decodes escapes after references.
Unit percentUnit(QByteArrayView page, qsizetype at, Sought& sought)
{
    const auto byte = [&](qsizetype i) { return at + i < page.size() ? page[at + i] : '\0'; };
    if (at + 2 < page.size() && hexValue(byte(1)) >= 0 && hexValue(byte(2)) >= 0) {
        const int value = hexValue(byte(1)) * 16 + hexValue(byte(2));
        if (value >= 0x80)
            return {Unit::Entangled, at + 3, 0}; // a byte of a UTF-8 sequence
        return asciiUnit(char32_t(value), at + 3, false, sought);
    }
    // A reference right after it may spell the escape's digits.
    if (byte(1) == '&' || byte(2) == '&')
        return {Unit::Entangled, at + 1, 0};
    return asciiUnit('%', at + 1, false, sought);
}

Unit unitAt(QByteArrayView page, qsizetype at, Sought& sought)
{
    if (page[at] == '&')
        return referenceUnit(page, at, sought);
    if (page[at] == '%')
        return percentUnit(page, at, sought);
    char32_t code = 0;
    if (const int length = utf8Character(page, at, &code); length > 0)
        return characterUnit(code, at + length, false, sought);
    return {Unit::Entangled, at + 1, 0}; // a byte of no valid sequence: read as decoding reads it
}

// A part of the page between barriers (or long runs of plain ASCII, of which it holds enough to
// spell any form) where a form may be spelled through some unit.
struct Stretch {
    qsizetype start = 0;
    qsizetype length = 0; // the most UTF-16 units of its text that a form can be part of
    bool mayHold = false; // holds a unit that may give part of a form
    bool entangled = false;
};

enum class Verdict {
    None,
    Found,
    Unsure
};

Verdict judge(QByteArrayView page, const Stretch& stretch, qsizetype end, const Sought& sought)
{
    if (!stretch.mayHold || (!stretch.entangled && stretch.length < sought.shortest))
        return Verdict::None;
    bool unsure = false;
    const QString text = LinkPrecheck::comparable(
            QByteArray::fromRawData(page.data() + stretch.start, end - stretch.start), &unsure);
    if (unsure)
        return Verdict::Unsure;
    for (const QString& form : sought.forms) {
        if (text.contains(form))
            return Verdict::Found;
    }
    return Verdict::None;
}

// Whether any form is spelled through a unit that is not plain ASCII. Each stretch is folded on
// its own, cut only where the text folded whole is cut the same way: before a barrier (which
// begins a normalisation segment and is whole), or inside a long run of plain ASCII at least two
// bytes past the last unit (a reference may give a '%' whose escape's digits follow it).
Verdict spelledThroughUnits(QByteArrayView page, Sought& sought)
{
    const qsizetype context = sought.longest + 2;
    const qsizetype longRun = 2 * context + 2;
    Stretch stretch;
    qsizetype last = 0; // the end of the last unit
    for (qsizetype at = CaselessFind::nextSpecial(page, 0); at < page.size();
         at = CaselessFind::nextSpecial(page, last)) {
        const qsizetype plain = at - last;
        if (plain >= longRun) {
            stretch.length += context;
            if (const Verdict verdict = judge(page, stretch, last + context, sought);
                verdict != Verdict::None)
                return verdict;
            stretch = {at - context, context};
        } else {
            stretch.length += plain;
        }
        const Unit unit = unitAt(page, at, sought);
        if (unit.kind == Unit::Unknown)
            return Verdict::Unsure;
        if (unit.kind == Unit::Barrier) {
            if (const Verdict verdict = judge(page, stretch, at, sought); verdict != Verdict::None)
                return verdict;
            stretch = {at, 0}; // the barrier stays, for the marks that may follow it
        } else {
            stretch.mayHold = true;
            stretch.entangled = stretch.entangled || unit.kind == Unit::Entangled;
            stretch.length += unit.length;
        }
        last = unit.end;
    }
    const qsizetype end = qMin(page.size(), last + context);
    stretch.length += end - last;
    return judge(page, stretch, end, sought);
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
    QString text = HostCharacters::folded(QString::fromUtf8(decoded), &uncut);
    if (uncut && unsure)
        *unsure = true;
    return text;
}

bool LinkPrecheck::mayLink(const QByteArray& page, const QUrl& address, const QStringList& sites)
{
    if (sites.contains(SiteName::of(address.host())))
        return true; // relative links lead to a site looked for
    if (sites.contains(QString()))
        return true; // a site without a name: nothing to look for, so the parse decides
    Sought sought(sites);
    if (sought.forms.isEmpty())
        return true;
    // A form spelled in plain bytes is found as it is: most pages of a partner spell the host so.
    for (const QByteArray& form : std::as_const(sought.asciiForms)) {
        if (CaselessFind::contains(page, form))
            return true;
    }
    // Any other spelling goes through a reference, an escape or a character that is not ASCII.
    return spelledThroughUnits(page, sought) != Verdict::None;
}

} // namespace Quorvane
