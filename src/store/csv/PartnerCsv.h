#pragma once

#include "store/csv/CsvReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <functional>

class QIODevice;

namespace Quorvane {

// Partners as RFC 4180 CSV in UTF-8 with a header row of field names.
class PartnerCsv
{
public:
    using Record = CsvReader::Record;

    // Splits CSV text into records, its fields separated by separator. Broken quoting or text
    // that is not UTF-8 raises an error that names the line and says what is wrong in the user's
    // terms.
    static QVector<Record> parse(const QByteArray& bytes, char separator = ',');

    // One line of CSV: the values quoted where RFC 4180 asks for it, ending in CR LF. A value
    // that a spreadsheet would run as a formula is protected (see CsvCell::protect).
    static QByteArray row(const QStringList& values);

    // The column beside the table's fields for the page of the user's own site that links to
    // the partner (see PartnerMyPages): an import may have it or not, and an export has it when
    // a partner has such a page.
    static constexpr QStringView kMyPageColumn = u"MyPage";
    // The column for the last day of the partner's agreement (see PartnerAgreements), a date
    // as the table's dates are written: an import may have it or not, and an export has it
    // when a partner's agreement has an end.
    static constexpr QStringView kAgreedUntilColumn = u"AgreedUntil";

    // Every partner of the table in folder, in name order, with a header row, handed to write
    // a line at a time as it is read.
    static void exportTo(const QString& folder,
                         const std::function<void(const QByteArray& line)>& write);
    static QByteArray exportFrom(const QString& folder);
};

} // namespace Quorvane
