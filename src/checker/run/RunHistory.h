#pragma once

#include "checker/run/RunSteps.h"
#include "store/history/CheckHistory.h"
#include "store/history/HistoryEntry.h"

#include <QHash>
#include <memory>
#include <optional>

namespace Quorvane {

class PartnerTable;

// The check history's side of one check run: every verdict is kept as it is handed over, and
// the verdict learns from the history how its partner stood before (the history reads the
// standings once, at the first batch, and follows them in memory). Each batch is stored through
// the table's own connection, in the transaction of its stamps. The history never stops a run: when it cannot
// be opened or written, the run goes on and finish() says why.
class RunHistory
{
public:
    // On the open partner table, which outlives the run's history.
    explicit RunHistory(PartnerTable& table);
    ~RunHistory();

    // Keeps the verdicts' checks, all at this moment, and fills in each verdict's previous
    // status, since when its link is missing, whether it was lost just now, and what changed in
    // its link since the partner's previous check that read the page (kept with the check).
    void note(QList<PartnerVerdict>& verdicts);

    // Why (some of) the run's checks were not kept, or empty when every one was.
    QString finish() const { return error_; }
    // Whether the last batch noted could not be kept.
    bool batchFailed() const { return batchFailed_; }
    // The partners lost in this run, in the order they were checked.
    QStringList newlyLost() const { return newlyLost_; }
    // The partners whose link changed since their previous check that read the page, in the
    // order they were checked, each "NAME: change; change"; the newly lost are not among them.
    QStringList linkChanges() const { return linkChanges_; }
    // Each partner whose trade's balance changed in this run, in the order they were checked,
    // with what a notification says of it ("Acme", "Acme no longer links to you; you still link
    // to Acme").
    QList<std::pair<QString, QString>> tradeChanges() const { return tradeChanges_; }
    // How many of the run's partners could not be checked.
    int failed() const { return failed_; }

    // Whether the partner's last check that could read its page, before this run, found a text.
    // The standings are read once, at the first question.
    bool foundBefore(const PartnerKey& key);
    // ... found none.
    bool missingBefore(const PartnerKey& key);

    // Whether a text was found (true), none was (false), or the page could not be judged.
    static std::optional<bool> outcome(const PartnerVerdict& verdict);
    static HistoryEntry entryOf(const PartnerVerdict& verdict, const QDateTime& checked);

private:
    HistoryStanding standingBefore(const PartnerKey& key);
    bool open();
    void compareLinks(const QList<PartnerVerdict*>& verdicts);
    void noteBalance(PartnerVerdict& verdict, const CheckHistory::Step& step);

    PartnerTable& table_;
    std::unique_ptr<CheckHistory> history_;                    // open once a batch could open it
    std::optional<QHash<PartnerKey, HistoryStanding>> before_; // the standings as the run began
    QString error_;
    bool batchFailed_ = false;
    QStringList newlyLost_;
    QStringList linkChanges_;
    QList<std::pair<QString, QString>> tradeChanges_;
    int failed_ = 0;
};

} // namespace Quorvane
