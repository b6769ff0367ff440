#pragma once

#include "checker/fetch/FetchResult.h"
#include "checker/render/PageRenderer.h"
#include "checker/run/RunSteps.h"

#include <atomic>
#include <memory>

namespace Quorvane {

// Judges a partner's page as a search engine sees it when the page is built by scripts: where
// the page as sent cannot decide the verdict (it lacks the minimum text, the preferred code or
// the link, and holds a script), or for every page with scripts when the settings (or the
// partner's own mode, PartnerToCheck::render, which stands for them) say always,
// the page is loaded in headless Chromium (PageRenderer) and the document its scripts built is
// judged instead: the texts, the preferred code and the link report. The verdict says so
// (rendered, and a note of what the scripts changed); a render that fails or is cut at its
// limit leaves the verdict on the page as sent, and says why. Shared by the run and its
// judgements, which may outlive it: cancel() ends the renders under way and every later one.
class PageRendering
{
public:
    explicit PageRendering(const ClientSettings& client);

    PartnerVerdict judge(const PartnerToCheck& partner, const FetchResult& page) const;
    void cancel();

    // Whether the page as sent holds a script (a <script tag, in any case).
    static bool holdsScripts(const QByteArray& page);
    // Whether the rendered page could give another verdict than the page as sent.
    static bool mayChange(const PartnerToCheck& partner, const PartnerVerdict& sent);
    // What the scripts changed, from the verdicts on the page as sent and as rendered.
    static QString noteOf(const PartnerVerdict& sent, const PartnerVerdict& rendered);

private:
    bool wanted(const PartnerToCheck& partner, const PartnerVerdict& sent,
                const FetchResult& page) const;
    PartnerVerdict judgeRendered(const PartnerToCheck& partner, const FetchResult& page,
                                 const PartnerVerdict& sent, const RenderedPage& rendered) const;

    ClientSettings::Render mode_;
    PageRenderer renderer_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace Quorvane
