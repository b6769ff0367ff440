#pragma once

#include "store/CsvReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

namespace Quorvane {

// Partners as RFC 4180 CSV in UTF-8 with a header row of field names.
class PartnerCsv
{
public:
    using Record = CsvReader::Record;

    // Splits CSV text into records. Broken quoting or text that is not UTF-8 raises an error
    // that names the line and says what is wrong in the user's terms.
    static QVector<Record> parse(const QByteArray& bytes);

    // Adds every partner of the CSV text read from input to the table in folder, or none of
    // them: a bad row (missing Name, URL or ShortCheck, an unknown column, a bad date, broken
    // quoting) raises an error naming its line and nothing is added. The text is read as it is
    // added, so its size does not matter. Returns the number of partners added.
    static int importInto(const QString& folder, QIODevice& input);
    static int importInto(const QString& folder, const QByteArray& bytes);

    // One line of CSV: the values quoted where RFC 4180 asks for it, ending in CR LF.
    static QByteArray row(const QStringList& values);

    // Every partner of the table in folder, in name order, with a header row.
    static QByteArray exportFrom(const QString& folder);
};

} // namespace Quorvane
