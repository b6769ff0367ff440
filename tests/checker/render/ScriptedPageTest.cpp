/*
 * Runs the tool's check against pages on a loopback server and reads the verdict it prints as
 * JSON. Each test stores the settings, serves a page, adds one partner that points to it and then
 * calls checkOne(); the order matters, since the check reads all of this when it starts. The tests
 * cover links that scripts write or remove, scripts that do not end, other hosts, and the cases
 * where no browser may start. Some go on to read the history or the report, which must say whether
 * a verdict came from a rendered page.
 */
#include "RenderFixture.h"
#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/history/PartnerRenderModes.h"
#include "store/settings/Settings.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "support/HistoryText.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QJsonArray>
#include <QSettings>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

// The tool's check on pages built by scripts: where the page as sent lacks the link, the page a
// browser shows is judged, and the verdict says so. Every page is on loopback; the browser may
// reach nothing but the partner's own host.
namespace {
// The minimum text is also the text of the preferred link, so a page with the whole link satisfies
// both, and a page without it neither.
const QString kMinimum = u"Me Example"_s;
const QString kPreferred = u"<a href=\"http://127.0.0.1:9/\">Me Example</a>"_s;
// This form is for a JSON string: each quote keeps a backslash in the bytes sent, and the
// browser's JSON parser takes it away again.
const QByteArray kLink = "<a href=\\\"http://127.0.0.1:9/\\\">Me Example</a>";
// The same link as a script writes it, built of parts so that the page as sent holds neither
// the minimum text nor the link.
const QByteArray kLinkExpression = "'<a href=\"http://127.0.0.1' + ':9/\">Me Ex' + 'ample</a>'";

QByteArray pageWith(const QByteArray& body)
{
    return "<!DOCTYPE html><html><head><title>Partners</title></head><body><p>Our partners:</p>"
            + body + "</body></html>";
}

// Each test gets a fresh object, and so a folder, a table and a server of its own. The class
// derives from plain Test so that it can serve TEST_F directly and also be combined with a
// parameter type further down.
class ScriptedPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp leaves out the test body as well. TearDown still runs, and unsetting a
        // variable that was not set does no harm.
        if (!RenderFixture::chromiumInstalled())
            GTEST_SKIP() << "chromium is not installed (scripts/install-deps): nothing renders";
        folder.createTable();
        // The browsers' profiles go to this test's own folder, where they can be counted.
        qputenv("TMPDIR", folder.path().toUtf8());
        // Tests that need another mode or limit call setRender again, which overwrites these
        // values.
        setRender(u"auto"_s);
    }

    void TearDown() override { qunsetenv("TMPDIR"); }

    void setRender(const QString& mode, double limitSeconds = 20)
    {
        // The values are sure to be in the file once this object is destroyed at the end of the
        // function, which is before the check reads them.
        QSettings ini(Settings::path(folder.path()), QSettings::IniFormat);
        ini.setValue(u"client/render"_s, mode);
        ini.setValue(u"client/render_limit"_s, limitSeconds);
        // The tests run as root in their namespace, where Chromium's sandbox cannot start.
        if (::geteuid() == 0)
            ini.setValue(u"client/render_without_sandbox"_s, true);
    }

    void add(const QByteArray& address)
    {
        // The partner's name is fixed, and the tests of a partner's own mode use it to find this
        // entry again.
        TableSql::addPartner(folder.path(), u"scripted"_s, QString::fromUtf8(address), kMinimum,
                             kPreferred);
    }

    QJsonObject checkOne()
    {
        const CliRun run = CliRun::in(folder.path(), {u"check"_s, u"--format"_s, u"json"_s});
        // This is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        // With no line printed, value(0) gives an empty object instead of reading past the end,
        // and the error output shows why.
        EXPECT_EQ(run.jsonLines().size(), 1) << run.err.toStdString();
        return run.jsonLines().value(0);
    }

    TestFolder folder;
    LoopbackHttpServer server;
};

struct WrittenLink {
    const char* name;
    QByteArray page;
};

// The parameter comes from WithParamInterface, since TestWithParam would bring in a second Test
// base beside the one of ScriptedPage.
class LinkWrittenByScripts : public ScriptedPage, public ::testing::WithParamInterface<WrittenLink>
{ };

TEST_P(LinkWrittenByScripts, IsFoundAfterThePageScriptsRanAndTheVerdictSaysSo)
{
    server.serve("/partners.html", LoopbackHttpServer::page(GetParam().page));
    // Served for each of the pages, though just the one that fetches its link as JSON asks for it.
    server.serve("/links.json", LoopbackHttpServer::page("{\"html\": \"" + kLink + "\"}"));
    add(server.url("/partners.html"));

    const QJsonObject verdict = checkOne();
    EXPECT_TRUE(verdict[u"rendered"_s].toBool());
    // The page as sent holds neither text, because the script joins the pieces at run time, so
    // both can be found only in what the browser shows.
    EXPECT_TRUE(verdict[u"min_found"_s].toBool());
    EXPECT_TRUE(verdict[u"pref_found"_s].toBool());
    EXPECT_EQ(verdict[u"status"_s].toInt(), 2)
            << verdict[u"status_text"_s].toString().toStdString();
    // The script's source is still in the rendered page, but it must not be counted as a second
    // link.
    EXPECT_EQ(verdict[u"link"_s].toObject()[u"count"_s].toInt(), 1);
    EXPECT_TRUE(
            verdict[u"render_note"_s].toString().contains(u"found after the page's scripts ran"_s));
    EXPECT_TRUE(
            verdict[u"render_note"_s].toString().contains(u"link written by the page's scripts"_s));
    // The verdict is out, so the browser and its helpers have to be gone by now.
    EXPECT_EQ(RenderFixture::browsersRunningIn(folder.path()), 0);
}

// The three pages write the link at different moments: while the page is being parsed, 3000 ms
// later from a timer, and when a request to the same server is answered. The timer does not hold
// back the page's load event, so a render that stopped at loading would miss that link. All three
// fit well within the 20 s that SetUp allows.
INSTANTIATE_TEST_SUITE_P(
        Ways, LinkWrittenByScripts,
        ::testing::Values(
                WrittenLink{"DocumentWrite",
                            pageWith("<script>document.write(" + kLinkExpression + ");</script>")},
                WrittenLink{"InsertedAfterATimer",
                            pageWith("<div id=\"box\"></div><script>setTimeout(function () {"
                                     " document.getElementById('box').innerHTML = "
                                     + kLinkExpression + "; }, 3000);</script>")},
                WrittenLink{"FetchedAsJsonFromTheSameServer",
                            pageWith("<div id=\"box\"></div><script>fetch('/links.json')"
                                     ".then(function (r) { return r.json(); })"
                                     ".then(function (j) { document.getElementById('box')"
                                     ".innerHTML = j.html; });</script>")}),
        [](const ::testing::TestParamInfo<WrittenLink>& row) { return row.param.name; });

TEST_F(ScriptedPage, TheHistorySaysWhichVerdictCameFromARenderedPage)
{
    // The first page needs its script to show the link, and the second holds the link as sent. In
    // auto mode the second check therefore passes without a browser, which gives one history entry
    // of each kind.
    server.serveInTurn(
            "/partners.html",
            {LoopbackHttpServer::page(
                     pageWith("<script>document.write(" + kLinkExpression + ");</script>")),
             LoopbackHttpServer::page(pageWith("<a href=\"http://127.0.0.1:9/\">Me Example</a>"))});
    add(server.url("/partners.html"));
    EXPECT_TRUE(checkOne()[u"rendered"_s].toBool());
    EXPECT_FALSE(checkOne()[u"rendered"_s].toBool());

    const CliRun json = CliRun::in(folder.path(), {u"history"_s, u"--format"_s, u"json"_s});
    ASSERT_EQ(json.jsonLines().size(), 2) << json.err.toStdString();
    // The history lists the older check first, so index 0 is the rendered one.
    EXPECT_TRUE(json.jsonLines().at(0)[u"rendered"_s].toBool());
    EXPECT_FALSE(json.jsonLines().at(1)[u"rendered"_s].toBool());
    const QList<QByteArray> text
            = HistoryText::checkLines(CliRun::in(folder.path(), {u"history"_s}).out);
    ASSERT_EQ(text.size(), 2);
    EXPECT_TRUE(text.at(0).contains("(after the page's scripts ran)"));
    // The entry judged as sent carries no remark about scripts at all, not even a denial.
    EXPECT_FALSE(text.at(1).contains("scripts"));
}

TEST_F(ScriptedPage, TheReportSaysTheLatestVerdictCameFromARenderedPage)
{
    server.serve("/partners.html",
                 LoopbackHttpServer::page(
                         pageWith("<script>document.write(" + kLinkExpression + ");</script>")));
    add(server.url("/partners.html"));
    EXPECT_TRUE(checkOne()[u"rendered"_s].toBool());

    const QString file = folder.path() + u"/report.html"_s;
    const CliRun report = CliRun::in(folder.path(), {u"report"_s, file});
    // The report file is read next, so a failed command stops the test here, with its error output
    // shown.
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    QFile page(file);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("<div class=\"rendered\">after the page's scripts ran"));
}

TEST_F(ScriptedPage, ALinkThatThePageScriptsRemoveIsMissingAndSaidToBeRemoved)
{
    // In auto mode this page would pass as sent and no browser would start, so the removal would
    // go unnoticed.
    setRender(u"always"_s);
    server.serve("/partners.html",
                 LoopbackHttpServer::page(pageWith(
                         "<div id=\"box\"><a href=\"http://127.0.0.1:9/\">Me Example</a></div>"
                         "<script>document.getElementById('box').remove();</script>")));
    add(server.url("/partners.html"));

    const QJsonObject verdict = checkOne();
    EXPECT_TRUE(verdict[u"rendered"_s].toBool());
    // The rendered page decides, although the page as sent held the link.
    EXPECT_FALSE(verdict[u"min_found"_s].toBool());
    EXPECT_EQ(verdict[u"link"_s].toObject()[u"count"_s].toInt(), 0);
    const QString note = verdict[u"render_note"_s].toString();
    EXPECT_TRUE(note.contains(u"removed by the page's scripts"_s)) << note.toStdString();
    EXPECT_TRUE(note.contains(u"link removed by the page's scripts"_s)) << note.toStdString();
}

TEST_F(ScriptedPage, APageWhoseScriptsNeverEndIsCutAtTheLimitWithItsWholeProcessGroup)
{
    // The shorter limit keeps the test quick; the note checked below repeats it as 2 s.
    setRender(u"auto"_s, 2);
    server.serve("/partners.html",
                 LoopbackHttpServer::page(pageWith("<script>for (;;) {}</script>")));
    add(server.url("/partners.html"));

    const QJsonObject verdict = checkOne();
    // The browser did run, but the verdict falls back to the page as sent. The flag tells what was
    // judged, not whether a render was tried, and the note gives the reason.
    EXPECT_FALSE(verdict[u"rendered"_s].toBool());
    EXPECT_FALSE(verdict[u"min_found"_s].toBool());
    const QString note = verdict[u"render_note"_s].toString();
    EXPECT_TRUE(note.contains(u"still running after 2 s"_s)) << note.toStdString();
    EXPECT_TRUE(note.contains(u"judged as the server sent it"_s)) << note.toStdString();
    EXPECT_EQ(RenderFixture::browsersRunningIn(folder.path()), 0);
    // The profile folder went with the browser.
    EXPECT_TRUE(QDir(folder.path()).entryList({u"quorvane-render-*"_s}, QDir::Dirs).isEmpty());
}

TEST_F(ScriptedPage, AScriptFromASecondHostIsNeverAskedFor)
{
    // A second server, so that a request for the script would show up in a count of its own.
    LoopbackHttpServer second;
    second.serve("/links.js", LoopbackHttpServer::page("document.write(" + kLinkExpression + ");"));
    // The partner's host is localhost, the script's 127.0.0.1: the same machine, another host.
    server.serve("/partners.html",
                 LoopbackHttpServer::page(
                         pageWith("<script src=\"" + second.url("/links.js") + "\"></script>")));
    add(server.partnerField("/partners.html"));

    const QJsonObject verdict = checkOne();
    // The render itself succeeds: a script that cannot be loaded leaves the page without its link
    // but does not make the render fail.
    EXPECT_TRUE(verdict[u"rendered"_s].toBool());
    EXPECT_FALSE(verdict[u"min_found"_s].toBool());
    // Had the script arrived, the link would have been written, so the zero here explains the
    // missing link above.
    EXPECT_EQ(second.requestCount(), 0);
    // The check's fetch and the browser's.
    const QList<QByteArray> requests = server.requests();
    // Requests are counted by path, so one for anything else on this host would not disturb the
    // result.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const QByteArray& request) {
                                return request.startsWith("GET /partners.html ");
                            }),
              2);
}

// The last field is the expected min_found. It differs between rows because a page can go
// unrendered whether or not it holds the text.
struct UnrenderedCase {
    const char* name;
    QString mode;
    QByteArray page;
    bool found;
};

class PageNotRendered : public ScriptedPage, public ::testing::WithParamInterface<UnrenderedCase>
{ };

TEST_P(PageNotRendered, IsJudgedAsSentWithoutStartingABrowser)
{
    setRender(GetParam().mode);
    server.serve("/partners.html", LoopbackHttpServer::page(GetParam().page));
    add(server.url("/partners.html"));

    const QJsonObject verdict = checkOne();
    EXPECT_FALSE(verdict[u"rendered"_s].toBool());
    EXPECT_EQ(verdict[u"min_found"_s].toBool(), GetParam().found);
    // The key has to be present with a null value, as isNull() is false for a missing key. A
    // render that was tried and failed leaves a note instead.
    EXPECT_TRUE(verdict[u"render_note"_s].isNull());
    // The browser would have asked for the page a second time.
    EXPECT_EQ(server.pageRequestCount(), 1);
}

// Each row has its own reason for not rendering. In the first the script would write the link, but
// the mode forbids the browser, so the text stays missing. In the second the page has a script but
// already passes, so auto has nothing to gain. In the third even always starts nothing, because a
// page without scripts would look the same afterwards.
INSTANTIATE_TEST_SUITE_P(
        Cases, PageNotRendered,
        ::testing::Values(UnrenderedCase{"RenderingOff", u"never"_s,
                                         pageWith("<script>document.write(" + kLinkExpression
                                                  + ");</script>"),
                                         false},
                          UnrenderedCase{"PassingAsSent", u"auto"_s,
                                         pageWith("<a href=\"http://127.0.0.1:9/\">Me Example</a>"
                                                  "<script>var x = 1;</script>"),
                                         true},
                          UnrenderedCase{"WithoutScripts", u"always"_s,
                                         pageWith("<p>no link here</p>"), false}),
        [](const ::testing::TestParamInfo<UnrenderedCase>& row) { return row.param.name; });

// The two modes of a row contradict each other, so the result shows which of them was followed.
struct PartnerMode {
    const char* name;
    QString settings;
    QString partner;
    bool rendered;
};

class PartnerOwnMode : public ScriptedPage, public ::testing::WithParamInterface<PartnerMode>
{ };

TEST_P(PartnerOwnMode, StandsForTheSettingsMode)
{
    setRender(GetParam().settings);
    server.serve("/partners.html",
                 LoopbackHttpServer::page(
                         pageWith("<script>document.write(" + kLinkExpression + ");</script>")));
    add(server.url("/partners.html"));
    SqlConnection connection(TableFile::existingPath(folder.path()));
    // The mode is stored in the partner table and not in the ini file, so the partner has to be
    // added first. The name must be the one that add() uses.
    PartnerRenderModes(connection).set({u"scripted"_s, 0}, GetParam().partner);

    const QJsonObject verdict = checkOne();
    EXPECT_EQ(verdict[u"rendered"_s].toBool(), GetParam().rendered);
    // The link exists only after the script ran, so the text is found exactly when the page was
    // rendered.
    EXPECT_EQ(verdict[u"min_found"_s].toBool(), GetParam().rendered);
}

// Both directions are needed: one row shows that a partner can turn rendering on, the other that
// it can turn it off.
INSTANTIATE_TEST_SUITE_P(Modes, PartnerOwnMode,
                         ::testing::Values(PartnerMode{"RenderedWhereTheSettingsSayNever",
                                                       u"never"_s, u"always"_s, true},
                                           PartnerMode{"NotRenderedWhereTheSettingsSayAlways",
                                                       u"always"_s, u"never"_s, false}),
                         [](const ::testing::TestParamInfo<PartnerMode>& row) {
                             return row.param.name;
                         });

TEST_F(ScriptedPage, AsRootWithoutLeaveToDropTheSandboxNothingRendersAndTheVerdictSaysWhy)
{
    // For other users the sandbox can start, so the refusal tested here would not happen.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: Chromium's sandbox can run here";
    // As root, SetUp has just stored true for this key, so it is overwritten here, after SetUp and
    // before the check.
    QSettings(Settings::path(folder.path()), QSettings::IniFormat)
            .setValue(u"client/render_without_sandbox"_s, false);
    server.serve("/partners.html",
                 LoopbackHttpServer::page(
                         pageWith("<script>document.write(" + kLinkExpression + ");</script>")));
    add(server.url("/partners.html"));

    const QJsonObject verdict = checkOne();
    EXPECT_FALSE(verdict[u"rendered"_s].toBool());
    EXPECT_TRUE(verdict[u"render_note"_s].toString().contains(u"sandbox"_s));
    // The one request is the check's own fetch; a browser would have made a second.
    EXPECT_EQ(server.pageRequestCount(), 1);
}

} // namespace
