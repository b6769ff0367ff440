/*
 * Judges a page as the server sent it and, where scripts could change the outcome, judges it again
 * on the document a browser built. judge() passes the first verdict through wanted(), which
 * decides whether the renderer is started, and that verdict stays the answer whenever no finished
 * render replaces it. Both judgements go through CheckRun::judge(), so noteOf() can compare them
 * field by field. The cancel flag is the one state that changes after construction.
 */
#include "checker/run/PageRendering.h"

#include "checker/fetch/PartnerAddress.h"
#include "checker/run/CheckRun.h"

#include <QUrl>
#include <cstring>
#include <strings.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
bool found(const PartnerVerdict& verdict)
{
    return verdict.shortFound || verdict.longFound;
}

bool linked(const PartnerVerdict& verdict)
{
    // A count means something only once the link report was made.
    return verdict.link.made && verdict.link.count > 0;
}

// In seconds without trailing zeros: 2500 ms gives "2.5", 3000 ms gives "3".
QString seconds(std::chrono::milliseconds time)
{
    return QString::number(double(time.count()) / 1000);
}
} // namespace

PageRendering::PageRendering(const ClientSettings& client)
    : mode_(client.render)
    , renderer_(client)
{
}

// Nothing sets the flag back, so an object once cancelled hands it, already set, to each later
// render.
void PageRendering::cancel()
{
    *cancelled_ = true;
}

bool PageRendering::holdsScripts(const QByteArray& page)
{
    static constexpr char kTag[] = "<script";
    constexpr qsizetype kLength = sizeof kTag - 1;
    // The length test keeps the comparison inside the page: of 10 bytes, a '<' at 3 is still
    // compared, while one at 4 ends the search, as no later one could fit the 7 characters.
    for (qsizetype at = page.indexOf('<'); at >= 0 && at + kLength <= page.size();
         at = page.indexOf('<', at + 1)) {
        if (::strncasecmp(page.constData() + at, kTag, kLength) == 0)
            return true;
    }
    return false;
}

bool PageRendering::mayChange(const PartnerToCheck& partner, const PartnerVerdict& sent)
{
    // A missing preferred code counts only when the partner has one of its own.
    const bool wantsCode = !partner.longCheck.trimmed().isEmpty();
    return !sent.shortFound || (wantsCode && !sent.longFound)
            || (sent.link.made && sent.link.count == 0);
}

// Text and link are told apart, so both may appear: a page that gains its text and its first link
// gives "found after the page's scripts ran; link written by the page's scripts". Empty when the
// text was found both times and nothing told here changed.
QString PageRendering::noteOf(const PartnerVerdict& sent, const PartnerVerdict& rendered)
{
    QStringList said;
    if (found(rendered) && !found(sent))
        said.append(u"found after the page's scripts ran"_s);
    else if (!found(rendered) && found(sent))
        said.append(u"removed by the page's scripts"_s);
    else if (!found(rendered))
        said.append(u"not found after the page's scripts ran either"_s);
    else if (rendered.longFound && !sent.longFound)
        said.append(u"preferred code found after the page's scripts ran"_s);
    if (linked(rendered) && !linked(sent))
        said.append(u"link written by the page's scripts"_s);
    else if (!linked(rendered) && linked(sent))
        said.append(u"link removed by the page's scripts"_s);
    return said.join(u"; "_s);
}

bool PageRendering::wanted(const PartnerToCheck& partner, const PartnerVerdict& sent,
                           const FetchResult& page) const
{
    // The partner's own mode stands for the settings'.
    const ClientSettings::Render mode = ClientSettings::renderOf(partner.render).value_or(mode_);
    // A page that could not be fetched or judged has nothing a browser would show otherwise.
    if (mode == ClientSettings::Render::Never || !page.ok || page.body.size() < kMinimumPageLength
        || !sent.error.isEmpty())
        return false;
    if (!holdsScripts(page.body))
        return false;
    // Always skips only this last question: the length, error and script tests above hold for it
    // too.
    return mode == ClientSettings::Render::Always || mayChange(partner, sent);
}

PartnerVerdict PageRendering::judge(const PartnerToCheck& partner, const FetchResult& page) const
{
    // Judged first in any case: it decides whether to render and is what a failed render falls
    // back on.
    PartnerVerdict sent = CheckRun::judge(partner, page);
    if (!wanted(partner, sent, page))
        return sent;
    const QByteArray address = page.address.isEmpty() ? partnerAddress(partner.url) : page.address;
    const RenderedPage rendered
            = renderer_.render(QUrl(QString::fromUtf8(address), QUrl::StrictMode), *cancelled_);
    switch (rendered.outcome) {
    case RenderedPage::Outcome::Rendered:
        return judgeRendered(partner, page, sent, rendered);
    case RenderedPage::Outcome::CutAtLimit:
        sent.renderNote = rendered.failure + u": judged as the server sent it"_s;
        break;
    // No note: the verdict goes back just as the sent page gave it.
    case RenderedPage::Outcome::Cancelled:
        break;
    case RenderedPage::Outcome::Failed:
        sent.renderNote = u"not rendered: "_s + rendered.failure;
        break;
    }
    return sent;
}

PartnerVerdict PageRendering::judgeRendered(const PartnerToCheck& partner, const FetchResult& page,
                                            const PartnerVerdict& sent,
                                            const RenderedPage& rendered) const
{
    // Copied so that the rest of the fetch result stays as it was and only the body and its type
    // differ.
    FetchResult shown = page;
    shown.body = rendered.document;
    // The browser writes its document out in UTF-8, whatever the page declared.
    shown.contentType = "text/html; charset=utf-8";
    PartnerVerdict verdict = CheckRun::judge(partner, shown);
    verdict.rendered = true;
    verdict.renderNote = noteOf(sent, verdict);
    if (rendered.unsettled) {
        // Added after noteOf(), whose assignment would overwrite it; the separator is left out
        // when there is no earlier note.
        verdict.renderNote += (verdict.renderNote.isEmpty() ? u""_s : u"; "_s)
                + u"judged as the scripts left it after %1 s"_s.arg(
                        seconds(renderer_.settleTime()));
    }
    return verdict;
}

} // namespace Quorvane
