// PartnerImport on one table kept for the whole process: an import either adds exactly its rows
// that are not empty, with the values of the text, or throws an error naming a line and leaves
// every row of the table as it was.
#include "FuzzCheck.h"
#include "store/csv/CsvDate.h"
#include "store/csv/PartnerCsv.h"
#include "store/csv/PartnerImport.h"
#include "store/history/TableSetup.h"
#include "store/table/FieldSchema.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <memory>

using namespace Quorvane;

namespace {

// A header the input may start with, so that most inputs reach the rows.
const char* const kHeaders[] = {
        "",
        "Name,URL,ShortCheck\r\n",
        "Name,URL,ShortCheck,LongCheck,Added,LastFound\r\n",
        ("Name,URL,ShortCheck,LongCheck,ContactName,ContactCompany,Contactemail,ContactPhone,Added,"
         "LastFound\r\n"),
        "name; URL ;shortcheck;Notes;Added\r\n",
        "Name\tURL\tShortCheck\tContactPhone\t\r\n",
};

using Row = QStringList; // "N" for NULL, "V" followed by the text otherwise

struct Table {
    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> probe;
    QVector<FieldSchema> schema;

    Table()
    {
        FuzzCheck::require(dir.isValid(), "a temporary folder can be made");
        TableSetup::create(dir.path());
        probe = std::make_unique<SqlConnection>(TableFile::path(dir.path()));
        schema = FieldSchema::read(*probe);
        // Rows that were there before any import, which no import may touch.
        probe->exec(QStringLiteral("INSERT INTO Pellora (Name, URL, ShortCheck, Added) "
                                   "VALUES ('Acme', 'acme.example', 'link', '2024-01-02')"));
        probe->exec(QStringLiteral("INSERT INTO Pellora (Name, URL, ShortCheck, LongCheck) "
                                   "VALUES ('Zeta', 'zeta.example', 'z', 'a\r\nb')"));
    }

    QList<Row> rows(qint64 afterRowid = 0)
    {
        QSqlQuery query = probe->exec(
                QStringLiteral("SELECT * FROM Pellora WHERE rowid > ? ORDER BY rowid"),
                {afterRowid});
        QList<Row> all;
        while (query.next()) {
            Row row;
            for (int i = 0; i < schema.size(); ++i) {
                const QVariant v = query.value(i);
                row.append(v.isNull() ? QStringLiteral("N") : QLatin1Char('V') + v.toString());
            }
            all.append(row);
        }
        return all;
    }

    qint64 lastRowid()
    {
        return probe->column(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM Pellora"))
                .value(0)
                .toLongLong();
    }
};

Table* table = nullptr;

// The column of the header that names field, whatever its case and the blanks around it; -1.
qsizetype columnOf(const QStringList& header, const QString& field)
{
    for (qsizetype c = 0; c < header.size(); ++c) {
        if (header.at(c).trimmed().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// A cell without the apostrophe that the export puts before =, +, -, @, tab, CR and '.
QString withoutProtection(const QString& cell)
{
    static const QString protectedAfter = QStringLiteral("=+-@\t\r'");
    if (cell.size() >= 2 && cell.at(0) == QLatin1Char('\'') && protectedAfter.contains(cell.at(1)))
        return cell.mid(1);
    return cell;
}

// The row a record must become: each column of the header that names a field (an accepted
// value is never longer than its field), dates in ISO form, NULL for an empty value and for
// every field the header leaves out.
Row expectedRow(const QStringList& header, const QStringList& values)
{
    Row row;
    for (const FieldSchema& field : table->schema) {
        const qsizetype at = columnOf(header, field.name);
        const QString text = at < 0 ? QString() : withoutProtection(values.value(at));
        if (field.kind == FieldSchema::Kind::Date) {
            const QDate date = CsvDate::parse(text, 1, field.name);
            row.append(date.isValid() ? QLatin1Char('V') + date.toString(Qt::ISODate)
                                      : QStringLiteral("N"));
        } else {
            FuzzCheck::require(field.fit(text) == text, "an imported value fits its field");
            row.append(text.isEmpty() ? QStringLiteral("N") : QLatin1Char('V') + text);
        }
    }
    return row;
}

bool isBlank(const QStringList& values)
{
    return std::all_of(values.begin(), values.end(),
                       [](const QString& value) { return value.trimmed().isEmpty(); });
}

void checkAdded(const QByteArray& bytes, const PartnerImport::Result& result, qint64 lastBefore)
{
    const QVector<PartnerCsv::Record> records = PartnerCsv::parse(bytes, result.separator);
    QList<Row> expected;
    for (qsizetype r = 1; r < records.size(); ++r) {
        if (!isBlank(records.at(r).values))
            expected.append(expectedRow(records.first().values, records.at(r).values));
    }
    FuzzCheck::requireEqual(qsizetype(result.added), expected.size(),
                            "one partner per row that is not empty is added");
    FuzzCheck::requireEqual(table->rows(lastBefore), expected,
                            "the rows hold the values of the text");
}

void checkError(const QvError& error)
{
    if (!error.message().startsWith(QStringLiteral("line "))) {
        qWarning().noquote() << error.message();
        FuzzCheck::fail("an import error names its line");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static Table shared;
    table = &shared;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto choice = input.ConsumeIntegral<uint8_t>();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes = QByteArray(kHeaders[choice % std::size(kHeaders)])
            + QByteArray(rest.data(), qsizetype(rest.size()));

    const QList<Row> before = table->rows();
    const qint64 lastBefore = table->lastRowid();
    PartnerImport::Result result;
    try {
        QBuffer csv;
        csv.setData(bytes);
        csv.open(QIODevice::ReadOnly);
        result = PartnerImport(table->dir.path(), {}).read(csv);
    } catch (const QvError& e) {
        checkError(e);
        FuzzCheck::requireEqual(table->rows(), before,
                                "a failed import leaves the table as it was");
        return 0;
    }
    FuzzCheck::requireEqual(table->rows().mid(0, before.size()), before,
                            "an import leaves the earlier rows alone");
    checkAdded(bytes, result, lastBefore);
    // Back to the two first rows, so that every input meets the same table.
    table->probe->exec(QStringLiteral("DELETE FROM Pellora WHERE rowid > ?"), {lastBefore});
    return 0;
}
