#include "checker/run/RunCaches.h"

#include "checker/fetch/PartnerAddress.h"
#include "checker/page/PageLinks.h"
#include "checker/run/LinkTargetRule.h"
#include "store/history/TradeBalance.h"

#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// What is read of a robots.txt (its readers must take at least 500 KiB, RFC 9309) and of a link's
// target (whose answer counts, not its page): these pass the fetcher's budget when the verdict
// first in line waits for them, so they stay small.
constexpr qint64 kFirstBytes = 512 * 1024;
// The search engine whose crawler robots.txt is read for: its group, else the one for all.
constexpr QByteArrayView kSearchEngine = "Googlebot";

bool hasLink(const PartnerVerdict& verdict)
{
    return verdict.link.made && verdict.link.count > 0 && !verdict.pageAddress.isEmpty();
}

QByteArray robotsKey(const QUrl& page)
{
    return (page.scheme() + u"://"_s + page.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo))
            .toUtf8();
}

// What a link's target answered. A refusal of the page itself is dead: a 4xx answer, or a page
// that came from another site (a move between example.com and www.example.com stays on it).
// What says nothing of the page is unknown: no answer (the name, the connection, the time), a
// server error, a wall against automated checks.
void judgeTarget(const FetchResult& answer, const QString& target, QString& dead, QString& unknown,
                 QString& movedTo)
{
    if (answer.ok) {
        const QString arrived = QString::fromUtf8(answer.address);
        const auto pageOf = [](const QString& address) {
            return QUrl(address).adjusted(QUrl::RemoveFragment | QUrl::StripTrailingSlash);
        };
        if (!arrived.isEmpty() && pageOf(arrived) != pageOf(target))
            movedTo = QString::fromUtf8(shownAddress(answer.address));
        if (!arrived.isEmpty() && PageLinks::site(arrived) != PageLinks::site(target))
            dead = u"redirected to another host (%1)"_s.arg(
                    QString::fromUtf8(shownAddress(answer.address)));
        return;
    }
    if (!answer.blocked && answer.httpStatus >= 400 && answer.httpStatus < 500)
        dead = answer.error;
    else
        unknown = answer.error;
}

// Whether the partner's page links back: its link report, else the texts looked for; empty when
// the page could not be judged.
std::optional<bool> linksBack(const PartnerVerdict& verdict)
{
    if (verdict.unreadable || !verdict.error.isEmpty() || verdict.code == StatusCode::BadUrl)
        return std::nullopt;
    if (verdict.link.made)
        return verdict.link.count > 0;
    return verdict.shortFound || verdict.longFound;
}
} // namespace

RunCaches::RunCaches(const FetchLimits& limits, std::size_t robotsHostsKept)
    : settingsPages_(limits.myPages)
    , robotsHostsKept_(robotsHostsKept)
    , crawler_(limits)
{
}

// The user's own links pages are fetched once, at the start of the run, beside the partners'.
void RunCaches::begin(ConcurrentFetcher& fetcher)
{
    fetcher_ = &fetcher;
    for (const QString& page : settingsPages_) {
        const QByteArray address = page.toUtf8();
        myPages_.emplace_back(address, fetcher.start(address));
    }
}

// A partner's own page of the user's is fetched once a run, as the first partner that names it
// comes up; one of the settings' pages is fetched at the start anyway.
void RunCaches::askForOwnPage(const QString& page)
{
    if (page.isEmpty() || settingsPages_.contains(page))
        return;
    const QByteArray address = page.toUtf8();
    if (!ownPages_.count(address))
        ownPages_[address].ticket = fetcher_->start(address);
}

// A page that links to the counterpart site is only worth that link when search engines may read
// it and the link leads somewhere: the host's robots.txt and the link's target are fetched, once
// a run each, as the pages are.
void RunCaches::askAboutLink(const PartnerVerdict& verdict)
{
    if (fetcher_ != nullptr)
        crawler_.ask(verdict);
    if (!hasLink(verdict) || fetcher_ == nullptr)
        return;
    const QByteArray key = robotsKey(QUrl(QString::fromUtf8(verdict.pageAddress)));
    // Ahead of the host's pages queued already, which the verdict would otherwise wait behind.
    auto robots = robots_.find(key);
    if (robots == robots_.end()) {
        letRobotsGo();
        robots = robots_.emplace(key, HostRobots{}).first;
        robots->second.ticket = fetcher_->startAhead(key + "/robots.txt", kFirstBytes);
        robotsOrder_.push_back(key);
    }
    ++robots->second.waiting;
    // The page chose the address: it is fetched only where a site looked for is, and never on
    // this machine or a private network unless that site is there.
    const QString& target = verdict.link.target;
    if (target.isEmpty() || targets_.count(target)
        || !LinkTargetRule::refusal(QUrl(target), verdict.sitesLookedFor).isEmpty())
        return;
    const auto reach = LinkTargetRule::mayReachPrivate(QUrl(target))
            ? ConcurrentFetcher::Reach::Anywhere
            : ConcurrentFetcher::Reach::PublicOnly;
    targets_[target].ticket = fetcher_->start(
            target.toUtf8(), ConcurrentFetcher::Connection::MayReuse, reach, kFirstBytes);
}

bool RunCaches::known(const PartnerVerdict& verdict)
{
    return myPagesKnown() && ownPageKnown(verdict) && linkFactsKnown(verdict)
            && crawler_.known(verdict);
}

void RunCaches::note(PartnerVerdict& verdict)
{
    noteRobots(verdict);
    if (hasLink(verdict)) {
        const auto robots = robots_.find(robotsKey(QUrl(QString::fromUtf8(verdict.pageAddress))));
        if (robots != robots_.end() && robots->second.waiting > 0)
            --robots->second.waiting;
    }
    noteTarget(verdict);
    noteMySide(verdict);
    crawler_.note(verdict);
}

// Lets the oldest hosts' robots.txt go, as far as no verdict waits for them, until a new host's
// fits beside those kept. The oldest still waited for stops it: those are few, as the verdicts
// held at once are.
void RunCaches::letRobotsGo()
{
    while (robots_.size() >= robotsHostsKept_ && !robotsOrder_.empty()) {
        const auto oldest = robots_.find(robotsOrder_.front());
        if (oldest != robots_.end()) {
            if (oldest->second.waiting > 0 || !oldest->second.file)
                return;
            robots_.erase(oldest);
        }
        robotsOrder_.pop_front();
    }
}

// Whether what the user's pages link to is known (or will never be: the run ended early).
bool RunCaches::myPagesKnown()
{
    if (myPages_.empty() || mySide_ || fetcher_ == nullptr)
        return true;
    for (const auto& [address, ticket] : myPages_) {
        if (!fetcher_->ended(ticket)) {
            fetcher_->letPass(ticket); // the verdict first in line waits for it
            return false;
        }
    }
    MySide side;
    for (const auto& [address, ticket] : myPages_)
        side.take(address, fetcher_->wait(ticket));
    mySide_ = std::move(side);
    return true;
}

// Whether what the verdict's own page of the user's links to is known (or will never be).
bool RunCaches::ownPageKnown(const PartnerVerdict& verdict)
{
    const auto page = ownPages_.find(verdict.myPage.toUtf8());
    if (page == ownPages_.end() || page->second.side || fetcher_ == nullptr)
        return true;
    if (!fetcher_->ended(page->second.ticket)) {
        fetcher_->letPass(page->second.ticket); // the verdict first in line waits for it
        return false;
    }
    MySide side;
    side.take(page->first, fetcher_->wait(page->second.ticket));
    page->second.side = std::move(side);
    return true;
}

// Whether what robots.txt and the link's target say is known (or will never be: the run ended
// early, and the verdict goes on without it).
bool RunCaches::linkFactsKnown(const PartnerVerdict& verdict)
{
    if (!hasLink(verdict) || fetcher_ == nullptr)
        return true;
    const auto robots = robots_.find(robotsKey(QUrl(QString::fromUtf8(verdict.pageAddress))));
    // The verdict first in line waits for these: they may pass the fetcher's budget, which the
    // pages fetched ahead may have filled.
    if (robots != robots_.end() && !robots->second.file) {
        if (!fetcher_->ended(robots->second.ticket)) {
            fetcher_->letPass(robots->second.ticket);
            return false;
        }
        const FetchResult answer = fetcher_->wait(robots->second.ticket);
        robots->second.file = answer.ok ? RobotsTxt::parse(answer.body)
                                        : RobotsTxt::unavailable(answer.httpStatus);
        robots->second.failure = answer.error;
    }
    const auto target = targets_.find(verdict.link.target);
    if (target != targets_.end() && !target->second.known) {
        if (!fetcher_->ended(target->second.ticket)) {
            fetcher_->letPass(target->second.ticket);
            return false;
        }
        judgeTarget(fetcher_->wait(target->second.ticket), target->first, target->second.dead,
                    target->second.unknown, target->second.arrived);
        target->second.known = true;
    }
    return true;
}

// Adds what robots.txt says to a judged verdict, once it is known.
void RunCaches::noteRobots(PartnerVerdict& verdict) const
{
    if (!hasLink(verdict))
        return;
    const QUrl page(QString::fromUtf8(verdict.pageAddress));
    const auto found = robots_.find(robotsKey(page));
    if (found == robots_.end() || !found->second.file)
        return;
    const HostRobots& host = found->second;
    const QByteArray path
            = page.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    const QByteArray rule = host.file->blockingRule(kSearchEngine.toByteArray(), path);
    if (!rule.isEmpty())
        verdict.link.robots = u"blocked by robots.txt (%1)"_s.arg(QString::fromUtf8(rule));
    else if (host.file->availability() == RobotsTxt::Availability::Unknown)
        verdict.link.robots = u"robots.txt unknown (%1)"_s.arg(host.failure);
}

// Adds whether the link's target answers to a judged verdict, once it is known.
void RunCaches::noteTarget(PartnerVerdict& verdict) const
{
    if (!hasLink(verdict) || verdict.link.target.isEmpty())
        return;
    if (const QString refusal
        = LinkTargetRule::refusal(QUrl(verdict.link.target), verdict.sitesLookedFor);
        !refusal.isEmpty()) {
        verdict.link.targetUnknown = refusal;
        return;
    }
    const auto found = targets_.find(verdict.link.target);
    if (!hasLink(verdict) || found == targets_.end() || !found->second.known)
        return;
    verdict.link.targetDead = found->second.dead;
    verdict.link.targetUnknown = found->second.unknown;
    verdict.link.targetArrived = found->second.arrived;
}

// The settings' pages and the partner's own page of the user's, when it has one, together.
void RunCaches::noteMySide(PartnerVerdict& verdict) const
{
    const auto own = ownPages_.find(verdict.myPage.toUtf8());
    const bool ownPage = own != ownPages_.end();
    if (settingsPages_.isEmpty() && !ownPage)
        return;
    const QString site = PageLinks::site(QString::fromUtf8(verdict.address));
    const auto linkOn = [&site](const std::optional<MySide>& side) {
        return side && !site.isEmpty() ? side->myLink(site) : u"unknown"_s;
    };
    QStringList sides;
    if (!settingsPages_.isEmpty())
        sides.append(linkOn(mySide_));
    if (ownPage)
        sides.append(linkOn(own->second.side));
    verdict.myLink = MySide::strongest(sides);
    verdict.balance = TradeBalance::of(verdict.myLink, linksBack(verdict));
}

} // namespace Quorvane
