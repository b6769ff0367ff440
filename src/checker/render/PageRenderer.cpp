/*
 * Runs one browser process per page and collects the document from its standard output. render()
 * first asks unavailable(), then waits for one of the program-wide turns; run() starts the browser
 * with its own folder and closed port, polls it in short steps and turns the way it ended into an
 * outcome. Scope guards and destructors undo these steps on the way out, so the order in which the
 * locals are declared matters.
 */
#include "checker/render/PageRenderer.h"

#include "checker/render/ChromiumFlags.h"
#include "checker/render/ClosedPort.h"
#include "checker/render/RenderGroups.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <semaphore>
#include <sys/prctl.h>
#include <unistd.h>

namespace Quorvane {

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {
// One semaphore for the whole program, shared by every PageRenderer, so kAtOnce counts across
// instances and threads.
std::counting_semaphore<PageRenderer::kAtOnce>& turns()
{
    static std::counting_semaphore<PageRenderer::kAtOnce> turns(PageRenderer::kAtOnce);
    return turns;
}

constexpr milliseconds kStep{50};
constexpr int kStartWaitMs = 10000;
constexpr int kEndWaitMs = 5000;

RenderedPage outcome(RenderedPage::Outcome kind, QString why, QByteArray document = {})
{
    return {kind, std::move(document), std::move(why)};
}

// The browser's own page for a load that failed (a refused connection, a name that did not
// resolve) is a document too; it is not the partner's.
bool isErrorPage(const QByteArray& document)
{
    return document.contains("id=\"main-frame-error\"") || document.contains("class=\"neterror\"");
}

// The browser finds no display and keeps nothing outside its profile folder.
QProcessEnvironment environmentIn(const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"HOME"_s, folder);
    environment.insert(u"XDG_CONFIG_HOME"_s, folder + u"/config"_s);
    environment.insert(u"XDG_CACHE_HOME"_s, folder + u"/cache"_s);
    return environment;
}
} // namespace

PageRenderer::PageRenderer(ClientSettings client)
    : client_(std::move(client))
{
}

QString PageRenderer::program() const
{
    // A program named in the settings that cannot be executed gives an empty path; there is no
    // falling back to chromium on the PATH.
    if (!client_.renderProgram.isEmpty()) {
        const QFileInfo given(client_.renderProgram);
        return given.isExecutable() ? given.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(u"chromium"_s);
}

milliseconds PageRenderer::settleTime() const
{
    // Multiplied before dividing, since 3 / 4 alone would be 0 in whole numbers: a limit of 20000
    // ms gives 15000 ms.
    return client_.renderLimit * 3 / 4;
}

QString PageRenderer::unavailable() const
{
    if (program().isEmpty()) {
        return client_.renderProgram.isEmpty() ? u"Chromium is not installed"_s
                                               : u"%1 cannot be run"_s.arg(client_.renderProgram);
    }
    if (::geteuid() == 0 && !client_.renderWithoutSandbox)
        return u"Chromium's sandbox cannot run as root (render_without_sandbox=true in "
               u"quorvane.ini lets it run without)"_s;
    return ChromiumFlags::clientFault(client_);
}

RenderedPage PageRenderer::render(const QUrl& address, const std::atomic<bool>& cancelled) const
{
    if (const QString why = unavailable(); !why.isEmpty())
        return outcome(RenderedPage::Outcome::Failed, why);
    if (!waitForTurn(cancelled))
        return outcome(RenderedPage::Outcome::Cancelled, u"the check ended"_s);
    // Set up only once a turn is held, so a cancelled wait does not give back a turn it never
    // took.
    const auto release = qScopeGuard([] { turns().release(); });
    return run(address, cancelled);
}

bool PageRenderer::waitForTurn(const std::atomic<bool>& cancelled) const
{
    // A free turn is taken without a look at cancelled; the loop in run() then notices it.
    while (!turns().try_acquire_for(kStep)) {
        if (cancelled)
            return false;
    }
    return true;
}

RenderedPage PageRenderer::run(const QUrl& address, const std::atomic<bool>& cancelled) const
{
    // Declared before the browser, so destroyed after it: the folder and the port outlast the
    // process that uses them.
    const QTemporaryDir folder(QDir::tempPath() + u"/quorvane-render-XXXXXX"_s);
    const ClosedPort closed;
    if (!folder.isValid() || closed.port() == 0)
        return outcome(RenderedPage::Outcome::Failed, u"no folder or port for the browser"_s);
    ChromiumFlags::Page page;
    page.address = address;
    page.profile = folder.filePath(u"profile"_s);
    page.closedPort = closed.port();
    page.settle = settleTime();
    // Only reached as root when the settings allow it (see unavailable()).
    page.withoutSandbox = ::geteuid() == 0 && client_.renderWithoutSandbox;

    QProcess browser;
    browser.setProcessEnvironment(environmentIn(folder.path()));
    browser.setStandardErrorFile(QProcess::nullDevice());
    // A session of its own, so that its group holds every helper it starts; and should the
    // thread that started it end first (the program killed), the browser goes too.
    browser.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    browser.start(program(), ChromiumFlags::arguments(page, client_));
    if (!browser.waitForStarted(kStartWaitMs))
        return outcome(RenderedPage::Outcome::Failed,
                       u"Chromium did not start: %1"_s.arg(browser.errorString()));
    // waitForStarted() returns after the child has called setsid() and started the program, so the
    // process id is also its group id.
    const auto group = pid_t(browser.processId());
    // Declared before the guard below, so the group stays registered until it has been killed and
    // the browser waited for.
    const RenderGroups::Member member(group);
    // The helpers a finished browser left behind go with it, whatever became of the render.
    const auto ended = qScopeGuard([&] {
        RenderGroups::kill(group);
        browser.waitForFinished(kEndWaitMs);
    });

    // Time spent starting is not counted; the limit and the unsettled mark are both measured from
    // here.
    const auto started = steady_clock::now();
    const auto deadline = started + client_.renderLimit;
    QByteArray document;
    // Each wait also lets QProcess take in output, so the pipe cannot stay full and stall the
    // browser.
    while (!browser.waitForFinished(int(kStep.count()))) {
        document += browser.readAllStandardOutput();
        if (cancelled)
            return outcome(RenderedPage::Outcome::Cancelled, u"the check ended"_s);
        if (steady_clock::now() >= deadline)
            return outcome(RenderedPage::Outcome::CutAtLimit,
                           u"the page's scripts were still running after %1 s"_s.arg(
                                   double(client_.renderLimit.count()) / 1000));
        if (document.size() > kMaxDocumentBytes)
            return outcome(RenderedPage::Outcome::Failed,
                           u"the rendered page is larger than %1 MiB"_s.arg(kMaxDocumentBytes
                                                                            / (1024 * 1024)));
    }
    document += browser.readAllStandardOutput();
    // A crash or an error code discards the document, even one that looks whole.
    if (browser.exitStatus() != QProcess::NormalExit || browser.exitCode() != 0)
        return outcome(RenderedPage::Outcome::Failed, u"Chromium ended with an error"_s);
    if (document.trimmed().isEmpty() || isErrorPage(document))
        return outcome(RenderedPage::Outcome::Failed, u"Chromium could not load the page"_s);
    RenderedPage rendered = outcome(RenderedPage::Outcome::Rendered, {}, std::move(document));
    // The browser writes the document out at the settle time, whether or not the page is done.
    rendered.unsettled = steady_clock::now() - started >= settleTime();
    // With a settle time of 15 s, a browser that ended after 6 s leaves unsettled false, and one
    // that ended after 15.2 s sets it.
    return rendered;
}

} // namespace Quorvane
