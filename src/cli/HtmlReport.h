#pragma once

#include "checker/page/LinkReport.h"
#include "store/history/PartnerRecord.h"
#include "text/StatusCode.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace Quorvane {

// One past check of a partner, as its strip shows it.
struct ReportCheck {
    QDateTime checked; // when (UTC)
    StatusCode code = StatusCode::NotChecked;
    std::optional<bool>
            found;  // a text found / none found; empty when the page could not be checked
    QString reason; // why the page could not be checked, else empty
};

// One partner of the report: its latest check and the ones before it.
struct ReportPartner {
    QString name;
    QString url;          // the URL field as stored (without http://www. as users type it)
    bool checked = false; // it has a latest check; otherwise status, reason, link are empty
    StatusCode code = StatusCode::NotChecked; // its latest verdict
    std::optional<bool> found;                // of the latest check, as in ReportCheck
    QString reason;                           // of the latest check
    bool blocked = false;      // the latest check was turned away by a wall against robots
    bool rendered = false;     // the latest check judged the page as a browser showed it
    LinkReport link;           // of the latest check; link.made false when there is none
    QList<ReportCheck> recent; // up to its last 30 checks, oldest first (latest included)
    bool newlyLost = false;    // missing now, found at its previous check that could be made
    QDateTime lostSince;       // missing since, when missing now
    QString asked; // "asked on DATE, no link for N days since" once the link was asked back
    // How the trade stood at the latest check (see TradeBalance; empty when no page of the
    // user's was looked at), the latest known balance and since when, and the balance the
    // latest check changed (empty when it changed none).
    QString balance;
    QString knownBalance;
    QDateTime balanceSince;
    QString balanceBefore;
    // How the latest check's link differs from the agreed one ("wrong anchor", see
    // LinkAgreement), where the partner's agreement stands ("agreement ends on DATE, in N
    // days", "agreement ended on DATE"; empty while it runs), whether it ended (a missing link
    // is then no loss, and not newly lost), a request left unanswered ("no answer since DATE to
    // your request"), and the record the partner has kept, when it was ever checked.
    QStringList agreementDifferences;
    QString agreementTerm;
    bool agreementEnded = false;
    QString unanswered;
    std::optional<PartnerRecord> record;
};

// The report page: one self-contained HTML file (inline CSS and SVG, no script, nothing loaded
// from anywhere) that a browser shows without a network and that prints as it looks.
namespace HtmlReport {

// The most checks a partner's strip shows; older ones in ReportPartner::recent are left out.
inline constexpr int kStripChecks = 30;

// The whole page, UTF-8: a summary, then one row per partner, newly lost ones first (then the
// rest in the order given, which is name order). When a partner has a balance, the summary
// counts the trades by balance and the rows have a column for it. Agreements ending within 7
// days or ended, and requests left unanswered, are listed under the summary; the record column
// carries the share of the last 90 days' checks that found the link as data-share, to sort by.
QByteArray page(const QList<ReportPartner>& partners, const QDateTime& generated);

// Text made safe for HTML element content and quoted attribute values alike, in HTML and in
// inline SVG: & < > " ' become references, so do the control characters (a raw carriage return
// would come back as a line feed), and NUL, which the parser drops, becomes U+FFFD.
QString escape(QStringView text);

} // namespace HtmlReport

} // namespace Quorvane
