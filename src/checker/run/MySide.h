#pragma once

#include "checker/fetch/FetchResult.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace Quorvane {

// The user's side of the link trades: what the user's own links pages link to, read once a run,
// and from it, per partner, whether the user links to the partner's site and how the trade
// stands.
class MySide
{
public:
    // One of the user's pages as fetched (or the fetch's failure).
    void take(const QByteArray& address, const FetchResult& page);

    // Whether one of the pages links to the site (as PageLinks::site gives it): "followed",
    // "nofollow" (only links search engines are told not to follow), "none", or "unknown" when
    // it does not and a page could not be read whole.
    QString myLink(const QString& site) const;
    // What several sides say together: a followed link anywhere is followed, else one told not
    // to be followed, else unknown when one could not tell, else none.
    static QString strongest(const QStringList& myLinks);
    // Why a page could not be read ("http://me.example/links: HTTP 404 Not Found"), in order.
    QStringList unreadable() const { return unreadable_; }

private:
    QHash<QString, bool> sites_; // linked to, and whether followed by at least one link
    QStringList unreadable_;
};

} // namespace Quorvane
