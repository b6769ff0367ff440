/*
 * Builds one self-contained HTML page from a list of partners and returns it as UTF-8 bytes. The
 * entry point, page, puts the newly lost partners first, counts the outcomes for the summary
 * tiles, and then appends the head, the summary, the agreements, the legend and one table row per
 * partner to a single string. Each row is put together from cell builders that return finished
 * markup, with the lights and the history strip drawn as inline SVG. Nothing is kept between
 * calls: the helpers share only the constants and the Outcome mapping, whose words must match the
 * selectors in the style sheet. Text that comes from the partners goes through escape exactly
 * once, at the point where it enters the markup.
 */
#include "cli/HtmlReport.h"

#include "checker/page/LinkChanges.h"
#include "store/history/CheckTally.h"
#include "store/history/TradeBalance.h"

#include <QStringView>
#include <algorithm>

namespace Quorvane::HtmlReport {

using namespace Qt::StringLiterals;

namespace {

// The colours of the lights and of the strip, also named in the style sheet.
constexpr QLatin1StringView kGreen("#2f9e44");
constexpr QLatin1StringView kRed("#d9342b");
constexpr QLatin1StringView kGrey("#c3c8cf");
// Used for checks that could not be made, in the strip and the legend. The lights do not use it:
// colourOf gives them green, red or grey.
constexpr QLatin1StringView kAmber("#e8a317");

// No request may leave the page: only the inline style sheet is allowed, and the inline SVG
// belongs to the document itself, so it needs nothing. A saved copy opened anywhere stays inert.
constexpr QLatin1StringView kPolicy("default-src 'none'; style-src 'unsafe-inline'; img-src data:; "
                                    "base-uri 'none'; form-action 'none'");

// The selectors depend on strings written elsewhere in the code: data-state takes its value from
// word, data-balance takes the partner's balance as it is, and the trade tile classes are made
// from the names in TradeBalance::kAll. Renaming one side alone silently drops the colour. The
// state "not-checked" has no rule of its own, so such rows and tiles keep the neutral border of
// the base rule. In print, table-header-group repeats the column heads on each sheet, and
// print-color-adjust asks the browser to keep the background colours.
constexpr QLatin1StringView kStyle(R"(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0; background: #f4f6f8; color: #1f2933;
  font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Liberation Sans", Arial, sans-serif; }
header.top { background: #1f2d3d; color: #fff; padding: 18px 28px; }
header.top h1 { margin: 0; font-size: 22px; font-weight: 600; }
header.top p { margin: 4px 0 0; color: #c9d3de; }
main { padding: 20px 28px 40px; }
.summary { display: flex; flex-wrap: wrap; gap: 12px; margin-bottom: 14px; }
.tile { background: #fff; border-radius: 8px; padding: 10px 18px; min-width: 130px;
  border-top: 4px solid #9aa5b1; box-shadow: 0 1px 2px rgba(0, 0, 0, .08); }
.tile .num { display: block; font-size: 28px; font-weight: 700; line-height: 1.15; }
.tile .label { color: #52606d; }
.tile.found { border-top-color: #2f9e44; }
.tile.missing { border-top-color: #d9342b; }
.tile.failed { border-top-color: #e8a317; }
.lost { border-radius: 8px; padding: 10px 18px; margin-bottom: 14px;
  background: #eef7f0; border: 1px solid #b7dfc0; }
.lost.some { background: #fff1f0; border-color: #f3b8b3; }
.lost p { margin: 0; font-weight: 600; }
.lost.some p { color: #a61b12; }
.lost ul { margin: 4px 0 0; padding-left: 22px; }
.legend { display: flex; flex-wrap: wrap; gap: 6px 22px; align-items: center;
  color: #52606d; font-size: 12.5px; margin: 0 0 10px; }
.legend span { display: inline-flex; align-items: center; gap: 6px; }
.swatch { display: inline-block; width: 8px; height: 14px; border-radius: 2px; }
table { width: 100%; border-collapse: separate; border-spacing: 0; background: #fff;
  border-radius: 8px; box-shadow: 0 1px 2px rgba(0, 0, 0, .08); }
thead th { position: sticky; top: 0; z-index: 1; background: #e4e8ed; color: #3e4c59;
  text-align: left; font-size: 12px; font-weight: 600; text-transform: uppercase;
  letter-spacing: .03em; padding: 8px 10px; }
td { padding: 9px 10px; border-top: 1px solid #e4e8ed; vertical-align: top; }
tr.partner > td:first-child { border-left: 4px solid #9aa5b1; }
tr[data-state="found"] > td:first-child { border-left-color: #2f9e44; }
tr[data-state="missing"] > td:first-child { border-left-color: #d9342b; }
tr[data-state="failed"] > td:first-child { border-left-color: #e8a317; }
tr.newly-lost > td { background: #fff1f0; }
td.status { width: 68px; }
td.history { width: 290px; }
.name { font-weight: 600; overflow-wrap: anywhere; }
.url { display: block; color: #52606d; font-size: 12.5px; overflow-wrap: anywhere;
  font-family: ui-monospace, "DejaVu Sans Mono", "Liberation Mono", monospace; }
.badge { display: inline-block; margin-left: 6px; padding: 0 8px; border-radius: 9px;
  background: #d9342b; color: #fff; font-size: 11.5px; font-weight: 600; vertical-align: 1px; }
.verdict { overflow-wrap: anywhere; }
.since { color: #a61b12; font-size: 12.5px; font-weight: 600; }
.when { color: #7b8794; font-size: 12px; }
.rendered { color: #52606d; font-size: 12px; font-style: italic; }
td.link { color: #3e4c59; font-size: 12.5px; overflow-wrap: anywhere; }
td.link .placing { color: #7b8794; }
td.link .changed, td.trade .changed { color: #9a5b00; }
td.trade, td.record { font-size: 12.5px; }
td.record .share { font-weight: 600; }
td.record .request { display: block; color: #7b8794; }
.agreement { color: #9a5b00; }
.agreement.ended { color: #7b8794; }
section.agreements ul { margin: 4px 0 0 18px; padding: 0; }
td.trade .balance { font-weight: 600; }
td.trade[data-balance="both"] .balance { color: #2f7d3b; }
td.trade[data-balance="only_mine"] .balance { color: #a61b12; }
td.trade[data-balance="only_theirs"] .balance { color: #9a5b00; }
td.trade .when { display: block; }
.tile.trade-both { border-top-color: #2f9e44; }
.tile.trade-only_mine { border-top-color: #d9342b; }
.tile.trade-only_theirs { border-top-color: #e8a317; }
.none { color: #9aa5b1; }
svg { display: block; }
@media print {
  body { background: #fff; font-size: 11px; }
  * { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  header.top { background: #fff; color: #000; padding: 0 0 8px; border-bottom: 2px solid #1f2d3d; }
  header.top p { color: #3e4c59; }
  main { padding: 12px 0 0; }
  .tile, table { box-shadow: none; border: 1px solid #d5dae0; }
  thead th { position: static; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; }
}
)");

// What a check's outcome looks like: the row's state, the strip's class and the summary tile.
enum class Outcome {
    // The values serve as array indexes. stripSvg counts into an array of three, so Found, Missing
    // and Failed must stay the first three; page counts into an array of four, so a new value
    // needs a larger array there.
    Found,
    Missing,
    Failed,
    NotChecked
};

// Tests checked before found, because an empty found has two possible causes: no check at all, or
// a check that came to no answer. Only the second one counts as Failed.
Outcome outcomeOf(const ReportPartner& partner)
{
    if (!partner.checked)
        return Outcome::NotChecked;
    if (!partner.found)
        return Outcome::Failed;
    return *partner.found ? Outcome::Found : Outcome::Missing;
}

// A kept check has been made by definition, so this overload does not return NotChecked. stripSvg
// relies on that when it uses the result as an index into three counters.
Outcome outcomeOf(const ReportCheck& check)
{
    if (!check.found)
        return Outcome::Failed;
    return *check.found ? Outcome::Found : Outcome::Missing;
}

// These words end up in class names and in the data-state attribute, so they are identifiers for
// the style sheet rather than text for the reader.
QLatin1StringView word(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Found:
        return "found"_L1;
    case Outcome::Missing:
        return "missing"_L1;
    case Outcome::Failed:
        return "failed"_L1;
    // Leaves the switch for the return below, which gives the function a result on every path,
    // even for a value outside the enumeration.
    case Outcome::NotChecked:
        break;
    }
    return "not-checked"_L1;
}

QString meaning(StatusCode code)
{
    return Status::meaningOf(code);
}

// Shown in the reader's local time; the machine-readable form beside it stays in UTC.
QString localTime(const QDateTime& when)
{
    if (!when.isValid())
        return u"unknown time"_s;
    return when.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

// The datetime attribute holds UTC and the visible text local time: at two hours ahead of UTC, a
// check shown as 14:30 carries T12:30:00Z. An invalid time gives the plain words "unknown time"
// without a time element, as there is no moment to put in the attribute. Both values go into one
// arg call, so neither is searched for place markers.
QString timeElement(const QDateTime& when)
{
    if (!when.isValid())
        return escape(localTime(when));
    return u"<time datetime=\"%1\">%2</time>"_s.arg(escape(when.toUTC().toString(Qt::ISODate)),
                                                    escape(localTime(when)));
}

QLatin1StringView colourOf(Light light)
{
    switch (light) {
    case Light::Green:
        return kGreen;
    case Light::Red:
        return kRed;
    case Light::Grey:
        break;
    }
    return kGrey;
}

// Gives the colour's name for the circle's class, so a light can be told by its class as well as
// by its fill. Whatever is neither green nor red is called grey, which fits the three colours
// colourOf returns.
QLatin1StringView colourName(QLatin1StringView colour)
{
    if (colour == kGreen)
        return "green"_L1;
    if (colour == kRed)
        return "red"_L1;
    return "grey"_L1;
}

// With a radius of 8 in a drawing 20 high, the circle leaves 2 units above and below. The centres
// 14 and 38 that lightsSvg passes cover 6 to 22 and 30 to 46, so the pair sits centred in the
// width of 52.
QString circle(int x, QLatin1StringView colour)
{
    return u"<circle class=\"light %1\" cx=\"%2\" cy=\"10\" r=\"8\" fill=\"%3\" "
           "stroke=\"#000\" stroke-opacity=\".18\"/>"_s.arg(colourName(colour))
                   .arg(x)
                   .arg(colour);
}

// The two lights of a verdict, or the words Bad URL, with the code's meaning for tooltips and
// screen readers.
QString lightsSvg(StatusCode code)
{
    const QString label = escape(meaning(code));
    QString svg = u"<svg class=\"lights\" width=\"52\" height=\"20\" viewBox=\"0 0 52 20\" "
                  "role=\"img\" aria-label=\"%1\"><title>%1</title>"_s.arg(label);
    // A code that Status does not know is looked up as NotChecked, so there is an entry to draw
    // from. The label above still comes from the code as it was given.
    const StatusInfo& info = Status::info(Status::isKnown(code) ? code : StatusCode::NotChecked);
    // A status with words of its own is drawn as a framed text instead of lights. Otherwise the
    // left light shows the minimum and the right one the preferred, the order the legend explains.
    if (!info.words.isEmpty()) {
        svg += u"<rect x=\"1\" y=\"1\" width=\"50\" height=\"18\" rx=\"4\" fill=\"#fff1f0\" "
               "stroke=\"%1\"/><text class=\"bad-url\" x=\"26\" y=\"14\" text-anchor=\"middle\" "
               "font-size=\"10\" font-weight=\"700\" fill=\"#a61b12\">%2</text>"_s.arg(kRed,
                                                                                       info.words);
    } else {
        svg += circle(14, colourOf(info.minimum)) + circle(38, colourOf(info.preferred));
    }
    return svg + u"</svg>"_s;
}

// NotChecked shares the amber of Failed only to complete the switch; the strip draws kept checks,
// and those have one of the other three outcomes.
QLatin1StringView stripColour(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Found:
        return kGreen;
    case Outcome::Missing:
        return kRed;
    case Outcome::Failed:
    case Outcome::NotChecked:
        break;
    }
    return kAmber;
}

// One bar per check, oldest on the left, the latest always at the right end so that the rows'
// strips line up by date; slots without a check are a short grey dash.
QString stripSvg(const QList<ReportCheck>& recent)
{
    constexpr int kStep = 9;
    constexpr int kBar = 7;
    // The last bar needs no gap after it, so one gap of kStep - kBar = 2 is taken off the full
    // width.
    constexpr int kWidth = kStripChecks * kStep - (kStep - kBar);
    // Only the newest kStripChecks entries are drawn. The list runs from oldest to latest, so
    // starting at first skips the oldest ones; a shorter list starts at 0 and is drawn whole.
    const qsizetype shown = std::min<qsizetype>(recent.size(), kStripChecks);
    const qsizetype first = recent.size() - shown;
    int counts[3] = {0, 0, 0};
    QString bars;
    for (qsizetype i = first; i < recent.size(); ++i) {
        const ReportCheck& check = recent[i];
        const Outcome outcome = outcomeOf(check);
        ++counts[int(outcome)];
        // The check's own reason is preferred as the more specific text, and the general meaning
        // of the code stands in when there is none.
        QString what = check.reason.isEmpty() ? meaning(check.code) : check.reason;
        if (outcome == Outcome::Failed)
            what = u"could not be checked: "_s + what;
        // Moves the bars to the right by the number of empty slots. With three checks they take
        // the slots kStripChecks - 3 to kStripChecks - 1, and the last bar starts at (kStripChecks
        // - 1) * 9 and ends 7 further on, exactly at kWidth.
        const int x = int(kStripChecks - shown + (i - first)) * kStep;
        // The tooltip is filled in by the last arg call, together with the colour. A reason that
        // holds something like "%1" is therefore kept as text and not taken for a place marker by
        // a later call.
        bars += u"<rect class=\"check %1\" x=\"%2\" y=\"0\" width=\"%3\" height=\"20\" rx=\"1.5\" "
                "fill=\"%4\"><title>%5</title></rect>"_s.arg(word(outcome))
                        .arg(x)
                        .arg(kBar)
                        .arg(stripColour(outcome),
                             escape(localTime(check.checked) + u": "_s + what));
    }
    QString slots;
    // Fills the slots left of the first bar, from 0 to kStripChecks - shown - 1. The loop does not
    // run when the strip is full.
    for (qsizetype i = 0; i < kStripChecks - shown; ++i) {
        const int x = int(i) * kStep;
        slots += u"<line x1=\"%1\" y1=\"10\" x2=\"%2\" y2=\"10\" stroke=\"#d5dae0\" "
                 "stroke-width=\"2\"/>"_s.arg(x)
                         .arg(x + kBar);
    }
    // The same words as the window's row tooltip.
    QString words = CheckTally{counts[int(Outcome::Found)], counts[int(Outcome::Missing)],
                               counts[int(Outcome::Failed)]}
                            .words();
    // Besides giving an empty strip a label, this guarantees at least one character for the
    // capital letter set next, as words[0] must not be used on an empty string.
    if (words.isEmpty())
        words = u"No checks kept"_s;
    words[0] = words[0].toUpper();
    const QString label = escape(words);
    return u"<svg class=\"strip\" width=\"%1\" height=\"20\" viewBox=\"0 0 %1 20\" role=\"img\" "
           "aria-label=\"%2\">"_s.arg(kWidth)
                   .arg(label)
            + slots + bars + u"</svg>"_s;
}

// The link report's line, and where the link stands among the page's outbound links when the
// line does not say so already (a hidden or nofollow link).
QString linkCell(const LinkReport& link, const QStringList& agreementDifferences)
{
    // The caller passes only a link whose report was made. The placing is compared with the
    // unescaped line, since escaping either one first could hide a match.
    const QString line = link.line();
    const QString placing = link.placing();
    QString html = u"<td class=\"link\">"_s + escape(line);
    if (!placing.isEmpty() && !line.contains(placing))
        html += u"<div class=\"placing\">"_s + escape(placing) + u"</div>"_s;
    if (!link.changes.isEmpty())
        html += u"<div class=\"changed\">"_s + escape(LinkChanges::line(link.changes))
                + u"</div>"_s;
    if (!agreementDifferences.isEmpty())
        html += u"<div class=\"agreement\">not as agreed: "_s
                + escape(agreementDifferences.join(u"; "_s)) + u"</div>"_s;
    return html + u"</td>"_s;
}

// How the trade stands: the latest check's balance in words, since when, the last known one when
// the latest could not tell, and the change the latest check made.
QString tradeCell(const ReportPartner& partner)
{
    // An unchecked partner gets a dash even if a balance is stored for it. The same two conditions
    // decide in page whether the column exists at all.
    if (!partner.checked || partner.balance.isEmpty())
        return u"<td class=\"trade none\">\u2014</td>"_s;
    QString html
            = u"<td class=\"trade\" data-balance=\"%1\"><span class=\"balance\">%2</span>"_s.arg(
                    escape(partner.balance), escape(TradeBalance::words(partner.balance)));
    // The start date belongs to the current balance, so it is shown only when that balance is
    // known. If it is not, or has no valid start, the last known balance is shown instead,
    // provided there is one; otherwise the cell holds the balance's words alone.
    if (TradeBalance::isKnown(partner.balance) && partner.balanceSince.isValid())
        html += u"<span class=\"when\">since "_s + timeElement(partner.balanceSince) + u"</span>"_s;
    else if (TradeBalance::isKnown(partner.knownBalance))
        html += u"<span class=\"when\">last known: "_s
                + escape(TradeBalance::words(partner.knownBalance)) + u"</span>"_s;
    if (!partner.balanceBefore.isEmpty())
        html += u"<div class=\"changed\">"_s
                + escape(LinkChanges::line(
                        {TradeBalance::change(partner.balanceBefore, partner.balance)}))
                + u"</div>"_s;
    return html + u"</td>"_s;
}

// The partner's record: the share of the last 90 days' checks that found the link, its losses,
// the longest time without it, and what came of each request for the link back.
QString recordCell(const ReportPartner& partner)
{
    // Without a share the whole cell is a dash, and losses and requests are left out too. The -1
    // lies outside the range of a percentage, so the attribute can tell "no share" from a share of
    // 0.
    if (!partner.record || !partner.record->recentShare())
        return u"<td class=\"record none\" data-share=\"-1\">\u2014</td>"_s;
    const PartnerRecord& record = *partner.record;
    const int share = *record.recentShare();
    // In "%1%" the second percent sign is plain text: no digit follows it, so arg leaves it alone,
    // and a share of 80 reads "80%". The 90 days are written out here and must be kept in step
    // with the period PartnerRecord counts.
    QString html = u"<td class=\"record\" data-share=\"%1\"><span class=\"share\">%1%</span> of "
                   u"%2 checks in 90 days<span class=\"request\">%3 lost, longest %4 days "
                   u"without</span>"_s.arg(share)
                           .arg(record.recentChecks())
                           .arg(record.losses())
                           .arg(record.longestMissingDays());
    // One line per request, dated by the local day it was made. The test is whether backAfter is
    // set and not how large it is, so a link that returned on the same day reads "back after 0
    // days".
    for (const PartnerRecord::Request& request : record.requests()) {
        const QString asked = request.asked.toLocalTime().date().toString(Qt::ISODate);
        html += u"<span class=\"request\">"_s
                + (request.backAfter
                           ? u"asked %1: back after %2 days"_s.arg(asked).arg(*request.backAfter)
                           : u"asked %1: not back"_s.arg(asked))
                + u"</span>"_s;
    }
    return html + u"</td>"_s;
}

// What to look at about agreements: those ending within a week or ended, and requests left
// unanswered; nothing when there is none.
QString agreementSection(const QList<const ReportPartner*>& partners)
{
    // Collected first, so that the section with its heading can be left out when no partner has
    // anything to show. A partner with both an agreement term and an unanswered request gets two
    // entries, the term first.
    QString items;
    for (const ReportPartner* partner : partners) {
        for (const QString& words : {partner->agreementTerm, partner->unanswered}) {
            if (!words.isEmpty())
                items += u"<li>"_s + escape(partner->name) + u": "_s + escape(words) + u"</li>"_s;
        }
    }
    if (items.isEmpty())
        return {};
    return u"<section class=\"agreements\" aria-label=\"Agreements\"><p>Agreements</p><ul>"_s
            + items + u"</ul></section>\n"_s;
}

// The cells must follow the order of the header in page: status, partner, verdict, link, trade,
// record, last checks. withTrade has to be the same for the header and for all rows, or the cells
// after the link would stand under the wrong heads.
QString row(const ReportPartner& partner, bool withTrade)
{
    const Outcome outcome = outcomeOf(partner);
    const QString name = escape(partner.name);
    QString html = u"<tr class=\"partner%1\" data-name=\"%2\" data-state=\"%3\">"_s.arg(
            partner.newlyLost ? u" newly-lost"_s : QString(), name, word(outcome));

    // For an unchecked partner the code field is ignored and NotChecked drawn instead, so a
    // leftover code cannot show up as a result. The verdict below makes the same choice.
    html += u"<td class=\"status\">"_s
            + lightsSvg(partner.checked ? partner.code : StatusCode::NotChecked) + u"</td>"_s;

    html += u"<td class=\"who\"><span class=\"name\">"_s + name + u"</span>"_s;
    if (partner.newlyLost)
        html += u"<span class=\"badge\">newly lost</span>"_s;
    html += u"<span class=\"url\">"_s + escape(partner.url) + u"</span></td>"_s;

    // The reason replaces the code's general meaning only for a checked partner; one left
    // unchecked gets the meaning of NotChecked even if a reason is set.
    const QString verdict = partner.checked && !partner.reason.isEmpty()
            ? partner.reason
            : meaning(partner.checked ? partner.code : StatusCode::NotChecked);
    html += u"<td class=\"verdict\"><div class=\"verdict-text\">"_s + escape(verdict) + u"</div>"_s;
    if (partner.checked && partner.rendered)
        html += u"<div class=\"rendered\">after the page's scripts ran</div>"_s;
    if (partner.lostSince.isValid())
        html += u"<div class=\"since\">missing since "_s + timeElement(partner.lostSince)
                + u"</div>"_s;
    if (!partner.asked.isEmpty())
        html += u"<div class=\"since\">"_s + escape(partner.asked) + u"</div>"_s;
    if (!partner.agreementTerm.isEmpty())
        html += u"<div class=\"agreement%1\">"_s.arg(partner.agreementEnded ? u" ended"_s
                                                                            : QString())
                + escape(partner.agreementTerm) + u"</div>"_s;
    if (!partner.unanswered.isEmpty())
        html += u"<div class=\"agreement\">"_s + escape(partner.unanswered) + u"</div>"_s;
    // The list ends with the latest check, so its last entry gives the time. The test for an empty
    // list must come first, because last() requires at least one element.
    if (partner.checked && !partner.recent.isEmpty())
        html += u"<div class=\"when\">checked "_s + timeElement(partner.recent.last().checked)
                + u"</div>"_s;
    html += u"</td>"_s;

    // A check can end without a link report, for which link.made is false; the dash keeps the
    // column filled in that case.
    if (partner.checked && partner.link.made)
        html += linkCell(partner.link, partner.agreementDifferences);
    else
        html += u"<td class=\"link none\">\u2014</td>"_s;
    if (withTrade)
        html += tradeCell(partner);
    html += recordCell(partner);

    // Drawn for unchecked partners as well, since earlier checks may be kept. An empty history
    // gives a strip of dashes labelled "No checks kept".
    html += u"<td class=\"history\">"_s + stripSvg(partner.recent) + u"</td></tr>\n"_s;
    return html;
}

// The label goes in as it is, without escape, so callers must pass fixed text or text already
// escaped. The id names the number itself, so it must be unique on the page.
QString tile(const char* id, QLatin1StringView kind, int count, const QString& label)
{
    return u"<div class=\"tile %1\"><span class=\"num\" id=\"%2\">%3</span>"
           "<span class=\"label\">%4</span></div>"_s.arg(kind, QLatin1StringView(id))
                   .arg(count)
                   .arg(label);
}

// The trades counted by balance, in the order of TradeBalance's words.
QString tradeTiles(const QList<const ReportPartner*>& partners)
{
    QString html = u"<section class=\"summary trades\" aria-label=\"Trades\">"_s;
    for (const QStringView balance : TradeBalance::kAll) {
        // Counts under the same condition that fills a trade cell, so a stored balance of an
        // unchecked partner is not counted. A balance nobody has still gets its tile, with 0.
        const auto count = std::count_if(partners.cbegin(), partners.cend(),
                                         [balance](const ReportPartner* partner) {
                                             return partner->checked && partner->balance == balance;
                                         });
        const QString id = u"balance-%1-count"_s.arg(balance);
        html += u"<div class=\"tile trade-%1\"><span class=\"num\" id=\"%2\">%3</span>"
                "<span class=\"label\">%4</span></div>"_s.arg(balance, id)
                        .arg(count)
                        .arg(escape(TradeBalance::words(balance)));
    }
    return html + u"</section>\n"_s;
}

// The colour is set by a style attribute, which the page's policy permits through 'unsafe-inline'
// for styles. The label is not escaped here; the callers pass fixed words.
QString swatch(QLatin1StringView colour, const QString& label)
{
    return u"<span><i class=\"swatch\" style=\"background:%1\"></i>%2</span>"_s.arg(colour, label);
}

} // namespace

// Replaces both kinds of quotes as well as the angle brackets and the ampersand, so the result
// fits element text and quoted attribute values alike. It reads the input once and does not look
// at its own output, but calling it on escaped text would turn "&amp;" into "&amp;amp;".
QString escape(QStringView text)
{
    QString out;
    // Leaves an eighth more room than the text has, 90 characters for 80, so that a few
    // replacements do not force a new allocation. It is only a hint; longer results still grow.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += "&amp;"_L1;
            break;
        case u'<':
            out += "&lt;"_L1;
            break;
        case u'>':
            out += "&gt;"_L1;
            break;
        case u'"':
            out += "&quot;"_L1;
            break;
        case u'\'':
            out += "&#39;"_L1;
            break;
        // HTML has no valid reference for the null character, so it becomes the replacement
        // character instead of taking the numeric form used below.
        case 0:
            out += QChar::ReplacementCharacter;
            break;
        case u'\t':
        case u'\n':
            out += c;
            break;
        // Other control characters become numeric references, for example 0x1b becomes "&#27;".
        // The halves of a surrogate pair pass through unchanged and in order, so characters
        // outside the basic plane stay whole.
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += u"&#%1;"_s.arg(c.unicode());
            else
                out += c;
        }
    }
    return out;
}

QByteArray page(const QList<ReportPartner>& partners, const QDateTime& generated)
{
    // Newly lost partners lead; the others keep the order given.
    QList<const ReportPartner*> order;
    // Holds pointers into partners, so reordering copies no partner and leaves the caller's list
    // as it was. The pointers stay valid because the list is not changed while the page is built.
    order.reserve(partners.size());
    for (const ReportPartner& partner : partners)
        order.append(&partner);
    // The stable form is needed to keep the given order inside both groups: A, B (lost), C, D
    // (lost) becomes B, D, A, C.
    std::stable_partition(order.begin(), order.end(),
                          [](const ReportPartner* partner) { return partner->newlyLost; });

    // One counter per Outcome, in the order of its values. Each partner adds to exactly one of
    // them, so the four add up to the number of partners.
    int counts[4] = {0, 0, 0, 0};
    int blocked = 0; // of the partners that could not be checked, those behind a wall
    QStringList lostNames;
    for (const ReportPartner* partner : order) {
        ++counts[int(outcomeOf(*partner))];
        if (outcomeOf(*partner) == Outcome::Failed && partner->blocked)
            ++blocked;
        if (partner->newlyLost)
            lostNames.append(partner->name);
    }

    QString html;
    html += u"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"_s;
    // The policy stands ahead of the style element because a policy given in a meta element does
    // not cover content that comes before it. escape turns its single quotes into references,
    // which the browser decodes again when it reads the attribute.
    html += u"<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">\n"_s.arg(
            escape(QString(kPolicy)));
    html += u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"referrer\" content=\"no-referrer\">\n"
            "<title>Quorvane link report</title>\n<style>"_s;
    // Added without escape, since browsers do not decode references inside a style element and the
    // quoted font names and selectors would break.
    html += kStyle;
    html += u"</style>\n</head>\n<body>\n"_s;

    html += u"<header class=\"top\"><h1>Quorvane link report</h1><p>Generated "_s
            + timeElement(generated)
            + u" \u00b7 %1 partner%2</p></header>\n<main>\n"_s.arg(partners.size())
                      .arg(partners.size() == 1 ? u""_s : u"s"_s);

    html += u"<section class=\"summary\" aria-label=\"Summary\">"_s;
    html += tile("found-count", "found"_L1, counts[int(Outcome::Found)], u"found"_s);
    html += tile("missing-count", "missing"_L1, counts[int(Outcome::Missing)], u"missing"_s);
    // Blocked partners are part of the Failed count and have a tile of their own, so they are
    // taken off here: with 5 failures, 2 of them blocked, the tiles show 3 and 2.
    html += tile("failed-count", "failed"_L1, counts[int(Outcome::Failed)] - blocked,
                 u"could not be checked"_s);
    html += tile("blocked-count", "failed"_L1, blocked, u"could not be checked: blocked"_s);
    html += tile("not-checked-count", "not-checked"_L1, counts[int(Outcome::NotChecked)],
                 u"not checked"_s);
    html += u"</section>\n"_s;
    // A single checked partner with a balance is enough to give the whole table the trade column;
    // partners without one then show a dash in it.
    const bool withTrade
            = std::any_of(order.cbegin(), order.cend(), [](const ReportPartner* partner) {
                  return partner->checked && !partner->balance.isEmpty();
              });
    if (withTrade)
        html += tradeTiles(order);

    // The class "some" switches the box from the green to the red look. The count is written even
    // when it is 0, so its id is present on every page.
    html += u"<section class=\"lost%1\"><p><span id=\"newly-lost-count\">%2</span> newly lost "
            "since the previous run</p>"_s.arg(lostNames.isEmpty() ? u""_s : u" some"_s)
                    .arg(lostNames.size());
    if (!lostNames.isEmpty()) {
        html += u"<ul class=\"lost-names\">"_s;
        for (const QString& name : lostNames)
            html += u"<li>"_s + escape(name) + u"</li>"_s;
        html += u"</ul>"_s;
    }
    html += u"</section>\n"_s;
    html += agreementSection(order);

    html += u"<div class=\"legend\"><span>Lights: left the minimum text, right the preferred "
            "code (grey: none agreed)</span>"_s
            + swatch(kGreen, u"found"_s) + swatch(kRed, u"missing"_s)
            + swatch(kAmber, u"could not be checked"_s)
            + u"<span>Bars: the last %1 checks, latest on the right</span></div>\n"_s.arg(
                    kStripChecks);

    html += u"<table class=\"partners\">\n<thead><tr><th>Status</th><th>Partner</th>"
            "<th>Verdict</th><th>Link</th>%1<th>Record</th><th>Last checks</th></tr></thead>\n"
            "<tbody>\n"_s.arg(withTrade ? u"<th>Trade</th>"_s : QString());
    for (const ReportPartner* partner : order)
        html += row(*partner, withTrade);
    // Spans the six columns of a table without trades. That is the right number here, as withTrade
    // is false for an empty list.
    if (order.isEmpty())
        html += u"<tr><td colspan=\"6\" class=\"none\">No partners in the table.</td></tr>\n"_s;
    html += u"</tbody>\n</table>\n</main>\n</body>\n</html>\n"_s;
    // The encoding must agree with the charset declared in the head.
    return html.toUtf8();
}

} // namespace Quorvane::HtmlReport
