/*
 * Moves partner rows between CSV text and the Pellora table. An import takes the header record
 * first, matches its names against the schema read from the table, then sends the remaining
 * records one at a time through checking and a prepared INSERT inside one transaction. The header
 * and the rows share one reader, so they must be read in that order. An export reads the same
 * schema to choose its columns and to shorten its dates.
 */
#include "store/PartnerCsv.h"

#include "store/CsvReader.h"
#include "store/FieldSchema.h"
#include "store/SqlConnection.h"
#include "store/TableFile.h"
#include "text/QvError.h"

#include <QBuffer>
#include <QDate>
#include <QSqlQuery>
#include <algorithm>
#include <csv.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const QStringList kRequired = {u"Name"_s, u"URL"_s, u"ShortCheck"_s};

// Doubles embedded quotes so that a column name stays a single SQL identifier: a"b becomes "a""b".
QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

QByteArray csvField(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // The worst case is a value made up of quotes: each byte doubles and two enclosing quotes are
    // added, so 3 bytes need 2 * 3 + 2 = 8. csv_write returns the length it used, and the buffer
    // is cut to that.
    QByteArray out(utf8.size() * 2 + 2, Qt::Uninitialized);
    out.resize(qsizetype(
            csv_write(out.data(), size_t(out.size()), utf8.constData(), size_t(utf8.size()))));
    return out;
}

// Turns one CSV field into the value to bind. A blank date becomes null, and kinds other than Date
// are left to the field's own fit().
QVariant valueFor(const FieldSchema& field, const QString& text, int line)
{
    if (field.kind == FieldSchema::Kind::Date) {
        if (text.trimmed().isEmpty())
            return {};
        const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
        // Text and column name go into one arg call, so a "%3" inside the user's text is not taken
        // for a placeholder.
        if (!date.isValid())
            throw QvError(u"line %1: '%2' is not a date (YYYY-MM-DD) in column %3"_s.arg(line).arg(
                    text, field.name));
        // Writes the parsed date back instead of the text, because Qt's ISO parser tolerates a
        // time after the day: "2024-03-05T10:00" is stored as "2024-03-05".
        return date.toString(Qt::ISODate);
    }
    return field.fit(text);
}

// The first record, which names the columns.
PartnerCsv::Record headerOf(CsvReader& reader)
{
    std::optional<PartnerCsv::Record> header = reader.next();
    if (!header)
        throw QvError(u"line 1: the header row of field names is missing"_s);
    return *header;
}

// The table's field for one name of the header; it must exist and not be named twice.
FieldSchema columnFor(const QString& name, const QVector<FieldSchema>& earlier,
                      const QVector<FieldSchema>& schema, int line)
{
    // The comparison is case-sensitive, so a header "url" does not stand for URL.
    const auto named = [&](const FieldSchema& field) { return field.name == name; };
    if (std::any_of(earlier.begin(), earlier.end(), named))
        throw QvError(u"line %1: the column '%2' appears twice"_s.arg(line).arg(name));
    const auto match = std::find_if(schema.begin(), schema.end(), named);
    if (match == schema.end())
        throw QvError(u"line %1: unknown column '%2'"_s.arg(line).arg(name));
    return *match;
}

// The fields the header's columns stand for, in its order; the required ones must be there.
QVector<FieldSchema> columnsOf(const PartnerCsv::Record& header, const QVector<FieldSchema>& schema)
{
    // The list built so far is also what columnFor searches to notice a repeated name.
    QVector<FieldSchema> columns;
    for (const QString& name : header.values)
        columns.append(columnFor(name, columns, schema, header.line));
    for (const QString& required : kRequired) {
        if (!header.values.contains(required))
            throw QvError(u"line %1: the column %2 is missing"_s.arg(header.line).arg(required));
    }
    return columns;
}

// One row's values to bind, in the columns' order. A row with another number of fields than
// the header, an empty required field or a bad date raises an error naming its line.
QVariantList rowValues(const PartnerCsv::Record& record, const QVector<FieldSchema>& columns)
{
    // Has to precede the loop, which indexes the record's values by column number.
    if (record.values.size() != columns.size())
        throw QvError(
                u"line %1: too %2 fields: %3 fields where the header has %4"_s.arg(record.line)
                        .arg(record.values.size() < columns.size() ? u"few"_s : u"many"_s)
                        .arg(record.values.size())
                        .arg(columns.size()));
    QVariantList values;
    for (int c = 0; c < columns.size(); ++c) {
        const FieldSchema& column = columns.at(c);
        const QString& text = record.values.at(c);
        if (kRequired.contains(column.name) && text.isEmpty())
            throw QvError(u"line %1: %2 is empty"_s.arg(record.line).arg(column.name));
        values.append(valueFor(column, text, record.line));
    }
    return values;
}

// Names and marks follow the order of columns, the same order in which rowValues lists its values,
// so each value meets its own column.
QString insertStatement(const QVector<FieldSchema>& columns)
{
    QStringList names;
    QStringList marks;
    for (const FieldSchema& column : columns) {
        names.append(quoted(column.name));
        marks.append(u"?"_s);
    }
    return u"INSERT INTO Pellora (%1) VALUES (%2)"_s.arg(names.join(u", "_s), marks.join(u", "_s));
}

// Adds every row as it is read, in one transaction: all of them, or none when one fails.
int insertRows(SqlConnection& connection, const QVector<FieldSchema>& columns, CsvReader& reader)
{
    QSqlQuery insert(connection.database());
    if (!insert.prepare(insertStatement(columns)))
        throw QvError(SqlConnection::errorText(insert));
    int added = 0;
    connection.transaction();
    try {
        while (const std::optional<PartnerCsv::Record> row = reader.next()) {
            // rowValues checks the whole row before the first value is bound. Running the query
            // resets Qt's positional count, so the next row starts again at the first mark.
            for (const QVariant& value : rowValues(*row, columns))
                insert.addBindValue(value);
            if (!insert.exec())
                throw QvError(SqlConnection::errorText(insert));
            ++added;
        }
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    return added;
}
} // namespace

QVector<PartnerCsv::Record> PartnerCsv::parse(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer);
    QVector<Record> records;
    while (std::optional<Record> record = reader.next())
        records.append(std::move(*record));
    return records;
}

int PartnerCsv::importInto(const QString& folder, QIODevice& input)
{
    CsvReader reader(input);
    SqlConnection connection(TableFile::existingPath(folder));
    // headerOf must consume the first record here, since insertRows takes whatever the reader
    // yields next as data. A fault in the header raises before the transaction begins.
    const QVector<FieldSchema> columns = columnsOf(headerOf(reader), FieldSchema::read(connection));
    return insertRows(connection, columns, reader);
}

int PartnerCsv::importInto(const QString& folder, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return importInto(folder, buffer);
}

QByteArray PartnerCsv::row(const QStringList& values)
{
    QByteArray out;
    // csv_write gives a pair of quotes even for an empty value, so out is empty only before the
    // first field and a leading empty value still gets its comma.
    for (const QString& value : values)
        out += (out.isEmpty() ? "" : ",") + csvField(value);
    return out + "\r\n";
}

QByteArray PartnerCsv::exportFrom(const QString& folder)
{
    SqlConnection connection(TableFile::existingPath(folder));
    const QVector<FieldSchema> schema = FieldSchema::read(connection);
    QStringList names;
    QStringList header;
    for (const FieldSchema& field : schema) {
        names.append(quoted(field.name));
        header.append(field.name);
    }
    // The header is written even when the table holds no rows.
    QByteArray out = row(header);
    QSqlQuery query = connection.exec(
            u"SELECT %1 FROM Pellora ORDER BY Name, rowid"_s.arg(names.join(u", "_s)));
    QStringList values;
    while (query.next()) {
        values.clear();
        for (int i = 0; i < schema.size(); ++i) {
            QString value = query.value(i).toString();
            // Keeps the day of a date stored with a time: "2024-03-05 00:00:00" is exported as
            // "2024-03-05". A null date is already empty text here.
            if (schema.at(i).kind == FieldSchema::Kind::Date && !value.isEmpty())
                value = value.left(10);
            values.append(value);
        }
        out += row(values);
    }
    return out;
}

} // namespace Quorvane
