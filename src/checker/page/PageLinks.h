#pragma once

#include "checker/page/LinkReport.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QUrl>

struct GumboInternalNode;

namespace Quorvane {

// The link report of a page: its links to the counterpart site, their rel, the page's robots
// rules and canonical address, read from the tree an HTML5 parser builds (so links in comments
// are no links, entities are decoded and broken markup is read as browsers read it).
class PageLinks
{
public:
    // The longest anchor text kept, in characters.
    static constexpr qsizetype kMaxAnchor = 200;
    // A link's anchor text as the report gives it: blanks collapsed, images by their alt text,
    // at most kMaxAnchor characters.
    static QString anchorText(const GumboInternalNode* link);
    // The rel tokens among nofollow, sponsored and ugc, lower case, each once.
    static QStringList relTokens(const QString& rel);

    // page: UTF-8; address: where it came from, against which (and its <base href>) relative
    // links are resolved; sites: hosts as site() gives them; robotsHeader: the values of the
    // X-Robots-Tag header lines, one a line ('\n' between them), empty when there was none.
    static LinkReport report(const QByteArray& page, const QUrl& address, const QStringList& sites,
                             const QByteArray& robotsHeader);
    // The same report, always from the parse, without LinkPrecheck's shortcut (for tests). The
    // tree is built as ParsePlan plans it: up to the end of the last link that may point to one
    // of the sites, with the links after it only counted and the text outside such links cut
    // short.
    static LinkReport parsedReport(const QByteArray& page, const QUrl& address,
                                   const QStringList& sites, const QByteArray& robotsHeader);
    // The same report from the tree of the whole page as written (for tests: it must equal
    // parsedReport).
    static LinkReport wholeTreeReport(const QByteArray& page, const QUrl& address,
                                      const QStringList& sites, const QByteArray& robotsHeader);
    // The http and https addresses the page's <a href> links point to, resolved against the
    // address and the page's <base href>, each once, in order.
    static QList<QUrl> webLinks(const QByteArray& page, const QUrl& address);
    // The sites (as site() gives them) the page's http and https links point to, each with
    // whether at least one of its links there is followed (no nofollow, sponsored or ugc rel,
    // no nofollow for the page in its robots metas or robotsHeader). A page parsed only in part
    // says where it was cut in cut ("page cut after 8 MiB"), else cut is made empty.
    static QHash<QString, bool> linkedSites(const QByteArray& page, const QUrl& address,
                                            const QByteArray& robotsHeader, QString* cut = nullptr);
    // The hosts the absolute http and https links of a piece of HTML point to, as site() gives
    // them, each once, in order.
    static QStringList sitesIn(const QString& html);
    // A host as compared (SiteName::of): lower case, without "www." and without a trailing dot.
    // Accepts a bare host ("Example.com") or an address.
    static QString site(const QString& hostOrAddress);

private:
    // planned: as ParsePlan plans it, else the whole page as written; precheckUnlessLinked: when
    // no link's tag tells that it points to a site, the pre-check decides whether to parse.
    static LinkReport reportFromTree(const QByteArray& page, const QUrl& address,
                                     const QStringList& sites, const QByteArray& robotsHeader,
                                     bool planned, bool precheckUnlessLinked);
    static LinkReport reportWithoutLink(const QByteArray& page, const QStringList& sites,
                                        const QByteArray& robotsHeader);
};

} // namespace Quorvane
