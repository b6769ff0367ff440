#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace Quorvane {

// What a fetched page says about the links to the partner's counterpart site: information beside
// the status code, which it never changes.
struct LinkReport {
    bool made = false;     // the page was fetched and there were sites to look for
    QStringList sites;     // the counterpart hosts looked for, as compared
    int count = 0;         // links to those hosts
    QString anchor;        // the first such link's text, blanks collapsed
    QStringList rel;       // its rel tokens among nofollow, sponsored and ugc, lower case
    bool noindex = false;  // robots meta or X-Robots-Tag: the page is not to be indexed
    bool nofollow = false; // ... or its links are not to be followed
    QString canonical;     // the canonical address the page names when it is another page
    QString cut;           // "page cut after 8 MiB" when only a part was read, else empty
    // The first such link's HTML as the page wrote it (its start tag alone when the whole is
    // longer than kMaxHtml bytes); empty without a link.
    QString html;
    static constexpr qsizetype kMaxHtml = 2000;
    // Why that link is hidden from the reader ("display:none on <div>"), empty when visible.
    QString hidden;
    int outbound = 0; // links on the page to other sites than its own, one a link element
    int position = 0; // the reported link's place among those, from 1; 0 without a link there
    // What the host's robots.txt says of the page for search engines (Googlebot, else every
    // crawler): "blocked by robots.txt (Disallow: /links/)", "robots.txt unknown (HTTP 503)"
    // when it could not be read, empty when the page is allowed or no link was found.
    QString robots;
    bool robotsBlocked() const;
    // The address the reported link points to, resolved against the page, without a fragment;
    // empty without a link.
    QString target;
    // Why that address refuses its page: "HTTP 404 Not Found", "redirected to another host
    // (http://parked.example/)"; empty when it answers with a page of its own site, and when it
    // was not asked or its answer said nothing (targetUnknown says why).
    QString targetDead;
    // Why the target's answer says nothing of the page: no answer at all, a server error, a
    // wall against automated checks ("HTTP 503 Service Unavailable after 3 tries"); else empty.
    QString targetUnknown;
    // Where the target's answer came from when a redirect took it to another address (on the
    // same site or not); empty when it answered at its own address or was not asked.
    QString targetArrived;
    // What changed since the partner's previous check that read its page (see LinkChanges);
    // empty at a first check and when nothing did.
    QStringList changes;

    // At least one link, and it passes: none of its rel tokens and no nofollow on the page.
    bool followed() const;
    // Whether the page may hold a followed, visible link that was not read: it was cut, and the
    // part read holds none. What lies beyond a cut is unknown.
    bool beyondTheCut() const;
    // Counts as not found for --require-followed: no link that passes, a noindex page, a
    // hidden link, a page robots.txt keeps search engines from, or a dead target.
    bool worthless() const;
    // The tooltip's line: "Link: followed, anchor "Example", link 3 of 12 outbound",
    // "Link: nofollow", "Link: hidden (display:none on <div>)", ...
    QString line() const;
    // The text output's column: followed, nofollow, sponsored, ugc, hidden, robots (blocked by
    // robots.txt), dead (the target does not answer), noindex, none, or cut when the part of a
    // cut page that was read has no followed, visible link.
    // rel tokens come joined by commas ("nofollow,ugc"); each of them is one of words().
    QString word() const;
    // Every word the column can hold, for the help, the manual and the README to list.
    static QStringList words();
    // Where the link stands among the page's outbound links: "link 3 of 12 outbound", or empty
    // when it is not one of them.
    QString placing() const;

    // The report as the tool's JSON object and the check history keep it: count (in the part
    // read), anchor (null without a link), rel, followed (null when beyondTheCut()), noindex, nofollow, canonical (null when none), sites, cut
    // (null when the whole page was read), html (null without a link), hidden (null when
    // visible), outbound, position (null without a link among the outbound ones), robots (null
    // when allowed), target (null without a link), target_dead and target_unknown (null when
    // empty), changes (a list, empty when nothing changed).
    QJsonObject toJson() const;
    // A report read back from toJson's object; made is set. Reports kept before hidden links,
    // outbound links and targets were looked at read as visible, with no outbound links and a
    // target that answers.
    static LinkReport fromJson(const QJsonObject& object);
};

} // namespace Quorvane
