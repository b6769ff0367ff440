/*
 * Turns CSV bytes into records, and a folder's partner table into CSV lines. Parsing leaves the
 * splitting to CsvReader; exporting first loads the schema, the pages and the agreements, because
 * they settle which columns the header gets, and then walks the table. The header and each partner
 * pass through the same row and csvField, so both are protected and quoted alike. Pages and
 * agreements are looked up by name and twin number, which the export counts as it walks, so its
 * result depends on the query's order.
 */
#include "store/csv/PartnerCsv.h"

#include "store/csv/CsvCell.h"
#include "store/csv/CsvReader.h"
#include "store/history/PartnerAgreements.h"
#include "store/history/PartnerMyPages.h"
#include "store/table/FieldNames.h"
#include "store/table/FieldSchema.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"

#include <QBuffer>
#include <QDate>
#include <QSqlQuery>
#include <algorithm>
#include <csv.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

QByteArray csvField(const QString& value)
{
    const QByteArray utf8 = CsvCell::protect(value).toUtf8();
    // Worst case for csv_write: each byte is a quote that gets doubled, plus the two enclosing
    // quotes, so 3 bytes need up to 8. The resize then cuts to the length written.
    QByteArray out(utf8.size() * 2 + 2, Qt::Uninitialized);
    out.resize(qsizetype(
            csv_write(out.data(), size_t(out.size()), utf8.constData(), size_t(utf8.size()))));
    return out;
}

} // namespace

QVector<PartnerCsv::Record> PartnerCsv::parse(const QByteArray& bytes, char separator)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer);
    reader.setSeparator(separator);
    QVector<Record> records;
    while (std::optional<Record> record = reader.next())
        records.append(std::move(*record));
    return records;
}

QByteArray PartnerCsv::row(const QStringList& values)
{
    QByteArray out;
    // An empty value still comes out as two quote characters, so out is empty only before the
    // first value, and an empty first cell keeps its comma.
    for (const QString& value : values)
        out += (out.isEmpty() ? "" : ",") + csvField(value);
    return out + "\r\n";
}

void PartnerCsv::exportTo(const QString& folder,
                          const std::function<void(const QByteArray& line)>& write)
{
    SqlConnection connection(TableFile::existingPath(folder));
    const QVector<FieldSchema> schema = FieldSchema::read(connection);
    const QHash<PartnerKey, QString> myPages = PartnerMyPages(connection).all();
    const QHash<PartnerKey, AgreementDates> agreements = PartnerAgreements(connection).all();
    // An agreement with only a start does not bring in the column.
    const bool withEnds
            = std::any_of(agreements.cbegin(), agreements.cend(),
                          [](const AgreementDates& dates) { return dates.ends.isValid(); });
    QStringList names;
    QStringList header;
    for (const FieldSchema& field : schema) {
        names.append(quoted(field.name));
        header.append(field.name);
    }
    if (!myPages.isEmpty())
        header.append(kMyPageColumn.toString());
    if (withEnds)
        header.append(kAgreedUntilColumn.toString());
    write(row(header));
    const int nameField = int(
            std::find_if(schema.begin(), schema.end(),
                         [](const FieldSchema& field) { return field.name == FieldName::Name; })
            - schema.begin());
    // With twin -1, even a first partner whose name is empty, and so equals this one, counts as
    // twin 0.
    PartnerKey previous{{}, -1};
    QSqlQuery query = connection.exec(
            u"SELECT %1 FROM Pellora ORDER BY Name, rowid"_s.arg(names.join(u", "_s)));
    QStringList values;
    while (query.next()) {
        values.clear();
        for (int i = 0; i < schema.size(); ++i) {
            QString value = query.value(i).toString();
            // Keeps the day alone: "2024-05-01 00:00:00" becomes "2024-05-01".
            if (schema.at(i).kind == FieldSchema::Kind::Date && !value.isEmpty())
                value = value.left(10);
            values.append(value);
        }
        // Partners of one name follow each other in name order, each its own twin.
        const QString name = values.value(nameField);
        // Names A, A, B get twins 0, 1, 0.
        previous = {name, name == previous.name ? previous.twin + 1 : 0};
        // Tests what the header tested, so the field counts agree; a partner without a page gets
        // an empty cell.
        if (!myPages.isEmpty())
            values.append(myPages.value(previous));
        if (withEnds)
            values.append(agreements.value(previous).ends.toString(Qt::ISODate));
        write(row(values));
    }
    // next() returns false on an error as well as at the end, so only this check tells a broken
    // read from a complete one; lines already written stay written.
    SqlConnection::requireNoError(query);
}

QByteArray PartnerCsv::exportFrom(const QString& folder)
{
    QByteArray out;
    exportTo(folder, [&out](const QByteArray& line) { out += line; });
    return out;
}

} // namespace Quorvane
