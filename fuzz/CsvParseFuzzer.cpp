// PartnerCsv::parse: any bytes give records or an error naming a line of the text, and the
// records come back unchanged from their own CSV form.
#include "FuzzCheck.h"
#include "store/csv/PartnerCsv.h"
#include "text/QvError.h"

#include <QRegularExpression>

using namespace Quorvane;

namespace {

// Lines as the parser counts them: ended by CR LF, CR or LF; a last line without a break counts.
int lineCount(const QByteArray& bytes)
{
    int lines = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A CR counts only when no LF follows, so CR LF is counted once, at its LF: "a\r\nb\rc"
        // holds two breaks and, with its open last line, three lines. The size test comes first so
        // that a CR at the very end never reads past the text.
        if (bytes.at(i) == '\n'
            || (bytes.at(i) == '\r' && (i + 1 == bytes.size() || bytes.at(i + 1) != '\n')))
            ++lines;
    }
    // An empty text has no lines at all, and back() may only be called once a byte is known to
    // exist.
    const bool openLast = !bytes.isEmpty() && bytes.back() != '\n' && bytes.back() != '\r';
    return lines + (openLast ? 1 : 0);
}

// Every field quoted, quotes doubled, CR LF after every record.
QByteArray written(const QVector<PartnerCsv::Record>& records)
{
    QByteArray out;
    for (const PartnerCsv::Record& record : records) {
        QByteArrayList fields;
        // With every field quoted, commas, breaks and quotes inside a value stay data: a"b is
        // written as "a""b". A lone empty value becomes "" instead of an empty line.
        for (const QString& value : record.values)
            fields.append('"' + value.toUtf8().replace('"', "\"\"") + '"');
        out += fields.join(',') + "\r\n";
    }
    return out;
}

// Drops the line numbers, since rewriting can move a record to another line without changing its
// values.
QList<QStringList> valuesOf(const QVector<PartnerCsv::Record>& records)
{
    QList<QStringList> values;
    for (const PartnerCsv::Record& record : records)
        values.append(record.values);
    return values;
}

void checkRecords(const QByteArray& bytes, const QVector<PartnerCsv::Record>& records)
{
    const int lines = lineCount(bytes);
    int previous = 0;
    for (const PartnerCsv::Record& record : records) {
        FuzzCheck::require(record.line > previous, "records start on later and later lines");
        FuzzCheck::require(record.line <= lines, "a record starts on a line of the text");
        FuzzCheck::require(!record.values.isEmpty(), "a record has a field");
        previous = record.line;
    }
    const QByteArray again = written(records);
    QVector<PartnerCsv::Record> reread;
    // The text was built from parsed records, so here an error is a broken property, not rejected
    // input.
    try {
        reread = PartnerCsv::parse(again);
    } catch (const QvError& e) {
        qWarning().noquote() << e.message() << again;
        FuzzCheck::fail("the CSV form of parsed records parses");
    }
    FuzzCheck::requireEqual(valuesOf(reread), valuesOf(records),
                            "records come back unchanged from their CSV form");
}

void checkError(const QByteArray& bytes, const QvError& error)
{
    static const QRegularExpression named(QStringLiteral("^line (\\d+): \\S"));
    const QRegularExpressionMatch match = named.match(error.message());
    if (!match.hasMatch()) {
        qWarning().noquote() << error.message();
        FuzzCheck::fail("a parse error names its line");
    }
    const int line = match.captured(1).toInt();
    if (line < 1 || line > qMax(1, lineCount(bytes))) {
        qWarning().noquote() << error.message() << "lines:" << lineCount(bytes);
        FuzzCheck::fail("the line named is a line of the text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QVector<PartnerCsv::Record> records;
    try {
        records = PartnerCsv::parse(bytes);
    } catch (const QvError& e) {
        // Refusing the input is a valid outcome as long as the error names a proper line.
        checkError(bytes, e);
        return 0;
    }
    checkRecords(bytes, records);
    return 0;
}
