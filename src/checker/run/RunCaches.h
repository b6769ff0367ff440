#pragma once

#include "checker/fetch/ConcurrentFetcher.h"
#include "checker/page/RobotsTxt.h"
#include "checker/run/CrawlerLook.h"
#include "checker/run/MySide.h"
#include "checker/run/RunSteps.h"

#include <QStringList>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Quorvane {

// What a check run fetches once and keeps for all its partners: each host's robots.txt and each
// link target's answer, as the first page that links there has been judged; the user's own links
// pages of the settings, at the start of the run; each partner's own page of the user's, as the
// first partner that names it comes up; and what those pages of the user's link to. A verdict
// waits in the run until what it needs is known, then has it noted. Used on the run's own thread
// only, the fetcher's one caller: the judgements on the pool never reach it, so it needs no lock.
// Once the fetcher has gone, what is not known yet never will be, and a verdict goes on without
// it. With the crawler's look on, each page judged for links is fetched once more as a search
// engine asks for it (see CrawlerLook).
class RunCaches
{
public:
    // The hosts whose robots.txt is kept once no verdict waits for it: a run over many hosts
    // keeps the last ones, and a host whose file was let go has it fetched again when a later
    // partner comes up on it, so that the run's memory stays the same however many hosts the
    // table names (a robots.txt may be 500 KiB).
    static constexpr std::size_t kRobotsHostsKept = 4096;

    // The run's limits: the user's links pages of the settings, and the client settings, whose
    // crawlerLook asks for a crawler's second look at each page judged for links.
    explicit RunCaches(const FetchLimits& limits, std::size_t robotsHostsKept = kRobotsHostsKept);

    // The run's fetcher is there from now on: the settings' pages are asked for.
    void begin(ConcurrentFetcher& fetcher);
    // The fetcher is gone; nothing more is asked for or read.
    void end()
    {
        fetcher_ = nullptr;
        crawler_.end();
    }

    // Asks for the partner's own page of the user's, unless it was asked for already.
    void askForOwnPage(const QString& page);
    // Asks for the robots.txt of the host of a judged verdict's page, and for its link's target.
    void askAboutLink(const PartnerVerdict& verdict);
    // Whether everything the verdict needs is known (or will never be); reads what has arrived.
    bool known(const PartnerVerdict& verdict);
    // Adds to a verdict what robots.txt, its link's target and the user's pages say; the verdict
    // no longer waits for them.
    void note(PartnerVerdict& verdict);

private:
    // A host's robots.txt.
    struct HostRobots {
        ConcurrentFetcher::Ticket ticket = 0;
        std::optional<RobotsTxt> file; // once read, or known to be missing or unreadable
        QString failure;               // why it could not be read, when it could not
        int waiting = 0;               // verdicts asked about it and not yet noted
    };
    // The address a partner's link points to.
    struct LinkTarget {
        ConcurrentFetcher::Ticket ticket = 0;
        bool known = false;
        QString dead;    // why it does not answer with a page of its own site
        QString unknown; // why its answer says nothing either way
        QString arrived; // where a redirect took it, when it did
    };
    // A partner's own page of the user's (beyond those of the settings), then what it links to.
    struct OwnPage {
        ConcurrentFetcher::Ticket ticket = 0;
        std::optional<MySide> side;
    };

    bool myPagesKnown();
    bool ownPageKnown(const PartnerVerdict& verdict);
    bool linkFactsKnown(const PartnerVerdict& verdict);
    void noteRobots(PartnerVerdict& verdict) const;
    void noteTarget(PartnerVerdict& verdict) const;
    void noteMySide(PartnerVerdict& verdict) const;

    QStringList settingsPages_;
    ConcurrentFetcher* fetcher_ = nullptr; // between begin() and end()
    void letRobotsGo();

    std::map<QByteArray, HostRobots> robots_; // by scheme, host and port
    std::deque<QByteArray> robotsOrder_;      // robots_'s keys, oldest first
    std::size_t robotsHostsKept_;
    std::map<QString, LinkTarget> targets_; // by address
    // The settings' pages under way, then what they link to.
    std::vector<std::pair<QByteArray, ConcurrentFetcher::Ticket>> myPages_;
    std::optional<MySide> mySide_;
    std::map<QByteArray, OwnPage> ownPages_; // by address
    CrawlerLook crawler_;
};

} // namespace Quorvane
