/*
 * Checks the page that HtmlReport::page writes, without a browser. Most tests build a few
 * partners, parse the returned bytes with parseHtml and look up elements by tag, class or id, so
 * the class names, ids and data attributes used here are part of what the page must keep. Some
 * search the raw bytes instead, where the exact markup matters. Expected times go through
 * sampleTime and shownTime, so a test names a moment by the same number when it builds a partner
 * and when it checks the row.
 */
#include "cli/HtmlReport.h"
#include "report/ReportDom.h"
#include "report/ReportSamples.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quorvane;

namespace {

// Gives a fixed text for a null node, so a failed lookup shows as a mismatch. Tests also use that
// text the other way round, to say that an element must be absent, so changing it here alone
// breaks them.
QString textOf(const DomNode* node)
{
    return node ? node->textContent() : u"(missing)"_s;
}

// The one element of a kind below a node; the test fails when there is not exactly one.
const DomNode& single(const DomNode& below, const QString& tag, const QString& className)
{
    const QList<const DomNode*> found = below.findAll(tag, className);
    EXPECT_EQ(found.size(), 1) << tag.toStdString() << "." << className.toStdString();
    // The result is a reference, so the empty node for the case of no match must outlive the call,
    // hence static. With several matches the first is returned after the failure is recorded, and
    // the test goes on. An empty class name matches elements of any class.
    static const DomNode none;
    return found.isEmpty() ? none : *found.first();
}

QStringList rowNames(const DomNode& page)
{
    QStringList names;
    for (const DomNode* row : page.findAll(u"tr"_s, u"partner"_s))
        names.append(row->attribute(u"data-name"_s));
    return names;
}

// With newlyLost the partner gets a consistent story: found at 6, missing at 30 and lost since
// that same 30, which a test expects to read in its row. Otherwise only name and address are set
// and the rest keeps its defaults.
ReportPartner named(const QString& name, bool newlyLost = false)
{
    ReportPartner partner;
    partner.name = name;
    partner.url = name.toLower() + u".example"_s;
    partner.newlyLost = newlyLost;
    if (newlyLost) {
        partner.checked = true;
        partner.found = false;
        partner.code = StatusCode::NeitherFound;
        partner.lostSince = sampleTime(30);
        partner.recent = {sampleCheck(6, true), sampleCheck(30, false)};
    }
    return partner;
}

} // namespace

// An ampersand that already begins a reference is escaped again, so the text reads back as it was
// typed. A carriage return needs a reference because an HTML parser turns a raw one into a
// newline; newline and tab survive as they are. NUL can't be expressed as a reference in HTML,
// hence the replacement character.
TEST(HtmlReportEscape, TurnsMarkupAndControlsIntoReferences)
{
    const struct {
        QString raw;
        QString escaped;
    } cases[] = {
            {u"plain text"_s, u"plain text"_s},
            {u"a & b"_s, u"a &amp; b"_s},
            {u"&amp;"_s, u"&amp;amp;"_s},
            {u"<b>\"x\"</b> 'y'"_s, u"&lt;b&gt;&quot;x&quot;&lt;/b&gt; &#39;y&#39;"_s},
            {u"M\u00fcller \U0001F600"_s, u"M\u00fcller \U0001F600"_s},
            {u"line\r\nnext\tcol"_s, u"line&#13;\nnext\tcol"_s},
            {QString(u"nul\0here\x1b"_s), u"nul\ufffdhere&#27;"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlReport::escape(c.raw), c.escaped);
}

// Every partner text reaches the reader unchanged and as text: the parsed page holds each one
// exactly where it belongs, and none of them adds an element or an attribute.
TEST(HtmlReportPage, HostileTextsComeBackAsTheSameText)
{
    QStringList texts = hostileTexts();
    // Written raw, this would come back as a newline, because HTML parsers normalise line ends; it
    // survives only as a numeric reference.
    texts.append(u"carriage\rreturn"_s);
    QList<ReportPartner> partners;
    for (const QString& text : texts)
        partners.append(partnerOfText(text));
    const DomNode page = parseHtml(HtmlReport::page(partners, sampleTime(50)));

    const QList<const DomNode*> rows = page.findAll(u"tr"_s, u"partner"_s);
    ASSERT_EQ(rows.size(), texts.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& text = texts[i];
        const DomNode& row = *rows[i];
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(row.attribute(u"data-name"_s), text);
        EXPECT_EQ(single(row, u"span"_s, u"name"_s).textContent(), text);
        EXPECT_EQ(single(row, u"span"_s, u"url"_s).textContent(), text);
        EXPECT_EQ(single(row, u"div"_s, u"verdict-text"_s).textContent(), text);
        EXPECT_EQ(single(row, u"td"_s, u"link"_s).textContent(),
                  u"Link: followed, anchor \"%1\""_s.arg(text));
        const QList<const DomNode*> checks = row.findAll(u"rect"_s, u"check"_s);
        ASSERT_EQ(checks.size(), 3);
        EXPECT_EQ(single(*checks[2], u"title"_s, {}).textContent(),
                  shownTime(sampleTime(48)) + u": could not be checked: "_s + text);
    }

    // Nothing beyond what the page itself writes: no script, no embedded or linked resource,
    // no handler attribute, no address an element would load or follow.
    const QStringList forbiddenTags
            = {u"script"_s, u"img"_s,   u"iframe"_s, u"object"_s, u"embed"_s, u"link"_s,
               u"base"_s,   u"form"_s,  u"a"_s,      u"image"_s,  u"use"_s,   u"foreignobject"_s,
               u"audio"_s,  u"video"_s, u"source"_s, u"input"_s};
    // Both lists are in lower case because the parsed tree stores tag and attribute names that
    // way; an entry spelled foreignObject would never match.
    const QStringList forbiddenAttributes
            = {u"src"_s,        u"href"_s,   u"xlink:href"_s, u"srcset"_s, u"action"_s,
               u"formaction"_s, u"poster"_s, u"background"_s, u"data"_s};
    for (const DomNode* element : page.findAll([](const DomNode&) { return true; })) {
        EXPECT_FALSE(forbiddenTags.contains(element->tag)) << element->tag.toStdString();
        for (auto it = element->attributes.cbegin(); it != element->attributes.cend(); ++it) {
            EXPECT_FALSE(it.key().startsWith(u"on"_s)) << it.key().toStdString();
            EXPECT_FALSE(forbiddenAttributes.contains(it.key())) << it.key().toStdString();
        }
    }
    EXPECT_EQ(page.findAll(u"svg"_s, u"lights"_s).size(), texts.size());
    // Exact counts: a style or meta element that a partner text slipped in would raise them, and
    // so would a new one in the page itself, which then needs the number changed here.
    EXPECT_EQ(page.findAll(u"style"_s).size(), 1);
    EXPECT_EQ(page.findAll(u"meta"_s).size(), 4);
}

TEST(HtmlReportPage, IsOneSelfContainedDocument)
{
    ReportPartner partner = named(u"Remote"_s);
    partner.url = u"http://www.remote.example/style.css"_s;
    const QByteArray bytes = HtmlReport::page({partner}, sampleTime(0));
    // The raw bytes are searched first, since they show an address wherever it stands, in styles
    // and attributes too. Allowing http: just once also rules out a namespace declaration on the
    // inline SVG and a second copy of the partner's address, say in a tooltip.
    EXPECT_TRUE(bytes.startsWith("<!DOCTYPE html>"));
    EXPECT_FALSE(bytes.toLower().contains("<script"));
    // The partner's address is the only address on the page, and it is text.
    EXPECT_EQ(bytes.count("http:"), 1);
    EXPECT_EQ(bytes.count("https:"), 0);
    EXPECT_FALSE(bytes.contains("url("));
    EXPECT_FALSE(bytes.contains("@import"));

    const DomNode page = parseHtml(bytes);
    EXPECT_EQ(textOf(page.findAll(u"title"_s).value(0)), u"Quorvane link report"_s);
    const QList<const DomNode*> metas = page.findAll(u"meta"_s);
    const auto policy = std::find_if(metas.begin(), metas.end(), [](const DomNode* meta) {
        return meta->attribute(u"http-equiv"_s) == u"Content-Security-Policy"_s;
    });
    ASSERT_NE(policy, metas.end());
    EXPECT_TRUE((*policy)->attribute(u"content"_s).startsWith(u"default-src 'none';"_s));
    EXPECT_TRUE(std::any_of(metas.begin(), metas.end(), [](const DomNode* meta) {
        return meta->attribute(u"charset"_s) == u"utf-8"_s;
    }));
    EXPECT_EQ(single(page, u"span"_s, u"url"_s).textContent(), partner.url);
}

TEST(HtmlReportPage, NewlyLostLeadThenTheGivenOrder)
{
    const QList<ReportPartner> partners
            = {named(u"Alpha"_s), named(u"Bravo"_s),      named(u"Charlie"_s, true),
               named(u"Delta"_s), named(u"Echo"_s, true), named(u"Foxtrot"_s)};
    const DomNode page = parseHtml(HtmlReport::page(partners, sampleTime(40)));

    EXPECT_EQ(rowNames(page),
              (QStringList{u"Charlie"_s, u"Echo"_s, u"Alpha"_s, u"Bravo"_s, u"Delta"_s,
                           u"Foxtrot"_s}));
    EXPECT_EQ(textOf(page.byId(u"newly-lost-count"_s)), u"2"_s);
    QStringList listed;
    for (const DomNode* item : single(page, u"ul"_s, u"lost-names"_s).findAll(u"li"_s))
        listed.append(item->textContent());
    EXPECT_EQ(listed, (QStringList{u"Charlie"_s, u"Echo"_s}));

    for (const DomNode* row : page.findAll(u"tr"_s, u"partner"_s)) {
        const bool lost = row->attribute(u"data-name"_s) == u"Charlie"_s
                || row->attribute(u"data-name"_s) == u"Echo"_s;
        SCOPED_TRACE(row->attribute(u"data-name"_s).toStdString());
        EXPECT_EQ(row->hasClass(u"newly-lost"_s), lost);
        EXPECT_EQ(row->findAll(u"span"_s, u"badge"_s).size(), lost ? 1 : 0);
        // A row without this div gives a null pointer, which textOf turns into the text expected
        // for the partners that aren't lost. The loss is at 30 and the report at 40, so a row
        // showing the report's own time would fail.
        const QString since = textOf(row->findAll(u"div"_s, u"since"_s).value(0));
        EXPECT_EQ(since, lost ? u"missing since "_s + shownTime(sampleTime(30)) : u"(missing)"_s);
    }
}

// The count stays on the page as 0, while the list of lost names is left out altogether instead of
// standing empty.
TEST(HtmlReportPage, NoneNewlyLostSaysSo)
{
    const DomNode page = parseHtml(HtmlReport::page({named(u"Alpha"_s)}, sampleTime(0)));
    EXPECT_EQ(textOf(page.byId(u"newly-lost-count"_s)), u"0"_s);
    EXPECT_TRUE(page.findAll(u"ul"_s, u"lost-names"_s).isEmpty());
    EXPECT_TRUE(page.findAll(u"tr"_s, u"newly-lost"_s).isEmpty());
}

// Four different counts, so that a count under the wrong heading shows.
TEST(HtmlReportPage, SummaryCountsTheLatestChecks)
{
    QList<ReportPartner> partners;
    // The name is numbered by the size of the list, P0 to P9, so the rows are distinct. The two
    // flags together decide the expected state: not checked, then found or missing, or failed when
    // a check ran but found holds no value.
    const auto add = [&](int n, bool checked, std::optional<bool> found) {
        for (int i = 0; i < n; ++i) {
            ReportPartner partner = named(u"P%1"_s.arg(partners.size()));
            partner.checked = checked;
            partner.found = found;
            partners.append(partner);
        }
    };
    add(4, false, {});
    add(3, true, true);
    add(1, true, {});
    add(2, true, false);
    const DomNode page = parseHtml(HtmlReport::page(partners, sampleTime(0)));

    const struct {
        QString id;
        QString count;
        QString state;
    } expected[] = {{u"found-count"_s, u"3"_s, u"found"_s},
                    {u"missing-count"_s, u"2"_s, u"missing"_s},
                    {u"failed-count"_s, u"1"_s, u"failed"_s},
                    {u"not-checked-count"_s, u"4"_s, u"not-checked"_s}};
    // Each number is checked twice, in the summary and as the number of rows with that state, so
    // the two can't drift apart unnoticed; 3, 2, 1 and 4 make up the ten partners.
    for (const auto& e : expected) {
        EXPECT_EQ(textOf(page.byId(e.id)), e.count) << e.id.toStdString();
        const qsizetype rows = page.findAll([&](const DomNode& node) {
                                       return node.hasClass(u"partner"_s)
                                               && node.attribute(u"data-state"_s) == e.state;
                                   }).size();
        EXPECT_EQ(QString::number(rows), e.count) << e.state.toStdString();
    }
}

// The left light is the minimum text, the right one the preferred code; each verdict names its
// meaning to tooltips and screen readers.
TEST(HtmlReportPage, LightsShowEveryCode)
{
    const struct {
        StatusCode code;
        QStringList lights; // left, right; empty for the words Bad URL
    } cases[] = {
            {StatusCode::NotChecked, {u"grey"_s, u"grey"_s}},
            {StatusCode::NeitherFound, {u"red"_s, u"red"_s}},
            {StatusCode::BothFound, {u"green"_s, u"green"_s}},
            {StatusCode::OnlyPreferredFound, {u"red"_s, u"green"_s}},
            {StatusCode::OnlyMinimumFound, {u"green"_s, u"red"_s}},
            {StatusCode::BadUrl, {}},
            {StatusCode::MinimumMissing, {u"red"_s, u"grey"_s}},
            {StatusCode::MinimumFound, {u"green"_s, u"grey"_s}},
    };
    for (const auto& c : cases) {
        ReportPartner partner = named(u"Lit"_s);
        partner.checked = c.code != StatusCode::NotChecked;
        partner.code = c.code;
        const DomNode page = parseHtml(HtmlReport::page({partner}, sampleTime(0)));
        const QString meaning(Status::info(c.code).meaning);
        SCOPED_TRACE(meaning.toStdString());

        const DomNode& svg = single(page, u"svg"_s, u"lights"_s);
        EXPECT_EQ(svg.attribute(u"aria-label"_s), meaning);
        EXPECT_EQ(single(svg, u"title"_s, {}).textContent(), meaning);
        EXPECT_EQ(single(page, u"div"_s, u"verdict-text"_s).textContent(), meaning);
        QStringList lights;
        // The colour is read as the second class, so the page must write light first and the
        // colour after it. The circles come in document order, which has to be left, then right.
        for (const DomNode* circle : svg.findAll(u"circle"_s, u"light"_s))
            lights.append(circle->classes().value(1));
        EXPECT_EQ(lights, c.lights);
        // A bad address has no circles but one text element in their place; for the other codes
        // there must be no such text.
        EXPECT_EQ(svg.findAll(u"text"_s).size(), c.lights.isEmpty() ? 1 : 0);
        EXPECT_EQ(textOf(svg.findAll(u"text"_s).value(0)),
                  c.lights.isEmpty() ? u"Bad URL"_s : u"(missing)"_s);
    }
}

// The strip shows at most the last 30 checks, oldest first, each as found, missing or failed,
// with its local time and what it saw.
TEST(HtmlReportPage, StripShowsTheLastThirtyChecks)
{
    const struct {
        const char* kind;
        std::optional<bool> found;
        QString said; // after the time; %1 is the check's number
    } kinds[] = {{"found", true, u"both found"_s},
                 {"missing", false, u"neither text found"_s},
                 {"failed", std::nullopt, u"could not be checked: timeout %1"_s}};
    // Not a plain cycle, so that an order off by one or reversed shows.
    const auto kindOf = [](int i) { return (i * 7 + i / 5) % 3; };
    for (const int total : {0, 1, 29, 30, 31, 47}) {
        SCOPED_TRACE(total);
        ReportPartner partner = named(u"Strip"_s);
        for (int i = 0; i < total; ++i) {
            const auto& kind = kinds[kindOf(i)];
            partner.recent.append(
                    sampleCheck(i, kind.found, kind.found ? QString() : u"timeout %1"_s.arg(i)));
        }
        const DomNode page = parseHtml(HtmlReport::page({partner}, sampleTime(total)));
        const QList<const DomNode*> rects
                = single(page, u"svg"_s, u"strip"_s).findAll(u"rect"_s, u"check"_s);
        const int shown = std::min(total, HtmlReport::kStripChecks);
        ASSERT_EQ(rects.size(), shown);
        for (int j = 0; j < shown; ++j) {
            // Turns a place in the strip into the number of the check: with 47 checks 30 are
            // shown, so places 0 to 29 stand for checks 17 to 46. Up to 30 checks the two are the
            // same.
            const int i = total - shown + j;
            const auto& kind = kinds[kindOf(i)];
            EXPECT_EQ(rects[j]->classes(),
                      (QStringList{u"check"_s, QString::fromLatin1(kind.kind)}));
            QString said = kind.said;
            if (said.contains(u"%1"_s))
                said = said.arg(i);
            EXPECT_EQ(single(*rects[j], u"title"_s, {}).textContent(),
                      shownTime(sampleTime(i)) + u": "_s + said);
        }
    }
}

// The strip says in words what the window's row tooltip says: a check that could not read the
// page is neither found nor missing.
TEST(HtmlReportPage, StripSaysHowOftenThePagesThatCouldBeReadHadTheLink)
{
    ReportPartner partner = named(u"Strip"_s);
    // Three of the four checks could read the page and two of these found the link; the failed one
    // is left out of the 3 and told separately.
    partner.recent = {sampleCheck(0, true), sampleCheck(1, false),
                      sampleCheck(2, std::nullopt, u"timeout"_s), sampleCheck(3, true)};
    const DomNode page = parseHtml(HtmlReport::page({partner}, sampleTime(4)));
    EXPECT_EQ(single(page, u"svg"_s, u"strip"_s).attribute(u"aria-label"_s),
              u"Found on 2 of the last 3 checks that could read the page; 1 could not be read"_s);

    // With no readable check there is no ratio to give, so the label has to say it in other words.
    partner.recent = {sampleCheck(0, std::nullopt, u"timeout"_s)};
    const DomNode failed = parseHtml(HtmlReport::page({partner}, sampleTime(1)));
    EXPECT_EQ(single(failed, u"svg"_s, u"strip"_s).attribute(u"aria-label"_s),
              u"The last check could not read the page"_s);
}

// The page shows moments in the reader's local time zone.
TEST(HtmlReportPage, TimesAreLocal)
{
    const QByteArray previous = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // A POSIX zone counts westward, so QVT-3 is three hours ahead of UTC: 02:10 becomes 05:10, and
    // 22:40 on the 13th becomes 01:40 on the 14th, which shows that the date moves along.
    qputenv("TZ", "QVT-3");
    ReportPartner partner = named(u"Zone"_s, true);
    partner.lostSince = QDateTime(QDate(2026, 12, 13), QTime(22, 40), Qt::UTC);
    const DomNode page = parseHtml(
            HtmlReport::page({partner}, QDateTime(QDate(2026, 12, 14), QTime(2, 10), Qt::UTC)));
    // Put back before the checks, since TZ belongs to the whole process and other tests show local
    // times too. An unset variable and an empty one look alike in previous, which is why hadZone
    // is asked separately.
    if (hadZone)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");

    const DomNode& header = single(page, u"header"_s, u"top"_s);
    EXPECT_TRUE(header.textContent().contains(u"Generated 2026-12-14 05:10"_s))
            << header.textContent().toStdString();
    EXPECT_EQ(single(page, u"div"_s, u"since"_s).textContent(),
              u"missing since 2026-12-14 01:40"_s);
}

// The link column says that a link is hidden and why, and where the link stands among the
// page's outbound links: in the line when the line says it, else below it, never twice.
TEST(HtmlReportPage, LinkColumnShowsAHiddenLinkAndItsPlaceAmongOutboundLinks)
{
    ReportPartner hidden = partnerOfText(u"hidden"_s);
    hidden.link.hidden = u"display:none on <div>"_s;
    hidden.link.outbound = 12;
    hidden.link.position = 3;
    ReportPartner followed = partnerOfText(u"followed"_s);
    followed.link.outbound = 12;
    followed.link.position = 5;
    ReportPartner older = partnerOfText(u"older"_s); // kept before outbound links were counted
    const DomNode page = parseHtml(HtmlReport::page({hidden, followed, older}, sampleTime(50)));
    const QList<const DomNode*> rows = page.findAll(u"tr"_s, u"partner"_s);
    ASSERT_EQ(rows.size(), 3);

    const DomNode& hiddenCell = single(*rows[0], u"td"_s, u"link"_s);
    // The text of the line and of the div below it is joined with nothing between, so the two run
    // together here.
    EXPECT_EQ(hiddenCell.textContent(),
              u"Link: hidden (display:none on <div>)link 3 of 12 outbound"_s);
    EXPECT_EQ(single(hiddenCell, u"div"_s, u"placing"_s).textContent(), u"link 3 of 12 outbound"_s);

    const DomNode& followedCell = single(*rows[1], u"td"_s, u"link"_s);
    EXPECT_EQ(followedCell.textContent(),
              u"Link: followed, anchor \"followed\", link 5 of 12 outbound"_s);
    EXPECT_TRUE(followedCell.findAll(u"div"_s, u"placing"_s).isEmpty());

    EXPECT_EQ(single(*rows[2], u"td"_s, u"link"_s).textContent(),
              u"Link: followed, anchor \"older\""_s);
    // The column stays where it was: lights, who, verdict, link, history.
    QStringList columns;
    // Text between the cells is skipped as not being an element, and only the first class is
    // taken, since a cell may carry a second one, as the record cell without a record does in the
    // next test.
    for (const DomNode& cell : rows[0]->children)
        if (cell.isElement())
            columns.append(cell.classes().value(0));
    EXPECT_EQ(columns,
              QStringList(
                      {u"status"_s, u"who"_s, u"verdict"_s, u"link"_s, u"record"_s, u"history"_s}));
}

TEST(HtmlReportPage, AgreementsAndRecordsAreSaidWhereThePartnerStandsAndListedAboveTheTable)
{
    ReportPartner acme;
    acme.name = u"Acme"_s;
    acme.checked = true;
    acme.code = StatusCode::MinimumFound;
    acme.found = true;
    acme.link.made = true;
    acme.link.count = 1;
    acme.agreementDifferences = {u"wrong anchor"_s, u"nofollow added"_s};
    acme.agreementTerm = u"agreement ends on 2031-06-20, in 2 days"_s;
    // The one check this record takes found the link, so the share is 100. Bolt has no record and
    // gets -1, which keeps it apart from a real share of 0.
    acme.record = PartnerRecord(QDateTime(QDate(2031, 6, 18), QTime(9, 0), Qt::UTC));
    HistoryEntry found;
    found.checked = QDateTime(QDate(2031, 6, 17), QTime(9, 0), Qt::UTC);
    found.found = true;
    acme.record->take(found);
    ReportPartner bolt;
    bolt.name = u"Bolt <&>"_s;
    bolt.unanswered = u"no answer since 2031-06-01 to your request"_s;
    // The page can be dated now without making the test depend on the day: the dates and the words
    // "in 2 days" come ready-made with the partners and must appear as given.
    const QByteArray page = HtmlReport::page({acme, bolt}, QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(page.contains("not as agreed: wrong anchor; nofollow added"));
    EXPECT_TRUE(page.contains("<td class=\"record\" data-share=\"100\">"));
    EXPECT_TRUE(page.contains("<td class=\"record none\" data-share=\"-1\">"));
    EXPECT_TRUE(page.contains("<li>Acme: agreement ends on 2031-06-20, in 2 days</li>"));
    EXPECT_TRUE(page.contains(
            "<li>Bolt &lt;&amp;&gt;: no answer since 2031-06-01 to your request</li>"));
}
