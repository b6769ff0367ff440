#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "notify/NotificationRecorder.h"
#include "notify/PrivateSessionBus.h"
#include "store/history/CheckHistory.h"
#include "support/HistoryText.h"
#include "support/QtPrinters.h"
#include "support/TableLock.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The check history as the tool keeps and shows it: what the verdicts learn from it, the history
// command, and the desktop notification of lost links.
namespace {
const QByteArray kFoundPage
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";
const QByteArray kMissingPage = "<html><body>Nothing to see here, move along</body></html>";

class CliHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        server.serve("/a", LoopbackHttpServer::page(kFoundPage));
        server.serve("/b", LoopbackHttpServer::page(kFoundPage));
        server.serve("/gone", LoopbackHttpServer::status("404 Not Found"));
        add(u"a partner"_s, "/a");
        add(u"b partner"_s, "/b");
        add(u"c <gone> & \"quoted\""_s, "/gone");
    }

    void add(const QString& name, const QByteArray& path)
    {
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(server.partnerField(path)),
                             u"Me Example"_s, u"<a href=\"http://me.localhost/\">Me Example</a>"_s);
    }

    CliRun check(const QStringList& options = {})
    {
        return CliRun::in(folder.path(),
                          QStringList{u"check"_s, u"--format"_s, u"json"_s} + options);
    }

    CliRun history(const QStringList& options = {})
    {
        return CliRun::in(folder.path(), QStringList{u"history"_s} + options);
    }

    // A private session bus with a notification service on it, which the tool, run in this
    // process, tells from then on.
    void listenForNotifications()
    {
        bus_.emplace();
        ASSERT_TRUE(bus_->start()) << bus_->error().toStdString();
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
        recorder_.emplace(bus_->address());
        ASSERT_TRUE(recorder_->isServing()) << recorder_->error().toStdString();
    }

    TestFolder folder;
    LoopbackHttpServer server;
    std::optional<PrivateSessionBus> bus_;
    std::optional<NotificationRecorder> recorder_;
};
} // namespace

TEST_F(CliHistory, JsonLinesSayThePreviousStatusAndSinceWhenALinkIsLost)
{
    const CliRun first = check();
    ASSERT_EQ(first.exitCode, 1) << first.err.toStdString();
    for (const QJsonObject& line : first.jsonLines()) {
        EXPECT_TRUE(line[u"previous_status"_s].isNull());
        EXPECT_TRUE(line[u"lost_since"_s].isNull()) << line[u"name"_s].toString().toStdString();
    }

    server.serve("/a", LoopbackHttpServer::page(kMissingPage));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const CliRun second = check();
    ASSERT_EQ(second.exitCode, 1);
    const QList<QJsonObject> lines = second.jsonLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0][u"status"_s].toInt(), 1);
    EXPECT_EQ(lines[0][u"previous_status"_s].toInt(), 2);
    const QDateTime lost
            = QDateTime::fromString(lines[0][u"lost_since"_s].toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(lost.isValid()) << lines[0][u"lost_since"_s].toString().toStdString();
    EXPECT_GE(lost, before.addSecs(-1));
    EXPECT_EQ(lines[1][u"previous_status"_s].toInt(), 2);
    EXPECT_TRUE(lines[1][u"lost_since"_s].isNull());
    // A page that cannot be checked is neither found nor lost.
    EXPECT_EQ(lines[2][u"previous_status"_s].toInt(), 6);
    EXPECT_TRUE(lines[2][u"lost_since"_s].isNull());

    // Still missing a run later: lost since the same moment.
    const CliRun third = check();
    EXPECT_EQ(third.jsonLines()[0][u"lost_since"_s], lines[0][u"lost_since"_s]);
    EXPECT_EQ(third.jsonLines()[0][u"previous_status"_s].toInt(), 1);
}

TEST_F(CliHistory, HistoryShowsEveryKeptVerdictAsTextCsvAndJson)
{
    check();
    check({u"--name"_s, u"b partner"_s});
    // A run kept out of the history leaves nothing there.
    EXPECT_EQ(check({u"--no-history"_s}).exitCode, 1);

    const CliRun text = history();
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QList<QByteArray> lines = HistoryText::checkLines(text.out);
    ASSERT_EQ(lines.size(), 4);
    // After the checks, each partner's record, in the order the partners came.
    EXPECT_EQ(HistoryText::recordLines(text.out),
              (QList<QByteArray>{
                      "record\ta partner\tfound at 100 % of its checks in 90 days; lost 0 time(s)",
                      "record\tb partner\tfound at 100 % of its checks in 90 days; lost 0 time(s)",
                      "record\tc <gone> & \"quoted\"\tno check in 90 days could read the page"}))
            << text.out.toStdString();
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    EXPECT_TRUE(lines[0].startsWith(today)) << lines[0].toStdString();
    EXPECT_TRUE(
            lines[0].endsWith("\ta partner\t2\tboth found\tlink: followed, link 1 of 1 outbound"))
            << lines[0].toStdString();
    EXPECT_TRUE(lines[2].endsWith(
            "\tc <gone> & \"quoted\"\t6\tminimum text not found: HTTP 404 Not Found"))
            << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains("\tb partner\t2\t")) << lines[3].toStdString();

    const CliRun csv = history({u"--format"_s, u"csv"_s, u"--name"_s, u"c <gone> & \"quoted\""_s});
    // Every field in quotes, as the export writes them.
    EXPECT_EQ(csv.out.left(csv.out.indexOf("\r\n")),
              QByteArray(R"("Name","Checked","Status","Meaning","Reason","Link","Balance")"));
    EXPECT_TRUE(csv.out.contains("\"c <gone> & \"\"quoted\"\"\",")) << csv.out.toStdString();
    EXPECT_EQ(csv.out.count("\r\n"), 2);

    const CliRun json = history({u"--format"_s, u"json"_s, u"--name"_s, u"a partner"_s});
    const QList<QJsonObject> objects = json.jsonLines();
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects[0][u"status"_s].toInt(), 2);
    EXPECT_TRUE(objects[0][u"found"_s].toBool());
    EXPECT_TRUE(objects[0][u"error"_s].isNull());
    EXPECT_EQ(objects[0][u"link"_s][u"anchor"_s].toString(), u"Me Example"_s);
    EXPECT_TRUE(QDateTime::fromString(objects[0][u"checked"_s].toString(), Qt::ISODateWithMs)
                        .isValid());
}

TEST_F(CliHistory, SinceLimitsTheHistoryAndBadValuesAreUsageErrors)
{
    check();
    EXPECT_EQ(HistoryText::checkLines(
                      history({u"--since"_s, QDate::currentDate().toString(Qt::ISODate)}).out)
                      .size(),
              3);
    EXPECT_EQ(history({u"--since"_s, QDate::currentDate().addDays(1).toString(Qt::ISODate)}).out,
              QByteArray());
    const QString hourAgo
            = QDateTime::currentDateTime().addSecs(-3600).toString(u"yyyy-MM-ddTHH:mm"_s);
    EXPECT_EQ(HistoryText::checkLines(history({u"--since"_s, hourAgo}).out).size(), 3);

    struct Bad {
        QStringList options;
        QByteArray message;
    };
    for (const Bad& bad : {
                 Bad{{u"--since"_s, u"yesterday"_s}, "--since takes a date (YYYY-MM-DD)"},
                 Bad{{u"--since"_s, u"2026-13-01"_s}, "--since takes a date"},
                 Bad{{u"--format"_s, u"xml"_s}, "unknown format 'xml': use text, csv or json"},
         }) {
        const CliRun run = history(bad.options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(bad.message)) << run.err.toStdString();
    }
    const CliRun both = check({u"--notify"_s, u"--no-history"_s});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.err.contains("--notify needs the check history")) << both.err.toStdString();
}

TEST_F(CliHistory, NotifyNamesTheNewlyLostOnceAndNeverChangesTheResult)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    // The tool connects to the session bus the first time it notifies, in this process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());

    // Nothing lost yet: nothing to tell, so no service is needed and nothing is said.
    const CliRun first = check({u"--notify"_s});
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(first.err.isEmpty()) << first.err.toStdString();

    // Lost while no notification service runs: said on stderr, the result is the check's.
    server.serve("/a", LoopbackHttpServer::page(kMissingPage));
    const CliRun unheard = check({u"--notify"_s});
    EXPECT_EQ(unheard.exitCode, 1);
    EXPECT_EQ(unheard.jsonLines().size(), 3);
    EXPECT_TRUE(unheard.err.contains("quorvane-cli: no desktop notification: "))
            << unheard.err.toStdString();

    NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.isServing()) << recorder.error().toStdString();
    server.serve("/a", LoopbackHttpServer::page(kFoundPage));
    check();
    server.serve("/a", LoopbackHttpServer::page(kMissingPage));
    server.serve("/b", LoopbackHttpServer::page(kMissingPage));
    const CliRun lost = check({u"--notify"_s});
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_TRUE(lost.err.isEmpty()) << lost.err.toStdString();
    // Still missing the next day: nothing new, nothing sent. Then one more loss is told.
    check({u"--notify"_s});
    server.serve("/b", LoopbackHttpServer::page(kFoundPage));
    check();
    server.serve("/b", LoopbackHttpServer::page(kMissingPage));
    check({u"--notify"_s});

    ASSERT_TRUE(recorder.waitForNotifications(2, 30000));
    const QList<RecordedNotification> sent = recorder.notifications();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].appName, u"Quorvane"_s);
    EXPECT_EQ(sent[0].summary, u"2 links lost"_s);
    EXPECT_TRUE(sent[0].body.contains(u"a partner"_s)) << sent[0].body.toStdString();
    EXPECT_TRUE(sent[0].body.contains(u"b partner"_s)) << sent[0].body.toStdString();
    EXPECT_TRUE(sent[0].body.contains(u"1 page could not be checked"_s))
            << sent[0].body.toStdString();
    EXPECT_EQ(sent[1].summary, u"Link lost: b partner"_s);
}

TEST_F(CliHistory, ReportPutsTheNewlyLostFirstAndCountsTheLastChecks)
{
    const QString file = folder.filePath(u"links.html"_s);
    // Before any check every partner is "not checked".
    ASSERT_EQ(CliRun::in(folder.path(), {u"report"_s, file}).exitCode, 0);
    EXPECT_TRUE(folder.readFile(u"links.html"_s).contains("id=\"not-checked-count\">3<"));

    check();
    server.serve("/b", LoopbackHttpServer::page(kMissingPage));
    check();
    const CliRun report = CliRun::in(folder.path(), {u"report"_s, file});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    EXPECT_TRUE(report.out.isEmpty());
    const QByteArray page = folder.readFile(u"links.html"_s);
    for (const char* count :
         {"id=\"found-count\">1<", "id=\"missing-count\">1<", "id=\"failed-count\">1<",
          "id=\"not-checked-count\">0<", "id=\"newly-lost-count\">1<"})
        EXPECT_TRUE(page.contains(count)) << count;
    // The newly lost partner first, then the others in name order; the name is escaped.
    const qsizetype lost = page.indexOf("<tr class=\"partner newly-lost\" data-name=\"b partner\"");
    const qsizetype first = page.indexOf("<tr class=\"partner\" data-name=\"a partner\"");
    const qsizetype third = page.indexOf(
            "<tr class=\"partner\" data-name=\"c &lt;gone&gt; &amp; &quot;quoted&quot;\"");
    ASSERT_GE(lost, 0);
    EXPECT_GT(first, lost);
    EXPECT_GT(third, first);
    EXPECT_EQ(page.count("<rect class=\"check "), 6); // two checks of each partner

    const CliRun unwritable
            = CliRun::in(folder.path(), {u"report"_s, folder.filePath(u"no/such/folder.html"_s)});
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_TRUE(unwritable.err.contains("Cannot create file")) << unwritable.err.toStdString();
}

// A check whose history is not kept has not done its work: every verdict is still given and
// stamped, and the exit status is 2, not that of the verdicts.
TEST_F(CliHistory, AHistoryThatCannotBeWrittenIsSaidTheCheckGoesOnAndExitsTwo)
{
    check();
    // Another program's trigger refuses every new check.
    TableSql::exec(folder.path(),
                   u"CREATE TRIGGER refuse BEFORE INSERT ON PartnerHistory "
                   u"BEGIN SELECT RAISE(ABORT, 'history refused'); END"_s);
    TableSql::exec(folder.path(),
                   u"CREATE TRIGGER refuseCount BEFORE UPDATE ON PartnerHistory "
                   u"BEGIN SELECT RAISE(ABORT, 'history refused'); END"_s);
    const CliRun refused = check();
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.jsonLines().size(), 3);
    EXPECT_TRUE(
            refused.err.contains("quorvane-cli: the check history was not kept: history refused"))
            << refused.err.toStdString();
    // The stamps are the check's, whatever the history does.
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora WHERE LastFound = ?"_s,
                               {QDate::currentDate().toString(Qt::ISODate)})
                      .first()
                      .toInt(),
              2);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM PartnerHistory"_s)
                      .first()
                      .toInt(),
              3);
}

// Two partners of one name are two partners: each twin keeps its own history, so the one whose
// link is found is never told lost because the other's is missing, and the missing one's loss
// keeps its date from run to run.
TEST_F(CliHistory, TwinsKeepAHistoryEachOverThreeRuns)
{
    ASSERT_NO_FATAL_FAILURE(listenForNotifications());
    NotificationRecorder& recorder = *recorder_;
    TableSql::exec(folder.path(), u"DELETE FROM Pellora"_s);
    server.serve("/twin-missing", LoopbackHttpServer::page(kMissingPage));
    // In name order the first twin is the one added first (the lower row id).
    add(u"Twin"_s, "/a");
    add(u"Twin"_s, "/twin-missing");

    QList<QList<QJsonObject>> runs;
    for (int run = 0; run < 3; ++run) {
        const CliRun each = check({u"--notify"_s});
        ASSERT_EQ(each.exitCode, 1) << each.err.toStdString();
        EXPECT_TRUE(each.err.isEmpty()) << each.err.toStdString();
        runs.append(each.jsonLines());
        ASSERT_EQ(runs.last().size(), 2);
    }
    for (int run = 0; run < 3; ++run) {
        const QJsonObject found = runs[run][0];
        const QJsonObject missing = runs[run][1];
        EXPECT_EQ(found[u"status"_s].toInt(), 2);
        EXPECT_TRUE(found[u"lost_since"_s].isNull()) << "run " << run;
        EXPECT_EQ(missing[u"status"_s].toInt(), 1);
        EXPECT_EQ(missing[u"lost_since"_s], runs[0][1][u"lost_since"_s]) << "run " << run;
        if (run > 0) {
            EXPECT_EQ(found[u"previous_status"_s].toInt(), 2) << "run " << run;
            EXPECT_EQ(missing[u"previous_status"_s].toInt(), 1) << "run " << run;
        }
    }
    // Neither twin's link was ever found and then missing: nothing to tell.
    EXPECT_FALSE(recorder.waitForNotifications(1, 1000));
    CheckHistory history(folder.path(), CheckHistory::Mode::Read);
    EXPECT_TRUE(history.standing(u"Twin"_s, 0).present());
    EXPECT_TRUE(history.standing(u"Twin"_s, 1).missing());
    EXPECT_EQ(history.recent(u"Twin"_s, 30, 0).size(), 3);
    EXPECT_EQ(history.recent(u"Twin"_s, 30, 1).size(), 3);
}

// A link found at the last check and missing now is looked at once more, on a connection of its
// own: a page that has it again at the second look is not lost (the report, whose newly lost
// are what a notification names, has none), one that lacks it twice is lost once and its check
// is kept as confirmed.
TEST_F(CliHistory, AMissAfterAFindIsConfirmedByASecondFetchBeforeItCountsAsLost)
{
    const auto newlyLostInReport = [this] {
        const QString file = folder.filePath(u"report.html"_s);
        EXPECT_EQ(CliRun::in(folder.path(), {u"report"_s, file}).exitCode, 0);
        const QByteArray page = folder.readFile(u"report.html"_s);
        const QByteArray marker = "id=\"newly-lost-count\">";
        const qsizetype at = page.indexOf(marker);
        return at < 0 ? -1 : page.mid(at + marker.size(), 8).split('<').value(0).toInt();
    };
    ASSERT_EQ(check().exitCode, 1); // a and b found, c gone

    server.serveInTurn(
            "/a", {LoopbackHttpServer::page(kMissingPage), LoopbackHttpServer::page(kFoundPage)});
    const qsizetype before = server.pageRequestCount();
    const CliRun flicker = check();
    const QJsonObject a = flicker.jsonLines().value(0);
    EXPECT_EQ(a[u"status"_s].toInt(), 2) << flicker.out.toStdString();
    EXPECT_TRUE(a[u"lost_since"_s].isNull());
    // Three partners, one second look: the page that went missing; never the 404.
    EXPECT_EQ(server.pageRequestCount() - before, 4);
    EXPECT_EQ(newlyLostInReport(), 0);

    server.serveInTurn(
            "/a", {LoopbackHttpServer::page(kMissingPage), LoopbackHttpServer::page(kMissingPage)});
    const CliRun lost = check();
    const QJsonObject lostA = lost.jsonLines().value(0);
    EXPECT_FALSE(lostA[u"lost_since"_s].isNull()) << lost.out.toStdString();
    EXPECT_EQ(newlyLostInReport(), 1);
    // Missing the next time too: looked at only once, as the last check found nothing.
    server.serve("/a", LoopbackHttpServer::page(kMissingPage));
    const qsizetype beforeThird = server.pageRequestCount();
    check();
    EXPECT_EQ(server.pageRequestCount() - beforeThird, 3);
    const QList<HistoryEntry> kept
            = CheckHistory(folder.path(), CheckHistory::Mode::Read).recent(u"a partner"_s, 5);
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(kept.at(1).found, std::optional(true));
    EXPECT_FALSE(kept.at(1).confirmed);
    EXPECT_EQ(kept.at(2).found, std::optional(false));
    EXPECT_TRUE(kept.at(2).confirmed);
    EXPECT_FALSE(kept.at(3).confirmed);
    const CliRun listed = history({u"--name"_s, u"a partner"_s, u"--format"_s, u"json"_s});
    EXPECT_TRUE(listed.jsonLines().value(2)[u"confirmed"_s].toBool()) << listed.out.toStdString();
    EXPECT_TRUE(
            history({u"--name"_s, u"a partner"_s}).out.contains("(confirmed by a second fetch)"));
}

// Another program holds the table's write lock as the run starts, longer than a write waits
// for it, and lets it go before the first page has come in: the run's checks all reach the
// history, as its stamps do.
TEST_F(CliHistory, ALockHeldAsTheRunStartsIsWaitedForAndTheHistoryIsKept)
{
    TableLock lock(folder.filePath(u"Pellora.db"_s));
    ASSERT_TRUE(lock.held());
    bool once = false;
    // The first page comes only once the lock has been held for longer than a write waits.
    server.respond("/a", [&](const QByteArray&) {
        if (!std::exchange(once, true)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5500));
            lock.release();
        }
        return LoopbackHttpServer::page(kFoundPage);
    });

    const CliRun run = check({u"--jobs"_s, u"1"_s});

    EXPECT_EQ(run.jsonLines().size(), 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM PartnerHistory"_s)
                      .first()
                      .toInt(),
              3);
}

// A links page gone after a find is told as a loss in its own words, and only once.
TEST_F(CliHistory, AGonePageIsNotifiedAsLostInItsOwnWords)
{
    ASSERT_NO_FATAL_FAILURE(listenForNotifications());
    NotificationRecorder& recorder = *recorder_;
    ASSERT_EQ(check().exitCode, 1);

    server.serve("/a", LoopbackHttpServer::status("410 Gone"));
    const CliRun gone = check({u"--notify"_s});
    EXPECT_EQ(gone.jsonLines().value(0)[u"gone"_s].toString(), u"the page is gone: 410"_s);
    check({u"--notify"_s}); // still gone: nothing new to tell

    ASSERT_TRUE(recorder.waitForNotifications(1, 30000));
    EXPECT_FALSE(recorder.waitForNotifications(2, 1000));
    const QList<RecordedNotification> sent = recorder.notifications();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].summary, u"Link lost: a partner"_s);
    EXPECT_EQ(sent[0].body, u"a partner: the page is gone: 410\n1 page could not be checked"_s);
}

// A link that changes between two checks that read the page: the change is kept with the
// check, listed by history --name, shown in the report and the JSON, and the notification names
// only the partner that changed.
TEST_F(CliHistory, AChangedLinkIsKeptListedReportedAndToldForThatPartnerOnly)
{
    ASSERT_NO_FATAL_FAILURE(listenForNotifications());
    NotificationRecorder& recorder = *recorder_;

    ASSERT_EQ(check({u"--notify"_s}).exitCode, 1);
    // A failed fetch between the two reads compares nothing: the change is against the last read.
    server.serve("/a", LoopbackHttpServer::status("503 Service Unavailable"));
    check();
    server.serve("/a",
                 LoopbackHttpServer::page("<html><body>Partner of <a rel=nofollow "
                                          "href=\"http://me.localhost/\">click here</a> "
                                          "Me Example</body></html>"));
    const CliRun changed = check({u"--notify"_s});
    const QList<QJsonObject> lines = changed.jsonLines();
    ASSERT_EQ(lines.size(), 3) << changed.out.toStdString();
    const QStringList expected
            = {u"anchor 'Me Example' \u2192 'click here'"_s, u"rel none \u2192 nofollow"_s};
    QStringList said;
    for (const QJsonValue& change : lines[0][u"link"_s].toObject()[u"changes"_s].toArray())
        said.append(change.toString());
    EXPECT_EQ(said, expected);
    EXPECT_TRUE(lines[1][u"link"_s].toObject()[u"changes"_s].toArray().isEmpty());

    const CliRun listed = history({u"--name"_s, u"a partner"_s});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QList<QByteArray> checks = HistoryText::checkLines(listed.out);
    ASSERT_EQ(checks.size(), 3) << listed.out.toStdString();
    EXPECT_FALSE(checks[0].contains("changed:"));
    EXPECT_TRUE(checks[2].endsWith(
            "\tchanged: anchor 'Me Example' \u2192 'click here'; rel none \u2192 nofollow"))
            << listed.out.toStdString();

    const QString file = folder.filePath(u"links.html"_s);
    ASSERT_EQ(CliRun::in(folder.path(), {u"report"_s, file}).exitCode, 0);
    EXPECT_TRUE(folder.readFile(u"links.html"_s)
                        .contains("<div class=\"changed\">Changed: anchor &#39;Me Example&#39; "
                                  "\u2192 &#39;click here&#39;; rel none \u2192 nofollow</div>"));

    // The first run had nothing to tell; the third tells the one change.
    ASSERT_TRUE(recorder.waitForNotifications(1, 30000));
    const QList<RecordedNotification> sent = recorder.notifications();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].summary, u"Link changed: a partner"_s);
    EXPECT_EQ(sent[0].body,
              u"a partner: anchor 'Me Example' \u2192 'click here'; rel none \u2192 "
              u"nofollow\n1 page could not be checked"_s);
}

// Both sides of two trades over four runs. Between the first two, Bolt is dropped from my links
// page and Acme drops its link to me: each balance changes with its date, the history lists the
// change, the report counts and shows the balances, and the notification tells each partner's
// side. A run whose page of mine cannot be read leaves both balances as they were known, so the
// fourth run compares with the second.
TEST_F(CliHistory, APartnerDroppedFromMyPageIsOnlyTheirsSinceThatRunAndTold)
{
    ASSERT_NO_FATAL_FAILURE(listenForNotifications());
    NotificationRecorder& recorder = *recorder_;

    TableSql::exec(folder.path(), u"DELETE FROM Pellora"_s);
    const QByteArray port = QByteArray::number(server.port());
    const auto myPage = [&](bool withBolt) {
        return LoopbackHttpServer::page(
                "<html><body><a href=\"http://acme.localhost:" + port + "/\">Acme</a>"
                + (withBolt ? " <a href=\"http://bolt.localhost:" + port + "/\">Bolt</a>"
                            : QByteArray())
                + "</body></html>");
    };
    server.serve("/mine", myPage(true));
    for (const auto& [name, host] :
         {std::pair{u"Acme"_s, "acme.localhost:"}, std::pair{u"Bolt"_s, "bolt.localhost:"}})
        TableSql::addPartner(folder.path(), name,
                             QString::fromUtf8(host + port + "/" + name.toLower().toUtf8()),
                             u"Me Example"_s, u"<a href=\"http://me.localhost/\">Me Example</a>"_s);
    server.serve("/acme", LoopbackHttpServer::page(kFoundPage));
    server.serve("/bolt", LoopbackHttpServer::page(kFoundPage));
    const QStringList mine
            = {u"--notify"_s, u"--my-page"_s, u"http://localhost:%1/mine"_s.arg(server.port())};
    const auto balances = [](const CliRun& run) {
        QStringList said;
        for (const QJsonObject& line : run.jsonLines())
            said.append(line[u"balance"_s].toString());
        return said;
    };

    const CliRun first = check(mine);
    EXPECT_EQ(balances(first), (QStringList{u"both"_s, u"both"_s})) << first.err.toStdString();
    const QString firstSince = first.jsonLines()[1][u"balance_since"_s].toString();
    EXPECT_TRUE(QDateTime::fromString(firstSince, Qt::ISODateWithMs).isValid())
            << firstSince.toStdString();

    server.serve("/mine", myPage(false));
    server.serve("/acme", LoopbackHttpServer::page(kMissingPage));
    const CliRun second = check(mine);
    EXPECT_EQ(balances(second), (QStringList{u"only_mine"_s, u"only_theirs"_s}));
    const QString secondSince = second.jsonLines()[1][u"balance_since"_s].toString();
    EXPECT_GT(secondSince, firstSince);

    // My page cannot be read: nothing is known of my side, and nothing changes.
    server.serve("/mine", LoopbackHttpServer::status("404 Not Found"));
    const CliRun third = check(mine);
    EXPECT_EQ(balances(third), (QStringList{u"unknown"_s, u"unknown"_s}));
    EXPECT_TRUE(third.jsonLines()[1][u"balance_since"_s].isNull());

    server.serve("/mine", myPage(true));
    const CliRun fourth = check(mine);
    EXPECT_EQ(balances(fourth), (QStringList{u"only_mine"_s, u"both"_s}));
    EXPECT_EQ(fourth.jsonLines()[0][u"balance_since"_s].toString(),
              second.jsonLines()[0][u"balance_since"_s].toString());

    const CliRun listed = history({u"--name"_s, u"Bolt"_s});
    const QList<QByteArray> checks = HistoryText::checkLines(listed.out);
    ASSERT_EQ(checks.size(), 4) << listed.out.toStdString();
    EXPECT_TRUE(checks[0].endsWith("\tbalance: both")) << checks[0].toStdString();
    EXPECT_TRUE(checks[1].endsWith("\tbalance: only_theirs\tchanged: balance both \u2192 "
                                   "only_theirs"))
            << checks[1].toStdString();
    EXPECT_TRUE(checks[2].endsWith("\tbalance: unknown")) << checks[2].toStdString();
    EXPECT_TRUE(checks[3].endsWith("\tbalance: both\tchanged: balance only_theirs \u2192 both"))
            << checks[3].toStdString();
    const QList<QJsonObject> kept
            = history({u"--name"_s, u"Bolt"_s, u"--format"_s, u"json"_s}).jsonLines();
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(kept[1][u"balance_before"_s].toString(), u"both"_s);
    EXPECT_EQ(kept[1][u"my_link"_s].toString(), u"none"_s);
    EXPECT_TRUE(kept[2][u"balance_before"_s].isNull());

    ASSERT_EQ(CliRun::in(folder.path(), {u"report"_s, folder.filePath(u"links.html"_s)}).exitCode,
              0);
    const QByteArray report = folder.readFile(u"links.html"_s);
    EXPECT_TRUE(report.contains("<th>Trade</th>"));
    EXPECT_TRUE(report.contains("id=\"balance-only_mine-count\">1<"));
    EXPECT_TRUE(report.contains("id=\"balance-both-count\">1<"));
    EXPECT_TRUE(report.contains("<td class=\"trade\" data-balance=\"both\"><span "
                                "class=\"balance\">you link to each other</span>"));
    EXPECT_TRUE(report.contains("Changed: balance only_theirs \u2192 both"));

    // The first run had nothing to tell; the third's failed page of mine changed nothing.
    ASSERT_TRUE(recorder.waitForNotifications(2, 30000));
    const QList<RecordedNotification> sent = recorder.notifications();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].summary, u"Link lost: Acme"_s);
    EXPECT_EQ(sent[0].body,
              u"Acme no longer links to you; you still link to Acme\n"
              u"You no longer link to Bolt; Bolt still links to you"_s);
    EXPECT_EQ(sent[1].summary, u"Trade changed: Bolt"_s);
    EXPECT_EQ(sent[1].body, u"You now link to Bolt; Bolt still links to you"_s);
}

// Offline, every page fails: the run checked nothing, which is no result. It fails with the
// first reason, and the desktop is told, so that a daily check does not go on quietly.
TEST_F(CliHistory, AWholeRunThatCouldReadNoPageFailsAndIsNotified)
{
    listenForNotifications();
    TestFolder offline;
    offline.createTable();
    // Nothing listens on port 1 of this machine: every connection is refused.
    for (const QString& name : {u"first"_s, u"second"_s})
        TableSql::addPartner(offline.path(), name, u"localhost:1/links"_s, u"Me Example"_s);

    const CliRun run = CliRun::in(offline.path(), {u"check"_s, u"--notify"_s});

    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("quorvane-cli: no partner's page could be read, so nothing was "
                                 "checked (is this machine offline?); the first said: "))
            << run.err.toStdString();
    ASSERT_TRUE(recorder_->waitForNotifications(1, 30000));
    EXPECT_EQ(recorder_->notifications().constFirst().summary,
              u"No partner's page could be read"_s);

    // One partner whose page could not be read is said on its line; the run is the check's.
    const CliRun one = CliRun::in(offline.path(), {u"check"_s, u"--name"_s, u"first"_s});
    EXPECT_EQ(one.exitCode, 1) << one.err.toStdString();
}
