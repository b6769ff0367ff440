/*
 * Fetches a judged page a second time under the crawler's user agent and turns the difference in
 * links into a short remark on the verdict. A verdict goes through ask(), then known() until that
 * returns true, then note(). The state between these calls sits in looks_, keyed by page address,
 * so verdicts with the same address share one fetch.
 */
#include "checker/run/CrawlerLook.h"

#include "checker/page/PageCharset.h"
#include "checker/page/PageLinks.h"

#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

// Works on its own copy, so the caller's limits keep their user agent and pages.
FetchLimits crawlerLimits(FetchLimits limits)
{
    limits.client.userAgent = ClientSettings::kCrawlerUserAgent.toString();
    limits.myPages.clear();
    return limits;
}

// A few pages at a time: the look follows the run's own fetches, it does not race them.
constexpr int kCrawlerFetches = 4;

} // namespace

CrawlerLook::CrawlerLook(const FetchLimits& limits)
{
    // With the setting off fetcher_ stays null, so ask() does nothing and known() returns true at
    // once.
    if (limits.client.crawlerLook)
        fetcher_ = std::make_unique<ConcurrentFetcher>(kCrawlerFetches, crawlerLimits(limits));
}

CrawlerLook::~CrawlerLook() = default;

bool CrawlerLook::wanted(const PartnerVerdict& verdict)
{
    return verdict.link.made && verdict.error.isEmpty() && !verdict.pageAddress.isEmpty();
}

void CrawlerLook::ask(const PartnerVerdict& verdict)
{
    if (!fetcher_ || !wanted(verdict) || looks_.count(verdict.pageAddress))
        return;
    looks_[verdict.pageAddress].ticket
            = fetcher_->start(verdict.pageAddress, ConcurrentFetcher::Connection::Fresh);
}

bool CrawlerLook::known(const PartnerVerdict& verdict)
{
    const auto look = looks_.find(verdict.pageAddress);
    // True also when nothing was asked for or end() has dropped the fetcher, so a caller that
    // waits for true is not held up.
    if (!fetcher_ || !wanted(verdict) || look == looks_.end() || look->second.said)
        return true;
    if (!fetcher_->ended(look->second.ticket)) {
        // The run's loop asks again at once: a moment of this fetcher's transfers meanwhile.
        fetcher_->pump(std::chrono::milliseconds(5));
        if (!fetcher_->ended(look->second.ticket))
            return false;
    }
    // Reached only after the transfer has ended, and once per look, since a filled said returns
    // early above.
    look->second.said = judge(fetcher_->wait(look->second.ticket), verdict);
    return true;
}

void CrawlerLook::note(PartnerVerdict& verdict) const
{
    const auto look = looks_.find(verdict.pageAddress);
    if (wanted(verdict) && look != looks_.end() && look->second.said)
        verdict.crawler = *look->second.said;
}

// What the crawler was shown against what people were.
QString CrawlerLook::judge(const FetchResult& answer, const PartnerVerdict& verdict)
{
    if (!answer.ok)
        return u"crawler blocked (%1)"_s.arg(answer.error);
    const QByteArray page = PageCharset::toUtf8(answer.body, answer.contentType);
    const LinkReport seen = PageLinks::report(page, QUrl(QString::fromUtf8(answer.address)),
                                              verdict.link.sites, answer.robotsTag);
    const bool forPeople = verdict.link.count > 0;
    // With 2 links for people, 0 for the crawler ends here; 2 that are not followed go on to the
    // nofollow test.
    if (forPeople && seen.count == 0)
        return u"hidden from search engines"_s;
    if (forPeople && verdict.link.followed() && !seen.followed())
        return u"hidden from search engines (nofollow for the crawler)"_s;
    if (!forPeople && seen.count > 0)
        return u"shown only to search engines"_s;
    // An empty remark still fills said, so a look that found no difference counts as known.
    return {};
}

} // namespace Quorvane
