#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <random>

class LoopbackHttpServer;

// The prepared data every round starts from: a table of partners whose pages a loopback
// server serves (most carrying the partner's text), and a CSV file of further partners.
namespace KillFixture {

constexpr int kPartners = 300;
constexpr int kImported = 2000;
constexpr int kEarlierDays = 3; // days of earlier checks in the history: up to one a day

// Creates Pellora.db in folder with the prepared partners and a history of up to kEarlierDays
// earlier checks of each. Their URLs point at port 1 until pointAt() moves them to a server.
// Reversed adds them last first, so that their row ids run against name order and a maintenance
// run gives each partner another one.
void writeBaseTable(const QString& folder, bool reversed = false);

// Points every prepared partner's URL at the loopback server on port.
void pointAt(const QString& tableFile, quint16 port);

// Scripts partner pages on server, each answered after a delay of 5 to 30 ms drawn from random.
void servePages(LoopbackHttpServer& server, std::mt19937_64& random);

// Names of the partners whose page carries their text: the only ones a check run may stamp.
QSet<QByteArray> namesCarryingText();

// kImported partners with names of their own and long texts, so that the import's one
// transaction outgrows SQLite's page cache and writes to the file before it commits. Each row
// holds the values of importColumns(), in that order.
QList<QByteArray> importColumns();
QList<QByteArrayList> importRows();
// The rows as CSV with a header row.
QByteArray importCsv();

} // namespace KillFixture
