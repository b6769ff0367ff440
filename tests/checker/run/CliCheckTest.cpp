#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "support/HistoryText.h"
#include "support/Immutable.h"
#include "support/QtPrinters.h"
#include "support/TableLock.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"
#include "text/StatusCode.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kLinkPage
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";

class CliCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        server.serve("/found", LoopbackHttpServer::page(kLinkPage));
        server.serve("/gone", LoopbackHttpServer::status("404 Not Found"));
    }

    void add(const QString& name, const QByteArray& path, const QString& shortCheck,
             const QString& longCheck = {})
    {
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(server.partnerField(path)),
                             shortCheck, longCheck);
    }

    int run(const QStringList& args)
    {
        last = CliRun::in(folder.path(), args);
        output = last.out;
        errors = last.err;
        return last.exitCode;
    }

    QList<QJsonObject> jsonLines() const { return last.jsonLines(); }

    TestFolder folder;
    LoopbackHttpServer server;
    CliRun last;
    QByteArray output;
    QByteArray errors;
};
} // namespace

TEST_F(CliCheck, JsonGivesOneLinePerPartnerAndExitOneWhenALinkIsMissing)
{
    add(u"a found"_s, "/found", u"Me Example"_s,
        u"<a href=\"http://me.localhost/\">Me Example</a>"_s);
    add(u"b gone"_s, "/gone", u"Me"_s);
    EXPECT_EQ(run({u"check"_s, u"--format"_s, u"json"_s}), 1);
    const QList<QJsonObject> lines = jsonLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0][u"name"_s].toString(), u"a found"_s);
    EXPECT_EQ(lines[0][u"address"_s].toString(),
              QString::fromUtf8("http://www." + server.partnerField("/found")));
    EXPECT_EQ(lines[0][u"status"_s].toInt(), 2);
    EXPECT_TRUE(lines[0][u"min_found"_s].toBool());
    EXPECT_TRUE(lines[0][u"pref_found"_s].toBool());
    EXPECT_TRUE(lines[0][u"error"_s].isNull());
    EXPECT_EQ(lines[1][u"status"_s].toInt(), 6);
    EXPECT_FALSE(lines[1][u"min_found"_s].toBool());
    EXPECT_EQ(lines[1][u"error"_s].toString(), u"HTTP 404 Not Found"_s);
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT IFNULL(LastFound, 'never') FROM Pellora ORDER BY Name"_s),
              QVariantList({QDate::currentDate().toString(Qt::ISODate), u"never"_s}));
    EXPECT_TRUE(
            TableSql::column(folder.path(), u"SELECT Added FROM Pellora WHERE Added IS NOT NULL"_s)
                    .isEmpty());
}

TEST_F(CliCheck, ExitZeroWhenEveryLinkIsFoundAndNameChecksOnlyThatPartner)
{
    add(u"a"_s, "/found", u"partner of"_s);
    add(u"b"_s, "/gone", u"x"_s);
    EXPECT_EQ(run({u"check"_s, u"--name"_s, u"a"_s}), 0);
    EXPECT_EQ(output, "a\t7\tminimum text found\n");
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(CliCheck, NoCrunchComparesBlanksAndTags)
{
    add(u"a"_s, "/found", u"partnerof"_s);
    EXPECT_EQ(run({u"check"_s, u"--format"_s, u"json"_s}), 0);
    EXPECT_EQ(run({u"check"_s, u"--no-crunch"_s, u"--format"_s, u"json"_s}), 1);
    EXPECT_EQ(jsonLines().value(0)[u"status"_s].toInt(), 6);
}

TEST_F(CliCheck, UsageAndTableErrorsExitTwo)
{
    EXPECT_EQ(run({u"check"_s, u"--name"_s, u"nobody"_s}), 2);
    EXPECT_TRUE(errors.contains("nobody"));
    EXPECT_EQ(run({u"check"_s, u"--format"_s, u"xml"_s}), 2);
    QFile::remove(folder.filePath(u"Pellora.db"_s));
    EXPECT_EQ(run({u"check"_s}), 2);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(CliCheck, EmptyTableChecksNothingAndSucceeds)
{
    EXPECT_EQ(run({u"check"_s}), 0);
    EXPECT_TRUE(output.isEmpty());
}

TEST_F(CliCheck, OneJobAndEightJobsGiveTheSameVerdictsAndStamps)
{
    using namespace std::chrono_literals;
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::page(kLinkPage);
    slow.delay = 300ms;
    server.serve("/slow", slow);
    server.serve("/short", LoopbackHttpServer::page("tiny"));
    server.serve("/moved", LoopbackHttpServer::redirect(server.url("/found")));
    server.serve("/missing", LoopbackHttpServer::page("<html>nothing here at all</html>"));
    const QByteArray port = QByteArray::number(server.port());
    int n = 0;
    for (const char* path : {"/found", "/missing", "/gone", "/slow", "/short", "/moved"}) {
        for (int copy = 0; copy < 3; ++copy, ++n) {
            // Partners on hosts of their own, as they live on different sites.
            const QString url = QString::fromUtf8("http://p" + QByteArray::number(n)
                                                  + ".localhost:" + port + path);
            TableSql::addPartner(
                    folder.path(), u"partner %1"_s.arg(n, 2, 10, QChar(u'0')), url, u"Me Example"_s,
                    n % 2 ? u"<a href=\"http://me.localhost/\">Me Example</a>"_s : QString());
        }
    }
    // Out of the history, so that the second run's lines do not learn from the first.
    ASSERT_EQ(run({u"check"_s, u"--jobs"_s, u"1"_s, u"--format"_s, u"json"_s, u"--no-history"_s}),
              1);
    const QByteArray oneByOne = output;
    const QVariantList stampsOne
            = TableSql::column(folder.path(), u"SELECT IFNULL(LastFound, '-') FROM Pellora"_s);
    TableSql::exec(folder.path(), u"UPDATE Pellora SET LastFound = NULL"_s);

    ASSERT_EQ(run({u"check"_s, u"--jobs"_s, u"8"_s, u"--format"_s, u"json"_s, u"--no-history"_s}),
              1);
    EXPECT_EQ(output, oneByOne);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT IFNULL(LastFound, '-') FROM Pellora"_s),
              stampsOne);
    EXPECT_EQ(oneByOne.count('\n'), 18);
    EXPECT_TRUE(oneByOne.contains("\"status\":5"));
    EXPECT_TRUE(oneByOne.contains("\"status\":2"));
    EXPECT_TRUE(oneByOne.contains("HTTP 404 Not Found"));
}

TEST_F(CliCheck, JobsMustBeANumberFromOneUp)
{
    EXPECT_EQ(run({u"check"_s, u"--jobs"_s, u"0"_s}), 2);
    EXPECT_EQ(run({u"check"_s, u"--jobs"_s, u"many"_s}), 2);
}

// A user name and password written into a URL field are never sent (the request carries no
// Authorization header), and every printed form of the address masks the password, or the user
// name when it comes alone (a token, often).
TEST_F(CliCheck, APasswordInAnAddressIsNeitherSentNorPrinted)
{
    TableSql::addPartner(folder.path(), u"guarded"_s,
                         u"http://user:hush123@127.0.0.1:%1/found"_s.arg(server.port()),
                         u"Me Example"_s);
    TableSql::addPartner(folder.path(), u"short form"_s,
                         u"user:hush123@localhost:%1/found"_s.arg(server.port()), u"Me Example"_s);
    TableSql::addPartner(folder.path(), u"token"_s,
                         u"http://t0ken99@127.0.0.1:%1/found"_s.arg(server.port()),
                         u"Me Example"_s);
    ASSERT_EQ(run({u"check"_s, u"--format"_s, u"json"_s}), 0) << errors.toStdString();
    ASSERT_EQ(server.requestCount(), 3);
    for (const QByteArray& request : server.requests())
        EXPECT_FALSE(request.toLower().contains("authorization")) << request.toStdString();
    const QList<QJsonObject> lines = jsonLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0][u"address"_s].toString(),
              u"http://user:***@127.0.0.1:%1/found"_s.arg(server.port()));
    EXPECT_EQ(lines[1][u"address"_s].toString(),
              u"http://www.user:***@localhost:%1/found"_s.arg(server.port()));
    EXPECT_EQ(lines[2][u"address"_s].toString(),
              u"http://***@127.0.0.1:%1/found"_s.arg(server.port()));
    EXPECT_FALSE(output.contains("t0ken99")) << output.toStdString();
    for (const QStringList& command : {QStringList{u"check"_s}, QStringList{u"history"_s},
                                       QStringList{u"history"_s, u"--format"_s, u"json"_s}}) {
        run(command);
        EXPECT_FALSE(output.contains("hush123")) << output.toStdString();
        EXPECT_FALSE(output.contains("t0ken99")) << output.toStdString();
    }
    const QString report = folder.path() + u"/links.html"_s;
    ASSERT_EQ(run({u"report"_s, report}), 0) << errors.toStdString();
    QFile page(report);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    EXPECT_FALSE(html.contains("hush123"));
    EXPECT_FALSE(html.contains("t0ken99"));
    EXPECT_TRUE(html.contains("user:***@localhost")) << html.toStdString();
}

// long.txt names the link looked for in the pages of partners without one of their own. Missing,
// it is no fault (no defaults set); there but unreadable (here a folder by that name, which even
// root cannot read as a file), it is said, and --require-followed, which then cannot judge such
// a partner, fails the check rather than pass it.
TEST_F(CliCheck, AnUnreadableLongTxtIsSaidAndRequireFollowedCannotPassWithoutIt)
{
    server.serve(
            "/nofollow",
            LoopbackHttpServer::page("<html><body>Partner of <a rel=\"nofollow\" "
                                     "href=\"http://me.localhost/\">Me Example</a></body></html>"));
    add(u"nofollow"_s, "/nofollow", u"Me Example"_s);
    const QStringList check{u"check"_s, u"--require-followed"_s};

    folder.writeFile(u"long.txt"_s, "<a href=\"http://me.localhost/\">Me Example</a>\n");
    EXPECT_EQ(run(check), 1) << errors.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();

    ASSERT_TRUE(QFile::remove(folder.filePath(u"long.txt"_s)));
    EXPECT_EQ(run(check), 0) << errors.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();

    ASSERT_TRUE(QDir(folder.path()).mkdir(u"long.txt"_s));
    EXPECT_EQ(run(check), 2);
    EXPECT_TRUE(errors.contains("long.txt")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("the link report has no default link to look for"))
            << errors.toStdString();
    EXPECT_TRUE(errors.contains("--require-followed could not judge 1 partner(s)"))
            << errors.toStdString();
    // Without --require-followed the check's result stands; the file is still named.
    EXPECT_EQ(run({u"check"_s}), 0);
    EXPECT_TRUE(errors.contains("the link report has no default link to look for"))
            << errors.toStdString();
}

// --read-only writes nothing: it checks while another program holds the write lock (a write
// would wait for it and fail), leaves the file as it was byte for byte, and checks a table file
// that cannot be written at all, where a plain check fails.
TEST_F(CliCheck, ReadOnlyChecksWithoutWritingAnything)
{
    add(u"a found"_s, "/found", u"Me Example"_s);
    add(u"b gone"_s, "/gone", u"Me"_s);
    const QString file = folder.filePath(u"Pellora.db"_s);
    const auto bytes = [&file] {
        QFile table(file);
        return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    const QStringList readOnly{u"check"_s, u"--read-only"_s, u"--format"_s, u"json"_s};
    {
        TableLock lock(file);
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(run(readOnly), 1) << errors.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        ASSERT_EQ(jsonLines().size(), 2);
        EXPECT_TRUE(jsonLines()[0][u"min_found"_s].toBool());
    }
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(TableSql::column(folder.path(), u"SELECT LastFound FROM Pellora"_s)
                        .value(0)
                        .toString()
                        .isEmpty());
    EXPECT_EQ(run({u"check"_s, u"--read-only"_s, u"--notify"_s}), 2);
    EXPECT_TRUE(errors.contains("--notify needs the check history")) << errors.toStdString();

    Immutable frozen(file);
    if (!frozen.works())
        GTEST_SKIP() << "no immutable files here: the unwritable table is not tried";
    EXPECT_EQ(run({u"check"_s, u"--format"_s, u"json"_s}), 2);
    EXPECT_EQ(run(readOnly), 1) << errors.toStdString();
    EXPECT_EQ(jsonLines().size(), 2);
}
namespace {
// A partner whose page and texts give one status, and the line its text output must be.
struct StatusCase {
    const char* name;
    QByteArray path;
    QString shortCheck;
    QString longCheck;
    int status;
    QByteArray textLine; // after the name and a tab
};

void PrintTo(const StatusCase& status, std::ostream* os)
{
    *os << status.name;
}

class CliStatusText : public CliCheck, public ::testing::WithParamInterface<StatusCase>
{ };

const QString kLinkCode = u"<a href=\"http://me.localhost/\">Me Example</a>"_s;

// A text line without its link report's column, which only partners with links have.
QByteArray withoutLink(const QByteArray& line)
{
    const qsizetype link = line.indexOf("\tlink: ");
    return link < 0 ? line : line.left(link);
}
} // namespace

// Every code the check gives is said in the words of the status table, in text and JSON alike,
// and a reason is said once, also where the meaning already gives it, in the check's lines and
// in the history's.
TEST_P(CliStatusText, TextAndJsonGiveTheMeaningAndTheReasonOnce)
{
    const StatusCase& status = GetParam();
    server.serve("/short", LoopbackHttpServer::page("tiny"));
    add(u"p"_s, status.path, status.shortCheck, status.longCheck);

    run({u"check"_s});
    EXPECT_EQ(withoutLink(output.trimmed()), "p\t" + status.textLine);

    run({u"check"_s, u"--format"_s, u"json"_s});
    ASSERT_EQ(jsonLines().size(), 1) << output.constData();
    const QJsonObject verdict = jsonLines().value(0);
    EXPECT_EQ(verdict[u"status"_s].toInt(), status.status);
    EXPECT_EQ(verdict[u"status_text"_s].toString(),
              Quorvane::Status::meaningOf(Quorvane::StatusCode(status.status)));

    run({u"history"_s, u"--format"_s, u"json"_s});
    for (const QJsonObject& entry : jsonLines())
        EXPECT_EQ(entry[u"status_text"_s].toString(),
                  Quorvane::Status::meaningOf(Quorvane::StatusCode(status.status)));
    run({u"history"_s});
    const QList<QByteArray> lines = HistoryText::checkLines(output);
    ASSERT_EQ(lines.size(), 2) << output.constData();
    for (const QByteArray& line : lines)
        EXPECT_TRUE(withoutLink(line).endsWith("\tp\t" + status.textLine)) << line.constData();
}

INSTANTIATE_TEST_SUITE_P(
        EveryCode, CliStatusText,
        ::testing::Values(
                StatusCase{"NeitherFound", "/found", u"nowhere"_s, u"<b>nowhere</b>"_s, 1,
                           "1\tneither text found"},
                StatusCase{"BothFound", "/found", u"Me Example"_s, kLinkCode, 2, "2\tboth found"},
                StatusCase{"OnlyPreferred", "/found", u"nowhere"_s, kLinkCode, 3,
                           "3\tonly the preferred code found"},
                StatusCase{"OnlyMinimum", "/found", u"Me Example"_s, u"<b>nowhere</b>"_s, 4,
                           "4\tonly the minimum text found"},
                StatusCase{"ShortPage",
                           "/short",
                           u"Me Example"_s,
                           {},
                           5,
                           "5\tbad URL (page shorter than 10 characters)"},
                StatusCase{"MinimumMissing",
                           "/found",
                           u"nowhere"_s,
                           {},
                           6,
                           "6\tminimum text not found"},
                StatusCase{"FetchFailed",
                           "/gone",
                           u"Me Example"_s,
                           {},
                           6,
                           "6\tminimum text not found: HTTP 404 Not Found"},
                StatusCase{
                        "MinimumFound", "/found", u"Me Example"_s, {}, 7, "7\tminimum text found"}),
        [](const ::testing::TestParamInfo<StatusCase>& row) { return row.param.name; });

// A link kept out of the reader's sight is found, but worth nothing: --require-followed fails
// it, and the text, the JSON and the history say it is hidden and why.
TEST_F(CliCheck, RequireFollowedFailsAHiddenLink)
{
    server.serve(
            "/hidden",
            LoopbackHttpServer::page(
                    "<html><body><a href=\"http://other.example/\">Other</a> Partner of "
                    "<div style=\"display:none\"><a href=\"http://me.localhost/\">Me Example</a>"
                    "</div></body></html>"));
    add(u"hidden"_s, "/hidden", u"Me Example"_s, kLinkCode);
    add(u"visible"_s, "/found", u"Me Example"_s, kLinkCode);

    // Without --require-followed a hidden link is still found.
    EXPECT_EQ(run({u"check"_s}), 0) << errors.toStdString();
    EXPECT_EQ(run({u"check"_s, u"--require-followed"_s}), 1) << errors.toStdString();
    EXPECT_TRUE(output.contains("hidden\t2\tboth found\tlink: hidden\n")) << output.constData();
    EXPECT_TRUE(output.contains("visible\t2\tboth found\tlink: followed\n")) << output.constData();
    EXPECT_EQ(run({u"check"_s, u"--require-followed"_s, u"--name"_s, u"visible"_s}), 0);

    EXPECT_EQ(run({u"check"_s, u"--require-followed"_s, u"--format"_s, u"json"_s}), 1);
    ASSERT_EQ(jsonLines().size(), 2) << output.constData();
    const QJsonObject hidden = jsonLines()[0][u"link"_s].toObject();
    EXPECT_EQ(hidden[u"hidden"_s].toString(), u"display:none on <div>"_s);
    EXPECT_TRUE(hidden[u"followed"_s].toBool()); // no rel and no robots rule says otherwise
    EXPECT_EQ(hidden[u"outbound"_s].toInt(), 2);
    EXPECT_EQ(hidden[u"position"_s].toInt(), 2);
    const QJsonObject visible = jsonLines()[1][u"link"_s].toObject();
    EXPECT_TRUE(visible[u"hidden"_s].isNull());
    EXPECT_EQ(visible[u"outbound"_s].toInt(), 1);
    EXPECT_EQ(visible[u"position"_s].toInt(), 1);

    EXPECT_EQ(run({u"history"_s, u"--name"_s, u"hidden"_s}), 0) << errors.toStdString();
    EXPECT_TRUE(HistoryText::withoutRecords(output).trimmed().endsWith(
            "\thidden\t2\tboth found\tlink: hidden (display:none on <div>), link 2 of 2 "
            "outbound\tagreement: link hidden (display:none on <div>)"))
            << output.constData();
}

// A links page that robots.txt keeps search engines from passes nothing on: --require-followed
// fails it. The file is read once for the host, for Googlebot's group (else the one for all,
// by the longest rule), and a file that cannot be read leaves the link counted but says so.
TEST_F(CliCheck, RobotsTxtIsReadOncePerHostAndABlockedLinksPageFailsRequireFollowed)
{
    server.serve("/links/a.html", LoopbackHttpServer::page(kLinkPage));
    server.serve("/links/ok/b.html", LoopbackHttpServer::page(kLinkPage));
    server.serve("/robots.txt",
                 LoopbackHttpServer::page("User-agent: *\nDisallow: /\n\n"
                                          "User-agent: Googlebot\nDisallow: /links/\n"
                                          "Allow: /links/ok/\n"));
    add(u"blocked"_s, "/links/a.html", u"Me Example"_s, kLinkCode);
    add(u"allowed"_s, "/links/ok/b.html", u"Me Example"_s, kLinkCode);
    add(u"root"_s, "/found", u"Me Example"_s, kLinkCode);

    EXPECT_EQ(run({u"check"_s}), 0) << errors.toStdString();
    EXPECT_EQ(run({u"check"_s, u"--require-followed"_s}), 1) << errors.toStdString();
    EXPECT_TRUE(output.contains("blocked\t2\tboth found\tlink: robots\n")) << output.constData();
    EXPECT_TRUE(output.contains("allowed\t2\tboth found\tlink: followed\n")) << output.constData();
    EXPECT_TRUE(output.contains("root\t2\tboth found\tlink: followed\n")) << output.constData();
    const QList<QByteArray> requests = server.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const QByteArray& request) {
                                return request.startsWith("GET /robots.txt ");
                            }),
              2); // once in each of the two runs

    EXPECT_EQ(run({u"check"_s, u"--format"_s, u"json"_s}), 0);
    ASSERT_EQ(jsonLines().size(), 3) << output.constData();
    EXPECT_EQ(jsonLines()[1][u"link"_s].toObject()[u"robots"_s].toString(),
              u"blocked by robots.txt (Disallow: /links/)"_s);
    EXPECT_TRUE(jsonLines()[0][u"link"_s].toObject()[u"robots"_s].isNull());

    EXPECT_EQ(run({u"history"_s, u"--name"_s, u"blocked"_s}), 0) << errors.toStdString();
    EXPECT_TRUE(HistoryText::withoutRecords(output).trimmed().endsWith(
            "\tlink: robots (blocked by robots.txt (Disallow: /links/)), link 1 of 1 outbound"))
            << output.constData();
}

TEST_F(CliCheck, ARobotsTxtThatCannotBeReadLeavesTheLinkCountedAndSaysSo)
{
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply reply;
        QString robots; // what the JSON's robots says; empty for null
    };
    const QList<Case> cases = {
            {"missing", LoopbackHttpServer::status("404 Not Found"), {}},
            {"forbidden", LoopbackHttpServer::status("403 Forbidden"), {}},
            {"server error", LoopbackHttpServer::status("500 Internal Server Error"),
             u"robots.txt unknown (HTTP 500 Internal Server Error after 3 tries)"_s},
    };
    add(u"p"_s, "/found", u"Me Example"_s, kLinkCode);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        server.serve("/robots.txt", row.reply);
        EXPECT_EQ(run({u"check"_s, u"--require-followed"_s, u"--format"_s, u"json"_s}), 0)
                << errors.toStdString();
        ASSERT_EQ(jsonLines().size(), 1) << output.constData();
        const QJsonValue robots = jsonLines()[0][u"link"_s].toObject()[u"robots"_s];
        if (row.robots.isEmpty())
            EXPECT_TRUE(robots.isNull());
        else
            EXPECT_EQ(robots.toString(), row.robots);
    }
}

// A link is worth something only while the page of mine it points to is there. Each address
// linked to is fetched once a run, whatever the number of partners that link to it; one that
// answers 404 or moves to another host is dead, named, and fails --require-followed, and a
// target that dies between two runs is told in the second and kept in the history.
TEST_F(CliCheck, ALinksTargetIsFetchedOncePerRunAndADeadOneIsNamed)
{
    const QByteArray mySite = "http://me.localhost:" + QByteArray::number(server.port());
    const auto linkingTo = [&](const QByteArray& path) {
        return LoopbackHttpServer::page("<html><body>Partner of <a href=\"" + mySite + path
                                        + "#top\">Me Example</a></body></html>");
    };
    const QString myCode = u"<a href=\"%1/\">Me Example</a>"_s.arg(QString::fromUtf8(mySite));
    server.serve("/one", linkingTo("/widgets"));
    server.serve("/two", linkingTo("/widgets"));
    server.serve("/three", linkingTo("/old"));
    server.serve("/four", linkingTo("/moved"));
    server.serve("/widgets", LoopbackHttpServer::page("<html><body>Widgets</body></html>"));
    server.serve("/old", LoopbackHttpServer::status("404 Not Found"));
    server.serve("/moved",
                 LoopbackHttpServer::redirect("http://parked.localhost:"
                                              + QByteArray::number(server.port()) + "/parking"));
    server.serve("/parking", LoopbackHttpServer::page("<html><body>For sale</body></html>"));
    add(u"a live"_s, "/one", u"Me Example"_s, myCode);
    add(u"b live too"_s, "/two", u"Me Example"_s, myCode);
    add(u"c dead"_s, "/three", u"Me Example"_s, myCode);
    add(u"d moved"_s, "/four", u"Me Example"_s, myCode);
    const auto widgetRequests = [&] {
        const QList<QByteArray> requests = server.requests();
        return std::count_if(requests.begin(), requests.end(), [](const QByteArray& request) {
            return request.startsWith("GET /widgets ");
        });
    };

    EXPECT_EQ(run({u"check"_s, u"--format"_s, u"json"_s}), 0) << errors.toStdString();
    EXPECT_EQ(widgetRequests(), 1);
    const QList<QJsonObject> lines = jsonLines();
    ASSERT_EQ(lines.size(), 4) << output.constData();
    const auto link = [&](int line) { return lines[line][u"link"_s].toObject(); };
    EXPECT_EQ(link(0)[u"target"_s].toString(), QString::fromUtf8(mySite + "/widgets"));
    EXPECT_TRUE(link(0)[u"target_dead"_s].isNull());
    EXPECT_TRUE(link(0)[u"target_unknown"_s].isNull());
    EXPECT_TRUE(link(1)[u"target_dead"_s].isNull());
    EXPECT_EQ(link(2)[u"target_dead"_s].toString(), u"HTTP 404 Not Found"_s);
    EXPECT_EQ(link(3)[u"target_dead"_s].toString(),
              u"redirected to another host (http://parked.localhost:%1/parking)"_s.arg(
                      server.port()));

    EXPECT_EQ(run({u"check"_s, u"--require-followed"_s}), 1) << errors.toStdString();
    EXPECT_EQ(widgetRequests(), 2);
    EXPECT_TRUE(output.contains("a live\t2\tboth found\tlink: followed\tagreement: wrong target "
                                "(another page of the site)\n"))
            << output.constData();
    EXPECT_TRUE(output.contains("c dead\t2\tboth found\tlink: dead\tagreement: wrong target "
                                "(another page of the site)\n"))
            << output.constData();
    EXPECT_TRUE(output.contains("d moved\t2\tboth found\tlink: dead\tagreement: wrong target "
                                "(another page of the site)\n"))
            << output.constData();

    // The page of mine goes away between two runs.
    server.serve("/widgets", LoopbackHttpServer::status("404 Not Found"));
    EXPECT_EQ(run({u"check"_s}), 0) << errors.toStdString();
    EXPECT_TRUE(output.contains("a live\t2\tboth found\tlink: dead\tagreement: wrong target "
                                "(another page of the site)\n"))
            << output.constData();
    EXPECT_EQ(run({u"history"_s, u"--name"_s, u"a live"_s}), 0) << errors.toStdString();
    const QList<QByteArray> history = HistoryText::checkLines(output);
    ASSERT_EQ(history.size(), 3) << output.constData();
    // Every check's line says how its link differs from the agreed one, as the check did.
    EXPECT_TRUE(history[0].endsWith("\tlink: followed, link 1 of 1 outbound\tagreement: wrong "
                                    "target (another page of the site)"))
            << output.constData();
    EXPECT_TRUE(history[2].endsWith("\tlink: dead (target dead (HTTP 404 Not Found): " + mySite
                                    + "/widgets), link 1 of 1 outbound\tagreement: wrong target "
                                      "(another page of the site)\tchanged: target live "
                                      "\u2192 dead (HTTP 404 Not Found)"))
            << output.constData();
    EXPECT_EQ(HistoryText::recordLines(output),
              QList<QByteArray>{"record\ta live\tfound at 100 % of its checks in 90 days; lost 0 "
                                "time(s)"});
    EXPECT_EQ(run({u"history"_s, u"--name"_s, u"a live"_s, u"--format"_s, u"json"_s}), 0);
    for (const QJsonObject& line : jsonLines()) {
        EXPECT_EQ(line[u"agreement"_s].toArray(),
                  QJsonArray({u"wrong target (another page of the site)"_s}));
        EXPECT_EQ(line[u"record"_s][u"found_share_90_days"_s].toInt(), 100);
        EXPECT_EQ(line[u"record"_s][u"checks_90_days"_s].toInt(), 3);
    }
}

// A partner's page steers no request of the checker's: a link to my site's host on another port
// counts as a link to my site, but its target is not fetched, and that other port never sees a
// request; the link on my site's own port is fetched as ever.
TEST_F(CliCheck, ALinksTargetIsFetchedOnlyAtTheHostAndPortOfMySite)
{
    LoopbackHttpServer stranger;
    stranger.serveByDefault(LoopbackHttpServer::page("<html><body>deleted</body></html>"));
    const QByteArray mySite = "http://127.0.0.1:" + QByteArray::number(server.port());
    const QByteArray strangerPort = QByteArray::number(stranger.port());
    const auto linkingTo = [](const QByteArray& target) {
        return LoopbackHttpServer::page("<html><body>Partner of <a href=\"" + target
                                        + "\">Me Example</a></body></html>");
    };
    server.serve("/steering", linkingTo("http://127.0.0.1:" + strangerPort + "/admin/delete?id=1"));
    server.serve("/honest", linkingTo(mySite + "/widgets"));
    server.serve("/widgets", LoopbackHttpServer::page("<html><body>Widgets</body></html>"));
    const QString myCode = u"<a href=\"%1/\">Me Example</a>"_s.arg(QString::fromUtf8(mySite));
    add(u"a steering"_s, "/steering", u"Me Example"_s, myCode);
    add(u"b honest"_s, "/honest", u"Me Example"_s, myCode);

    EXPECT_EQ(run({u"check"_s, u"--format"_s, u"json"_s}), 0) << errors.toStdString();
    EXPECT_EQ(stranger.requestCount(), 0);
    const QList<QJsonObject> lines = jsonLines();
    ASSERT_EQ(lines.size(), 2) << output.constData();
    const QJsonObject steering = lines[0][u"link"_s].toObject();
    EXPECT_EQ(steering[u"count"_s].toInt(), 1);
    EXPECT_TRUE(steering[u"target_dead"_s].isNull());
    EXPECT_EQ(steering[u"target_unknown"_s].toString(),
              u"not fetched: port %1 is not the site's"_s.arg(stranger.port()));
    const QJsonObject honest = lines[1][u"link"_s].toObject();
    EXPECT_TRUE(honest[u"target_unknown"_s].isNull());
    EXPECT_TRUE(server.requests().end()
                != std::find_if(server.requests().begin(), server.requests().end(),
                                [](const QByteArray& request) {
                                    return request.startsWith("GET /widgets ");
                                }));
}

// A target that says nothing of the page (a server error, no answer) is named but does not make
// the link worthless: my own server's bad minute is no fault of the partner's.
TEST_F(CliCheck, ATargetThatCannotBeReadIsNamedWithoutFailingTheLink)
{
    const QByteArray mySite = "http://me.localhost:" + QByteArray::number(server.port());
    server.serve("/p",
                 LoopbackHttpServer::page("<html><body>Partner of <a href=\"" + mySite
                                          + "/busy\">Me Example</a></body></html>"));
    server.serve("/busy", LoopbackHttpServer::status("500 Internal Server Error"));
    add(u"p"_s, "/p", u"Me Example"_s, u"<a href=\"%1/\">Me</a>"_s.arg(QString::fromUtf8(mySite)));
    EXPECT_EQ(run({u"check"_s, u"--require-followed"_s, u"--format"_s, u"json"_s}), 0)
            << errors.toStdString();
    ASSERT_EQ(jsonLines().size(), 1) << output.constData();
    const QJsonObject link = jsonLines()[0][u"link"_s].toObject();
    EXPECT_TRUE(link[u"target_dead"_s].isNull());
    EXPECT_EQ(link[u"target_unknown"_s].toString(),
              u"HTTP 500 Internal Server Error after 3 tries"_s);
}

// My side of the trades: my links pages are read once a run, and every partner gets whether I
// link to its site and how the trade stands, in the text and the JSON.
TEST_F(CliCheck, MyLinksPageGivesEachPartnerTheBalanceOfItsTrade)
{
    const QByteArray port = QByteArray::number(server.port());
    const QByteArray me = "http://me.localhost:" + port;
    const QString myCode = u"<a href=\"%1/\">Me Example</a>"_s.arg(QString::fromUtf8(me));
    const auto partnerPage = [&](bool linksToMe) {
        return LoopbackHttpServer::page(
                "<html><body>Partner page. "
                + (linksToMe ? "<a href=\"" + me + "/\">Me Example</a>" : QByteArray("No link."))
                + "</body></html>");
    };
    server.serve("/", LoopbackHttpServer::page("<html><body>My home</body></html>"));
    server.serve(
            "/mine",
            LoopbackHttpServer::page("<html><body><a href=\"http://pa.localhost:" + port
                                     + "/\">A</a> <a rel=\"nofollow ugc\" "
                                       "href=\"https://www.PB.localhost/x\">B</a> "
                                       "<a href=\"http://pd.localhost/\">D</a></body></html>"));
    server.serve("/a", partnerPage(true));
    server.serve("/b", partnerPage(false));
    server.serve("/c", partnerPage(true));
    server.serve("/e", partnerPage(false));
    const auto addOn = [&](const QString& name, const char* host, const QByteArray& path) {
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(host + (":" + port) + path),
                             u"Partner page"_s, myCode);
    };
    addOn(u"a both"_s, "pa.localhost", "/a");
    addOn(u"b only mine"_s, "pb.localhost", "/b");
    addOn(u"c only theirs"_s, "pc.localhost", "/c");
    addOn(u"d unknown"_s, "pd.localhost", "/gone");
    addOn(u"e neither"_s, "pe.localhost", "/e");

    const QStringList myPage = {u"--my-page"_s, QString::fromUtf8(me + "/mine")};
    EXPECT_EQ(run(QStringList{u"check"_s, u"--format"_s, u"json"_s} + myPage), 1)
            << errors.toStdString();
    const QList<QJsonObject> lines = jsonLines();
    ASSERT_EQ(lines.size(), 5) << output.constData();
    const QList<std::pair<QString, QString>> expected = {{u"followed"_s, u"both"_s},
                                                         {u"nofollow"_s, u"only_mine"_s},
                                                         {u"none"_s, u"only_theirs"_s},
                                                         {u"followed"_s, u"unknown"_s},
                                                         {u"none"_s, u"neither"_s}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(lines[i][u"name"_s].toString().toStdString());
        EXPECT_EQ(lines[i][u"my_link"_s].toString(), expected[i].first);
        EXPECT_EQ(lines[i][u"balance"_s].toString(), expected[i].second);
    }
    const QList<QByteArray> requests = server.requests();
    EXPECT_EQ(std::count_if(
                      requests.begin(), requests.end(),
                      [](const QByteArray& request) { return request.startsWith("GET /mine "); }),
              1);

    // The settings' list serves when no page is given; the text gives the balance last.
    folder.writeFile(u"quorvane.ini"_s, "[mine]\npages\\1\\url=" + me + "/mine\npages\\size=1\n");
    EXPECT_EQ(run({u"check"_s}), 1) << errors.toStdString();
    EXPECT_TRUE(output.contains("a both\t2\tboth found\tlink: followed\tbalance: both\n"))
            << output.constData();
    EXPECT_TRUE(output.contains(
            "e neither\t4\tonly the minimum text found\tlink: none\tbalance: neither\n"))
            << output.constData();

    // A page of mine that cannot be read leaves unknown what it would have said.
    EXPECT_EQ(run({u"check"_s, u"--format"_s, u"json"_s, u"--my-page"_s,
                   QString::fromUtf8(me + "/gone")}),
              1);
    ASSERT_EQ(jsonLines().size(), 5);
    EXPECT_EQ(jsonLines()[0][u"my_link"_s].toString(), u"unknown"_s);
    EXPECT_EQ(jsonLines()[0][u"balance"_s].toString(), u"unknown"_s);

    // Without pages of mine there is no balance; an address that is not http is refused.
    QFile::remove(folder.filePath(u"quorvane.ini"_s));
    EXPECT_EQ(run({u"check"_s, u"--format"_s, u"json"_s}), 1);
    ASSERT_EQ(jsonLines().size(), 5);
    EXPECT_FALSE(jsonLines()[0].contains(u"balance"_s));
    EXPECT_EQ(run({u"check"_s, u"--my-page"_s, u"ftp://me.localhost/"_s}), 2);
    EXPECT_TRUE(errors.contains("--my-page: 'ftp://me.localhost/' is not an http or https address"))
            << errors.constData();
}
