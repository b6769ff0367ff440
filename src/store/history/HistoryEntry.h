#pragma once

#include "text/StatusCode.h"

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <optional>

namespace Quorvane {

// Which partner a check belongs to: its name and, among partners of the same name (twins), its
// place in name order, 0 for the first.
struct PartnerKey {
    QString name;
    int twin = 0;

    friend bool operator==(const PartnerKey&, const PartnerKey&) = default;
};

inline size_t qHash(const PartnerKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.name, key.twin);
}

// One kept check of one partner.
struct HistoryEntry {
    QString name;      // the partner's name when it was checked (carried over on rename)
    QDateTime checked; // when the verdict came, in UTC
    StatusCode status = StatusCode::NotChecked; // the status code, as stored (may be unknown)
    std::optional<bool> found; // a text was found, or none was; empty when the page could not
                               // be checked (a failed download, a page too short to judge)
    QString reason;            // why the page could not be checked; empty otherwise
    QByteArray link;           // the link report as compact JSON; empty when none was made
    int twin = 0;              // the partner's place among partners of the same name
    bool confirmed = false;    // a miss that a second fetch of the page confirmed
    // When the user's own links pages were looked at: whether one links to the partner's site
    // ("followed", "nofollow", "none", "unknown") and how the trade stands (see TradeBalance);
    // both empty otherwise.
    QString myLink;
    QString balance;
    // The known balance before this check, when this check changed it; empty otherwise. Set
    // when the check is kept.
    QString balanceBefore;
    bool rendered = false; // judged on the page as a browser showed it, after its scripts ran

    PartnerKey key() const { return {name, twin}; }
};

// Where a partner stands after the checks kept of it: its latest check and, among the checks
// that could be made, whether the link is there and since when.
struct HistoryStanding {
    QDateTime checked; // the latest check; invalid when it was never checked
    StatusCode status = StatusCode::NotChecked; // the latest check's status code
    std::optional<bool> known;                  // the latest outcome of a check that could be made
    QDateTime since;   // the first check of the run of checks that gave `known`
    qint64 latest = 0; // the row of its latest check, which links to the one before
    // The latest known balance of the partner's trade (never "unknown"; empty when none was
    // known yet) and the first check of the run of checks that gave it.
    QString balance;
    QDateTime balanceSince;

    bool everChecked() const { return checked.isValid(); }
    bool missing() const { return known == false; }
    bool present() const { return known == true; }
    // Takes in the next check. A check that could not be made leaves what is known as it was,
    // and so does one whose balance is not known.
    void follow(const HistoryEntry& entry);
};

} // namespace Quorvane
