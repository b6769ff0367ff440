#pragma once

#include "checker/fetch/ConcurrentFetcher.h"
#include "checker/run/RunSteps.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace Quorvane {

// The second look at a partner's page as a search engine's crawler asks for it, when the
// settings turn it on (ClientSettings::crawlerLook): Googlebot's published user agent, on a
// fetcher and so on connections of its own. A link found for people that the crawler is not
// shown, or is shown with nofollow, is "hidden from search engines"; a link the crawler alone is
// shown is "shown only to search engines". Sites that refuse crawler user agents from addresses
// that are not the crawler's give "crawler blocked (...)", not a hidden link. Off, it asks for
// nothing. Used on the run's own thread only, as RunCaches is.
class CrawlerLook
{
public:
    explicit CrawlerLook(const FetchLimits& limits);
    ~CrawlerLook();

    bool isOn() const { return fetcher_ != nullptr; }
    // Asks for the page of a verdict whose page was judged for links.
    void ask(const PartnerVerdict& verdict);
    // Whether the crawler's look at the verdict's page is known (or will never be).
    bool known(const PartnerVerdict& verdict);
    // Adds what the crawler was shown to the verdict (PartnerVerdict::crawler).
    void note(PartnerVerdict& verdict) const;
    // The run is over: nothing more is asked for or read.
    void end() { fetcher_.reset(); }

private:
    struct Look {
        ConcurrentFetcher::Ticket ticket = 0;
        std::optional<QString> said; // once the crawler's answer was judged
    };
    static bool wanted(const PartnerVerdict& verdict);
    static QString judge(const FetchResult& answer, const PartnerVerdict& verdict);

    std::unique_ptr<ConcurrentFetcher> fetcher_; // while on and the run goes on
    std::map<QByteArray, Look> looks_;           // by page address
};

} // namespace Quorvane
