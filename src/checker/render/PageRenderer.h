#pragma once

#include "checker/render/RenderedPage.h"
#include "store/settings/ClientSettings.h"

#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>

namespace Quorvane {

// Loads one page in headless Chromium, lets its scripts run and hands back the document they
// built. Bounded: at most kAtOnce renders run at once in the program (the others wait for a
// turn), each in a fresh profile folder that is removed after it, and each ends within the
// settings' render limit: at the limit, when the caller cancels, and at the program's exit the
// browser is killed with its whole process group (RenderGroups). The browser runs with its
// sandbox; as root, where Chromium's sandbox cannot start, it renders only when the settings
// allow it without, and says so otherwise. A render may be asked from any thread; it blocks
// that thread until it ends.
class PageRenderer
{
public:
    static constexpr int kAtOnce = 2;
    // Longest document taken from the browser; a larger one is a failed render.
    static constexpr qsizetype kMaxDocumentBytes = 64 * 1024 * 1024;

    explicit PageRenderer(ClientSettings client);

    // Why no page can be rendered here (no browser, a sandbox that cannot run, settings the
    // browser cannot be given), or empty when pages can be.
    QString unavailable() const;
    RenderedPage render(const QUrl& address, const std::atomic<bool>& cancelled) const;
    // The browser the settings name, else chromium on the PATH; empty when there is none.
    QString program() const;
    // How long the page's scripts get before the document is written out as it stands: most of
    // the limit, leaving the browser time to write it out.
    std::chrono::milliseconds settleTime() const;

private:
    bool waitForTurn(const std::atomic<bool>& cancelled) const;
    RenderedPage run(const QUrl& address, const std::atomic<bool>& cancelled) const;

    ClientSettings client_;
};

} // namespace Quorvane
