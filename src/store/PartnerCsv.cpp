#include "store/PartnerCsv.h"

#include "store/FieldNames.h"
#include "store/FieldSchema.h"
#include "store/SqlConnection.h"
#include "store/TableFile.h"
#include "text/QvError.h"
#include "text/Utf8.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringDecoder>
#include <algorithm>
#include <csv.h>
#include <span>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const QStringList kRequired = {FieldName::Name, FieldName::URL, FieldName::ShortCheck};

int keepSpaces(unsigned char)
{
    return 0; // blanks around a field are part of it
}

// libcsv's parser, freed however the parse ends. It is fed one line at a time and collects
// records that know the line they start on: a record starts on the first non-blank line fed
// while no record is open.
class RecordParser
{
public:
    RecordParser()
    {
        if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
            throw QvError(u"Cannot start the CSV parser"_s);
        csv_set_space_func(&parser_, keepSpaces);
    }
    ~RecordParser() { csv_free(&parser_); }
    RecordParser(const RecordParser&) = delete;
    RecordParser& operator=(const RecordParser&) = delete;

    // Feeds one line with its line end; blank when it has no text before that end.
    void feedLine(const char* data, size_t length, bool blank)
    {
        if (!inRecord_ && !blank) {
            inRecord_ = true;
            recordStart_ = line_;
        }
        // Line ends never fall inside a UTF-8 sequence, so a line is checked on its own.
        if (const qsizetype bad = invalidUtf8At(data, length); bad >= 0) {
            const uint byte = uchar(data[bad]);
            throw QvError(u"line %1: the text is not valid UTF-8 (byte 0x%2 at column %3); save "
                          u"the file as UTF-8"_s.arg(line_)
                                  .arg(byte, 2, 16, QChar(u'0'))
                                  .arg(bad + 1));
        }
        const size_t parsed = csv_parse(&parser_, data, length, field, recordEnd, this);
        if (parsed != length)
            failWithin(data, parsed);
        ++line_;
    }

    QVector<PartnerCsv::Record> finish()
    {
        if (csv_fini(&parser_, field, recordEnd, this) != 0) {
            // In strict mode the end of the text fails only inside a quoted field.
            if (csv_error(&parser_) == CSV_EPARSE)
                throw QvError(u"line %1: a quoted field is not closed: its closing quote (\") is "
                              u"missing"_s.arg(recordStart_));
            failWith(recordStart_);
        }
        return records_;
    }

private:
    static void field(void* data, size_t size, void* self)
    {
        auto* parser = static_cast<RecordParser*>(self);
        // A field's text is kept whole: U+FEFF at its start is a character of the field (only
        // the file's own leading byte-order mark is not), which QString::fromUtf8 would drop.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless
                                       | QStringDecoder::Flag::ConvertInitialBom);
        parser->fields_.append(
                decoder.decode(QByteArrayView(static_cast<const char*>(data), qsizetype(size))));
    }

    static void recordEnd(int, void* self)
    {
        auto* parser = static_cast<RecordParser*>(self);
        parser->records_.append({parser->recordStart_, parser->fields_});
        parser->fields_.clear();
        parser->inRecord_ = false;
    }

    // The parser stopped at data[at] of the line being fed. In strict mode a parse error is a
    // quote where RFC 4180 allows none: a quote inside a field that does not begin with one
    // stops the parser on that quote; anything but a comma or a line end after the closing
    // quote of a quoted field stops it on that character.
    [[noreturn]] void failWithin(const char* data, size_t at)
    {
        if (csv_error(&parser_) != CSV_EPARSE)
            failWith(line_);
        const qsizetype column = qsizetype(at) + 1;
        if (data[at] == '"')
            throw QvError(u"line %1: a quote (\") at column %2 inside a field that is not in "
                          u"quotes; put the whole field in quotes and double the quote (\"\")"_s
                                  .arg(line_)
                                  .arg(column));
        throw QvError(u"line %1: text after the closing quote of a quoted field at column %2; a "
                      u"quote inside a quoted field must be doubled (\"\")"_s.arg(line_)
                              .arg(column));
    }

    // The parser ran out of memory or met a field it cannot hold.
    [[noreturn]] void failWith(int line)
    {
        throw QvError(csv_error(&parser_) == CSV_ETOOBIG
                              ? u"line %1: a field is too large to read"_s.arg(line)
                              : u"line %1: out of memory while reading the file"_s.arg(line));
    }

    // Index of the first byte of data that does not belong to a valid UTF-8 sequence, or -1.
    static qsizetype invalidUtf8At(const char* data, size_t length)
    {
        const auto* begin = reinterpret_cast<const uchar*>(data);
        const uchar* end = begin + length;
        for (const uchar* p = begin; p < end;) {
            const int sequence = Utf8::validLength(p, end);
            if (sequence == 0)
                return p - begin;
            p += sequence;
        }
        return -1;
    }

    csv_parser parser_;
    QVector<PartnerCsv::Record> records_;
    QStringList fields_;
    int line_ = 1;          // line about to be fed
    int recordStart_ = 1;   // line the open record began on
    bool inRecord_ = false; // a record has begun and not yet ended
};

// End of the line that starts at start: just past its CR LF, LF or CR, or the end of the text.
// Sets contentEnd to where the line's text stops.
qsizetype lineEnd(const QByteArray& bytes, qsizetype start, qsizetype& contentEnd)
{
    qsizetype end = start;
    while (end < bytes.size() && bytes.at(end) != '\n' && bytes.at(end) != '\r')
        ++end;
    contentEnd = end;
    if (end < bytes.size())
        end += (bytes.at(end) == '\r' && end + 1 < bytes.size() && bytes.at(end + 1) == '\n') ? 2
                                                                                              : 1;
    return end;
}

QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

QByteArray csvField(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out(utf8.size() * 2 + 2, Qt::Uninitialized);
    out.resize(qsizetype(
            csv_write(out.data(), size_t(out.size()), utf8.constData(), size_t(utf8.size()))));
    return out;
}

QVariant valueFor(const FieldSchema& field, const QString& text, int line)
{
    if (field.kind == FieldSchema::Kind::Date) {
        if (text.trimmed().isEmpty())
            return {};
        const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (!date.isValid())
            throw QvError(u"line %1: '%2' is not a date (YYYY-MM-DD) in column %3"_s.arg(line).arg(
                    text, field.name));
        return date.toString(Qt::ISODate);
    }
    return field.fit(text);
}

// The first record, which names the columns.
const PartnerCsv::Record& headerOf(const QVector<PartnerCsv::Record>& records)
{
    if (records.isEmpty())
        throw QvError(u"line 1: the header row of field names is missing"_s);
    return records.first();
}

// The table's field for one name of the header; it must exist and not be named twice.
FieldSchema columnFor(const QString& name, const QVector<FieldSchema>& earlier,
                      const QVector<FieldSchema>& schema, int line)
{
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

// Adds every row in one transaction: all of them, or none when one fails.
void insertRows(SqlConnection& connection, const QVector<FieldSchema>& columns,
                std::span<const PartnerCsv::Record> rows)
{
    const QString insert = insertStatement(columns);
    connection.transaction();
    try {
        for (const PartnerCsv::Record& row : rows)
            connection.exec(insert, rowValues(row, columns));
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}
} // namespace

QVector<PartnerCsv::Record> PartnerCsv::parse(const QByteArray& file)
{
    // A byte-order mark, as spreadsheet programs write before UTF-8, is not text.
    const QByteArray bytes = file.startsWith("\xEF\xBB\xBF") ? file.mid(3) : file;
    RecordParser parser;
    // Fed a line at a time, so every record knows the line it starts on.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype contentEnd = start;
        const qsizetype end = lineEnd(bytes, start, contentEnd);
        parser.feedLine(bytes.constData() + start, size_t(end - start), contentEnd == start);
        start = end;
    }
    return parser.finish();
}

int PartnerCsv::importInto(const QString& folder, const QByteArray& bytes)
{
    const QVector<Record> records = parse(bytes);
    const Record& header = headerOf(records);
    SqlConnection connection(TableFile::existingPath(folder));
    const QVector<FieldSchema> columns = columnsOf(header, FieldSchema::read(connection));
    const std::span<const Record> rows(records.constData() + 1, size_t(records.size() - 1));
    insertRows(connection, columns, rows);
    return int(rows.size());
}

QByteArray PartnerCsv::row(const QStringList& values)
{
    QByteArray out;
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
    QByteArray out = row(header);
    QSqlQuery query = connection.exec(
            u"SELECT %1 FROM Pellora ORDER BY Name, rowid"_s.arg(names.join(u", "_s)));
    QStringList values;
    while (query.next()) {
        values.clear();
        for (int i = 0; i < schema.size(); ++i) {
            QString value = query.value(i).toString();
            if (schema.at(i).kind == FieldSchema::Kind::Date && !value.isEmpty())
                value = value.left(10);
            values.append(value);
        }
        out += row(values);
    }
    SqlConnection::requireNoError(query);

    return out;
}

} // namespace Quorvane
