#include "checker/page/PageLinks.h"

#include "checker/page/GumboDocument.h"
#include "checker/page/HtmlPrepass.h"
#include "checker/page/LinkPrecheck.h"
#include "checker/page/LinkVisibility.h"
#include "checker/page/ParsePlan.h"
#include "checker/page/SiteName.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <gumbo.h>
#include <vector>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

// One <a href> of the page, as written; its text is gathered only for the link reported.
struct RawLink {
    QString href;
    QString rel;
    const GumboNode* node;
};

// What one walk over the tree collects.
struct PageFacts {
    QString base;
    QString canonical;
    bool hasBase = false;
    bool hasCanonical = false;
    QStringList robots; // contents of robots and googlebot metas
    std::vector<RawLink> links;
};

QString attributeOf(const GumboElement& element, const char* name)
{
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute ? QString::fromUtf8(attribute->value) : QString();
}

bool hasAttribute(const GumboElement& element, const char* name)
{
    return gumbo_get_attribute(&element.attributes, name) != nullptr;
}

QStringList tokens(const QString& text)
{
    // One per thread: pages are judged on several threads at once.
    thread_local const QRegularExpression separators(u"[\\s,]+"_s);
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

void noteElement(const GumboNode* node, PageFacts& facts)
{
    const GumboElement& element = node->v.element;
    switch (element.tag) {
    case GUMBO_TAG_A:
        if (hasAttribute(element, "href"))
            facts.links.push_back(
                    {attributeOf(element, "href"), attributeOf(element, "rel"), node});
        break;
    case GUMBO_TAG_BASE:
        if (!facts.hasBase && hasAttribute(element, "href")) {
            facts.hasBase = true;
            facts.base = attributeOf(element, "href");
        }
        break;
    case GUMBO_TAG_LINK:
        if (!facts.hasCanonical && tokens(attributeOf(element, "rel")).contains(u"canonical"_s)) {
            facts.hasCanonical = true;
            facts.canonical = attributeOf(element, "href");
        }
        break;
    case GUMBO_TAG_META: {
        const QString name = attributeOf(element, "name").trimmed().toLower();
        if (name == u"robots"_s || name == u"googlebot"_s)
            facts.robots.append(attributeOf(element, "content"));
        break;
    }
    default:
        break;
    }
}

// The element's HTML as the parsed text has it, from its start tag to its end tag; its start tag
// alone when that is longer than a link report keeps.
QString outerHtml(const GumboNode* node, const QByteArray& html)
{
    const GumboElement& element = node->v.element;
    const qsizetype start = qsizetype(element.start_pos.offset);
    const qsizetype tagEnd = start + qsizetype(element.original_tag.length);
    if (element.original_tag.length == 0 || tagEnd > html.size())
        return {};
    qsizetype end = qsizetype(element.end_pos.offset) + qsizetype(element.original_end_tag.length);
    if (end < tagEnd || end > html.size() || end - start > LinkReport::kMaxHtml)
        end = qMin(tagEnd, start + LinkReport::kMaxHtml);
    return QString::fromUtf8(html.sliced(start, end - start));
}

// Walks the tree in document order without recursion, however deep the page nests.
PageFacts factsOf(const GumboNode* root)
{
    PageFacts facts;
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
            continue;
        if (node->type == GUMBO_NODE_ELEMENT)
            noteElement(node, facts);
        const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children
                                                                        : node->v.element.children;
        for (unsigned int i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    return facts;
}

// The directives of one X-Robots-Tag header line.
QStringList lineDirectives(const QByteArray& header)
{
    QStringList directives;
    bool applies = true;
    const QStringList pieces = QString::fromUtf8(header).toLower().split(u',');
    for (QString piece : pieces) {
        piece = piece.trimmed();
        const qsizetype colon = piece.indexOf(u':');
        const QString before = piece.left(colon).trimmed();
        if (colon > 0 && before != u"unavailable_after"_s && !before.contains(u' ')) {
            applies = before == u"googlebot"_s;
            piece = piece.mid(colon + 1).trimmed();
        }
        if (applies)
            directives.append(piece);
    }
    return directives;
}

// The directives of X-Robots-Tag header lines that apply to every crawler or to Google's:
// "noindex, nofollow", "googlebot: noindex", "otherbot: noindex, googlebot: nofollow". A crawler
// named in one header line scopes what follows it in that line only.
QStringList headerDirectives(const QByteArray& headerLines)
{
    QStringList directives;
    for (const QByteArray& line : headerLines.split('\n'))
        directives += lineDirectives(line);
    return directives;
}

void applyRobots(const QStringList& directives, LinkReport& report)
{
    for (const QString& directive : directives) {
        report.noindex = report.noindex || directive == u"noindex"_s || directive == u"none"_s;
        report.nofollow = report.nofollow || directive == u"nofollow"_s || directive == u"none"_s;
    }
}

bool isWeb(const QUrl& url)
{
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
            && !url.host().isEmpty();
}

// Two addresses name the same page when they differ only in scheme, case of the host, "www.",
// a trailing slash or the fragment.
QString pageKey(const QUrl& url)
{
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    return PageLinks::site(url.host()) + path + u'?' + url.query();
}

// Where a link points, as far as the report cares.
struct Target {
    bool toSites = false;  // to one of the counterpart sites
    bool outbound = false; // to another site than the page's own
};

Target targetOf(const QUrl& target, const QString& ownSite, const QStringList& sites)
{
    if (!isWeb(target))
        return {};
    const QString host = PageLinks::site(target.host());
    return {sites.contains(host), host != ownSite};
}

// Links to the sites looked at for hiding, at most.
constexpr int kMaxHiddenLooks = 64;

void noteCanonical(const PageFacts& facts, const QUrl& base, const QUrl& address,
                   LinkReport& report)
{
    if (!facts.hasCanonical || facts.canonical.trimmed().isEmpty())
        return;
    const QUrl canonical = base.resolved(QUrl(facts.canonical.trimmed()));
    if (isWeb(canonical) && pageKey(canonical) != pageKey(address))
        report.canonical = canonical.toString();
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Whether text holds name (lower case) in any case: Horspool's search, skipping by the page's
// byte under the name's last letter.
bool containsCaseless(QByteArrayView text, QByteArrayView name)
{
    const qsizetype size = name.size();
    if (size == 0 || size > text.size())
        return false;
    std::array<qsizetype, 256> skip;
    skip.fill(size);
    for (qsizetype i = 0; i + 1 < size; ++i) {
        const auto letter = static_cast<unsigned char>(name[i]);
        skip[letter] = size - 1 - i;
        if (letter >= 'a' && letter <= 'z')
            skip[letter - ('a' - 'A')] = size - 1 - i;
    }
    for (qsizetype at = 0; at + size <= text.size();) {
        qsizetype i = size - 1;
        while (i >= 0 && lowerAscii(text[at + i]) == name[i])
            --i;
        if (i < 0)
            return true;
        at += skip[static_cast<unsigned char>(text[at + size - 1])];
    }
    return false;
}

// Whether the page's bytes spell one of the sites' names in ASCII (its punycode form for an
// IDN), in any case.
bool spellsASite(QByteArrayView page, const QStringList& sites)
{
    for (const QString& site : sites) {
        if (containsCaseless(page, QUrl::toAce(site).toLower()))
            return true;
    }
    return false;
}

bool isAsciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// isPathReference() on an href's UTF-8, without making a QString of it; false (so that it is
// resolved) where a byte past ASCII stands before it, which may be a blank trimmed() drops.
bool isPathReference(QByteArrayView href)
{
    qsizetype from = 0;
    while (from < href.size() && isAsciiBlank(href[from]))
        ++from;
    const QByteArrayView rest = href.sliced(from);
    if (!rest.isEmpty() && static_cast<unsigned char>(rest.front()) >= 0x80)
        return false;
    if (rest.startsWith('\\') || rest.startsWith("//") || rest.startsWith("/\\"))
        return false;
    if (rest.isEmpty() || !isAsciiLetter(QChar::fromLatin1(rest.front())))
        return true;
    for (const char c : rest) {
        if (c == ':')
            return false;
        if (!isAsciiLetter(QChar::fromLatin1(c)) && !(c >= '0' && c <= '9') && c != '+' && c != '-'
            && c != '.')
            return true;
    }
    return true;
}

// Whether an href is a relative reference without an authority ("page.html", "/x", "?q",
// "#top", ""): it points to its base's host, whatever else it holds.
bool isPathReference(const QString& href)
{
    const QString trimmed = href.trimmed();
    if (trimmed.startsWith(u'\\') || trimmed.startsWith(u"//"_s) || trimmed.startsWith(u"/\\"_s))
        return false;
    if (trimmed.isEmpty() || !isAsciiLetter(trimmed.front()))
        return true;
    for (const QChar c : trimmed) {
        if (c == u':')
            return false;
        if (!isAsciiLetter(c) && !c.isDigit() && c != u'+' && c != u'-' && c != u'.')
            return true;
    }
    return true;
}

} // namespace

QString PageLinks::site(const QString& hostOrAddress)
{
    return SiteName::of(hostOrAddress);
}

QList<QUrl> PageLinks::webLinks(const QByteArray& page, const QUrl& address)
{
    const GumboDocument document(page);
    const PageFacts facts = factsOf(document.root());
    const QUrl base = facts.hasBase ? address.resolved(QUrl(facts.base.trimmed())) : address;
    QList<QUrl> links;
    QSet<QString> seen;
    for (const RawLink& link : facts.links) {
        const QUrl target = base.resolved(QUrl(link.href.trimmed()));
        if (!isWeb(target))
            continue;
        const QString key = target.toString(QUrl::FullyEncoded);
        if (!seen.contains(key)) {
            seen.insert(key);
            links.append(target);
        }
    }
    return links;
}

QHash<QString, bool> PageLinks::linkedSites(const QByteArray& page, const QUrl& address,
                                            const QByteArray& robotsHeader, QString* cut)
{
    const GumboDocument document(page);
    if (cut)
        *cut = HtmlPrepass::cutText(document.prepared());
    const PageFacts facts = factsOf(document.root());
    LinkReport robots;
    applyRobots(headerDirectives(robotsHeader), robots);
    for (const QString& content : facts.robots)
        applyRobots(tokens(content), robots);
    const QUrl base = facts.hasBase ? address.resolved(QUrl(facts.base.trimmed())) : address;
    QHash<QString, bool> sites;
    for (const RawLink& link : facts.links) {
        const QUrl target = base.resolved(QUrl(link.href.trimmed()));
        if (!isWeb(target))
            continue;
        const bool followed = !robots.nofollow && PageLinks::relTokens(link.rel).isEmpty();
        bool& known = sites[site(target.host())];
        known = known || followed;
    }
    return sites;
}

QStringList PageLinks::sitesIn(const QString& html)
{
    const GumboDocument document(html.toUtf8());
    QStringList sites;
    for (const RawLink& link : factsOf(document.root()).links) {
        const QUrl url(link.href.trimmed());
        const QString host = isWeb(url) ? site(url.host()) : QString();
        if (!host.isEmpty() && !sites.contains(host))
            sites.append(host);
    }
    return sites;
}

LinkReport PageLinks::report(const QByteArray& page, const QUrl& address, const QStringList& sites,
                             const QByteArray& robotsHeader)
{
    // A page that spells a site's name is planned at once: where a link's tag tells that it
    // points there, the pre-check is not needed. Else the pre-check decides whether to parse.
    const qsizetype readable = qMin(page.size(), HtmlPrepass::kMaxBytes);
    const QByteArrayView read(page.constData(), readable);
    const bool spelled = spellsASite(read, sites);
    if (!spelled
        && !LinkPrecheck::mayLink(QByteArray::fromRawData(read.data(), readable), address, sites))
        return reportWithoutLink(page, sites, robotsHeader);
    return reportFromTree(page, address, sites, robotsHeader, true, spelled);
}

// The report of a page that cannot hold a link: it needs no parse; its robots metas and
// canonical address only qualify a link, so they are not read either. Only the part the parse
// would read is looked at: the pre-check's text costs several times the bytes it covers.
LinkReport PageLinks::reportWithoutLink(const QByteArray& page, const QStringList& sites,
                                        const QByteArray& robotsHeader)
{
    LinkReport report;
    report.made = true;
    report.sites = sites;
    applyRobots(headerDirectives(robotsHeader), report);
    const qsizetype readable = qMin(page.size(), HtmlPrepass::kMaxBytes);
    if (readable < page.size())
        report.cut = HtmlPrepass::cutText({{}, readable, HtmlPrepass::Cut::Size});
    return report;
}

LinkReport PageLinks::parsedReport(const QByteArray& page, const QUrl& address,
                                   const QStringList& sites, const QByteArray& robotsHeader)
{
    return reportFromTree(page, address, sites, robotsHeader, true, false);
}

LinkReport PageLinks::wholeTreeReport(const QByteArray& page, const QUrl& address,
                                      const QStringList& sites, const QByteArray& robotsHeader)
{
    return reportFromTree(page, address, sites, robotsHeader, false, false);
}

LinkReport PageLinks::reportFromTree(const QByteArray& page, const QUrl& address,
                                     const QStringList& sites, const QByteArray& robotsHeader,
                                     bool planned, bool precheckUnlessLinked)
{
    LinkReport report;
    report.made = true;
    report.sites = sites;
    applyRobots(headerDirectives(robotsHeader), report);
    const QString ownSite = site(address.host());
    // Pages repeat their addresses: each is resolved once. Until the tree gives a <base href>
    // they are resolved against the page's address (the plan parses a page with one whole).
    // A reference without an authority points to its base's host: on a page of the page's own
    // site, none of the sites looked for, it is neither such a link nor an outbound one, and
    // needs no resolving.
    QHash<QString, Target> targets;
    const bool ownSiteLooked = sites.contains(ownSite);
    const auto targetAgainst = [&](const QUrl& base, bool baseOnOwnSite, const QString& href) {
        if (baseOnOwnSite && !ownSiteLooked && isPathReference(href))
            return Target{};
        auto known = targets.constFind(href);
        if (known == targets.cend())
            known = targets.insert(href,
                                   targetOf(base.resolved(QUrl(href.trimmed())), ownSite, sites));
        return *known;
    };
    HtmlPrepass::Result prepared = HtmlPrepass::prepare(page);
    ParsePlan::Plan plan;
    plan.parseBytes = prepared.html.size();
    if (planned) {
        plan = ParsePlan::plan(prepared.html, [&](QByteArrayView href) {
            if (!ownSiteLooked && isPathReference(href))
                return ParsePlan::Target{};
            const Target target = targetAgainst(address, true, QString::fromUtf8(href));
            return ParsePlan::Target{target.toSites, target.outbound};
        });
        prepared.html = plan.html;
        if (precheckUnlessLinked && !plan.linksThere
            && !LinkPrecheck::mayLink(
                    QByteArray::fromRawData(page.constData(),
                                            qMin(page.size(), HtmlPrepass::kMaxBytes)),
                    address, sites))
            return reportWithoutLink(page, sites, robotsHeader);
    }
    const GumboDocument document(std::move(prepared), plan.parseBytes);
    const PageFacts facts = factsOf(document.root());
    const QUrl base = facts.hasBase ? address.resolved(QUrl(facts.base.trimmed())) : address;
    if (facts.hasBase)
        targets.clear();
    const bool baseOnOwnSite = site(base.host()) == ownSite;
    for (const QString& content : facts.robots)
        applyRobots(tokens(content), report);
    const RawLink* chosen = nullptr;
    int chosenRank = -1;
    int chosenPlace = 0;
    QString chosenHidden;
    int hiddenLooks = 0;
    for (const RawLink& link : facts.links) {
        const Target known = targetAgainst(base, baseOnOwnSite, link.href);
        report.outbound += known.outbound ? 1 : 0;
        if (!known.toSites)
            continue;
        ++report.count;
        // The link reported is the first visible one that passes, else the first that passes,
        // else the first of all. Past a few looks only a first link that passes is still looked
        // at, so that a page of thousands of hidden links costs no walk up the tree for each.
        const int passRank = link.rel.isEmpty() || PageLinks::relTokens(link.rel).isEmpty() ? 2 : 0;
        if (passRank + 1 <= chosenRank
            || (hiddenLooks >= kMaxHiddenLooks && passRank <= chosenRank))
            continue;
        ++hiddenLooks;
        const QString hidden = LinkVisibility::hiddenBy(link.node);
        const int rank = passRank + (hidden.isEmpty() ? 1 : 0);
        if (rank > chosenRank) {
            chosen = &link;
            chosenRank = rank;
            chosenHidden = hidden;
            chosenPlace = known.outbound ? report.outbound : 0;
        }
    }
    if (chosen) {
        report.anchor = PageLinks::anchorText(chosen->node);
        report.rel = PageLinks::relTokens(chosen->rel);
        report.html = outerHtml(chosen->node, document.prepared().html);
        report.hidden = chosenHidden;
        report.position = chosenPlace;
        report.target = base.resolved(QUrl(chosen->href.trimmed()))
                                .adjusted(QUrl::RemoveFragment)
                                .toString(QUrl::FullyEncoded);
    }
    // The links after the part parsed point to none of the sites: only those elsewhere count.
    for (const QString& href : std::as_const(plan.tailHrefs))
        report.outbound += targetAgainst(base, baseOnOwnSite, href).outbound ? 1 : 0;
    noteCanonical(facts, base, address, report);
    report.cut = HtmlPrepass::cutText(document.prepared());
    return report;
}

// The text inside an element, blanks collapsed, with the alt text of images standing in for
// them; at most a little more than the kept length is gathered.
QString PageLinks::anchorText(const GumboNode* element)
{
    QString text;
    std::vector<const GumboNode*> stack{element};
    while (!stack.empty() && text.size() < 2 * PageLinks::kMaxAnchor) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE
            || node->type == GUMBO_NODE_CDATA) {
            text += QString::fromUtf8(node->v.text.text) + u' ';
        } else if (node->type == GUMBO_NODE_ELEMENT) {
            if (node->v.element.tag == GUMBO_TAG_IMG)
                text += attributeOf(node->v.element, "alt") + u' ';
            const GumboVector& children = node->v.element.children;
            for (unsigned int i = children.length; i > 0; --i)
                stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
        }
    }
    return text.simplified().left(PageLinks::kMaxAnchor);
}

QStringList PageLinks::relTokens(const QString& rel)
{
    QStringList kept;
    for (const QString& token : tokens(rel)) {
        if ((token == u"nofollow"_s || token == u"sponsored"_s || token == u"ugc"_s)
            && !kept.contains(token))
            kept.append(token);
    }
    return kept;
}

} // namespace Quorvane
