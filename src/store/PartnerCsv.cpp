#include "store/PartnerCsv.h"

#include "store/FieldSchema.h"
#include "store/SqlConnection.h"
#include "store/TableFile.h"
#include "text/QvError.h"

#include <QDate>
#include <QSqlQuery>
#include <algorithm>
#include <csv.h>

using namespace Qt::StringLiterals;

namespace {
const QStringList kRequired = {u"Name"_s, u"URL"_s, u"ShortCheck"_s};

// Collects libcsv's callbacks into records that know the line they start on. The parser is fed
// one line at a time; a record starts on the first non-blank line fed while no record is open.
struct Collector {
    QVector<PartnerCsv::Record> records;
    QStringList fields;
    int recordStart = 1;   // line the open record began on
    bool inRecord = false; // a record has begun and not yet ended

    static void field(void* data, size_t size, void* self)
    {
        auto* c = static_cast<Collector*>(self);
        c->fields.append(QString::fromUtf8(static_cast<const char*>(data), qsizetype(size)));
    }

    static void recordEnd(int, void* self)
    {
        auto* c = static_cast<Collector*>(self);
        c->records.append({c->recordStart, c->fields});
        c->fields.clear();
        c->inRecord = false;
    }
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
        end += (bytes.at(end) == '\r' && end + 1 < bytes.size() && bytes.at(end + 1) == '\n') ? 2 : 1;
    return end;
}

int keepSpaces(unsigned char)
{
    return 0; // blanks around a field are part of it
}

QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

QByteArray csvField(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out(utf8.size() * 2 + 2, Qt::Uninitialized);
    out.resize(qsizetype(csv_write(out.data(), size_t(out.size()), utf8.constData(), size_t(utf8.size()))));
    return out;
}

QVariant valueFor(const FieldSchema& field, const QString& text, int line)
{
    if (field.kind == FieldSchema::Kind::Date) {
        if (text.trimmed().isEmpty())
            return {};
        const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (!date.isValid())
            throw QvError(u"line %1: '%2' is not a date (YYYY-MM-DD) in column %3"_s.arg(line).arg(text, field.name));
        return date.toString(Qt::ISODate);
    }
    return field.fit(text);
}
} // namespace

QVector<PartnerCsv::Record> PartnerCsv::parse(const QByteArray& file)
{
    // A byte-order mark, as spreadsheet programs write before UTF-8, is not text.
    const QByteArray bytes = file.startsWith("\xEF\xBB\xBF") ? file.mid(3) : file;
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
        throw QvError(u"Cannot start the CSV parser"_s);
    csv_set_space_func(&parser, keepSpaces);
    Collector collector;
    int line = 1;
    const auto fail = [&] {
        const QString reason = QString::fromUtf8(csv_strerror(csv_error(&parser)));
        csv_free(&parser);
        throw QvError(u"line %1: %2"_s.arg(collector.inRecord ? collector.recordStart : line).arg(reason));
    };
    // Fed a line at a time, so every record knows the line it starts on.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype contentEnd = start;
        const qsizetype end = lineEnd(bytes, start, contentEnd);
        if (!collector.inRecord && contentEnd > start) {
            collector.inRecord = true;
            collector.recordStart = line;
        }
        const size_t length = size_t(end - start);
        if (csv_parse(&parser, bytes.constData() + start, length, Collector::field, Collector::recordEnd, &collector)
            != length)
            fail();
        ++line;
        start = end;
    }
    if (csv_fini(&parser, Collector::field, Collector::recordEnd, &collector) != 0)
        fail();
    csv_free(&parser);
    return collector.records;
}

int PartnerCsv::importInto(const QString& folder, const QByteArray& bytes)
{
    const QVector<Record> records = parse(bytes);
    if (records.isEmpty())
        throw QvError(u"line 1: the header row of field names is missing"_s);
    SqlConnection connection(TableFile::existingPath(folder));
    const QVector<FieldSchema> schema = FieldSchema::read(connection);

    const Record& header = records.first();
    QVector<FieldSchema> columns;
    for (const QString& name : header.values) {
        if (std::any_of(columns.begin(), columns.end(), [&](const FieldSchema& f) { return f.name == name; }))
            throw QvError(u"line %1: the column '%2' appears twice"_s.arg(header.line).arg(name));
        auto match = std::find_if(schema.begin(), schema.end(), [&](const FieldSchema& f) { return f.name == name; });
        if (match == schema.end())
            throw QvError(u"line %1: unknown column '%2'"_s.arg(header.line).arg(name));
        columns.append(*match);
    }
    for (const QString& required : kRequired) {
        if (!header.values.contains(required))
            throw QvError(u"line %1: the column %2 is missing"_s.arg(header.line).arg(required));
    }

    QStringList names;
    QStringList marks;
    for (const FieldSchema& column : columns) {
        names.append(quoted(column.name));
        marks.append(u"?"_s);
    }
    const QString insert = u"INSERT INTO Pellora (%1) VALUES (%2)"_s.arg(names.join(u", "_s), marks.join(u", "_s));

    connection.transaction();
    try {
        for (qsizetype r = 1; r < records.size(); ++r) {
            const Record& record = records.at(r);
            if (record.values.size() != columns.size())
                throw QvError(u"line %1: %2 fields where the header has %3"_s.arg(record.line)
                                  .arg(record.values.size())
                                  .arg(columns.size()));
            QVariantList values;
            for (int c = 0; c < columns.size(); ++c) {
                if (kRequired.contains(columns.at(c).name) && record.values.at(c).isEmpty())
                    throw QvError(u"line %1: %2 is empty"_s.arg(record.line).arg(columns.at(c).name));
                values.append(valueFor(columns.at(c), record.values.at(c), record.line));
            }
            connection.exec(insert, values);
        }
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    return int(records.size() - 1);
}

QByteArray PartnerCsv::exportFrom(const QString& folder)
{
    SqlConnection connection(TableFile::existingPath(folder));
    const QVector<FieldSchema> schema = FieldSchema::read(connection);
    QStringList names;
    QByteArray out;
    for (const FieldSchema& field : schema) {
        names.append(quoted(field.name));
        out += (out.isEmpty() ? "" : ",") + csvField(field.name);
    }
    out += "\r\n";
    QSqlQuery query = connection.exec(u"SELECT %1 FROM Pellora ORDER BY Name, rowid"_s.arg(names.join(u", "_s)));
    while (query.next()) {
        for (int i = 0; i < schema.size(); ++i) {
            if (i > 0)
                out += ',';
            QString value = query.value(i).toString();
            if (schema.at(i).kind == FieldSchema::Kind::Date && !value.isEmpty())
                value = value.left(10);
            out += csvField(value);
        }
        out += "\r\n";
    }
    return out;
}
