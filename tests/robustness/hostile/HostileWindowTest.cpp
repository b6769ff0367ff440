/*
 * Runs the program's window against a loopback server that gives each partner a different answer,
 * from plain good pages to silence, endless data, broken framing and redirects to other schemes.
 * The partner list is both input and expectation: it is added through the fixture, one click
 * starts the run, and each row's image index and tooltip are then compared with the entry at the
 * same position. A good page stands first and last, so the run has to get through the bad answers
 * in between and still find a text afterwards.
 */
#include "HostilePartners.h"
#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlButton.h"

#include <QLabel>
#include <QTest>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace HostilePartners;

namespace {

class HostileServersInTheWindow : public FormFixture
{
protected:
    LoopbackHttpServer server;
};

// The window's run, with the limits it always uses, over partners whose servers misbehave
// without keeping it long: the silent one holds it for the ten seconds of silence allowed, three
// times, with the pauses of 1 s and 2 s between its tries.
TEST_F(HostileServersInTheWindow, CheckAllEndsWithDoneAndACodeForEveryPartner)
{
    // The ftp and qvx targets carry the test server's own port, so something does listen there;
    // the expected reason is refused(), not a failed connection.
    const QByteArray port = QByteArray::number(server.port());
    // Each entry gives path, answer, text to look for, expected code and expected tooltip. Those
    // with code 7 expect no tooltip; /gzip-bomb expects none either, although its code is 6.
    const QList<Partner> partners = {
            {"/good-first", LoopbackHttpServer::page(kLinkPage), kLinkText, 7},
            {"/silent", silent(), kLinkText, 6,
             u"timed out after 10 s without data after 3 tries"_s},
            {"/endless", LoopbackHttpServer::endless(QByteArray(64 * 1024, 'e')), kLinkText, 6,
             u"page too large"_s},
            {"/gzip-bomb", gzipBomb(64 * kMiB), kLinkText, 6, {}},
            {"/redirect-loop", LoopbackHttpServer::redirect(server.url("/redirect-loop")),
             kLinkText, 6, u"too many redirects"_s},
            {"/to-passwd", LoopbackHttpServer::redirect("file:///etc/passwd"), u"root:"_s, 6,
             refused()},
            {"/to-ftp", LoopbackHttpServer::redirect("ftp://127.0.0.1:" + port + "/page"),
             kLinkText, 6, refused()},
            {"/to-unknown", LoopbackHttpServer::redirect("qvx://127.0.0.1:" + port + "/page"),
             kLinkText, 6, refused()},
            {"/bad-status-line", raw("HTTP/1.0 abc\r\n\r\n" + kLinkPage), kLinkText, 6,
             u"not an HTTP answer (no status line)"_s},
            {"/headers-then-close", raw("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n"),
             kLinkText, 6, u"response headers cut short after 3 tries"_s},
            {"/broken-chunks",
             raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + kLinkPage
                 + "\r\n0\r\n\r\n"),
             kLinkText, 6, u"Failure when receiving data from the peer"_s},
            {"/bad-utf8-and-nul", oddBytes(false), kLinkText, 7},
            {"/header-flood", headerFlood(10000), kLinkText, 7},
            {"/good-last", LoopbackHttpServer::page(kLinkPage), kLinkText, 7},
    };
    add(folder.path(), server, partners);
    start();

    QTest::mouseClick(child<HtmlButton>(u"HTMLButton18"_s), Qt::LeftButton);
    QLabel* status = child<QLabel>(u"Label14"_s);
    // The silent partner alone takes 3 x 10 s + 1 s + 2 s = 33 s, well inside the 120 s given
    // here.
    QV_TRY_COMPARE(status->text(), u"Done"_s, 120000);

    // Asserted, not just expected: with a longer list, partners.at(row) below would read past the
    // end.
    ASSERT_EQ(list()->count(), partners.size());
    for (int row = 0; row < list()->count(); ++row) {
        SCOPED_TRACE(partners.at(row).path.toStdString());
        EXPECT_EQ(list()->imageIndex(row), partners.at(row).code);
        EXPECT_EQ(list()->item(row)->toolTip(), partners.at(row).reason);
    }
    EXPECT_FALSE(form->isRunActive());
    EXPECT_TRUE(child<HtmlButton>(u"HTMLButton18"_s)->isEnabled());
    EXPECT_TRUE(shown.isEmpty());
}

} // namespace
