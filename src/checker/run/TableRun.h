#pragma once

#include "checker/run/RunAgreements.h"
#include "checker/run/RunSteps.h"
#include "store/history/HistoryEntry.h"

#include <QHash>
#include <QSet>
#include <memory>

namespace Quorvane {

class PartnerClaims;
class PartnerTable;
class RunDisplay;
class RunHistory;
class RunLock;

// What a run over the partner table takes besides the table.
struct TableRunOptions {
    QStringList extraSites;  // hosts looked for in the link report besides the partners' own
    bool keepHistory = true; // every verdict is kept in the check history
    bool stamp = true;       // LastFound is stamped where a text is found
};

// A check run's steps on the partner table, the same for the window and the tool: the walk in
// name order, the addresses ahead, reading each partner, stamping LastFound and keeping the
// history in one commit per batch, all on the thread that owns the table. What is shown goes
// to a RunDisplay. One check of a table file runs at a time: the run claims the table (RunLock)
// as it begins and lets it go as it ends; while another check holds it, the run waits as long as
// the display's patience allows, saying so, or is refused naming the holder. On a table in a
// PostgreSQL database runs share the table instead: each claims the partners it checks
// (PartnerClaims), those ahead as much as the next, and passes over the others' partners. A clock that reads
// earlier than the table's last check is told; no date of the run goes back. A run that an
// error ends early says how many partners it did not check.
class TableRun : public RunSteps
{
public:
    TableRun(PartnerTable& table, RunDisplay& display, TableRunOptions options = {});
    ~TableRun() override;

    void begin(bool selectedOnly) override;
    std::optional<PartnerToCheck> nextPartner(bool selectedOnly, bool first) override;
    QStringList upcomingUrls(int skip, int count) override;
    bool urlsAheadClaimed() const override { return claims_ != nullptr; }
    void settle(QList<PartnerVerdict>& verdicts) override;
    void end(bool selectedOnly) override;
    void reportError(const QString& message) override;
    bool abortRequested() const override;

    // After the run: why (some of) its verdicts were not kept in the history, or empty; the
    // partners whose link was lost in this run, in the order they were checked (not those whose
    // agreement has ended); those whose link changed ("NAME: change; change"), followed by
    // what is new of their agreements ("NAME: agreement ends on DATE, in 7 days", see
    // RunAgreements), so that a notification of the run tells both; what to tell of those whose trade's balance changed
    // (see RunHistory::tradeChanges); and how many partners could not be checked.
    QString historyFailure() const { return historyFailure_; }
    QStringList newlyLost() const { return newlyLost_; }
    QStringList linkChanges() const { return linkChanges_; }
    QList<std::pair<QString, QString>> tradeChanges() const { return tradeChanges_; }
    int failedCount() const { return failed_; }

private:
    void claimTable();
    // Whether this run checks the record (always, but on a shared table).
    bool claimed(qint64 rowid);
    void tellClockEarlier();
    QString endedEarly(const QString& message) const;
    PartnerToCheck readPartner();
    QString stampFound(QList<PartnerVerdict>& verdicts);
    QString unsavedReason(const QString& message, qsizetype unsaved) const;
    static bool isDiskFull(const QString& message);
    void finishHistory();

    PartnerTable& table_;
    RunDisplay& display_;
    std::unique_ptr<RunLock> runLock_;            // the table's claim, from begin() to end()
    std::unique_ptr<PartnerClaims> claims_;       // on a shared table: the partners' claims instead
    QSet<qint64> mine_;                           // records claimed, not yet settled
    QSet<qint64> others_;                         // records passed over as another run's
    QList<qint64> visited_;                       // records handed to the run, verdicts to come
    QList<std::pair<int, QString>> claimedAhead_; // claimed records ahead: place, URL
    bool begun_ = false;                          // the display was told the run began
    int total_ = 0;                               // partners to check, as the run began
    int handedOver_ = 0;                          // verdicts stored, then handed to the display
    TableRunOptions options_;
    QString defaultLongCheck_;               // long.txt as the run began, for the link report
    QHash<PartnerKey, QString> myPages_;     // the partners' own pages of the user's, as it began
    QHash<PartnerKey, QString> renderModes_; // the partners' own render modes, as it began
    RunAgreements agreements_;
    std::unique_ptr<RunHistory> history_; // during the run, when it is kept
    QString historyFailure_;
    QStringList newlyLost_;
    QStringList linkChanges_;
    QList<std::pair<QString, QString>> tradeChanges_;
    int failed_ = 0;
};

} // namespace Quorvane
