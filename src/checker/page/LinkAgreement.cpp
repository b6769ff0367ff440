/*
 * Compares the link a page carries with the agreed one on three points: target, anchor and follow.
 * compare() first makes sure there are two links to compare, then each point is judged on its own
 * by one helper, so a wrong target does not hide a wrong anchor. A point left as constructed is
 * unknown. The phrases made by the helpers go unchanged into both differences() and the JSON.
 */
#include "checker/page/LinkAgreement.h"

#include "checker/page/SiteName.h"

#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

using State = LinkAgreement::State;
using Point = LinkAgreement::Point;

Point asAgreed()
{
    return {State::AsAgreed, {}, {}};
}

Point differs(const QString& found, const QString& how)
{
    return {State::Differs, found, how};
}

QString pathOf(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    return path.isEmpty() ? u"/"_s : path;
}

bool hasWww(const QString& host)
{
    return host.startsWith(u"www."_s);
}

// How two addresses of a link differ, the most telling difference first; empty when they name
// the same page.
QString targetDifference(const QUrl& agreed, const QUrl& found)
{
    const QString agreedHost = agreed.host().toLower();
    const QString foundHost = found.host().toLower();
    // The tests run from the widest difference to the narrowest and the first one ends the search,
    // so each later test may take the earlier parts as equal. Fragments are not compared: "/a#x"
    // and "/a" are the same page.
    if (SiteName::of(agreedHost) != SiteName::of(foundHost))
        return u"another site"_s;
    if (pathOf(agreed) != pathOf(found) || agreed.query() != found.query())
        return u"another page of the site"_s;
    if (agreedHost != foundHost)
        return hasWww(foundHost) ? u"www. added"_s : u"without www."_s;
    // What was found comes first: "http for https" means the page has http where https was agreed.
    if (agreed.scheme() != found.scheme())
        return u"%1 for %2"_s.arg(found.scheme(), agreed.scheme());
    if (agreed.port() != found.port())
        return u"another port"_s;
    return {};
}

Point compareTarget(const AgreedLink& agreed, const LinkReport& found)
{
    // With either address missing the point stays unknown, not different.
    if (agreed.target.isEmpty() || found.target.isEmpty())
        return {};
    const QUrl wanted(agreed.target);
    const QString how = targetDifference(wanted, QUrl(found.target));
    // The page links through an address that sends its visitors to the agreed one, or to the
    // agreed address that now sends them elsewhere.
    const bool redirecting = !found.targetArrived.isEmpty()
            ? how.isEmpty() != targetDifference(wanted, QUrl(found.targetArrived)).isEmpty()
            : how.isEmpty() && found.targetDead.startsWith(u"redirected"_s);
    // When the arrival address is known, exactly one of the two addresses must match the agreed
    // one. If neither does, it is a plain wrong target, told below; if both do, the point is as
    // agreed. This test comes before the one on how, since a link written as agreed may still
    // redirect elsewhere.
    if (redirecting)
        return differs(found.target, u"wrong target (a redirecting address)"_s);
    if (!how.isEmpty())
        return differs(found.target, u"wrong target (%1)"_s.arg(how));
    return asAgreed();
}

Point compareAnchor(const AgreedLink& agreed, const LinkReport& found)
{
    // Case and blanks aside: both are read with blanks collapsed.
    if (agreed.anchor.toCaseFolded() == found.anchor.simplified().toCaseFolded())
        return asAgreed();
    return differs(found.anchor, u"wrong anchor"_s);
}

Point compareFollow(const AgreedLink& agreed, const LinkReport& found)
{
    QStringList how;
    // The rel tokens are compared both ways and their order does not matter: agreed "nofollow",
    // found "sponsored" gives "sponsored added, nofollow removed".
    for (const QString& token : found.rel) {
        if (!agreed.rel.contains(token))
            how.append(token + u" added"_s);
    }
    for (const QString& token : agreed.rel) {
        if (!found.rel.contains(token))
            how.append(token + u" removed"_s);
    }
    // Tested apart from the link's own rel, which may hold no nofollow while the page as a whole
    // sets it.
    if (found.nofollow && !agreed.rel.contains(u"nofollow"_s))
        how.append(u"nofollow added for the whole page"_s);
    // A hidden link makes this point differ even when its rel is as agreed.
    if (!found.hidden.isEmpty())
        how.append(u"link hidden (%1)"_s.arg(found.hidden));
    if (how.isEmpty())
        return asAgreed();
    QString shown = found.rel.isEmpty() ? u"followed"_s : found.rel.join(u' ');
    if (!found.hidden.isEmpty())
        shown += u", hidden"_s;
    return differs(shown, how.join(u", "_s));
}

QString stateText(State state)
{
    switch (state) {
    case State::AsAgreed:
        return u"as_agreed"_s;
    case State::Differs:
        return u"differs"_s;
    case State::Unknown:
        // Unknown shares the return after the switch, so the function gives a text on every path.
        break;
    }
    return u"unknown"_s;
}

} // namespace

QJsonObject LinkAgreement::Point::toJson() const
{
    QJsonObject object{{u"state"_s, stateText(state)}};
    // Only a difference carries details; the other states are written as the state alone.
    if (state == State::Differs) {
        object.insert(u"found"_s, found);
        object.insert(u"how"_s, how);
    }
    return object;
}

QStringList LinkAgreement::differences() const
{
    QStringList said;
    // This order, target, anchor, follow, is the order of the phrases returned.
    for (const Point* point : {&target, &anchor, &follow}) {
        if (point->state == State::Differs)
            said.append(point->how);
    }
    return said;
}

QJsonObject LinkAgreement::toJson() const
{
    return {{u"target"_s, target.toJson()},
            {u"anchor"_s, anchor.toJson()},
            {u"follow"_s, follow.toJson()}};
}

LinkAgreement LinkAgreement::compare(const std::optional<AgreedLink>& agreed,
                                     const LinkReport& found)
{
    // Without a link found there is nothing to hold against the agreement: the status code
    // and the link report's word tell of that.
    if (!agreed || !found.made || found.count == 0)
        return {};
    // The agreed link may be dereferenced only after the test above. The values fill the members
    // by position, so they must keep the order in which the struct declares them.
    return {compareTarget(*agreed, found), compareAnchor(*agreed, found),
            compareFollow(*agreed, found)};
}

} // namespace Quorvane
