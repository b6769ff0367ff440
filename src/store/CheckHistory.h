#pragma once

#include "store/HistoryEntry.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>

class QSqlQuery;

namespace Quorvane {

class SqlConnection;

// Every verdict of every check run, kept in the partner table's own file: the table
// PartnerHistory holds one row per check, PartnerStanding the latest standing of each partner
// name (derived from the history, so that a run looks up a partner in one step however long the
// history grows). A trigger on Pellora carries a partner's history over to its new name when it is
// renamed and no other partner keeps the old one; deleting a partner leaves its history alone.
// Errors raise QvError with the engine's message.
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
    };

    CheckHistory(const QString& folder, Mode mode);
    ~CheckHistory();

    // Makes the history's tables, index and rename trigger where they are missing, and derives
    // the standings again when they were lost while the history was not.
    static void prepare(SqlConnection& connection);

    // Stores the checks in one transaction and returns, per check, the partner's standing before
    // and after it. Checks of one name are taken in the order given.
    QList<Step> record(const QList<HistoryEntry>& entries);

    // The standing of one partner name (never checked when it has no history).
    HistoryStanding standing(const QString& name);
    // Up to count of the name's latest checks, oldest first.
    QList<HistoryEntry> recent(const QString& name, int count);
    // Every check since the given moment (all when invalid), of one name (all when empty), oldest
    // first; visit returns false to stop.
    void visit(const QString& name, const QDateTime& since,
               const std::function<bool(const HistoryEntry&)>& visit);

    // "Found on N of the last M checks; missing since DATE" (or "found since DATE") over the
    // name's latest count checks; empty when the name was never checked.
    QString summary(const QString& name, int count);

    // The text a moment is stored as: UTC, to the millisecond, so that texts sort as times do.
    static QString timeText(const QDateTime& moment);

private:
    bool present();
    void loadStandings();

    std::unique_ptr<SqlConnection> connection_;
    Mode mode_;
    std::optional<bool> present_;
    bool standingsLoaded_ = false;
    QHash<QString, HistoryStanding> standings_;
    std::unique_ptr<QSqlQuery> insert_;
    std::unique_ptr<QSqlQuery> upsert_;
};

} // namespace Quorvane
