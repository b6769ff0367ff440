#pragma once

#include "checker/page/LinkAgreement.h"
#include "checker/page/LinkReport.h"
#include "store/table/PartnerTable.h"
#include "text/StatusCode.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace Quorvane {

// What a check run reads of one partner before its page is fetched, all from one read of the
// record.
struct PartnerToCheck {
    QString name;          // the saved name, read first
    int row = -1;          // the partner's list row, or -1 when no row holds the name
    RecordIdentity record; // which record was read, so the stamp finds it again
    QString url;           // the URL field as stored
    QString shortCheck;    // the minimum required text
    QString longCheck;     // the preferred HTML code, the memo as stored
    bool crunch = true;    // blanks and tags are ignored while comparing
    // The default preferred code (long.txt), whose links name the counterpart site when the
    // partner's own preferred code has none, and hosts the user named besides (the tool's --site).
    QString defaultLongCheck;
    QStringList extraSites;
    QString readError; // why the record could not be read whole; empty when it was
    // The partner's last check that could read its page found a text: a miss now is looked at
    // once more before it counts.
    bool foundBefore = false;
    // ... or found none: a page that is gone now is looked at once more, and then lost.
    bool missingBefore = false;
    // The page of the user's own site that links to this partner, when the user named one for
    // it; read beside the links pages of the settings.
    QString myPage;
    // Whether this partner's page is rendered (never, auto, always) when the user decided it for
    // the partner apart from the settings (PartnerRenderModes); empty for the settings' mode.
    QString render;
};

// The verdict on one partner, handed over to whoever shows it.
struct PartnerVerdict {
    QString name;
    int row = -1;
    QByteArray address;
    StatusCode code = StatusCode::NotChecked;
    bool shortFound = false;
    bool longFound = false;
    QString error;           // why the page could not be checked; empty otherwise
    bool unreadable = false; // the partner's record itself could not be read
    bool blocked = false;    // the server turned the check away as a robot's (see FetchResult)
    bool confirmed = false;  // a miss after a find, fetched once more and missed again
    // The page is gone ("the page is gone: 404", "... it leads to the site's home page"). Said by
    // judge() of a page that answers 404 or 410, or of a miss that a redirect to the site's home
    // page gave; it makes a loss only once a second fetch of a partner judged before met the
    // same (CheckRun::confirmed), and is cleared otherwise.
    QString gone;
    RecordIdentity record;
    bool stamp = false; // a text was found: LastFound is to be stamped before it is shown
    LinkReport link;    // made when the page was judged and there were sites to look for
    // The addresses of the sites looked for (the links of the preferred code, the extra hosts):
    // a link's target is fetched only where one of them is (LinkTargetRule).
    QList<QUrl> sitesLookedFor;
    QByteArray pageAddress; // where the judged page came from, after redirects
    // The page was judged as a browser showed it, after its scripts ran (see PageRendering),
    // and what that changed: "found after the page's scripts ran", "link removed by the page's
    // scripts", ...; or why a page that needed it was not rendered. Empty when nothing was said.
    bool rendered = false;
    QString renderNote;
    // When the user names links pages of their own: whether one links to the partner's site
    // ("followed", "nofollow", "none", "unknown") and how the trade stands (see TradeBalance).
    QString myLink;
    QString balance;
    QString myPage; // the partner's own page of the user's, when it has one
    // What the check history adds once the verdict is kept there: since when the trade has had
    // its balance (invalid when it is not known), and the balance this check changed (empty
    // when it changed none).
    QDateTime balanceSince;
    QString balanceBefore;
    // ... and besides:
    std::optional<StatusCode> previousStatus; // the code of the partner's previous check
    QDateTime previousChecked;                // ... and when it was made; invalid at a first
    QDateTime lostSince;                      // the link is missing since then; invalid otherwise
    bool newlyLost = false;                   // missing now, present at its last check before
    // The found link against the agreed one (see RunAgreements), where the agreement stands
    // ("agreement ends on DATE, in N days", "agreement ended on DATE"; empty while it runs or
    // has no end), whether it has ended (a missing link is then no loss), and a request for
    // the link back left unanswered ("no answer since DATE to your request").
    LinkAgreement agreement;
    QString agreementTerm;
    bool agreementEnded = false;
    QString unanswered;
    // What the crawler's second look at the page found otherwise than people's (see
    // CrawlerLook): "hidden from search engines", "shown only to search engines", "crawler
    // blocked (...)"; empty when it found the same or did not look.
    QString crawler;
};

// The steps of a check run that read or change the window, the run state or the partner table.
// The window carries each out on its own thread while the run waits; the command-line tool
// carries them out directly. Steps may raise QvError.
class RunSteps
{
public:
    virtual ~RunSteps() = default;

    // Settles a pending edit, locks the window, resets every row to code 0, freezes the list and,
    // when checking every partner, moves the table to its first record.
    virtual void begin(bool selectedOnly) = 0;
    // The partner to check: on the first call the record begin left current (in selected mode,
    // the selected partner), on later calls the next record. Empty once the table is past its
    // last record or an abort was asked for. A record that cannot be read whole comes back with
    // readError set and whatever was read before the failure (its name and row, mostly).
    virtual std::optional<PartnerToCheck> nextPartner(bool selectedOnly, bool first) = 0;
    // The URL fields of up to count records after the current one, after skipping the first
    // skip of them, in table order, without moving the table: their pages can be fetched while
    // the current one is still awaited.
    virtual QStringList upcomingUrls(int skip, int count) = 0;
    // Whether the URLs ahead are to be asked for only as many as will be fetched: where each
    // one asked for is claimed from other runs of the table (TableRun on a shared table),
    // asking for more would keep them from the others.
    virtual bool urlsAheadClaimed() const { return false; }
    // Stamps today's date as LastFound on every partner whose verdict asks for it, in one
    // transaction, then hands the verdicts over in order. A partner that another program removed
    // or renamed meanwhile gets a failed check instead.
    virtual void settle(QList<PartnerVerdict>& verdicts) = 0;
    // Unlocks the window; when checking every partner, the first row and record become current.
    virtual void end(bool selectedOnly) = 0;
    // An error that ended the run early; the end steps have run.
    virtual void reportError(const QString& message) = 0;
    // Asked from the run's own thread while it waits for a page: true ends the run at once,
    // without a verdict for the partner under check, because the program is going away.
    virtual bool stopRequested() const { return false; }
    // Asked from the run's own thread while it waits for judgements: true once the user asked
    // the run to stop. Must be cheap and safe to ask from that thread.
    virtual bool abortRequested() const { return false; }
};

} // namespace Quorvane
