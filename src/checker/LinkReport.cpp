/*
 * Puts a link report into words. word() and line() test the same conditions in the same order (no
 * link, noindex, rel tokens, page-wide nofollow), so the first that applies hides the later ones;
 * a change to one order needs the same change in the other.
 */
#include "checker/LinkReport.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

bool LinkReport::followed() const
{
    return count > 0 && rel.isEmpty() && !nofollow;
}

bool LinkReport::worthless() const
{
    // followed() does not look at noindex, so it is added here.
    return !followed() || noindex;
}

QString LinkReport::word() const
{
    if (count == 0)
        return u"none"_s;
    if (noindex)
        return u"noindex"_s;
    if (!rel.isEmpty())
        return rel.join(u',');
    return nofollow ? u"nofollow"_s : u"followed"_s;
}

QString LinkReport::line() const
{
    if (count == 0)
        return u"Link: none to %1"_s.arg(sites.join(u", "_s));
    if (noindex)
        return u"Link: page is noindex"_s;
    if (!rel.isEmpty())
        return u"Link: "_s + rel.join(u", "_s);
    if (nofollow)
        return u"Link: page is nofollow"_s;
    QString text = u"Link: followed, anchor \"%1\""_s.arg(anchor);
    if (count > 1)
        text += u" (%1 links)"_s.arg(count);
    if (!canonical.isEmpty())
        text += u", canonical is %1"_s.arg(canonical);
    return text;
}

} // namespace Quorvane
