/*
 * Checks the step that shows a page in Chromium, from its command line to its end. The
 * ChromiumFlags tests compute flags and proxy rules without starting anything. The PageRenderer
 * tests run a render that is cancelled, one that reaches its time limit and one whose program does
 * not exist, then look at the outcome and at the processes left. Those that start a browser point
 * TMPDIR at their own folder first, because the processes are counted by the profile path on their
 * command lines.
 */
#include "checker/render/PageRenderer.h"
#include "RenderFixture.h"
#include "checker/render/ChromiumFlags.h"
#include "checker/render/RenderGroups.h"
#include "fixtures/LoopbackHttpServer.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QUrl>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

// The browser engine itself: what it is told, and that it never outlives its render.
namespace {

// Chromium refuses to start its sandbox as root, so the sandbox is given up in that case and kept
// for other users.
ClientSettings rendering()
{
    ClientSettings client;
    client.renderWithoutSandbox = ::geteuid() == 0;
    return client;
}

TEST(ChromiumFlags, OnlyThePageHostResolvesAndEveryOtherHostGoesToTheClosedPort)
{
    ChromiumFlags::Page page;
    page.address = QUrl(u"http://partner.example:8080/links.html"_s);
    page.profile = u"/tmp/profile"_s;
    page.closedPort = 4321;
    ClientSettings client;
    client.userAgent = u"Agent/1"_s;
    const QStringList flags = ChromiumFlags::arguments(page, client);

    // The exclusion names the bare host: the page's port 8080 must not appear in it.
    EXPECT_TRUE(
            flags.contains(u"--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE partner.example"_s));
    EXPECT_TRUE(flags.contains(u"--user-agent=Agent/1"_s));
    EXPECT_TRUE(flags.contains(u"--user-data-dir=/tmp/profile"_s));
    for (const QString& quiet : {u"--disable-background-networking"_s, u"--no-first-run"_s,
                                 u"--disable-component-update"_s, u"--disable-sync"_s,
                                 u"--metrics-recording-only"_s, u"--disable-default-apps"_s})
        EXPECT_TRUE(flags.contains(quiet)) << quiet.toStdString();
    // The settings are left at their default here, so the sandbox may not be switched off unasked.
    EXPECT_FALSE(flags.contains(u"--no-sandbox"_s));
    // The script is the second barrier beside the resolver rule: the page's host gets the rule
    // passed in, here DIRECT, and other hosts get the closed port on loopback.
    EXPECT_EQ(ChromiumFlags::proxyScript(u"partner.example"_s, u"DIRECT"_s, 4321),
              u"function FindProxyForURL(url, host) { return host == \"partner.example\" ? "
              u"\"DIRECT\" : \"PROXY 127.0.0.1:4321\"; }"_s);
}

TEST(ChromiumFlags, ThePageHostGoesThroughTheProxyTheSettingsName)
{
    ClientSettings client;
    client.proxy = ClientSettings::Proxy::Given;
    const QUrl page(u"http://partner.example/"_s);
    client.proxyUrl = u"http://127.0.0.1:3128"_s;
    EXPECT_EQ(ChromiumFlags::proxyRule(page, client), u"PROXY 127.0.0.1:3128"_s);
    client.proxyUrl = u"socks5h://127.0.0.1:1080"_s;
    // The scheme picks the keyword: http becomes PROXY, and socks5h becomes SOCKS5.
    EXPECT_EQ(ChromiumFlags::proxyRule(page, client), u"SOCKS5 127.0.0.1:1080"_s);
    client.proxyUser = u"me"_s;
    // A user name alone is enough to make the settings a fault, which is told as text; empty text
    // would mean no fault.
    EXPECT_FALSE(ChromiumFlags::clientFault(client).isEmpty());
}

TEST(PageRenderer, ACancelledRenderEndsItsBrowserWithItsWholeGroup)
{
    if (!RenderFixture::chromiumInstalled())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps)";
    TestFolder folder;
    // The environment belongs to the whole process, so it is set before the render thread starts
    // and restored after that thread is joined.
    qputenv("TMPDIR", folder.path().toUtf8());
    LoopbackHttpServer server;
    server.serve(
            "/busy.html",
            LoopbackHttpServer::page("<html><body><script>for (;;) {}</script></body></html>"));
    const PageRenderer renderer(rendering());
    std::atomic<bool> cancelled = false;
    // The render thread writes this, so it may be read only after join(). It is declared before
    // the thread, like the flag and the renderer, because the thread refers to all three.
    RenderedPage rendered;
    std::thread render([&] {
        rendered = renderer.render(QUrl(QString::fromUtf8(server.url("/busy.html"))), cancelled);
    });
    // The browser has the page once the server saw its request; then the run ends.
    for (int i = 0; i < 600 && server.pageRequestCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop above waits at most 600 times 50 ms, which is 30 s. The check must stay an EXPECT:
    // an ASSERT would return before join(), and destroying a thread that is still joinable ends
    // the whole test program.
    EXPECT_EQ(RenderGroups::running(), 1U);
    cancelled = true;
    render.join();
    qunsetenv("TMPDIR");

    EXPECT_EQ(rendered.outcome, RenderedPage::Outcome::Cancelled);
    EXPECT_EQ(RenderGroups::running(), 0U);
    EXPECT_EQ(RenderFixture::browsersRunningIn(folder.path()), 0);
}

// A browser that never writes its document and leaves a helper of its own behind.
constexpr char kStuckBrowser[] = "#!/bin/sh\n"
                                 "if [ \"$1\" != helper ]; then \"$0\" helper \"$@\" & fi\n"
                                 "while :; do sleep 1; done\n";

// The script starts itself a second time with helper as its first argument, which also stops it
// from doing so again. The helper gets the original arguments too, so it carries the profile path
// and is counted like the browser. Ending just the process that was started would leave a count of
// 1.
TEST(PageRenderer, ABrowserStillBusyAtTheLimitIsKilledWithEveryProcessItStarted)
{
    TestFolder folder;
    qputenv("TMPDIR", folder.path().toUtf8());
    const QString program = folder.path() + u"/stuck-browser"_s;
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(kStuckBrowser);
    // Closing writes out the buffered text and lets the file be run: Linux refuses to execute a
    // file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ClientSettings client = rendering();
    client.renderProgram = program;
    client.renderLimit = std::chrono::milliseconds(1000);
    const std::atomic<bool> cancelled = false;

    const RenderedPage rendered
            = PageRenderer(client).render(QUrl(u"http://127.0.0.1:9/"_s), cancelled);
    qunsetenv("TMPDIR");

    EXPECT_EQ(rendered.outcome, RenderedPage::Outcome::CutAtLimit);
    // The limit of 1000 ms is told in seconds.
    EXPECT_EQ(rendered.failure, u"the page's scripts were still running after 1 s"_s);
    EXPECT_EQ(RenderFixture::browsersRunningIn(folder.path()), 0);
}

TEST(PageRenderer, AMissingBrowserIsSaidAndNothingStarts)
{
    ClientSettings client = rendering();
    client.renderProgram = u"/nonexistent/chromium"_s;
    const PageRenderer renderer(client);
    const std::atomic<bool> cancelled = false;
    const RenderedPage rendered = renderer.render(QUrl(u"http://127.0.0.1:9/"_s), cancelled);
    EXPECT_EQ(rendered.outcome, RenderedPage::Outcome::Failed);
    // The failure names the program as configured, so a wrong path in the settings can be
    // recognized.
    EXPECT_EQ(rendered.failure, u"/nonexistent/chromium cannot be run"_s);
}

} // namespace
