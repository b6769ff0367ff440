/*
 * Records a run's verdicts in the check history and writes what the history tells back into them:
 * the previous status, since when the partner is missing and whether it is newly lost. An
 * exception from opening or writing the history is not passed on; its message is held in error_
 * and the verdicts go without these additions.
 */
#include "checker/RunHistory.h"

#include "store/CheckHistory.h"
#include "store/PartnerTable.h"

#include <QJsonDocument>

namespace Quorvane {

using namespace Qt::StringLiterals;

RunHistory::RunHistory(PartnerTable& table)
{
    try {
        history_ = std::make_unique<CheckHistory>(table.connection(), CheckHistory::Mode::Write);
    } catch (const std::exception& error) {
        history_.reset();
        error_ = QString::fromUtf8(error.what());
    }
}

RunHistory::~RunHistory() = default;

void RunHistory::note(QList<PartnerVerdict>& verdicts)
{
    QList<HistoryEntry> entries;
    QList<PartnerVerdict*> kept;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (PartnerVerdict& verdict : verdicts) {
        // Counts verdicts that have no outcome at all, not those whose outcome is false. Standing
        // before the name and history tests, it also counts unnamed records and works without a
        // history.
        if (!outcome(verdict))
            ++failed_;
        // A record that could not even be read has no name to keep its check under.
        if (verdict.name.isEmpty())
            continue;
        entries.append(entryOf(verdict, now));
        kept.append(&verdict);
    }
    if (!history_ || entries.isEmpty())
        return;
    QList<CheckHistory::Step> steps;
    try {
        steps = history_->record(entries);
    } catch (const std::exception& error) {
        // An earlier message is kept, so error_ names the first failure.
        if (error_.isEmpty())
            error_ = QString::fromUtf8(error.what());
        return;
    }
    // Steps are matched to entries by position, and kept skips the same verdicts as entries: if
    // the second of three verdicts is unnamed, step 1 belongs to the third.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const CheckHistory::Step& step = steps.at(i);
        PartnerVerdict& verdict = *kept.at(i);
        if (step.before.everChecked())
            verdict.previousStatus = Status::fromInt(Status::toInt(step.before.status));
        if (step.after.missing())
            verdict.lostSince = step.after.since;
        verdict.newlyLost = step.newlyLost();
        if (verdict.newlyLost)
            newlyLost_.append(verdict.name);
    }
}

std::optional<bool> RunHistory::outcome(const PartnerVerdict& verdict)
{
    return Status::outcome(verdict.code, !verdict.error.isEmpty());
}

HistoryEntry RunHistory::entryOf(const PartnerVerdict& verdict, const QDateTime& checked)
{
    HistoryEntry entry;
    entry.name = verdict.name;
    entry.checked = checked;
    entry.status = verdict.code;
    entry.twin = verdict.record.twin;
    entry.found = outcome(verdict);
    entry.reason = verdict.error;
    if (verdict.link.made)
        entry.link = QJsonDocument(verdict.link.toJson()).toJson(QJsonDocument::Compact);
    return entry;
}

} // namespace Quorvane
