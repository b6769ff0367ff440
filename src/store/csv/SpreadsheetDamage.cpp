/*
 * Compares a stored value with the one read back and names the spreadsheet conversion that would
 * turn the first into the second. The entry function trims both and picks a path by the stored
 * text: digits, with or without a leading plus, are tried against the number conversions, and
 * other text against the date forms. The helpers are pure tests on text that share no state, so a
 * pair that fits no pattern yields no value.
 */
#include "store/csv/SpreadsheetDamage.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace SpreadsheetDamage {

namespace {

// ASCII digits only, and at least one: an empty text is refused, so a lone "+" does not pass for a
// number.
bool isDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
}

QString withoutLeadingZeros(const QString& digits)
{
    // Stops before the last digit, so that "000" becomes "0" and not an empty text.
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits.at(first) == u'0')
        ++first;
    return digits.mid(first);
}

// "1.23456789012346E+019" for the digits "12345678901234567890": the number the text shows,
// to as many digits as it shows.
bool isExponentFormOf(const QString& digits, const QString& read)
{
    static const QRegularExpression exponent(u"^([0-9])(?:[.,]([0-9]+))?[eE]\\+?([0-9]+)$"_s);
    const QRegularExpressionMatch match = exponent.match(read);
    if (!match.hasMatch())
        return false;
    const QString number = withoutLeadingZeros(digits);
    const QString mantissa = match.captured(1) + match.captured(2);
    // A whole number of n digits has the exponent n - 1: the 20 digits of "12345678901234567890"
    // need E+019.
    if (match.captured(3).toInt() != number.size() - 1 || mantissa.size() > number.size())
        return false;
    // The shown digits are the number's, rounded at the last one shown.
    const qint64 shown = mantissa.toLongLong();
    const QString leading = number.left(mantissa.size());
    const qint64 cut = leading.toLongLong();
    // Both rounding and plain cutting are accepted. In the example the 15 digits shown end in 346,
    // the stored ones in 345 with a 6 next, so one more than the cut matches.
    const bool roundsUp = number.size() > mantissa.size() && number.at(mantissa.size()) >= u'5';
    return shown == cut || (roundsUp && shown == cut + 1);
}

// "12345678901234600000" for "12345678901234567890": the digits beyond the 15 a spreadsheet
// keeps turned to zeros.
bool isRoundedFormOf(const QString& digits, const QString& read)
{
    constexpr qsizetype kKeptDigits = 15;
    if (!isDigits(read) || read.size() != digits.size() || digits.size() <= kKeptDigits)
        return false;
    const QString tail = read.mid(kKeptDigits);
    if (tail.count(u'0') != tail.size())
        return false;
    // A difference of one in the kept digits allows for rounding: 123456789012346 against
    // 123456789012345.
    return std::llabs(read.left(kKeptDigits).toLongLong() - digits.left(kKeptDigits).toLongLong())
            <= 1;
}

QList<int> numbersIn(const QString& text)
{
    static const QRegularExpression number(u"[0-9]+"_s);
    QList<int> numbers;
    for (const QRegularExpressionMatch& match : number.globalMatch(text))
        numbers.append(match.captured().toInt());
    return numbers;
}

// Finds an English month abbreviation anywhere in the text, so "January" gives 1 as "Jan" does; 0
// when there is none.
int monthIn(const QString& text)
{
    static const QStringList months = {u"jan"_s, u"feb"_s, u"mar"_s, u"apr"_s, u"may"_s, u"jun"_s,
                                       u"jul"_s, u"aug"_s, u"sep"_s, u"oct"_s, u"nov"_s, u"dec"_s};
    const QString lower = text.toLower();
    for (int m = 0; m < months.size(); ++m) {
        if (lower.contains(months.at(m)))
            return m + 1;
    }
    return 0;
}

// "1-2" (or "1/2", "1.2.26") saved as a date: "01/02/2026", "2026-01-02", "2-Jan", "02-Jan-26";
// the read text holds every number of the stored one.
bool isDateFormOf(const QString& stored, const QString& read)
{
    // The \1 demands the same separator twice: "1.2.26" can become a date, "1.2-26" cannot.
    static const QRegularExpression numbers(u"^[0-9]{1,4}([-/.])[0-9]{1,2}(\\1[0-9]{1,4})?$"_s);
    static const QRegularExpression numericDate(u"^[0-9]{1,4}[-/. ][0-9]{1,2}[-/. ][0-9]{1,4}$"_s);
    static const QRegularExpression namedDate(
            u"^([0-9]{1,2}[-/ ])?[A-Za-z]{3,9}\\.?([-/ ][0-9]{1,4})?$"_s);
    if (!numbers.match(stored).hasMatch())
        return false;
    QList<int> found = numbersIn(read);
    if (namedDate.match(read).hasMatch())
        found.append(monthIn(read));
    else if (!numericDate.match(read).hasMatch())
        return false;
    // Order is not compared, since day and month may swap. For "1-2" read as "2-Jan", the 2 comes
    // from the digits and the 1 from the month name; a stored 26 also matches 2026.
    const QList<int> wanted = numbersIn(stored);
    return std::all_of(wanted.begin(), wanted.end(),
                       [&](int n) { return found.contains(n) || found.contains(2000 + n); });
}

} // namespace

std::optional<QString> of(const QString& storedText, const QString& readText)
{
    const QString stored = storedText.trimmed();
    const QString read = readText.trimmed();
    if (stored.isEmpty() || read.isEmpty() || stored == read)
        return std::nullopt;
    const bool plus = stored.startsWith(u'+');
    const QString digits = plus ? stored.mid(1) : stored;
    if (isDigits(digits)) {
        if (isExponentFormOf(digits, read))
            return u"the number turned to exponent form"_s;
        if (isRoundedFormOf(digits, read))
            return u"the number rounded to 15 digits"_s;
        // Equal texts were returned above, so without a plus a match here means that zeros went
        // missing.
        if (isDigits(read) && withoutLeadingZeros(digits) == read)
            return plus ? u"its + dropped"_s : u"leading zeros dropped"_s;
        return std::nullopt;
    }
    if (isDateFormOf(stored, read))
        return u"turned into a date"_s;
    return std::nullopt;
}

} // namespace SpreadsheetDamage

} // namespace Quorvane
