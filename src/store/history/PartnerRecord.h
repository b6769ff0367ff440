#pragma once

#include "store/history/HistoryEntry.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <optional>

namespace Quorvane {

class CheckHistory;
class PartnerEvents;

// How well a partner has kept its link, read from the check history and the requests sent to
// it: the share of the last 90 days' checks that found the link (among those that could read
// the page), how often the link was lost, the longest time without it, and for each request
// sent whether and after how many days the link came back. Only reads.
class PartnerRecord
{
public:
    static constexpr int kRecentDays = 90;

    // One request for the link back.
    struct Request {
        QDateTime asked;                 // UTC
        std::optional<qint64> backAfter; // days until a check found the link again
        friend bool operator==(const Request&, const Request&) = default;
    };

    // Every partner's record, from one walk over the history; now ends the 90 days and the
    // time the link is missing still.
    static QHash<PartnerKey, PartnerRecord> all(CheckHistory& history, PartnerEvents& events,
                                                const QDateTime& now);
    // One partner's record, from the checks of its name and its requests.
    static PartnerRecord of(CheckHistory& history, PartnerEvents& events, const PartnerKey& key,
                            const QDateTime& now);
    // "found at 80 % of its checks in 90 days; lost 2 times; at most 5 days without the link",
    // for a tooltip; empty without any check that read the page.
    QString line() const;

    // A record to be read up to now, which ends the 90 days.
    explicit PartnerRecord(const QDateTime& now = {});

    // Takes in a request sent, then the partner's checks in time order.
    void addRequest(const QDateTime& asked);
    void take(const HistoryEntry& entry);
    // Closes the record at now: a link still missing counts its time up to now.
    void finish();

    int recentChecks() const { return recentChecks_; }
    int recentFound() const { return recentFound_; }
    // The share of the last 90 days' checks that found the link, 0 to 100; none without any.
    std::optional<int> recentShare() const;
    int losses() const { return losses_; }
    // The longest time without the link, in whole days.
    qint64 longestMissingDays() const { return longestMissing_; }
    QList<Request> requests() const { return requests_; }
    // "no answer since DATE to your request" when the latest request is answerDays old or
    // older on today and no check found the link since; empty otherwise.
    QString unanswered(int answerDays, const QDate& today) const;

    // {"found_share_90_days": 80 or null, "checks_90_days", "losses", "longest_missing_days",
    //  "requests": [{"asked": TIME, "back_after_days": N or null}]}
    QJsonObject toJson() const;

private:
    QDateTime now_;
    QDateTime recentFrom_; // the 90 days begin here
    int recentChecks_ = 0;
    int recentFound_ = 0;
    int losses_ = 0;
    qint64 longestMissing_ = 0;
    std::optional<bool> known_;
    QDateTime missingSince_;
    QList<Request> requests_;
};

} // namespace Quorvane
