#include "store/csv/CsvCell.h"

#include "text/Utf8.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace CsvCell {

namespace {
// The characters Windows-1252 gives the bytes 0x80 to 0x9F; the five it leaves undefined come
// through as the C1 control of the same number, as decoders pass them on.
constexpr std::array<char16_t, 32> kWindows1252High
        = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
           0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A first character that makes a spreadsheet compute the cell.
bool startsFormula(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Digits with the signs a phone number is written with: no name, reference or function, so no
// spreadsheet runs anything in it ("+49 30 1234", "(030) 123-45", "-12").
bool isPhoneLike(const QString& text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (!QStringView(u"+-() ./").contains(c))
            return false;
    }
    return digit;
}

// A cell whose first apostrophe was put in front by protect().
bool isProtected(const QString& cell)
{
    return cell.size() >= 2 && cell.at(0) == u'\''
            && (startsFormula(cell.at(1)) || cell.at(1) == u'\'');
}

// The Windows-1252 byte of a character, or -1 when it has none.
int windows1252Byte(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    for (size_t i = 0; i < kWindows1252High.size(); ++i) {
        if (kWindows1252High[i] == unit)
            return int(0x80 + i);
    }
    return -1;
}
} // namespace

QString protect(const QString& text)
{
    if ((!text.isEmpty() && startsFormula(text.at(0)) && !isPhoneLike(text)) || isProtected(text))
        return u'\'' + text;
    return text;
}

QString restored(const QString& cell)
{
    return isProtected(cell) ? cell.mid(1) : cell;
}

std::optional<Mojibake> mojibake(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int lead = windows1252Byte(text.at(i));
        if (lead < 0xC2 || lead > 0xF4)
            continue;
        // A lead byte of UTF-8 followed by the continuation bytes it asks for.
        uchar bytes[4] = {uchar(lead), 0, 0, 0};
        const int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        int have = 1;
        while (have < length && i + have < text.size()) {
            const int next = windows1252Byte(text.at(i + have));
            if (next < 0x80 || next > 0xBF)
                break;
            bytes[have++] = uchar(next);
        }
        if (have < length || Utf8::validLength(bytes, bytes + length) != length)
            continue;
        const char32_t meant = Utf8::decode(bytes, length);
        return Mojibake{text.mid(i, length), QString::fromUcs4(&meant, 1)};
    }
    return std::nullopt;
}

bool isSpreadsheetError(const QString& text)
{
    static const QRegularExpression calcError(u"^Err:[0-9]{3}$"_s);
    static const QStringList errorValues
            = {u"#VALUE!"_s, u"#NAME?"_s,  u"#REF!"_s,  u"#DIV/0!"_s, u"#N/A"_s,     u"#NUM!"_s,
               u"#NULL!"_s,  u"#SPILL!"_s, u"#CALC!"_s, u"#FIELD!"_s, u"#BLOCKED!"_s};
    const QString value = text.trimmed();
    return errorValues.contains(value) || calcError.match(value).hasMatch();
}

QString excerpt(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    qsizetype cut = length;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + u'…';
}

} // namespace CsvCell

} // namespace Quorvane
