#pragma once

#include "checker/FetchResult.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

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
    // it does not and a page could not be read.
    QString myLink(const QString& site) const;
    // Why a page could not be read ("http://me.example/links: HTTP 404 Not Found"), in order.
    QStringList unreadable() const { return unreadable_; }

    // How a trade stands: "both", "only_mine" (the partner dropped its link), "only_theirs"
    // (the user dropped theirs), "neither", or "unknown" when a side could not be read.
    // theirs: the partner's page links back (true), does not (false), could not be read (empty).
    static QString balance(const QString& myLink, std::optional<bool> theirs);

private:
    QHash<QString, bool> sites_; // linked to, and whether followed by at least one link
    QStringList unreadable_;
};

} // namespace Quorvane
