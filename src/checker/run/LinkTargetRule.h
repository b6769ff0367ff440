#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace Quorvane {

// Which link targets a check run fetches. A partner's page chooses the addresses it links to, so
// the run follows a link only to where a site looked for is: the target's host must be one of
// those sites (as SiteName compares them) and its port that site's. A scheme's default port
// stands for the other's, so a link to https://me.example/ is to the site of
// http://me.example/, but me.example:8080 is not. And a target's fetch never reaches an address
// on this machine or a private network unless the site looked for is there itself (its host an
// address of such a network, or localhost).
class LinkTargetRule
{
public:
    // Empty when the target may be fetched, else why it is not. sites: the addresses of the
    // sites looked for (a bare host stands for its default ports).
    static QString refusal(const QUrl& target, const QList<QUrl>& sites);
    // Whether the target's fetch may connect to this machine or a private network: when its host
    // (one of the sites looked for, once refusal() allowed it) names such a place.
    static bool mayReachPrivate(const QUrl& target);
};

} // namespace Quorvane
