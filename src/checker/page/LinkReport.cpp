/*
 * Turns the facts gathered about a page's links to the sites looked for into verdicts, a one-word
 * status, a readable line and JSON. followed() is the base test; beyondTheCut() and worthless()
 * build on it, and word() and line() walk the same order of cases, so a change of precedence in
 * one has to be made in the other. Nothing here changes a report once it is filled. An empty
 * string, an empty list or a position of 0 means "not set" throughout.
 */
#include "checker/page/LinkReport.h"

#include <QJsonArray>

namespace Quorvane {

using namespace Qt::StringLiterals;

bool LinkReport::followed() const
{
    return count > 0 && rel.isEmpty() && !nofollow;
}

bool LinkReport::beyondTheCut() const
{
    // Holds when the part read settles nothing: a cut page with no link, with only a nofollow one,
    // or with a followed but hidden one, since the rest may hold a better link. A followed,
    // visible link makes it false even on a cut page.
    return !cut.isEmpty() && (!followed() || !hidden.isEmpty());
}

bool LinkReport::worthless() const
{
    // The cut is not consulted, so a cut page with count 0 is worthless too; beyondTheCut() tells
    // that case apart. An unknown target or a canonical does not count against the link.
    return !followed() || noindex || !hidden.isEmpty() || robotsBlocked() || !targetDead.isEmpty();
}

bool LinkReport::robotsBlocked() const
{
    // Only the start is compared, so details may follow the word; any other text is a mere remark,
    // which line() appends to a followed link.
    return robots.startsWith(u"blocked"_s);
}

QString LinkReport::word() const
{
    // Tested first, so a page without a link gives "none" or "cut" even when it is also noindex.
    if (count == 0)
        return cut.isEmpty() ? u"none"_s : u"cut"_s;
    if (noindex)
        return u"noindex"_s;
    // Has to come before the hidden and rel cases, which would otherwise give a final verdict on a
    // page read in part.
    if (beyondTheCut())
        return u"cut"_s;
    if (!hidden.isEmpty())
        return u"hidden"_s;
    if (robotsBlocked())
        return u"robots"_s;
    if (!targetDead.isEmpty())
        return u"dead"_s;
    // Several values make one word, such as "nofollow,sponsored".
    if (!rel.isEmpty())
        return rel.join(u',');
    return nofollow ? u"nofollow"_s : u"followed"_s;
}

QStringList LinkReport::words()
{
    return {u"followed"_s, u"nofollow"_s, u"sponsored"_s, u"ugc"_s,  u"hidden"_s,
            u"robots"_s,   u"dead"_s,     u"noindex"_s,   u"none"_s, u"cut"_s};
}

QString LinkReport::line() const
{
    if (count == 0 && !cut.isEmpty())
        return u"Link: %1: no link in the part read"_s.arg(cut);
    if (count == 0)
        return u"Link: none to %1"_s.arg(sites.join(u", "_s));
    if (noindex)
        return u"Link: page is noindex"_s;
    if (beyondTheCut())
        return u"Link: %1: %2 in the part read, none followed and visible"_s.arg(
                cut, count == 1 ? u"1 link"_s : u"%1 links"_s.arg(count));
    if (!hidden.isEmpty())
        return u"Link: hidden (%1)"_s.arg(hidden);
    if (robotsBlocked())
        return u"Link: page "_s + robots;
    // Both texts go in with one arg() call, so a percent escape such as %20 in the target is not
    // taken for a place marker.
    if (!targetDead.isEmpty())
        return u"Link: target dead (%1): %2"_s.arg(targetDead, target);
    if (!rel.isEmpty())
        return u"Link: "_s + rel.join(u", "_s);
    if (nofollow)
        return u"Link: page is nofollow"_s;
    QString text = u"Link: followed, anchor \"%1\""_s.arg(anchor);
    if (count > 1)
        text += u" (%1 links)"_s.arg(count);
    if (position > 0)
        text += u", "_s + placing();
    if (!canonical.isEmpty())
        text += u", canonical is %1"_s.arg(canonical);
    if (!robots.isEmpty())
        text += u", "_s + robots;
    if (!targetUnknown.isEmpty())
        text += u", target unknown (%1)"_s.arg(targetUnknown);
    return text;
}

QString LinkReport::placing() const
{
    // Positions count from 1.
    return position > 0 ? u"link %1 of %2 outbound"_s.arg(position).arg(outbound) : QString();
}

QJsonObject LinkReport::toJson() const
{
    // "followed" is null where a cut leaves the answer open: cut with count 0 gives null, cut with
    // a followed but hidden link still gives true. The anchor is null only without a link, so an
    // empty string means a link with no anchor text.
    return QJsonObject{
            {u"count"_s, count},
            {u"anchor"_s, count > 0 ? QJsonValue(anchor) : QJsonValue(QJsonValue::Null)},
            {u"rel"_s, QJsonArray::fromStringList(rel)},
            {u"followed"_s,
             beyondTheCut() && !followed() ? QJsonValue(QJsonValue::Null) : QJsonValue(followed())},
            {u"noindex"_s, noindex},
            {u"nofollow"_s, nofollow},
            {u"canonical"_s,
             canonical.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(canonical)},
            {u"sites"_s, QJsonArray::fromStringList(sites)},
            {u"cut"_s, cut.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(cut)},
            {u"html"_s, html.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(html)},
            {u"hidden"_s, hidden.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(hidden)},
            {u"outbound"_s, outbound},
            {u"position"_s, position > 0 ? QJsonValue(position) : QJsonValue(QJsonValue::Null)},
            {u"robots"_s, robots.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(robots)},
            {u"target"_s, target.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(target)},
            {u"target_dead"_s,
             targetDead.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(targetDead)},
            {u"target_unknown"_s,
             targetUnknown.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(targetUnknown)},
            {u"target_arrived"_s,
             targetArrived.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(targetArrived)},
            {u"changes"_s, QJsonArray::fromStringList(changes)},
    };
}

LinkReport LinkReport::fromJson(const QJsonObject& object)
{
    // A missing key or a null gives an empty list; an entry that is not a string becomes an empty
    // one and still counts, so it would make rel non-empty.
    const auto strings = [&object](const QString& key) {
        QStringList list;
        for (const QJsonValue& value : object.value(key).toArray())
            list.append(value.toString());
        return list;
    };
    LinkReport report;
    // "followed" is not read back, as it is worked out from count, rel and nofollow. Nulls written
    // by toJson() come back as empty strings or 0, the same "not set" values they were written
    // from.
    report.made = true;
    report.count = object.value(u"count"_s).toInt();
    report.anchor = object.value(u"anchor"_s).toString();
    report.rel = strings(u"rel"_s);
    report.noindex = object.value(u"noindex"_s).toBool();
    report.nofollow = object.value(u"nofollow"_s).toBool();
    report.canonical = object.value(u"canonical"_s).toString();
    report.sites = strings(u"sites"_s);
    report.cut = object.value(u"cut"_s).toString();
    report.html = object.value(u"html"_s).toString();
    report.hidden = object.value(u"hidden"_s).toString();
    report.outbound = object.value(u"outbound"_s).toInt();
    report.position = object.value(u"position"_s).toInt();
    report.robots = object.value(u"robots"_s).toString();
    report.target = object.value(u"target"_s).toString();
    report.targetDead = object.value(u"target_dead"_s).toString();
    report.targetUnknown = object.value(u"target_unknown"_s).toString();
    report.targetArrived = object.value(u"target_arrived"_s).toString();
    report.changes = strings(u"changes"_s);
    return report;
}

} // namespace Quorvane
