/*
 * Folds a partner's requests and checks into running counts, so that no list of checks is held.
 * Both all and of follow the same order: addRequest for the requests, take for the checks from
 * oldest to newest, then finish. The state between checks is known_, the last readable answer, and
 * missingSince_, where the current gap began. The getters, line, unanswered and toJson read the
 * result.
 */
#include "store/history/PartnerRecord.h"

#include "store/history/CheckHistory.h"
#include "store/history/PartnerEvents.h"

#include <QJsonArray>

namespace Quorvane {

using namespace Qt::StringLiterals;

PartnerRecord::PartnerRecord(const QDateTime& now)
    : now_(now)
    , recentFrom_(now.addDays(-kRecentDays))
{
}

QHash<PartnerKey, PartnerRecord> PartnerRecord::all(CheckHistory& history, PartnerEvents& events,
                                                    const QDateTime& now)
{
    QHash<PartnerKey, PartnerRecord> records;
    // The reference may dangle after the next insert into the hash, so each caller uses it at once
    // and does not keep it.
    const auto recordOf = [&](const PartnerKey& key) -> PartnerRecord& {
        auto found = records.find(key);
        if (found == records.end())
            found = records.insert(key, PartnerRecord(now));
        return *found;
    };
    // Requests go in before the checks, because take can answer only those already in the list.
    for (const PartnerEvents::Event& event : events.since({}, {})) {
        if (event.kind == PartnerEvents::Kind::Asked)
            recordOf(event.partner).addRequest(event.happened);
    }
    history.visit({}, {}, [&](const HistoryEntry& entry) {
        recordOf(entry.key()).take(entry);
        return true;
    });
    for (PartnerRecord& record : records)
        record.finish();
    return records;
}

PartnerRecord PartnerRecord::of(CheckHistory& history, PartnerEvents& events, const PartnerKey& key,
                                const QDateTime& now)
{
    PartnerRecord record(now);
    for (const PartnerEvents::Event& event : events.of(key)) {
        if (event.kind == PartnerEvents::Kind::Asked)
            record.addRequest(event.happened);
    }
    history.visit(key.name, {}, [&](const HistoryEntry& entry) {
        // The history is asked by name alone, so checks of other twins come along and are passed
        // over here.
        if (entry.twin == key.twin)
            record.take(entry);
        return true;
    });
    record.finish();
    return record;
}

QString PartnerRecord::line() const
{
    // Without a readable check in the recent days the line is empty, even when older losses were
    // counted.
    const std::optional<int> share = recentShare();
    if (!share)
        return {};
    QString line = u"found at %1 % of its checks in %2 days; lost %3 time(s)"_s.arg(*share)
                           .arg(kRecentDays)
                           .arg(losses_);
    if (longestMissing_ > 0)
        line += u"; at most %1 day(s) without the link"_s.arg(longestMissing_);
    return line;
}

void PartnerRecord::addRequest(const QDateTime& asked)
{
    requests_.append({asked, std::nullopt});
}

void PartnerRecord::take(const HistoryEntry& entry)
{
    // A check that could not read the page says nothing of the link.
    if (!entry.found)
        return;
    // Both ends of the recent days count. Older checks skip these two counters but still shape the
    // losses, gaps and answers below.
    if (entry.checked >= recentFrom_ && (!now_.isValid() || entry.checked <= now_)) {
        ++recentChecks_;
        recentFound_ += *entry.found ? 1 : 0;
    }
    if (*entry.found) {
        // An unset known_ equals neither true nor false, so the first check can close no gap.
        // Missing first on 1 March and found on 6 March makes 5 days.
        if (known_ == false)
            longestMissing_ = qMax(longestMissing_, missingSince_.daysTo(entry.checked));
        // One found link answers each request still open that was sent before it: requests of 1
        // and 4 March with a find on 6 March get 5 and 2 days. Later finds leave those numbers
        // alone.
        for (Request& request : requests_) {
            if (!request.backAfter && request.asked < entry.checked)
                request.backAfter = request.asked.daysTo(entry.checked);
        }
    } else if (known_ != false) {
        // A gap begins at its first missing check, and further misses do not move it. A history
        // that starts with a miss opens a gap but counts no loss, as the link was never seen
        // before.
        missingSince_ = entry.checked;
        losses_ += known_ == true ? 1 : 0;
    }
    known_ = *entry.found;
}

void PartnerRecord::finish()
{
    if (known_ == false && now_.isValid())
        longestMissing_ = qMax(longestMissing_, missingSince_.daysTo(now_));
}

std::optional<int> PartnerRecord::recentShare() const
{
    if (recentChecks_ == 0)
        return std::nullopt;
    // Adding half the divisor rounds to the nearest whole number: 1 of 8 gives (100 + 4) / 8 = 13.
    // The product is taken in 64 bits so that it cannot overflow an int.
    return int((100 * qint64(recentFound_) + recentChecks_ / 2) / recentChecks_);
}

QString PartnerRecord::unanswered(int answerDays, const QDate& today) const
{
    // Only the latest request counts; an older one left open does not matter once a newer one is
    // answered.
    if (requests_.isEmpty() || requests_.constLast().backAfter)
        return {};
    const QDate asked = requests_.constLast().asked.toLocalTime().date();
    // With answerDays 14, a request 13 days old still gives nothing and one 14 days old gives the
    // words.
    if (asked.daysTo(today) < answerDays)
        return {};
    return u"no answer since %1 to your request"_s.arg(asked.toString(Qt::ISODate));
}

QJsonObject PartnerRecord::toJson() const
{
    QJsonArray requests;
    for (const Request& request : requests_)
        requests.append(
                QJsonObject{{u"asked"_s, CheckHistory::timeText(request.asked)},
                            {u"back_after_days"_s,
                             request.backAfter ? QJsonValue(*request.backAfter) : QJsonValue()}});
    const std::optional<int> share = recentShare();
    // A share of null means no readable recent check, while 0 means that checks were made and none
    // found the link.
    return {{u"found_share_90_days"_s, share ? QJsonValue(*share) : QJsonValue()},
            {u"checks_90_days"_s, recentChecks_},
            {u"losses"_s, losses_},
            {u"longest_missing_days"_s, longestMissing_},
            {u"requests"_s, requests}};
}

} // namespace Quorvane
