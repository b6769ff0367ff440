#pragma once

#include "checker/run/RunSteps.h"

#include <chrono>
#include <optional>

namespace Quorvane {

// Where a check run over the partner table shows itself: the window's list and controls, or the
// tool's output. TableRun calls these in the run's order, on the thread that owns the table;
// each may raise QvError.
class RunDisplay
{
public:
    virtual ~RunDisplay() = default;

    // The table holds an edit the user has not saved: true posts it, false cancels it. The run
    // goes on either way.
    virtual bool postPendingEdit() { return false; }
    // The run begins with the given number of partners to check: controls locked, every row
    // back to code 0, progress at 0.
    virtual void begin(int total) = 0;
    // Asked before each partner is taken up, and from the run's own thread while it waits for
    // judgements: the user asked the run to stop. Safe to ask from any thread.
    virtual bool isAbortRequested() const { return false; }
    // In selected mode, the name of the partner to check; empty to check the record the table
    // stands on.
    virtual std::optional<QString> selectedName() const { return std::nullopt; }
    // The row that shows the partner of that name, which is the current record at that place
    // in name order.
    virtual int rowOf(const QString& name, int recordNumber) const
    {
        Q_UNUSED(name)
        return recordNumber;
    }
    // Whether blanks and tags are ignored while comparing.
    virtual bool crunch() const = 0;
    // Verdicts whose stamps and history are stored, in table order.
    virtual void showVerdicts(const QList<PartnerVerdict>& verdicts) = 0;
    // The run is ending: when every partner was checked, the first row is to be selected (the
    // table moves to its first record right after).
    virtual void ending(bool selectedOnly) { Q_UNUSED(selectedOnly) }
    // long.txt is there but cannot be read, and why: the link report lacks the default link to
    // look for in the pages of partners without one of their own.
    virtual void defaultsUnreadable(const QString& why) = 0;
    // A partner's minimum text is an address while blanks and tags are ignored (see
    // MatchEvaluation::minimumIsAddress): it is found only where the page shows it as text.
    virtual void minimumIsAddress(const QString& name, const QString& shortCheck)
    {
        Q_UNUSED(name)
        Q_UNUSED(shortCheck)
    }
    // Some of the run's verdicts could not be kept in the check history, and why.
    virtual void historyNotKept(const QString& why) = 0;
    // Another check of the same table is under way as this one begins. How long to wait for it
    // to end; zero refuses the run at once (the window, which cannot wait on its own thread).
    virtual std::chrono::milliseconds patienceForOtherRun() const { return {}; }
    // The run waits for the other check, held by holder ("quorvane-cli (process 1234)"), for at
    // most patience; then waitedForOtherRun says how long it did once the table was its own.
    virtual void waitingForOtherRun(const QString& holder, std::chrono::milliseconds patience)
    {
        Q_UNUSED(holder)
        Q_UNUSED(patience)
    }
    virtual void waitedForOtherRun(std::chrono::milliseconds waited) { Q_UNUSED(waited) }
    // The clock reads earlier than the table's last check, as why says: the run's dates are
    // kept from going back (see TableRun).
    virtual void clockEarlier(const QString& why) { Q_UNUSED(why) }
    // The run has ended, however it ended: controls unlocked.
    virtual void unlock() { }
    // An error that ended the run early; the end steps have run.
    virtual void reportError(const QString& message) = 0;
};

} // namespace Quorvane
