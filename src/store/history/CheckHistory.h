#pragma once

#include "store/history/HistoryEntry.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace Quorvane {

class SqlConnection;

// Every verdict of every check run, kept in the partner table's own file. PartnerHistory holds
// one row per check, appended in the order of the checks (which is the order every listing
// gives, whatever the clock said), indexed by time only, each row linked to the same
// partner's check before it; PartnerStanding holds per partner its latest standing and the row
// of its latest check (derived from the history). A partner is its name and, among partners of
// the same name (twins), its place in name order: each twin has a history of its own. So a run's cost does not grow with the
// history: each check is one appended row and one small standing written, and a partner's latest
// checks are found by following the links back from its standing. A check that finds exactly
// what the partner's check before it found (see sameFindings) is counted on that check's row,
// with its time, rather than kept as a row of its own: a daily check of a partner that keeps its
// link costs a few bytes, and every reader sees each check as before. A trigger
// on Pellora carries a partner's history over to its new name when it is renamed and no other
// partner keeps the old one; deleting a partner leaves its history alone. Errors raise QvError
// with the engine's message.
class CheckHistory
{
public:
    enum class Mode {
        Read, // a file without the history reads as an empty history; nothing is written
        Write // the history's tables are made when they are missing
    };

    struct Step {
        HistoryStanding before; // the partner's standing before the check
        HistoryStanding after;  // ... and after it
        // Missing now, and present at the partner's previous check that could be made.
        bool newlyLost() const { return after.missing() && before.present(); }
        // The check changed the balance the partner's trade was known to have.
        bool balanceChanged() const
        {
            return !before.balance.isEmpty() && after.balance != before.balance;
        }
    };

    // On the table file of folder; a file that holds no table Pellora raises
    // TableFile::missingTable.
    CheckHistory(const QString& folder, Mode mode);
    // On a connection to the table's file that outlives this object and is used on this thread
    // only: the partner table's own, so that storing checks beside its stamps neither waits for
    // a second connection's lock nor reads the file again.
    CheckHistory(SqlConnection& connection, Mode mode);
    ~CheckHistory();

    // Makes the history's tables, index and rename trigger where they are missing, and derives
    // the standings again when they were lost while the history was not.
    static void prepare(SqlConnection& connection);

    // Stores the checks in one transaction (a savepoint inside one already begun) and returns, per
    // check, the partner's standing before and after it. Checks of one name are taken in the
    // order given; a check whose time is earlier than the partner's check before it (a clock set
    // back) is kept at the time of that check. The standings are read at the first call and followed in memory after it.
    QList<Step> record(const QList<HistoryEntry>& entries);

    // The link report (compact JSON) of the partner's latest check that made one, looking back at
    // most kLinkLookBack checks from its latest; empty when there is none. Read on the standings
    // the history follows, so a check recorded in this run counts.
    QByteArray latestLink(const PartnerKey& key);
    static constexpr int kLinkLookBack = 50;

    // Every partner's standing, as stored.
    QHash<PartnerKey, HistoryStanding> standings();

    // When the latest check of any partner was kept; invalid when none was.
    QDateTime latestCheck();

    // The standing of one partner (never checked when it has no history).
    HistoryStanding standing(const QString& name, int twin = 0);
    // Up to count of the partner's latest checks, oldest first.
    QList<HistoryEntry> recent(const QString& name, int count, int twin = 0);
    // Every check since the given moment (all when invalid), of one name (all when empty), oldest
    // first; visit returns false to stop.
    void visit(const QString& name, const QDateTime& since,
               const std::function<bool(const HistoryEntry&)>& visit);

    // "Found on N of the last M checks that could read the page; K could not be read; missing
    // since DATE" (or "found since DATE"; see CheckTally) over the partner's latest count checks;
    // empty when the name was never checked.
    QString summary(const QString& name, int count, int twin = 0);

    // The text a moment is stored as: UTC, to the millisecond, so that texts sort as times do.
    static QString timeText(const QDateTime& moment);

    // Whether a check equal to the partner's check before it is counted on that check's row
    // (the default) or kept as a row of its own, as a history from before counting was. Readers
    // see the same checks either way.
    void setCounting(bool counting) { counting_ = counting; }
    // The checks one row counts at most besides its own; the next equal check begins a row.
    static constexpr int kMostRepeats = 400;

    // What prune removed: the rows, and the checks they kept or counted.
    struct Pruned {
        qint64 rows = 0;
        qint64 checks = 0;
    };
    // Removes the checks of rows whose latest check is older than before, in one transaction.
    // Never removed, so that the partner's standing and record keep their footing: each
    // partner's latest row, the row its present standing began with ("missing since", "found
    // since") and its first check that found the link. The rows left are linked again.
    Pruned prune(const QDateTime& before);

    // The number of checks kept, counted ones included.
    qint64 checkCount();

private:
    void prepareForWriting();
    bool present();
    void loadStandings();
    QList<Step> record(const QList<HistoryEntry>& entries,
                       QHash<PartnerKey, HistoryStanding>& standings);
    void storeStanding(const PartnerKey& key, const HistoryStanding& standing);
    bool counted();
    QString repeatColumns();
    // A partner's latest row as the next check compares with it: its check and how many it
    // counts besides.
    struct CountedRow {
        HistoryEntry entry;
        int repeats = 0;
    };
    std::optional<CountedRow> storedEntry(qint64 row);
    void prepareWriting();
    bool countRepeat(const HistoryEntry& entry, const CheckHistory::Step& step,
                     QHash<PartnerKey, CountedRow>& latest, const QString& momentText);
    void insertEntry(const HistoryEntry& entry, const CheckHistory::Step& step,
                     const QString& momentText);

    std::unique_ptr<SqlConnection> owned_;
    SqlConnection* connection_;
    Mode mode_;
    std::optional<bool> present_;
    bool standingsLoaded_ = false;
    QHash<PartnerKey, HistoryStanding> standings_;
    std::unique_ptr<QSqlQuery> insert_;
    std::unique_ptr<QSqlQuery> upsert_;
    std::unique_ptr<QSqlQuery> linkOfRow_;
    std::unique_ptr<QSqlQuery> repeat_;
    std::unique_ptr<QSqlQuery> entryOfRow_;
    bool counting_ = true;
    std::optional<bool> counted_; // the file has the columns of counted checks
};

} // namespace Quorvane
