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

    // At least one link, and it passes: none of its rel tokens and no nofollow on the page.
    bool followed() const;
    // Counts as not found for --require-followed: no link that passes, or a noindex page.
    bool worthless() const;
    // The tooltip's line: "Link: followed, anchor "Example"", "Link: nofollow", ...
    QString line() const;
    // The text output's column: followed, nofollow, sponsored, ugc, noindex, none, or cut when
    // the part of a cut page that was read has no link.
    QString word() const;

    // The report as the tool's JSON object and the check history keep it: count, anchor (null
    // without a link), rel, followed, noindex, nofollow, canonical (null when none), sites, cut
    // (null when the whole page was read), html (null without a link).
    QJsonObject toJson() const;
    // A report read back from toJson's object; made is set.
    static LinkReport fromJson(const QJsonObject& object);
};

} // namespace Quorvane
