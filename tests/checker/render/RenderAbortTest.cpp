#include "RenderFixture.h"
#include "checker/render/RenderGroups.h"
#include "checker/run/CheckRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "support/TestFolder.h"
#include "support/Waits.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

// A run that is aborted while a browser renders one of its pages: the browser goes at once, not
// at its limit.
namespace {

// One partner, and an abort asked for as soon as the browser has asked for its page.
class AbortedSteps : public RunSteps
{
public:
    AbortedSteps(PartnerToCheck partner, const LoopbackHttpServer& server)
        : partner_(std::move(partner))
        , server_(server)
    {
    }

    void begin(bool) override { }
    std::optional<PartnerToCheck> nextPartner(bool, bool first) override
    {
        return first ? std::optional(partner_) : std::nullopt;
    }
    QStringList upcomingUrls(int, int) override { return {}; }
    void settle(QList<PartnerVerdict>& verdicts) override { settled += verdicts.size(); }
    void end(bool) override { }
    void reportError(const QString& message) override { errors.append(message); }
    bool abortRequested() const override
    {
        const QList<QByteArray> requests = server_.requests();
        // The check's own fetch, then the browser's.
        return std::count_if(requests.begin(), requests.end(),
                             [](const QByteArray& request) {
                                 return request.startsWith("GET /busy.html ");
                             })
                >= 2;
    }

    qsizetype settled = 0;
    QStringList errors;

private:
    PartnerToCheck partner_;
    const LoopbackHttpServer& server_;
};

TEST(RenderedRun, AnAbortEndsTheBrowserUnderWayInsteadOfWaitingForItsLimit)
{
    if (!RenderFixture::chromiumInstalled())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps)";
    TestFolder folder;
    qputenv("TMPDIR", folder.path().toUtf8());
    LoopbackHttpServer server;
    server.serve(
            "/busy.html",
            LoopbackHttpServer::page("<html><body><script>for (;;) {}</script></body></html>"));
    PartnerToCheck partner;
    partner.name = u"busy"_s;
    partner.row = 0;
    partner.url = QString::fromUtf8(server.url("/busy.html"));
    partner.shortCheck = u"Me Example"_s;
    AbortedSteps steps(partner, server);
    FetchLimits limits;
    // Only the abort can end this render within the test's time.
    limits.client.renderLimit = ClientSettings::kMaxRenderLimit;
    limits.client.renderWithoutSandbox = ::geteuid() == 0;

    CheckRun(steps, false, 1, limits).execute();

    EXPECT_EQ(steps.settled, 0); // the partner keeps code 0, like those the run did not reach
    EXPECT_TRUE(steps.errors.isEmpty()) << steps.errors.join(u"; "_s).toStdString();
    // The judgement the run left behind ends with its browser, long before the limit.
    QV_TRY_COMPARE(RenderGroups::running(), 0U, 60000);
    QV_TRY_COMPARE(RenderFixture::browsersRunningIn(folder.path()), 0, 60000);
    JudgePool::waitForLeftJudgements();
    qunsetenv("TMPDIR");
}

} // namespace
