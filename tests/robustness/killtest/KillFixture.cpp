/*
 * Builds the test data for the kill test: a table of numbered partners with a few days of past
 * checks, the web pages their URLs lead to, and a CSV file to import. Everything is computed from
 * the partner's number, so the stored row, the served page and the set of names with a link agree
 * without sharing any state. writeBaseTable fills the table with placeholder URLs, and pointAt
 * then turns these to the port of the server that servePages has loaded. importCsv is written from
 * the same rows that importRows returns, so a result can be compared field by field.
 */
#include "KillFixture.h"

#include "SqliteFile.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/history/CheckHistory.h"
#include "store/history/TableSetup.h"
#include "store/table/TableFile.h"

#include <QDateTime>
#include <optional>

using namespace Quorvane;

using namespace std::chrono;
using Parameter = SqliteFile::Parameter;

namespace KillFixture {
namespace {

QByteArray number(int n, int width)
{
    return QByteArray::number(n).rightJustified(width, '0');
}

QByteArray partnerName(int n)
{
    // UTF-8 bytes, to take multi-byte characters through every step. The literal is split before
    // "ber" because b and e are hex digits and would otherwise be read as part of the \x9c escape.
    return "Partner " + number(n, 3)
            + " Caf\xc3\xa9 \xe2\x80\x9c\xc3\x9c"
              "ber\xe2\x80\x9d \xe2\x9c\x93";
}

// Partners 3, 10, 17, ... and 5, 16, 27, ... have no link on their page.
bool carriesText(int n)
{
    return n % 7 != 3 && n % 11 != 5;
}

QByteArray shortCheck(int n)
{
    // Goes both into the row and onto the page from servePages; the two must stay identical for
    // the text to be found.
    return "partner of site " + number(n, 3);
}

// The values stand in the column order of writeBaseTable's INSERT. The different divisors mix the
// cases: partner 15 has a URL without a scheme, no LongCheck, a company, the phone +49 30 000015,
// Added 2019-07-15 and no LastFound.
QList<Parameter> partnerRow(int n)
{
    // Both forms contain ":1/links/", which pointAt searches for.
    const QByteArray url = (n % 2 == 0 ? "http://127.0.0.1:1/links/" : "localhost:1/links/")
            + QByteArray::number(n);
    const Parameter longCheck = n % 5 == 0
            ? Parameter()
            : Parameter("<a href=\"http://me.localhost/" + number(n, 3)
                        + "\">Me 'Example'</a>\r\nsecond line\twith a tab");
    const char* const lastFound[] = {nullptr, "2021-03-04", "2020-12-31"};
    return {partnerName(n),
            url,
            shortCheck(n),
            longCheck,
            "Zo\xc3\xab " + number(n, 3),
            n % 4 == 0 ? Parameter() : Parameter("Company \"" + number(n, 3) + "\""),
            "contact" + number(n, 3) + "@example.test",
            n % 3 == 0 ? Parameter("+49 30 " + number(n, 6)) : Parameter(""),
            "2019-0" + QByteArray::number(1 + n % 9) + "-1" + QByteArray::number(n % 10),
            lastFound[n % 3] ? Parameter(lastFound[n % 3]) : Parameter()};
}

QByteArray csvField(const QByteArray& value)
{
    // Quotes are doubled and the field is enclosed, so commas, quotes and line breaks inside it
    // stay data. The copy is needed because replace changes its object.
    return '"' + QByteArray(value).replace("\"", "\"\"") + '"';
}

QByteArray importedLongCheck(int n)
{
    QByteArray text;
    // Each line ends with the offset at which it starts (0, 59, 119, ...), so no two lines of a
    // text are alike and a cut or shifted text shows.
    while (text.size() < 1500)
        text += "<p>Imported partner " + number(n, 4) + " links to \"Me Example\", line "
                + QByteArray::number(text.size()) + "</p>\n";
    return text;
}

// The earlier checks of partner n: n % 4 of them, one a day, the latest on the last day. They
// take turns at being found, missing, failed and found with the preferred code, so that the
// run's checks link to checks before them and change standings in every way.
std::optional<HistoryEntry> earlierCheck(int n, int day)
{
    // With n % 4 == 0 this is past the last day, so the partner has no earlier check. Partner 6
    // has two, on the last two days: missing, then failed.
    const int first = kEarlierDays - n % 4;
    if (day < first)
        return std::nullopt;
    HistoryEntry entry;
    entry.name = QString::fromUtf8(partnerName(n));
    entry.checked = QDateTime(QDate(2024, 3, 1).addDays(day), QTime(9, 30), Qt::UTC);
    switch ((n + day - first) % 5) {
    case 0:
        entry.status = StatusCode::MinimumFound;
        entry.found = true;
        break;
    case 1:
        entry.status = StatusCode::MinimumMissing;
        entry.found = false;
        break;
    case 2:
        entry.status = StatusCode::MinimumMissing;
        // Shares its status with the case above; the reason, with found left unset, marks the
        // check as failed.
        entry.reason = QStringLiteral("Timeout was reached");
        break;
    case 3:
        entry.status = StatusCode::BothFound;
        entry.found = true;
        break;
    default:
        entry.status = StatusCode::NeitherFound;
        entry.found = false;
        break;
    }
    return entry;
}

// The earlier checks, kept the program's own way: one batch a day.
void writeEarlierChecks(const QString& folder)
{
    CheckHistory history(folder, CheckHistory::Mode::Write);
    for (int day = 0; day < kEarlierDays; ++day) {
        QList<HistoryEntry> entries;
        for (int n = 0; n < kPartners; ++n) {
            if (const std::optional<HistoryEntry> entry = earlierCheck(n, day))
                entries.append(*entry);
        }
        history.record(entries);
    }
}

} // namespace

void writeBaseTable(const QString& folder, bool reversed)
{
    TableSetup::create(folder);
    SqliteFile file(TableFile::path(folder));
    // One transaction for all rows, committed before writeEarlierChecks opens the history, so that
    // no write lock is held by then.
    file.query("BEGIN IMMEDIATE");
    for (int i = 0; i < kPartners; ++i) {
        // Reversing changes the order of insertion alone; partner n has the same content either
        // way.
        const int n = reversed ? kPartners - 1 - i : i;
        file.query("INSERT INTO Pellora (Name, URL, ShortCheck, LongCheck, ContactName, "
                   "ContactCompany, Contactemail, "
                   "ContactPhone, Added, LastFound) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   partnerRow(n));
    }
    file.query("COMMIT");
    writeEarlierChecks(folder);
}

void pointAt(const QString& tableFile, quint16 port)
{
    SqliteFile file(tableFile);
    // Matching up to "/links/" keeps the replacement to the placeholder port. A second call with
    // another port finds nothing to replace.
    file.query("UPDATE Pellora SET URL = replace(URL, ':1/links/', ?)",
               {":" + QByteArray::number(port) + "/links/"});
}

void servePages(LoopbackHttpServer& server, std::mt19937_64& random)
{
    std::uniform_int_distribution<int> delay(5, 30);
    for (int n = 0; n < kPartners; ++n) {
        // Partners without a link get one of two answers: partner 10 a page that lacks it, partner
        // 3 a 404.
        LoopbackHttpServer::Reply reply = carriesText(n)
                ? LoopbackHttpServer::page(
                        "<html><body><p>Thanks to our " + shortCheck(n)
                        + ": <a href=\"http://me.localhost/\">Me</a></p></body></html>")
                : n % 2 == 0 ? LoopbackHttpServer::page(
                          "<html><body><p>No links on this page any more.</p></body></html>")
                             : LoopbackHttpServer::status("404 Not Found");
        // One draw per partner, 5 to 30 ms inclusive, so the delays repeat with the state of the
        // generator passed in.
        reply.delay = milliseconds(delay(random));
        server.serve("/links/" + QByteArray::number(n), reply);
    }
}

QSet<QByteArray> namesCarryingText()
{
    QSet<QByteArray> names;
    for (int n = 0; n < kPartners; ++n) {
        if (carriesText(n))
            names.insert(partnerName(n));
    }
    return names;
}

// importRows must list its fields in this order, since importCsv writes these names as the header
// above them.
QList<QByteArray> importColumns()
{
    return {"Name", "URL", "ShortCheck", "LongCheck", "ContactName", "Contactemail", "Added"};
}

QList<QByteArrayList> importRows()
{
    QList<QByteArrayList> rows;
    for (int n = 0; n < kImported; ++n)
        rows.append({"Imported " + number(n, 4) + " \xc3\x86r\xc3\xb8",
                     "www.imported" + number(n, 4) + ".test/links", "imported text " + number(n, 4),
                     importedLongCheck(n), "Bj\xc3\xb6rn " + number(n, 4),
                     "b" + number(n, 4) + "@imported.test", "2024-01-15"});
    return rows;
}

QByteArray importCsv()
{
    // Records end in CRLF, while the line breaks inside LongCheck are bare LF within quotes.
    QByteArray csv = importColumns().join(',') + "\r\n";
    for (const QByteArrayList& row : importRows()) {
        QByteArrayList quoted;
        for (const QByteArray& field : row)
            quoted.append(csvField(field));
        csv += quoted.join(',') + "\r\n";
    }
    return csv;
}

} // namespace KillFixture
