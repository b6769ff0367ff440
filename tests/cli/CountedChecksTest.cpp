// A history that counts a check equal to the partner's check before it, rather than keeping a
// row for it, must tell every reader what a history of one row per check tells: the same
// sequence of checks goes into two tables, one counting and one not, and every reader of the
// tool and the store is asked of both.

#include "CliRun.h"

#include "checker/page/LinkReport.h"
#include "store/history/CheckHistory.h"
#include "store/history/PartnerEvents.h"
#include "store/history/PartnerRecord.h"
#include "store/history/TradeBalance.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "support/HistoryText.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"
#include "text/Today.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <random>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {
// Fixed in UTC, so the data does not depend on the zone or date of the machine. The last run is
// day 129, 8 October 2026, and the tests read with the clock held at day 130, 9 October 05:00,
// after every check.
const QDateTime kStart(QDate(2026, 6, 1), QTime(5, 0), Qt::UTC);
constexpr int kDays = 130;

// The partners in name order, as a run takes them: two of them twins, and one whose record
// was deleted while its history stays.
const QList<PartnerKey> kPartners = {{u"Alpha"_s, 0},        {u"Beta"_s, 0}, {u"Beta"_s, 1},
                                     {u"Delta & <Co>"_s, 0}, {u"Gone"_s, 0}, {u"Omega"_s, 0}};

// The outbound count is 4 + variant, so variants 0 to 3 always give different text, while the same
// variant gives the same text each time. An unchanged page therefore yields a check equal to the
// one before.
QByteArray linkJson(int variant)
{
    LinkReport report;
    report.made = true;
    report.sites = {u"me.localhost"_s};
    report.count = 1;
    report.anchor = variant == 2 ? u"Cheap pills"_s : u"My site"_s;
    if (variant == 1)
        report.rel = {u"nofollow"_s};
    report.outbound = 4 + variant;
    report.position = 2;
    if (variant == 3)
        report.changes = {u"anchor changed"_s};
    return QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact);
}

// What a partner's page gives while nothing changes.
struct PageState {
    int outcome = 1; // 1 found, 0 missing, -1 could not be read
    // A variant of linkJson(), 0 to 3. It reaches an entry only while the outcome is 1.
    int link = 0;
    QString myLink = u"followed"_s;
};

// Turns the page's state into one check. Apart from its moment, the entry depends only on key and
// state, so days without a change give checks that differ in time alone.
HistoryEntry entryOf(const PartnerKey& key, const PageState& state, const QDateTime& moment)
{
    HistoryEntry entry;
    entry.name = key.name;
    entry.twin = key.twin;
    entry.checked = moment;
    entry.status = state.outcome == 1 ? StatusCode::MinimumFound : StatusCode::MinimumMissing;
    // A page that could not be read has status MinimumMissing as well; what sets it apart from a
    // real miss is that found is not assigned and a reason is given.
    if (state.outcome >= 0)
        entry.found = state.outcome == 1;
    else
        entry.reason = u"timed out"_s;
    if (state.outcome == 1)
        entry.link = linkJson(state.link);
    if (state.outcome == 0)
        entry.confirmed = true;
    entry.myLink = state.myLink;
    // The balance gets no value, rather than false, for an unread page: not knowing whether the
    // partner links back is another case than knowing that it does not.
    entry.balance = TradeBalance::of(state.myLink,
                                     state.outcome < 0 ? std::nullopt
                                                       : std::optional<bool>(state.outcome == 1));
    return entry;
}

// A season of daily runs: most days every page is as the day before, a few per cent change,
// some partners are skipped on some days, and one run's clock is set back.
QList<QList<HistoryEntry>> season()
{
    // The seed is fixed and season() is called anew for each table and again to count the checks,
    // so each call must give the same runs. Plain remainders are used because the results of the
    // standard distributions may differ between libraries. One draw more or less shifts everything
    // drawn after it.
    std::mt19937 random(20260601);
    // The remainder is 0 to 99, so chance(8) holds for 0 to 7, 8 in 100. Each call uses up one
    // draw, whatever it answers.
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    QHash<PartnerKey, PageState> pages;
    QList<QList<HistoryEntry>> runs;
    for (int day = 0; day < kDays; ++day) {
        // One moment serves the whole run, at most 59 minutes and 59 seconds after 05:00. It is
        // drawn on day 40 too, though replaced there: that run gets 9 July 17:00, before day 39's
        // run on 10 July but after day 38's.
        QDateTime moment = kStart.addDays(day).addSecs(int(random() % 3600));
        if (day == 40) // the clock was set back by a day and a half
            moment = kStart.addDays(day - 1).addSecs(-12 * 3600);
        QList<HistoryEntry> run;
        for (const PartnerKey& key : kPartners) {
            // The last day on which this partner can be checked is day 100. Leaving before the
            // draws means it uses none from then on.
            if (key.name == u"Gone"_s && day > 100)
                continue;
            // A skipped partner keeps its page state untouched, so its next check may still equal
            // the last one across the gap.
            if (chance(8))
                continue;
            PageState& page = pages[key];
            // The remainder 0 to 2 becomes -1 to 1. The conversion to int comes before the
            // subtraction, since an unsigned 0 would wrap round. The draw may give the old outcome
            // again, so fewer than 5 in 100 really change.
            if (chance(5))
                page.outcome = int(random() % 3) - 1;
            if (chance(3))
                page.link = int(random() % 4);
            if (chance(2))
                page.myLink = page.myLink == u"none"_s ? u"followed"_s : u"none"_s;
            run.append(entryOf(key, page, moment));
        }
        runs.append(run);
    }
    return runs;
}

// Writes the same season whichever way it is stored; counting is the only difference between the
// two tables. The partner left out of the table gets history all the same, which makes readers
// meet checks without a partner.
void fill(TestFolder& folder, bool counting)
{
    folder.createTable();
    for (const PartnerKey& key : kPartners) {
        if (key.name != u"Gone"_s)
            TableSql::addPartner(folder.path(), key.name, u"%1.localhost/links"_s.arg(key.twin));
    }
    for (const QList<HistoryEntry>& run : season()) {
        // Opened anew for each run, so a check must be found equal to one that an earlier object
        // wrote, not one remembered in memory. Counting is set before each record() for the same
        // reason.
        CheckHistory history(folder.path(), CheckHistory::Mode::Write);
        history.setCounting(counting);
        history.record(run);
    }
    // A request for the link back, answered or not, for the records' and reminders' part.
    SqlConnection connection(TableFile::existingPath(folder.path()));
    PartnerEvents events(connection);
    events.record({{u"Beta"_s, 1}, kStart.addDays(90), PartnerEvents::Kind::Asked, {}, {}});
    events.record({{u"Omega"_s, 0}, kStart.addDays(120), PartnerEvents::Kind::Asked, {}, {}});
}

// Counts stored rows, not checks: in the counting table one row can stand for several checks,
// which checkCount() adds up.
qint64 rowCount(const TestFolder& folder)
{
    return TableSql::column(folder.path(), u"SELECT COUNT(*) FROM PartnerHistory"_s)
            .value(0)
            .toLongLong();
}

class CountedChecks : public testing::Test
{
protected:
    // Both tables are filled once for the suite, as each takes 130 runs. The tests share them and
    // must only read them; one that changes a history fills a folder of its own, as the prune test
    // does.
    static void SetUpTestSuite()
    {
        Today::fixAt(kStart.addDays(kDays));
        counted_ = new TestFolder;
        kept_ = new TestFolder;
        fill(*counted_, true);
        fill(*kept_, false);
    }
    static void TearDownTestSuite()
    {
        delete counted_;
        delete kept_;
        Today::fixAt({});
    }
    // Fixed again before each test, so that none depends on how the one before left the clock.
    void SetUp() override { Today::fixAt(kStart.addDays(kDays)); }

    static TestFolder* counted_;
    static TestFolder* kept_;
};

TestFolder* CountedChecks::counted_ = nullptr;
TestFolder* CountedChecks::kept_ = nullptr;
} // namespace

TEST_F(CountedChecks, KeepFewerRowsForTheSameChecks)
{
    qint64 checks = 0;
    for (const QList<HistoryEntry>& run : season())
        checks += run.size();
    EXPECT_EQ(rowCount(*kept_), checks);
    // Fewer than a quarter of the rows: for 600 checks, at most 149. The season can hold at most
    // 751 checks, five partners on 130 days and one on 101, less those skipped.
    EXPECT_LT(rowCount(*counted_) * 4, checks);
    EXPECT_EQ(CheckHistory(counted_->path(), CheckHistory::Mode::Read).checkCount(), checks);
    EXPECT_EQ(CheckHistory(kept_->path(), CheckHistory::Mode::Read).checkCount(), checks);
}

TEST_F(CountedChecks, ToolReadersSayTheSame)
{
    // The moment given to the minute, 10 July 05:00, lies where the clock was set back: run 39 is
    // at or after it, while run 40, recorded later, carries an earlier time.
    QList<QStringList> calls = {
            {u"history"_s},
            {u"history"_s, u"--format"_s, u"json"_s},
            {u"history"_s, u"--format"_s, u"csv"_s},
            {u"history"_s, u"--since"_s, kStart.addDays(75).date().toString(Qt::ISODate)},
            {u"history"_s, u"--since"_s, kStart.addDays(39).toString(u"yyyy-MM-ddTHH:mm"_s),
             u"--format"_s, u"json"_s},
            {u"list"_s, u"--format"_s, u"json"_s},
            {u"report"_s, u"-"_s},
    };
    for (const PartnerKey& key : kPartners) {
        calls.append({u"history"_s, u"--name"_s, key.name});
        calls.append({u"history"_s, u"--name"_s, key.name, u"--format"_s, u"json"_s});
    }
    for (const QStringList& call : calls) {
        SCOPED_TRACE(call.join(u' ').toStdString());
        const CliRun counted = CliRun::in(counted_->path(), call);
        const CliRun kept = CliRun::in(kept_->path(), call);
        EXPECT_EQ(counted.exitCode, 0) << counted.err.toStdString();
        EXPECT_EQ(counted.exitCode, kept.exitCode);
        // Guards the comparison below, which two empty outputs would pass.
        EXPECT_FALSE(kept.out.isEmpty());
        EXPECT_EQ(counted.out, kept.out);
        EXPECT_EQ(counted.err, kept.err);
    }
}

TEST_F(CountedChecks, StoreReadersSayTheSame)
{
    CheckHistory counted(counted_->path(), CheckHistory::Mode::Read);
    CheckHistory kept(kept_->path(), CheckHistory::Mode::Read);
    EXPECT_EQ(counted.latestCheck(), kept.latestCheck());
    const auto standings = counted.standings();
    EXPECT_EQ(standings.size(), kPartners.size());
    for (const PartnerKey& key : kPartners) {
        SCOPED_TRACE(key.name.toStdString() + " " + std::to_string(key.twin));
        const HistoryStanding a = standings.value(key);
        const HistoryStanding b = kept.standings().value(key);
        EXPECT_EQ(a.checked, b.checked);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.known, b.known);
        EXPECT_EQ(a.since, b.since);
        EXPECT_EQ(a.balance, b.balance);
        EXPECT_EQ(a.balanceSince, b.balanceSince);
        EXPECT_EQ(counted.latestLink(key), kept.latestLink(key));
        // Small counts can end in the middle of a stretch of equal checks held as one row; 1000 is
        // more than the 130 checks a partner can have, so it asks for the whole history.
        for (const int count : {1, 2, 7, 30, 50, 1000}) {
            const QList<HistoryEntry> x = counted.recent(key.name, count, key.twin);
            const QList<HistoryEntry> y = kept.recent(key.name, count, key.twin);
            // Must stop the test on a difference, because the loop reads y at the indexes of x.
            ASSERT_EQ(x.size(), y.size()) << count;
            for (qsizetype i = 0; i < x.size(); ++i) {
                EXPECT_EQ(x.at(i).checked, y.at(i).checked);
                EXPECT_EQ(x.at(i).link, y.at(i).link);
                EXPECT_EQ(x.at(i).balanceBefore, y.at(i).balanceBefore);
            }
            EXPECT_EQ(counted.summary(key.name, count, key.twin),
                      kept.summary(key.name, count, key.twin));
        }
    }
    SqlConnection a(TableFile::existingPath(counted_->path()));
    SqlConnection b(TableFile::existingPath(kept_->path()));
    PartnerEvents eventsA(a);
    PartnerEvents eventsB(b);
    const QDateTime now = Today::now();
    const auto recordsA = PartnerRecord::all(counted, eventsA, now);
    const auto recordsB = PartnerRecord::all(kept, eventsB, now);
    ASSERT_EQ(recordsA.size(), recordsB.size());
    for (auto it = recordsB.cbegin(); it != recordsB.cend(); ++it) {
        EXPECT_EQ(recordsA.value(it.key()).toJson(), it.value().toJson())
                << it.key().name.toStdString();
        // Ties the two ways to a record together as well: one partner's record from the counting
        // table must equal the one all() made from the other table.
        EXPECT_EQ(PartnerRecord::of(counted, eventsA, it.key(), now).toJson(), it.value().toJson());
    }
    // The season is long enough for the records to have something to say.
    EXPECT_GT(recordsB.value({u"Beta"_s, 1}).recentChecks(), 50);
}

TEST_F(CountedChecks, PruneRemovesWhatIsOlderThanTheDaysKeptByTheSettingOrTheOption)
{
    TestFolder folder;
    fill(folder, true);
    const CliRun everything = CliRun::in(folder.path(), {u"history"_s, u"--prune"_s});
    EXPECT_EQ(everything.exitCode, 2);
    EXPECT_TRUE(everything.err.contains("keeps every check")) << everything.err.toStdString();
    const CliRun wrong
            = CliRun::in(folder.path(), {u"history"_s, u"--prune"_s, u"--keep-days"_s, u"0"_s});
    EXPECT_EQ(wrong.exitCode, 2);
    // Taken after the two refused calls and before the setting is written, so it is the full count
    // that the prune starts from.
    const qint64 before = CheckHistory(folder.path(), CheckHistory::Mode::Read).checkCount();

    folder.writeFile(u"quorvane.ini"_s, "[history]\nkeep_days=30\n");
    const CliRun pruned = CliRun::in(folder.path(), {u"history"_s, u"--prune"_s});
    EXPECT_EQ(pruned.exitCode, 0) << pruned.err.toStdString();
    const qint64 after = CheckHistory(folder.path(), CheckHistory::Mode::Read).checkCount();
    EXPECT_LT(after, before);
    // The number reported is of checks, not of rows removed, so it must match the difference in
    // checkCount().
    EXPECT_TRUE(
            pruned.out.startsWith(QByteArray::number(before - after) + " check(s) from before "))
            << pruned.out.toStdString();
    // Day 130 less 30 is day 100, 9 September 05:00. The history is then read from 10 September,
    // past the cutoff, where the pruned table and the unpruned kept_ must hold the same checks.
    const QDateTime cutoff = Today::now().addDays(-30);
    // The latest checks read as before.
    for (const QStringList& call :
         {QStringList{u"history"_s, u"--since"_s, cutoff.date().addDays(1).toString(Qt::ISODate)},
          QStringList{u"list"_s, u"--format"_s, u"json"_s}}) {
        const CliRun a = CliRun::in(folder.path(), call);
        const CliRun b = CliRun::in(kept_->path(), call);
        EXPECT_EQ(a.exitCode, 0);
        // The records count only the checks left.
        if (call.first() == u"history"_s) {
            EXPECT_FALSE(a.out.isEmpty());
            EXPECT_EQ(HistoryText::withoutRecords(a.out), HistoryText::withoutRecords(b.out));
        }
    }
    // The option overrides the setting: 1 day keeps less again.
    const CliRun less
            = CliRun::in(folder.path(), {u"history"_s, u"--prune"_s, u"--keep-days"_s, u"1"_s});
    EXPECT_EQ(less.exitCode, 0);
    // One day back from day 130 is day 129 at 05:00, which leaves the last run at most, five
    // checks or fewer.
    EXPECT_LT(CheckHistory(folder.path(), CheckHistory::Mode::Read).checkCount(), after);
}
