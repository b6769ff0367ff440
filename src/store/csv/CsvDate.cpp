#include "store/csv/CsvDate.h"

#include "text/QvError.h"

#include <QRegularExpression>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace CsvDate {

namespace {
struct Form {
    QRegularExpression pattern;
    int year, month, day; // the captures that hold them
};

const QList<Form>& forms()
{
    static const QList<Form> list = {
            {QRegularExpression(u"^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"_s), 1, 2, 3},
            {QRegularExpression(u"^([0-9]{4})/([0-9]{1,2})/([0-9]{1,2})$"_s), 1, 2, 3},
            {QRegularExpression(u"^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})$"_s), 3, 2, 1},
    };
    return list;
}

// Month and day with slashes before a year of four digits, where one of the two is no month:
// 01/15/2026 is the 15th of January, 15/01/2026 too.
QDate unambiguous(const QString& text)
{
    static const QRegularExpression slashes(u"^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"_s);
    const QRegularExpressionMatch match = slashes.match(text);
    if (!match.hasMatch())
        return {};
    const int first = match.captured(1).toInt();
    const int second = match.captured(2).toInt();
    const int year = match.captured(3).toInt();
    if (first > 12 && second <= 12)
        return QDate(year, second, first);
    if (second > 12 && first <= 12)
        return QDate(year, first, second);
    return {};
}

// Month and day with slashes before the year: 12/11/26 in the United States, 11/12/26 in
// Britain. When both could be the month, the day cannot be told from it, so such a date is
// never guessed.
bool isAmbiguous(const QString& text)
{
    static const QRegularExpression slashes(u"^[0-9]{1,2}/[0-9]{1,2}/[0-9]{2,4}$"_s);
    return slashes.match(text).hasMatch();
}

const QString kHowToWrite = u"write dates as YYYY-MM-DD (in a spreadsheet: Format Cells, Date, "
                            u"1999-12-31, before saving)"_s;
} // namespace

QDate parse(const QString& text, int line, const QString& column)
{
    const QString date = text.trimmed();
    if (date.isEmpty())
        return {};
    for (const Form& form : forms()) {
        const QRegularExpressionMatch match = form.pattern.match(date);
        if (!match.hasMatch())
            continue;
        const QDate day(match.captured(form.year).toInt(), match.captured(form.month).toInt(),
                        match.captured(form.day).toInt());
        if (day.isValid())
            return day;
        break;
    }
    if (const QDate day = unambiguous(date); day.isValid())
        return day;
    if (isAmbiguous(date))
        throw QvError(
                u"line %1: '%2' in column %3 could be month/day or day/month; %4"_s.arg(line).arg(
                        date, column, kHowToWrite));
    throw QvError(u"line %1: '%2' in column %3 is not a date; %4"_s.arg(line).arg(date, column,
                                                                                  kHowToWrite));
}

} // namespace CsvDate

} // namespace Quorvane
