#include "checker/page/LinkPrecheck.h"

#include "checker/page/CaselessFind.h"
#include "checker/page/HostCharacters.h"
#include "checker/page/SiteName.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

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

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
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
    // Made once: pages in languages with accents write many of these.
    static const QHash<QByteArray, char32_t> known = [] {
        QHash<QByteArray, char32_t> names;
        for (std::size_t index = 0; index < std::size(kLatin1Names); ++index)
            names.insert(kLatin1Names[index], char32_t(0xA0 + index));
        for (const NamedCharacter& named : kTypographicNames)
            names.insert(named.name, named.code);
        return names;
    }();
    const auto found = known.constFind(QByteArray::fromRawData(rest.data() + 1, semicolon - 1));
    if (found == known.cend())
        return 0;
    *code = *found;
    return semicolon + 1;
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
    // Of a simple unit's text: how many of its first and of its last UTF-16 units are characters
    // of a form (all of them when whole), and the most in a row anywhere in it.
    quint8 lead = 0;
    quint8 trail = 0;
    quint8 inner = 0;
    bool whole = false;
    char32_t code = 0; // the character a simple unit gives (0 for one that gives nothing)
};

// What a page is searched for: every form of every site, the characters they are made of, and
// how long they are.
struct Sought {
    QStringList forms;
    QList<QByteArray> asciiForms;
    std::bitset<128> ascii; // the ASCII characters of the forms
    QList<char16_t> others; // their other UTF-16 units
    quint64 otherBits = 0;  // the low six bits of each of those, as bits
    qsizetype longest = 0;
    qsizetype shortest = 0;
    QHash<char32_t, bool> folds;    // whether a character's fold holds any of the characters
    QHash<char32_t, QString> texts; // what the simple units' characters fold to
    // What the characters that are not ASCII met last are, by their low bits: a page in another
    // script repeats a few thousand characters.
    struct Classified {
        char32_t code = 0;
        Unit unit;
    };
    std::array<Classified, 1024> classified{};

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
                else if (!others.contains(c.unicode()))
                    others.append(c.unicode());
                otherBits |= c.unicode() < 0x80 ? 0 : quint64(1) << (c.unicode() & 63);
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
    bool sharesCharacters(char32_t code, const HostCharacters::Facts& facts)
    {
        // Most characters of a page fold to themselves: only the forms' own are of interest.
        if (facts.unchanged && code < 0x10000)
            return (otherBits & (quint64(1) << (code & 63))) != 0
                    && others.contains(char16_t(code));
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

bool isSpecial(char c)
{
    return uchar(c) >= 0x80 || c == '&' || c == '%';
}

bool isHexDigit(char32_t c)
{
    return c < 0x80 && hexValue(char(c)) >= 0;
}

// An ASCII character a unit gives; by a reference, '%' and the hex digits may make an escape
// with what follows or what comes before.
Unit asciiUnit(char32_t c, qsizetype end, bool byReference, const Sought& sought)
{
    if (byReference && (c == '%' || isHexDigit(c)))
        return {Unit::Entangled, end};
    if (sought.ascii.test(uchar(asciiLower(char(c)))))
        return {Unit::Simple, end, 1, 1, 1, true, c};
    return {Unit::Barrier, end};
}

// A simple unit of the text a character folds to: where in it the characters of a form are.
Unit simpleUnit(const QString& text, const Sought& sought)
{
    Unit unit{Unit::Simple};
    quint8 run = 0;      // the text is shorter than HostCharacters::kLongest
    bool broken = false; // by a character no form holds
    for (const QChar c : text) {
        if (sought.holds(c)) {
            ++run;
        } else {
            if (!broken)
                unit.lead = run;
            broken = true;
            run = 0;
        }
        unit.inner = qMax(unit.inner, run);
    }
    unit.whole = !broken;
    if (unit.whole)
        unit.lead = run;
    unit.trail = run;
    return unit;
}

// What a character that is not ASCII is, as a unit.
Unit classified(char32_t code, Sought& sought)
{
    const HostCharacters::Facts facts = HostCharacters::facts(code);
    // A combining mark (or another character that may change the one before it) whose own text
    // is not ASCII, where every form is ASCII: it turns the letter before it into one no form
    // holds, or leaves it as it was (İ folds to "i" and a dot above), and gives no character of
    // a form. The text before it, folded without it, then holds all the forms the whole does.
    if (!facts.startsSegment && sought.others.isEmpty() && !facts.hasAscii && facts.length > 0
        && facts.length < HostCharacters::kLongest)
        return {Unit::Barrier};
    if (!facts.startsSegment || facts.length >= HostCharacters::kLongest)
        return {Unit::Entangled};
    if (facts.length == 0)
        return {Unit::Simple, 0, 0, 0, 0, true}; // dropped: its neighbours meet
    if ((facts.hasAscii || (facts.hasOther && !sought.others.isEmpty()))
        && sought.sharesCharacters(code, facts)) {
        const QString text = HostCharacters::folded(code);
        sought.texts.insert(code, text);
        Unit unit = simpleUnit(text, sought);
        unit.code = code;
        return unit;
    }
    return {Unit::Barrier};
}

Unit characterUnit(char32_t code, qsizetype end, bool byReference, Sought& sought)
{
    if (code < 0x80)
        return asciiUnit(code, end, byReference, sought);
    Sought::Classified& known = sought.classified[code % sought.classified.size()];
    if (known.code != code)
        known = {code, classified(code, sought)};
    Unit unit = known.unit;
    unit.end = end;
    return unit;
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

// The names the comparable text reads, by their bytes packed into a number (the longest has
// eight letters), for a lookup that costs a few comparisons.
struct KnownName {
    enum Meaning {
        Harmless,  // stays as it is written
        Character, // stands for code with its ';'
        Ligature,  // &fjlig; stands for "fj"
    };
    quint64 key = 0;
    Meaning meaning = Harmless;
    char32_t code = 0;
};

quint64 nameKey(QByteArrayView name)
{
    quint64 key = 0;
    for (qsizetype i = 0; i < name.size(); ++i)
        key |= quint64(uchar(name[i])) << (8 * i);
    return key;
}

const KnownName* knownName(QByteArrayView name)
{
    static const std::vector<KnownName> names = [] {
        std::vector<KnownName> known;
        for (const char* each : {"amp", "lt", "gt", "quot", "apos", "nbsp"})
            known.push_back({nameKey(each), KnownName::Harmless, 0});
        for (std::size_t index = 0; index < std::size(kLatin1Names); ++index) {
            if (!harmless(kLatin1Names[index]))
                known.push_back({nameKey(kLatin1Names[index]), KnownName::Character,
                                 char32_t(0xA0 + index)});
        }
        for (const NamedCharacter& named : kTypographicNames)
            known.push_back({nameKey(named.name), KnownName::Character, named.code});
        known.push_back({nameKey("period"), KnownName::Character, '.'});
        known.push_back({nameKey("fjlig"), KnownName::Ligature, 0});
        std::sort(known.begin(), known.end(),
                  [](const KnownName& a, const KnownName& b) { return a.key < b.key; });
        return known;
    }();
    if (name.isEmpty() || name.size() > 8)
        return nullptr;
    const quint64 key = nameKey(name);
    const auto found = std::lower_bound(
            names.begin(), names.end(), key,
            [](const KnownName& entry, quint64 wanted) { return entry.key < wanted; });
    return found != names.end() && found->key == key ? &*found : nullptr;
}

// What the reference at at gives, as the comparable text decodes it (withoutReferences).
Unit referenceUnit(QByteArrayView page, qsizetype at, Sought& sought)
{
    const QByteArrayView rest = page.sliced(at);
    if (rest.startsWith("&#")) {
        char32_t code = 0;
        if (const qsizetype length = numericReference(page, at, &code); length > 0)
            return characterUnit(referredCharacter(code), at + length, true, sought);
        return asciiUnit('&', at + 1, false, sought);
    }
    if (rest.size() < 2 || !isAsciiLetter(rest[1]))
        return asciiUnit('&', at + 1, false, sought); // an '&' that stands for itself
    const QByteArrayView name = referenceName(rest);
    const KnownName* known = knownName(name);
    if (known && known->meaning == KnownName::Harmless)
        return asciiUnit('&', at + 1, false, sought);
    // The others stand for their character only with their ';'.
    const qsizetype end = at + 1 + name.size();
    if (!known || end >= page.size() || page[end] != ';')
        return {Unit::Unknown, at + 1};
    if (known->meaning == KnownName::Ligature)
        return {Unit::Entangled, end + 1};
    return characterUnit(known->code, end + 1, true, sought);
}

// What the percent sign at at gives, as the comparable text decodes escapes after references.
Unit percentUnit(QByteArrayView page, qsizetype at, Sought& sought)
{
    const auto byte = [&](qsizetype i) { return at + i < page.size() ? page[at + i] : '\0'; };
    if (at + 2 < page.size() && hexValue(byte(1)) >= 0 && hexValue(byte(2)) >= 0) {
        const int value = hexValue(byte(1)) * 16 + hexValue(byte(2));
        if (value >= 0x80)
            return {Unit::Entangled, at + 3}; // a byte of a UTF-8 sequence
        return asciiUnit(char32_t(value), at + 3, false, sought);
    }
    // A reference right after it may spell the escape's digits: one that gives a hex digit is
    // entangled, and the stretch it is folded in begins at this '%'.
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
    // A byte of no valid sequence reads as U+FFFD (one for it, or one for it and the bytes
    // before it that began a sequence): no form holds that, and decoding starts afresh with the
    // next byte that may begin one, as it does after a cut before this byte.
    return {Unit::Barrier, at + 1};
}

// A part of the page between barriers (or long runs of plain ASCII, of which it holds enough to
// spell any form) where a form may be spelled through some unit.
struct Stretch {
    qsizetype start = 0;
    bool mayHold = false; // holds a unit that may give part of a form
    bool entangled = false;
};

enum class Verdict {
    None,
    Found,
    Unsure
};

// The most UTF-16 units of a stretch's text, units made only of what its units give and plain
// bytes that forms hold: no form is longer. Only asked of the few stretches that may hold one.
qsizetype longestRun(QByteArrayView page, qsizetype from, qsizetype to, Sought& sought)
{
    qsizetype run = 0;
    qsizetype longest = 0;
    for (qsizetype i = from; i < to;) {
        const char c = page[i];
        if (isSpecial(c)) {
            const Unit unit = unitAt(page, i, sought);
            if (unit.kind == Unit::Barrier) {
                run = 0;
            } else if (unit.whole) {
                run += unit.trail;
            } else {
                longest = qMax(longest, qMax(run + unit.lead, qsizetype(unit.inner)));
                run = unit.trail;
            }
            i = unit.end;
        } else {
            run = sought.ascii.test(uchar(asciiLower(c))) ? run + 1 : 0;
            ++i;
        }
        longest = qMax(longest, run);
    }
    return longest;
}

Verdict judgeHeld(QByteArrayView page, const Stretch& stretch, qsizetype end, Sought& sought);

// What a stretch that ends at end holds; most hold no unit that may give part of a form.
inline Verdict judge(QByteArrayView page, const Stretch& stretch, qsizetype end, Sought& sought)
{
    return stretch.mayHold ? judgeHeld(page, stretch, end, sought) : Verdict::None;
}

// The text of a stretch none of whose units is entangled, as comparable() gives it, but made of
// each unit's own text (each is a normalisation segment of its own, and so is each plain byte);
// a barrier's text, which no form can hold any of, is left out.
QString unitsText(QByteArrayView page, qsizetype from, qsizetype to, Sought& sought)
{
    QString text;
    text.reserve(to - from);
    for (qsizetype i = from; i < to;) {
        const char c = page[i];
        if (!isSpecial(c)) {
            text += QLatin1Char(asciiLower(c));
            ++i;
            continue;
        }
        const Unit unit = unitAt(page, i, sought);
        if (unit.kind == Unit::Barrier)
            text += QChar(0xFFFF); // no character of a form
        else if (unit.code > 0 && unit.code < 0x80)
            text += QLatin1Char(asciiLower(char(unit.code)));
        else if (unit.code > 0)
            text += sought.texts.value(unit.code);
        i = unit.end;
    }
    return text;
}

Verdict judgeHeld(QByteArrayView page, const Stretch& stretch, qsizetype end, Sought& sought)
{
    QString text;
    if (!stretch.entangled) {
        if (longestRun(page, stretch.start, end, sought) < sought.shortest)
            return Verdict::None;
        text = unitsText(page, stretch.start, end, sought);
    } else {
        bool unsure = false;
        text = LinkPrecheck::comparable(
                QByteArray::fromRawData(page.data() + stretch.start, end - stretch.start), &unsure);
        if (unsure)
            return Verdict::Unsure;
    }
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
    qsizetype at = CaselessFind::nextSpecial(page, 0);
    while (at < page.size()) {
        if (at - last >= longRun) {
            if (const Verdict verdict = judge(page, stretch, last + context, sought);
                verdict != Verdict::None)
                return verdict;
            stretch = {at - context};
        }
        const Unit unit = unitAt(page, at, sought);
        if (unit.kind == Unit::Unknown)
            return Verdict::Unsure;
        if (unit.kind == Unit::Barrier) {
            if (const Verdict verdict = judge(page, stretch, at, sought); verdict != Verdict::None)
                return verdict;
            stretch = {at}; // the barrier stays, for the marks that may follow it
        } else {
            stretch.mayHold = true;
            stretch.entangled = stretch.entangled || unit.kind == Unit::Entangled;
        }
        last = unit.end;
        // Text in other scripts is one unit after the other: the next is looked at first.
        at = last < page.size() && isSpecial(page[last]) ? last
                                                         : CaselessFind::nextSpecial(page, last);
    }
    const qsizetype end = qMin(page.size(), last + context);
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
