#include "checker/run/RunHistory.h"

#include "checker/page/LinkChanges.h"
#include "store/history/CheckHistory.h"
#include "store/history/TradeBalance.h"
#include "store/settings/HistorySettings.h"
#include "store/table/PartnerTable.h"
#include "text/Today.h"

#include <QJsonDocument>

namespace Quorvane {

using namespace Qt::StringLiterals;

RunHistory::RunHistory(PartnerTable& table)
    : table_(table)
{
}

// The history is opened for writing at the first batch, inside the batch's transaction when it
// stamps, so that a lock another program holds as the run starts is waited for like the stamps;
// a batch that still cannot open it is tried again with the next one.
bool RunHistory::open()
{
    if (history_)
        return true;
    try {
        history_ = std::make_unique<CheckHistory>(table_.connection(), CheckHistory::Mode::Write);
        history_->setCounting(HistorySettings::countEqual(table_.folder()));
        return true;
    } catch (const std::exception& error) {
        if (error_.isEmpty())
            error_ = QString::fromUtf8(error.what());
        return false;
    }
}

RunHistory::~RunHistory() = default;

// Each link report is compared with the partner's previous one before it is kept, so that its
// changes are kept with it. A history that cannot tell them leaves them out; the check is kept.
void RunHistory::compareLinks(const QList<PartnerVerdict*>& verdicts)
{
    try {
        for (PartnerVerdict* verdict : verdicts) {
            if (!verdict->link.made)
                continue;
            const QByteArray before = history_->latestLink({verdict->name, verdict->record.twin});
            if (before.isEmpty())
                continue;
            verdict->link.changes = LinkChanges::between(
                    LinkReport::fromJson(QJsonDocument::fromJson(before).object()), verdict->link);
        }
    } catch (const std::exception& error) {
        if (error_.isEmpty())
            error_ = QString::fromUtf8(error.what());
    }
}

void RunHistory::note(QList<PartnerVerdict>& verdicts)
{
    batchFailed_ = false;
    QList<PartnerVerdict*> kept;
    for (PartnerVerdict& verdict : verdicts) {
        if (!outcome(verdict))
            ++failed_;
        // A record that could not even be read has no name to keep its check under.
        if (!verdict.name.isEmpty())
            kept.append(&verdict);
    }
    // Nothing to keep opens nothing: a batch that failed is handed over again empty, and a
    // history opened then, outside its transaction, would only wait for the full disk.
    if (kept.isEmpty())
        return;
    if (!open()) {
        batchFailed_ = true;
        return;
    }
    compareLinks(kept);
    QList<HistoryEntry> entries;
    const QDateTime now = Today::now();
    for (const PartnerVerdict* verdict : kept)
        entries.append(entryOf(*verdict, now));
    QList<CheckHistory::Step> steps;
    try {
        steps = history_->record(entries);
    } catch (const std::exception& error) {
        batchFailed_ = true;
        if (error_.isEmpty())
            error_ = QString::fromUtf8(error.what());
        return;
    }
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const CheckHistory::Step& step = steps.at(i);
        PartnerVerdict& verdict = *kept.at(i);
        if (step.before.everChecked()) {
            verdict.previousStatus = Status::fromInt(Status::toInt(step.before.status));
            verdict.previousChecked = step.before.checked;
        }
        if (step.after.missing())
            verdict.lostSince = step.after.since;
        verdict.newlyLost = step.newlyLost();
        if (verdict.newlyLost) {
            newlyLost_.append(verdict.name);
            if (!verdict.gone.isEmpty()) // what a notification says of the loss
                linkChanges_.append(verdict.name + u": "_s + verdict.gone);
        } else if (!verdict.link.changes.isEmpty()) // a loss is told as such
            linkChanges_.append(verdict.name + u": "_s + verdict.link.changes.join(u"; "_s));
        noteBalance(verdict, step);
    }
}

void RunHistory::noteBalance(PartnerVerdict& verdict, const CheckHistory::Step& step)
{
    if (TradeBalance::isKnown(verdict.balance))
        verdict.balanceSince = step.after.balanceSince;
    if (step.balanceChanged()) {
        verdict.balanceBefore = step.before.balance;
        tradeChanges_.append(
                {verdict.name,
                 TradeBalance::news(verdict.name, step.before.balance, step.after.balance)});
    }
}

bool RunHistory::foundBefore(const PartnerKey& key)
{
    return standingBefore(key).present();
}

bool RunHistory::missingBefore(const PartnerKey& key)
{
    return standingBefore(key).missing();
}

HistoryStanding RunHistory::standingBefore(const PartnerKey& key)
{
    if (!before_) {
        try {
            before_ = CheckHistory(table_.connection(), CheckHistory::Mode::Read).standings();
        } catch (const std::exception&) {
            // Without its history a run still checks every partner, only without second looks.
            before_.emplace();
        }
    }
    return before_->value(key);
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
    // A page gone is a miss that says why.
    entry.reason = verdict.error.isEmpty() ? verdict.gone : verdict.error;
    entry.confirmed = verdict.confirmed;
    entry.myLink = verdict.myLink;
    entry.balance = verdict.balance;
    entry.rendered = verdict.rendered;
    if (verdict.link.made)
        entry.link = QJsonDocument(verdict.link.toJson()).toJson(QJsonDocument::Compact);
    return entry;
}

} // namespace Quorvane
