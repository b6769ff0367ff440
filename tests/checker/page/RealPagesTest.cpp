/*
 * Runs the check command in a test folder against pages from a loopback server and compares exit
 * codes, JSON lines and text output with the links put into those pages. Each test creates the
 * table first, then serves its pages and adds partners that point to them, and only then runs
 * check. A run's result stays in the fixture until the next run replaces it, so output has to be
 * read before checking again. The manual's pages supply varied real markup, while the small
 * handwritten ones pin down response headers, redirects and where the site to look for comes from.
 */
#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// HTML that nobody here wrote: libxml2's manual, as the libxml2-doc package installs it.
const QString kManual = u"/usr/share/doc/libxml2/html"_s;
const QString kSite = u"counterpart.localhost"_s;

// What is put into each real page, one of three ways in turn.
enum class Injected {
    Followed, // a nofollow link first, a followed one later
    Nofollow, // only links marked sponsored and nofollow
    Noindex   // a followed link on a page whose robots meta says noindex
};

// The tag is searched in a lowercased copy, whose offsets also fit the page because lowercasing
// keeps the length. Without the tag or its closing bracket the text goes in front of the page, so
// it is never lost.
QByteArray insertAfterTag(QByteArray page, const QByteArray& tag, const QByteArray& text)
{
    const qsizetype open = page.toLower().indexOf("<" + tag);
    const qsizetype close = open < 0 ? -1 : page.indexOf('>', open);
    return close < 0 ? text + page : page.insert(close + 1, text);
}

QByteArray injected(const QByteArray& page, Injected kind)
{
    QByteArray first = "<a rel=\"NoFollow\" href=\"http://www.counterpart.localhost/\">First</a>";
    // Scheme and host in mixed case and the &amp; in the anchor make the report normalise the
    // address and decode the text: the test expects "Counterpart & Co".
    QByteArray last = "<p>Thanks to <a href=\"HTTPS://Counterpart.Localhost/partners/\">"
                      "Counterpart &amp; Co</a></p>";
    QByteArray head;
    if (kind == Injected::Nofollow)
        last.replace("<a href", "<a rel=\"sponsored nofollow\" href");
    if (kind == Injected::Noindex)
        head = "<meta name=\"robots\" content=\"noindex\">";
    // For the kinds without a robots meta the head text is empty, and this step leaves the page as
    // it was.
    QByteArray result = insertAfterTag(page, "head", head);
    result = insertAfterTag(result, "body", first);
    // The last closing body tag is taken, so the second link follows the page's own content; a
    // page without one gets the link at its end.
    const qsizetype end = result.toLower().lastIndexOf("</body");
    return end < 0 ? result + last : result.insert(end, last);
}

class RealPages : public ::testing::Test
{
protected:
    QStringList manualPages() const
    {
        QStringList pages;
        QDirIterator it(kManual, {u"*.html"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            pages.append(it.next());
        // The directory iterator promises no order. Sorting ties each page to the same number, and
        // so to the same kind of injection, on every run.
        pages.sort();
        return pages;
    }

    int check(const QStringList& args)
    {
        last = CliRun::in(folder.path(), args);
        return last.exitCode;
    }

    QList<QJsonObject> jsonLines() const { return last.jsonLines(); }

    void add(const QString& name, const QByteArray& path, const QString& shortCheck,
             const QString& longCheck = {})
    {
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(server.partnerField(path)),
                             shortCheck, longCheck);
    }

    TestFolder folder;
    LoopbackHttpServer server;
    CliRun last;
};

} // namespace

TEST_F(RealPages, EveryManualPageGivesItsInjectedLinks)
{
    folder.createTable();
    const QStringList pages = manualPages();
    // Without this check a missing manual would leave both loops with nothing to do.
    ASSERT_GE(pages.size(), 50) << "libxml2-doc is not installed (scripts/install-deps)";
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QFile file(pages.at(i));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray path = "/page" + QByteArray::number(i);
        // The kinds take turns by page number: page 0 is Followed, 1 Nofollow, 2 Noindex, and page
        // 4 is Nofollow again as 4 % 3 = 1. The loop that reads the results repeats this sum.
        server.serve(path, LoopbackHttpServer::page(injected(file.readAll(), Injected(i % 3))));
        // The number is padded to three digits, as in "page 007", so that names sort in page
        // order; the results are matched to the pages by position.
        add(u"page %1"_s.arg(qlonglong(i), 3, 10, QChar(u'0')), path, u"Thanks to"_s);
    }
    EXPECT_EQ(check({u"check"_s, u"--format"_s, u"json"_s, u"--site"_s, kSite}), 0);
    const QList<QJsonObject> lines = jsonLines();
    ASSERT_EQ(lines.size(), pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages.at(i).toStdString());
        const QJsonObject link = lines.at(i)[u"link"_s].toObject();
        const auto kind = Injected(i % 3);
        EXPECT_EQ(link[u"count"_s].toInt(), 2);
        EXPECT_EQ(link[u"followed"_s].toBool(), kind != Injected::Nofollow);
        EXPECT_EQ(link[u"noindex"_s].toBool(), kind == Injected::Noindex);
        // A followed link is reported ahead of an earlier nofollow one. Only where both are
        // nofollow does the first link supply the anchor.
        EXPECT_EQ(link[u"anchor"_s].toString(),
                  kind == Injected::Nofollow ? u"First"_s : u"Counterpart & Co"_s);
        // The one rel value comes from the first link's "NoFollow"; the second link of such a page
        // carries two, so a size of 2 would mean the wrong link was reported.
        EXPECT_EQ(link[u"rel"_s].toArray().size(), kind == Injected::Nofollow ? 1 : 0);
        EXPECT_TRUE(link[u"canonical"_s].isNull());
    }
    // With --require-followed the nofollow and noindex pages count as not found.
    EXPECT_EQ(check({u"check"_s, u"--site"_s, kSite, u"--require-followed"_s}), 1);
    // This run leaves out the JSON format, so the output is text, and each of the three kinds must
    // show up in it.
    EXPECT_TRUE(last.out.contains("\tlink: nofollow\n"));
    EXPECT_TRUE(last.out.contains("\tlink: noindex\n"));
    EXPECT_TRUE(last.out.contains("\tlink: followed\n"));
}

TEST_F(RealPages, HeadersTheJudgementReadsAreKeptThroughRedirects)
{
    folder.createTable();
    // The bytes FC, DF and F6 are ü, ß and ö in ISO-8859-1. The literal is split after \xDF
    // because the "e" that follows is a hex digit and would be read as part of the escape.
    LoopbackHttpServer::Reply latin1 = LoopbackHttpServer::page(
            "<html><body>Gr\xFC\xDF"
            "e aus K\xF6ln <a href=\"/x\">home</a>"
            "<a href=\"http://counterpart.localhost/\">Partner</a></body></html>");
    // Two X-Robots-Tag lines: the crawler named in the first does not scope the second.
    latin1.headers = {"Content-Type: text/html; charset=ISO-8859-1",
                      "X-Robots-Tag: bingbot: nofollow", "X-Robots-Tag: noindex"};
    server.serve("/latin1", latin1);
    server.serve("/moved", LoopbackHttpServer::redirect(server.url("/latin1")));
    add(u"latin"_s, "/moved", u"Grüße aus Köln"_s,
        u"<a href=\"http://www.counterpart.localhost/\">Partner</a>"_s);
    EXPECT_EQ(check({u"check"_s, u"--format"_s, u"json"_s}), 0);
    const QJsonObject line = jsonLines().value(0);
    EXPECT_TRUE(line[u"min_found"_s].toBool());
    // The page's own "/x" link stays on the serving host and is not counted.
    EXPECT_EQ(line[u"link"_s][u"count"_s].toInt(), 1);
    EXPECT_TRUE(line[u"link"_s][u"noindex"_s].toBool());
    EXPECT_EQ(check({u"check"_s, u"--require-followed"_s}), 1);
}

TEST_F(RealPages, LongTxtNamesTheSiteWhenThePartnerCodeHasNoLink)
{
    folder.createTable();
    server.serve("/p", LoopbackHttpServer::page("<html><body>Partner text here</body></html>"));
    add(u"p"_s, "/p", u"Partner text"_s);
    EXPECT_EQ(check({u"check"_s}), 0);
    EXPECT_EQ(last.out, "p\t7\tminimum text found\n"); // no site to look for: no column
    QFile longTxt(QDir(folder.path()).filePath(u"long.txt"_s));
    ASSERT_TRUE(longTxt.open(QIODevice::WriteOnly));
    longTxt.write("<a href=\"http://www.Default.example/\">Default</a>\r\n");
    // Closing writes out the buffered text before the next check reads the folder.
    longTxt.close();
    EXPECT_EQ(check({u"check"_s, u"--format"_s, u"json"_s}), 0);
    const QJsonObject link = jsonLines().value(0)[u"link"_s].toObject();
    // With a site now known, the link object is reported even though the page has no link to it.
    EXPECT_EQ(link[u"count"_s].toInt(), 0);
    EXPECT_FALSE(link[u"followed"_s].toBool());
    EXPECT_EQ(check({u"check"_s, u"--require-followed"_s}), 1);
    EXPECT_EQ(last.out, "p\t7\tminimum text found\tlink: none\n");
}
