#pragma once

#include <QDate>
#include <QString>

namespace Quorvane {

// The dates an import reads: those that say one day whatever the locale that wrote them.
namespace CsvDate {

// The date text names: YYYY-MM-DD, YYYY/MM/DD or DD.MM.YYYY (month and day of one or two
// digits), blanks around it allowed, and MM/DD/YYYY or DD/MM/YYYY where one of the two is no
// month (01/15/2026); an invalid date for a text of blanks only. Anything else, a date that does
// not exist and dates like 12/11/26 (month or day first?) raise QvError naming
// the line and the column and saying how to write the date instead.
QDate parse(const QString& text, int line, const QString& column);

} // namespace CsvDate

} // namespace Quorvane
