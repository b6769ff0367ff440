#include "FileWatch.h"
#include "HostilePartners.h"
#include "HostileRun.h"
#include "fixtures/SilentPeer.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <iostream>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace HostilePartners;

namespace {

class HostileServers : public ::testing::Test
{
protected:
    void SetUp() override { folder.createTable(); }

    // Runs the check over the partners and measures how far the peak resident memory rose.
    HostileRun check(const QList<Partner>& partners, const FetchLimits& limits)
    {
        add(folder.path(), server, partners);
        HostileRun run(folder.path(), limits);
        const qint64 peakBefore = HostileRun::peakResidentBytes();
        run.execute();
        peakGrowth = HostileRun::peakResidentBytes() - peakBefore;
        std::cout << "  peak resident memory grew by " << peakGrowth / kMiB << " MiB\n";
        return run;
    }

    // The run ended normally with one verdict per partner, each as expected.
    static void expectVerdicts(const HostileRun& run, const QList<Partner>& partners)
    {
        EXPECT_TRUE(run.ended());
        EXPECT_FALSE(run.failed());
        ASSERT_EQ(run.verdicts().size(), partners.size());
        ASSERT_EQ(run.lines().size(), partners.size());
        for (qsizetype i = 0; i < partners.size(); ++i) {
            const Partner& partner = partners.at(i);
            const PartnerVerdict& verdict = run.verdicts().at(i);
            const QJsonObject& line = run.lines().at(i);
            SCOPED_TRACE(partner.path.toStdString());
            std::cout << "  " << nameOf(i, partner).toStdString() << ": code "
                      << Status::toInt(verdict.code) << ", \"" << verdict.error.toStdString()
                      << "\", after " << run.times().at(i).count() << " ms\n";
            EXPECT_EQ(verdict.name, nameOf(i, partner));
            EXPECT_EQ(Status::toInt(verdict.code), partner.code);
            EXPECT_EQ(verdict.error, partner.reason);
            EXPECT_EQ(line[u"name"_s].toString(), verdict.name);
            EXPECT_EQ(line[u"status"_s].toInt(), partner.code);
            EXPECT_EQ(line[u"error"_s].toString(), partner.reason);
        }
    }

    TestFolder folder;
    LoopbackHttpServer server;
    qint64 peakGrowth = 0;
};

TEST_F(HostileServers, EveryPartnerEndsWithACodeAndTheRunGoesOn)
{
    QFile passwd(u"/etc/passwd"_s);
    ASSERT_TRUE(passwd.open(QIODevice::ReadOnly));
    const QByteArray passwdLine = passwd.readLine().trimmed();
    ASSERT_FALSE(passwdLine.isEmpty());
    QTemporaryFile secret;
    ASSERT_TRUE(secret.open());
    secret.write("a local secret that must never become a page");
    secret.close();
    FileWatch secretWatch(secret.fileName());
    const QByteArray port = QByteArray::number(server.port());
    const QList<Partner> partners = {
            {"/good-first", LoopbackHttpServer::page(kLinkPage), kLinkText, 7},
            {"/endless", LoopbackHttpServer::endless(QByteArray(64 * 1024, 'e')), kLinkText, 6,
             u"page too large"_s},
            // Nothing asks for compressed pages, so the bomb is judged as the 250 kB sent, unopened.
            {"/gzip-bomb", gzipBomb(256 * kMiB), kLinkText, 6, {}},
            {"/redirect-loop", LoopbackHttpServer::redirect(server.url("/redirect-loop")),
             kLinkText, 6, u"too many redirects"_s},
            // Each minimum text is what the page would hold had the file been read.
            {"/to-passwd", LoopbackHttpServer::redirect("file:///etc/passwd"),
             QString::fromUtf8(passwdLine), 6, refused()},
            {"/to-secret",
             LoopbackHttpServer::redirect("file://" + QFile::encodeName(secret.fileName())),
             u"a local secret"_s, 6, refused()},
            {"/to-ftp", LoopbackHttpServer::redirect("ftp://127.0.0.1:" + port + "/page"),
             kLinkText, 6, refused()},
            {"/to-unknown", LoopbackHttpServer::redirect("qvx://127.0.0.1:" + port + "/page"),
             kLinkText, 6, refused()},
            // libcurl takes an answer without a proper status line for HTTP/0.9, which it refuses;
            // the reason says what the answer lacked.
            {"/bad-status-line", raw("HTTP/1.0 abc\r\nContent-Type: text/html\r\n\r\n" + kLinkPage),
             kLinkText, 6, u"not an HTTP answer (no status line)"_s},
            {"/not-http", raw("Partner of Me Example\r\n\r\n" + kLinkPage), kLinkText, 6,
             u"not an HTTP answer (no status line)"_s},
            // A connection cut in the middle of an answer may be the network's fault: asked again.
            {"/headers-then-close", raw("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n"),
             kLinkText, 6, u"response headers cut short after 3 tries"_s},
            {"/body-then-close", raw("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + kLinkPage),
             kLinkText, 6, u"Transferred a partial file after 3 tries"_s},
            {"/broken-chunks",
             raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + kLinkPage
                 + "\r\n0\r\n\r\n"),
             kLinkText, 6, u"Failure when receiving data from the peer"_s},
            {"/bad-utf8-and-nul", oddBytes(false), kLinkText, 7},
            // A NUL byte ends the text a page is searched in.
            {"/nul-first", oddBytes(true), kLinkText, 6, {}},
            {"/one-long-line", oneLine(7 * kMiB), kLinkText, 7},
            {"/header-flood", headerFlood(10000), kLinkText, 7},
            // One header line beyond what libcurl takes.
            {"/endless-header-line", longHeaderLine(512 * 1024), kLinkText, 6,
             u"response header too large"_s},
            // libcurl refuses a header block this large on its own; the reason says why.
            {"/header-deluge", headerFlood(100000), kLinkText, 6, u"response header too large"_s},
            {"/good-last", LoopbackHttpServer::page(kLinkPage), kLinkText, 7},
    };

    // Limits far beyond what any of these servers takes, so no reason depends on the machine's
    // speed: the servers that are slow on purpose are in the next test.
    const HostileRun run = check(
            partners, {.maxPageBytes = 8 * kMiB, .silenceTimeout = 60s, .totalTimeout = 90s});

    expectVerdicts(run, partners);
    EXPECT_FALSE(run.output().contains(passwdLine));
    EXPECT_FALSE(run.output().contains("a local secret"));
    EXPECT_FALSE(secretWatch.touched());
    // A body kept growing past the limit, or a bomb inflated, would take gigabytes here.
    EXPECT_LT(peakGrowth, 512 * kMiB);
}

// Each slow server is far from the other limit: the silent one and the head sent a byte every 5 s
// meet the 2 s silence long before the 8 s total; the body sent a byte every 100 ms never falls
// silent for 2 s and meets the total. One try each, so that how many retries fit in the total
// time does not depend on the machine's speed.
TEST_F(HostileServers, SlowServersAreGivenUpByTheLimitTheyBreak)
{
    const QList<Partner> partners = {
            {"/good-first", LoopbackHttpServer::page(kLinkPage), kLinkText, 7},
            {"/silent", silent(), kLinkText, 6, u"timed out after 2 s without data"_s},
            {"/byte-every-5s", trickled(kLinkPage, 5s), kLinkText, 6,
             u"timed out after 2 s without data"_s},
            {"/never-finishes", neverFinishing(100ms), kLinkText, 6, u"timed out after 8 s"_s},
            {"/good-last", LoopbackHttpServer::page(kLinkPage), kLinkText, 7},
    };

    const HostileRun run = check(
            partners, {.maxPageBytes = kMiB, .silenceTimeout = 2s, .totalTimeout = 8s, .tries = 1});

    expectVerdicts(run, partners);
}

// A peer that takes the connection and then says nothing, not even its part of the TLS handshake,
// is as silent as a server that never answers a request: given up after the 1 s silence, long
// before the 20 s total.
TEST_F(HostileServers, APeerSilentInTheTlsHandshakeMeetsTheSilenceLimit)
{
    const SilentPeer peer;
    ASSERT_NE(peer.port(), 0);
    const QList<Partner> partners
            = {{"/good-first", LoopbackHttpServer::page(kLinkPage), kLinkText, 7}};
    add(folder.path(), server, partners);
    TableSql::addPartner(folder.path(), u"99 silent handshake"_s,
                         QString::fromUtf8(peer.url("https")), kLinkText);
    HostileRun run(folder.path(),
                   {.maxPageBytes = kMiB, .silenceTimeout = 1s, .totalTimeout = 20s, .tries = 1});
    run.execute();
    ASSERT_EQ(run.verdicts().size(), 2);
    EXPECT_EQ(Status::toInt(run.verdicts().at(0).code), 7);
    EXPECT_EQ(Status::toInt(run.verdicts().at(1).code), 6);
    EXPECT_EQ(run.verdicts().at(1).error, u"timed out after 1 s without data"_s);
}

TEST_F(HostileServers, DefaultLimitsRefuseAPageOver64MiBAndTakeA50MBLine)
{
    const FetchLimits limits;
    ASSERT_EQ(limits.maxPageBytes, 64 * kMiB);
    Reply oneOver = LoopbackHttpServer::page({});
    oneOver.filler = QByteArray(kMiB, 'o');
    oneOver.fillerRepeats = 64;
    oneOver.trailer = "!";
    Reply atTheLimit = LoopbackHttpServer::page(kLinkPage);
    atTheLimit.filler = oneOver.filler;
    atTheLimit.fillerRepeats = 63;
    atTheLimit.trailer = QByteArray(kMiB - kLinkPage.size(), 'o');
    const QList<Partner> partners = {
            {"/good-first", LoopbackHttpServer::page(kLinkPage), kLinkText, 7},
            {"/endless", LoopbackHttpServer::endless(QByteArray(64 * 1024, 'e')), kLinkText, 6,
             u"page too large"_s},
            {"/one-byte-over", oneOver, kLinkText, 6, u"page too large"_s},
            {"/at-the-limit", atTheLimit, kLinkText, 7},
            {"/fifty-mb-line", oneLine(50 * kMiB), kLinkText, 7},
            {"/good-last", LoopbackHttpServer::page(kLinkPage), kLinkText, 7},
    };

    const HostileRun run = check(partners, limits);

    expectVerdicts(run, partners);
    // Up to eight pages of 64 MiB may be held at once, each in a buffer that grew by doubling.
    EXPECT_LT(peakGrowth, 1536 * kMiB);
}

// libcurl reports the answer's head a whole line at a time, but silence is measured by the bytes
// the connection receives: a head trickled a byte every 300 ms, with no line complete within the
// 1 s silence limit, is never silent, and meets the overall limit. Either way it is a failed
// fetch (tried once, as above).
TEST_F(HostileServers, AHeadDrippedFasterThanTheSilenceLimitMeetsTheTotalLimit)
{
    const QList<Partner> partners = {
            {"/slow-header", trickled(kLinkPage, 300ms), kLinkText, 6, u"timed out after 3 s"_s},
    };

    const HostileRun run = check(
            partners, {.maxPageBytes = kMiB, .silenceTimeout = 1s, .totalTimeout = 3s, .tries = 1});

    expectVerdicts(run, partners);
}

} // namespace
