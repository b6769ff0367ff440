/*
 * Tests the history of partner checks against real table files, each test in a folder of its own.
 * check() makes the entries, CheckHistory records them and reads them back, and TableSql goes
 * around that class with plain SQL to inspect rows or to put a file into an older or damaged
 * state. Writers are often opened anew to stand for separate runs, so what carries over between
 * them has to come from the file. Expected times are mostly days counted from kStart.
 */
#include "store/history/CheckHistory.h"
#include "store/history/CheckTally.h"
#include "store/history/TableSetup.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
const QDateTime kStart = QDateTime(QDate(2026, 12, 1), QTime(6, 0), Qt::UTC);

// The day-th daily check of a partner: 1 found, 0 missing, -1 the page could not be checked.
HistoryEntry check(const QString& name, int day, int outcome)
{
    HistoryEntry entry;
    entry.name = name;
    entry.checked = kStart.addDays(day);
    // A failed check gets the status MinimumMissing too; what sets it apart is that found stays
    // unset and a reason is given.
    entry.status = outcome == 1 ? StatusCode::MinimumFound : StatusCode::MinimumMissing;
    if (outcome >= 0)
        entry.found = outcome == 1;
    else
        entry.reason = u"timed out"_s;
    return entry;
}

// Gives one name per row, not per check: equal checks in succession share a row, so a partner
// found twice running is listed once. The order is that in which the rows were added.
QStringList historyNames(const QString& folder)
{
    QStringList names;
    for (const QVariant& name :
         TableSql::column(folder, u"SELECT Name FROM PartnerHistory ORDER BY rowid"_s))
        names.append(name.toString());
    return names;
}

// A file whose history an earlier version kept: its two tables as that version made them.
void keepOldHistory(const TestFolder& folder, const QString& historyColumns,
                    const QString& standingColumns)
{
    // Dropping the tables takes their indexes along, so that the new ones have just what the given
    // columns say. standingColumns must declare a primary key, which SQLite demands of a table
    // WITHOUT ROWID.
    TableSql::exec(folder.path(), u"DROP TABLE PartnerHistory"_s);
    TableSql::exec(folder.path(), u"DROP TABLE PartnerStanding"_s);
    TableSql::exec(folder.path(), u"CREATE TABLE PartnerHistory (%1)"_s.arg(historyColumns));
    TableSql::exec(folder.path(),
                   u"CREATE TABLE PartnerStanding (%1) WITHOUT ROWID"_s.arg(standingColumns));
}

// A file as made before the history existed: no history tables, no trigger.
void dropHistory(const QString& folder)
{
    // The trigger acts on renames in Pellora and would outlive the two tables, so it is dropped by
    // name; a rename then changes the partner's row and nothing else.
    TableSql::exec(folder, u"DROP TRIGGER PelloraRenameHistory"_s);
    TableSql::exec(folder, u"DROP TABLE PartnerHistory"_s);
    TableSql::exec(folder, u"DROP TABLE PartnerStanding"_s);
}
} // namespace

// One run of daily checks with what must come of it. outcomes and newlyLost go by day and must be
// equally long; sinceDay is looked at only when known is 0 or 1.
struct StandingCase {
    const char* label;
    std::vector<int> outcomes; // one check a day
    std::vector<bool> newlyLost;
    int sinceDay; // day the standing's known outcome began, -1 when nothing is known
    int known;    // 1 present, 0 missing, -1 unknown
};

class HistoryStandings : public testing::TestWithParam<StandingCase>
{ };

// Records one check a day, each through a freshly opened history, and compares the standing before
// each check, the losses told on the way and the standing left at the end. A loss is told when a
// check that could be made finds nothing and the last known outcome was a find.
TEST_P(HistoryStandings, FollowTheChecksThatCouldBeMade)
{
    const StandingCase& c = GetParam();
    TestFolder folder;
    folder.createTable();
    std::vector<bool> lost;
    for (std::size_t day = 0; day < c.outcomes.size(); ++day) {
        // A new history object per run, as every run opens its own.
        CheckHistory history(folder.path(), CheckHistory::Mode::Write);
        const QList<CheckHistory::Step> steps
                = history.record({check(u"p"_s, int(day), c.outcomes[day])});
        ASSERT_EQ(steps.size(), 1);
        EXPECT_EQ(steps.first().before.everChecked(), day > 0);
        if (day > 0) {
            EXPECT_EQ(steps.first().before.status,
                      c.outcomes[day - 1] == 1 ? StatusCode::MinimumFound
                                               : StatusCode::MinimumMissing);
        }
        lost.push_back(steps.first().newlyLost());
    }
    EXPECT_EQ(lost, c.newlyLost);
    const HistoryStanding standing
            = CheckHistory(folder.path(), CheckHistory::Mode::Read).standing(u"p"_s);
    EXPECT_EQ(standing.known.has_value(), c.known >= 0);
    if (c.known >= 0) {
        EXPECT_EQ(*standing.known, c.known == 1);
        EXPECT_EQ(standing.since, kStart.addDays(c.sinceDay));
    }
    // checked moves on with failed checks while since does not: FailuresInBetween is missing since
    // day 2 but was last checked on day 4.
    EXPECT_EQ(standing.checked, kStart.addDays(qsizetype(c.outcomes.size()) - 1));
}

// A loss is told on one day only. In LostOnTheThirdDay the outcomes 1, 1, 0, 0 tell it on day 2
// and date the standing from there; day 3 repeats the known outcome and tells nothing. In
// NeverFoundIsMissingButNeverLost no find came first, so there is nothing to lose. FoundAgain ends
// present since day 2, the day of its second find.
INSTANTIATE_TEST_SUITE_P(
        CheckHistory, HistoryStandings,
        testing::Values(
                StandingCase{"AlwaysFound", {1, 1, 1}, {false, false, false}, 0, 1},
                StandingCase{"LostOnTheThirdDay", {1, 1, 0, 0}, {false, false, true, false}, 2, 0},
                StandingCase{"NeverFoundIsMissingButNeverLost", {0, 0}, {false, false}, 0, 0},
                // A failed check neither loses nor finds the link: the loss is told once,
                // at the first check that could be made.
                StandingCase{"FailuresInBetween",
                             {1, -1, 0, -1, 0},
                             {false, false, true, false, false},
                             2,
                             0},
                StandingCase{"FoundAgain", {1, 0, 1}, {false, true, false}, 2, 1},
                StandingCase{"OnlyFailures", {-1, -1}, {false, false}, -1, -1}),
        [](const testing::TestParamInfo<StandingCase>& param) { return param.param.label; });

TEST(CheckHistory, KeepsEveryCheckWithItsReasonAndLinkOldestFirst)
{
    TestFolder folder;
    folder.createTable();
    CheckHistory history(folder.path(), CheckHistory::Mode::Write);
    HistoryEntry withLink = check(u"Müller & <Söhne>"_s, 0, 1);
    withLink.link = R"({"count":1,"anchor":"Me"})";
    history.record({withLink, check(u"other"_s, 0, -1)});
    history.record({check(u"Müller & <Söhne>"_s, 1, 0)});

    const QList<HistoryEntry> recent = history.recent(u"Müller & <Söhne>"_s, 30);
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent.at(0).link, withLink.link);
    EXPECT_EQ(recent.at(0).found, true);
    EXPECT_EQ(recent.at(1).found, false);
    EXPECT_EQ(recent.at(1).checked, kStart.addDays(1));
    EXPECT_EQ(history.recent(u"Müller & <Söhne>"_s, 1).size(), 1);

    QList<HistoryEntry> all;
    // An empty name and an empty time set no limit. The callback returns true to be given the next
    // check.
    history.visit({}, {}, [&all](const HistoryEntry& entry) {
        all.append(entry);
        return true;
    });
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(1).name, u"other"_s);
    EXPECT_EQ(all.at(1).reason, u"timed out"_s);
    EXPECT_FALSE(all.at(1).found.has_value());

    QList<HistoryEntry> since;
    history.visit(u"Müller & <Söhne>"_s, kStart.addSecs(1), [&since](const HistoryEntry& entry) {
        since.append(entry);
        return true;
    });
    ASSERT_EQ(since.size(), 1);
    EXPECT_EQ(since.first().checked, kStart.addDays(1));
}

// Two partners' checks alternate, so reading one's latest checks means passing over the other's.
// The result is oldest first: for count 30 out of 35 checks it starts at day 35 - 30 = 5 and ends
// at day 34, and count 40 gives all 35.
TEST(CheckHistory, TheLatestChecksAreFoundBackAlongTheirLinks)
{
    TestFolder folder;
    folder.createTable();
    CheckHistory history(folder.path(), CheckHistory::Mode::Write);
    // p is missing on days 0, 3, 6 and so on and found on the two days between, so its rows hold
    // one and two checks in turn. Count 30 then begins at day 5, the second check of the row that
    // holds days 4 and 5.
    for (int day = 0; day < 35; ++day)
        history.record({check(u"p"_s, day, day % 3 ? 1 : 0), check(u"q"_s, day, -1)});
    for (const int count : {1, 30, 40}) {
        const QList<HistoryEntry> latest = history.recent(u"p"_s, count);
        ASSERT_EQ(latest.size(), qMin(count, 35));
        for (qsizetype i = 0; i < latest.size(); ++i) {
            EXPECT_EQ(latest.at(i).name, u"p"_s);
            EXPECT_EQ(latest.at(i).checked, kStart.addDays(35 - latest.size() + i));
        }
    }
    EXPECT_EQ(history.recent(u"q"_s, 30).first().reason, u"timed out"_s);
}

TEST(CheckHistory, SummaryCountsTheLatestChecksAndSaysSinceWhen)
{
    TestFolder folder;
    folder.createTable();
    CheckHistory history(folder.path(), CheckHistory::Mode::Write);
    EXPECT_EQ(history.summary(u"p"_s, 30), QString());
    for (int day = 0; day < 5; ++day)
        history.record({check(u"p"_s, day, day < 3 ? 1 : 0)});
    // The summary names a local date, so the expectation is converted the same way and holds in
    // whatever time zone the test runs.
    const QString missingDay = kStart.addDays(3).toLocalTime().date().toString(Qt::ISODate);
    EXPECT_EQ(history.summary(u"p"_s, 30),
              u"Found on 3 of the last 5 checks that could read the page; missing since "_s
                      + missingDay);
    // The last 2 checks are days 3 and 4, both missing, hence 0 of 2; the loss began on day 3, so
    // the date is the same as with the larger count.
    EXPECT_EQ(history.summary(u"p"_s, 2),
              u"Found on 0 of the last 2 checks that could read the page; missing since "_s
                      + missingDay);
    history.record({check(u"p"_s, 5, 1)});
    const QString foundDay = kStart.addDays(5).toLocalTime().date().toString(Qt::ISODate);
    EXPECT_EQ(history.summary(u"p"_s, 30),
              u"Found on 4 of the last 6 checks that could read the page; found since "_s
                      + foundDay);
    // A page that could not be read is neither found nor missing, and is counted apart.
    history.record({check(u"p"_s, 6, -1), check(u"q"_s, 6, -1)});
    // Seven checks are now kept. The one on day 6 stays out of the 6 that could be read and leaves
    // the date at day 5, as a failure says nothing about the link.
    EXPECT_EQ(history.summary(u"p"_s, 30),
              u"Found on 4 of the last 6 checks that could read the page; 1 could not be read; "
              u"found since "_s
                      + foundDay);
    EXPECT_EQ(history.summary(u"q"_s, 30), u"The last check could not read the page"_s);
    history.record({check(u"q"_s, 7, -1)});
    EXPECT_EQ(history.summary(u"q"_s, 30), u"None of the last 2 checks could read the page"_s);
}

// tally lists found, missing and unread, in that order. words is the phrase in lower case;
// summary() gives it with a capital and, where an outcome is known, a date.
struct TallyCase {
    const char* name;
    CheckTally tally;
    QString words;
};

class CheckTallyWords : public ::testing::TestWithParam<TallyCase>
{ };

TEST_P(CheckTallyWords, SayWhatTheChecksThatCouldReadThePageFound)
{
    EXPECT_EQ(GetParam().tally.words(), GetParam().words);
}

// The total in the phrase is found plus missing: SomeUnread has 2 + 1 = 3 readable checks, and its
// 4 unread ones follow after a semicolon. With nothing readable the phrase changes, with a
// singular form for one check, and with no checks at all it is empty.
INSTANTIATE_TEST_SUITE_P(
        Tallies, CheckTallyWords,
        ::testing::Values(
                TallyCase{"NoChecks", {0, 0, 0}, QString()},
                TallyCase{"AllFound",
                          {3, 0, 0},
                          u"found on 3 of the last 3 checks that could read the page"_s},
                TallyCase{"SomeMissing",
                          {1, 2, 0},
                          u"found on 1 of the last 3 checks that could read the page"_s},
                TallyCase{
                        "SomeUnread",
                        {2, 1, 4},
                        u"found on 2 of the last 3 checks that could read the page; 4 could not be read"_s},
                TallyCase{"OneUnreadOnly", {0, 0, 1}, u"the last check could not read the page"_s},
                TallyCase{"UnreadOnly",
                          {0, 0, 5},
                          u"none of the last 5 checks could read the page"_s}),
        [](const auto& row) { return std::string(row.param.name); });

// Outcomes 1, 0, -1, 1 give 2 found, 1 missing and 1 unread. The failed check carries the status
// of a missing link, so counting by status instead of by found would give 2 missing.
TEST(CheckTally, CountsAFailedCheckAsNeitherFoundNorMissing)
{
    const CheckTally tally = CheckTally::of(
            {check(u"p"_s, 0, 1), check(u"p"_s, 1, 0), check(u"p"_s, 2, -1), check(u"p"_s, 3, 1)});
    EXPECT_EQ(tally.found, 2);
    EXPECT_EQ(tally.missing, 1);
    EXPECT_EQ(tally.unread, 1);
}

// A rename done with plain SQL, without CheckHistory, has to take the checks and the standing
// along to the new name. When another partner still bears the old name, the history stays with
// that name.
TEST(CheckHistory, RenamingCarriesTheHistoryOverUnlessATwinKeepsTheName)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"old"_s);
    TableSql::addPartner(folder.path(), u"twin"_s);
    TableSql::addPartner(folder.path(), u"twin"_s);
    {
        CheckHistory history(folder.path(), CheckHistory::Mode::Write);
        history.record({check(u"old"_s, 0, 1), check(u"twin"_s, 0, 0)});
    }
    // Renamed by another program as much as by the window: the file carries it over.
    TableSql::exec(folder.path(), u"UPDATE Pellora SET Name = 'new' WHERE Name = 'old'"_s);
    // Renames the twin with the lower rowid. The other row is still called twin, so the recorded
    // check stays under twin and nothing appears under single.
    TableSql::exec(folder.path(),
                   u"UPDATE Pellora SET Name = 'single' WHERE rowid = "
                   u"(SELECT MIN(rowid) FROM Pellora WHERE Name = 'twin')"_s);
    // Another field changed: nothing moves.
    TableSql::exec(folder.path(), u"UPDATE Pellora SET URL = 'x' WHERE Name = 'new'"_s);

    EXPECT_EQ(historyNames(folder.path()), QStringList({u"new"_s, u"twin"_s}));
    CheckHistory history(folder.path(), CheckHistory::Mode::Read);
    EXPECT_TRUE(history.standing(u"new"_s).present());
    EXPECT_FALSE(history.standing(u"old"_s).everChecked());
    EXPECT_TRUE(history.standing(u"twin"_s).missing());
}

TEST(CheckHistory, DeletingAPartnerKeepsItsHistory)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"gone"_s);
    CheckHistory(folder.path(), CheckHistory::Mode::Write).record({check(u"gone"_s, 0, 1)});
    // open() leaves the table at its only partner, which deleteRecord() then removes; the count of
    // 0 proves that before the history is looked at, where the check must still be.
    PartnerTable table(folder.path());
    table.open();
    table.deleteRecord();
    table.close();
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora"_s).first().toInt(),
              0);
    EXPECT_EQ(historyNames(folder.path()), QStringList({u"gone"_s}));
}

TEST(CheckHistory, AFileFromBeforeTheHistoryReadsEmptyAndGetsItAtMaintenance)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"p"_s);
    dropHistory(folder.path());
    {
        // This reader is opened while the tables do not exist and stays open while a writer makes
        // them. It must answer with nothing at first, create no tables itself, and find the new
        // check afterwards without being opened again.
        CheckHistory reader(folder.path(), CheckHistory::Mode::Read);
        EXPECT_TRUE(reader.recent(u"p"_s, 30).isEmpty());
        EXPECT_FALSE(reader.standing(u"p"_s).everChecked());
        EXPECT_EQ(reader.summary(u"p"_s, 30), QString());
        // Reading made nothing.
        EXPECT_TRUE(TableSql::column(folder.path(),
                                     u"SELECT name FROM sqlite_master WHERE name LIKE 'Partner%'"_s)
                            .isEmpty());
        // A run makes the tables while the reader is open; the reader sees them.
        CheckHistory(folder.path(), CheckHistory::Mode::Write).record({check(u"p"_s, 0, 1)});
        EXPECT_EQ(reader.recent(u"p"_s, 30).size(), 1);
    }
    dropHistory(folder.path());
    TableSetup::maintain(folder.path());
    TableSql::exec(folder.path(), u"UPDATE Pellora SET Name = 'q'"_s);
    CheckHistory(folder.path(), CheckHistory::Mode::Write).record({check(u"q"_s, 1, 0)});
    EXPECT_EQ(historyNames(folder.path()), QStringList({u"q"_s}));
}

// Damages an index of the history on purpose, proves the damage and expects maintenance to rebuild
// the index without losing or reordering checks. zulu is added and checked before alpha, so row
// order is the reverse of name order and a history sorted by name would show.
TEST(CheckHistory, MaintenanceKeepsTheHistoryAndRebuildsItsDamagedIndex)
{
    TestFolder folder;
    folder.createTable();
    for (const QString& name : {u"zulu"_s, u"alpha"_s})
        TableSql::addPartner(folder.path(), name);
    {
        CheckHistory history(folder.path(), CheckHistory::Mode::Write);
        history.record({check(u"zulu"_s, 0, 1), check(u"alpha"_s, 0, -1)});
    }
    TableSql::exec(folder.path(), u"CREATE INDEX HistoryByReason ON PartnerHistory (Reason)"_s);
    {
        // Swap two of the history's indexes' storage: lookups by time now miss.
        SqlConnection connection(TableFile::path(folder.path()));
        // Ordered by name, HistoryByReason comes first and PartnerHistoryChecked second; the two
        // reads below rely on that.
        QSqlQuery roots
                = connection.exec(u"SELECT name, rootpage FROM sqlite_master WHERE name IN "
                                  u"('HistoryByReason', 'PartnerHistoryChecked') ORDER BY name"_s);
        roots.next();
        const int reasonRoot = roots.value(1).toInt();
        roots.next();
        const int timeRoot = roots.value(1).toInt();
        roots.finish();
        connection.exec(u"PRAGMA writable_schema = ON"_s);
        connection.exec(
                u"UPDATE sqlite_master SET rootpage = ? WHERE name = 'PartnerHistoryChecked'"_s,
                {reasonRoot});
        connection.exec(u"UPDATE sqlite_master SET rootpage = ? WHERE name = 'HistoryByReason'"_s,
                        {timeRoot});
    }
    // INDEXED BY forces the lookup through this one index, so the count shows what the index holds
    // and not what the table holds.
    const QString byIndex = u"SELECT COUNT(*) FROM PartnerHistory INDEXED BY "
                            u"PartnerHistoryChecked WHERE Checked BETWEEN '2000' AND '2999'"_s;
    // Shows that the damage took effect, without which the rest would prove nothing. The index now
    // reads the other's storage, whose entries are the reasons NULL and 'timed out'; neither lies
    // between '2000' and '2999'.
    ASSERT_EQ(TableSql::column(folder.path(), byIndex).first().toInt(), 0);

    TableSetup::maintain(folder.path());

    EXPECT_EQ(TableSql::column(folder.path(), byIndex).first().toInt(), 2);
    EXPECT_EQ(TableSql::column(folder.path(), u"PRAGMA integrity_check"_s).first().toString(),
              u"ok"_s);
    EXPECT_EQ(historyNames(folder.path()), QStringList({u"zulu"_s, u"alpha"_s}));
}

// Standings can be rebuilt from the rows: a find on day 0, a miss on day 1 and a failure on day 2
// make the partner missing since day 1 and last checked on day 2. Opening in Write mode is enough
// for that, before a further check is recorded.
TEST(CheckHistory, LostStandingsAreDerivedAgainFromTheHistory)
{
    TestFolder folder;
    folder.createTable();
    {
        CheckHistory history(folder.path(), CheckHistory::Mode::Write);
        history.record({check(u"p"_s, 0, 1), check(u"p"_s, 1, 0), check(u"p"_s, 2, -1)});
    }
    TableSql::exec(folder.path(), u"DELETE FROM PartnerStanding"_s);
    CheckHistory history(folder.path(), CheckHistory::Mode::Write);
    const HistoryStanding standing = history.standing(u"p"_s);
    EXPECT_TRUE(standing.missing());
    EXPECT_EQ(standing.since, kStart.addDays(1));
    EXPECT_EQ(standing.checked, kStart.addDays(2));
    EXPECT_EQ(history.record({check(u"p"_s, 3, 1)}).first().before.since, kStart.addDays(1));
}

// A history kept before twins were told apart (no Twin column, standings keyed by name alone)
// is taken over as it is: its checks belong to the first partner of their name, and its
// standings are derived again.
TEST(CheckHistory, AHistoryKeptBeforeTwinsWereToldApartIsTakenOver)
{
    TestFolder folder;
    folder.createTable();
    keepOldHistory(folder,
                   u"Name TEXT, Checked TEXT NOT NULL, Status INTEGER NOT NULL, Found INTEGER, "
                   u"Reason TEXT, Link TEXT, Previous INTEGER"_s,
                   u"Name TEXT PRIMARY KEY, Checked INTEGER, Status INTEGER, Known INTEGER, "
                   u"Since INTEGER, Latest INTEGER"_s);
    // The last value of each row is Previous: the second check points back to row 1, the first has
    // none.
    TableSql::exec(folder.path(),
                   u"INSERT INTO PartnerHistory VALUES ('p', '2026-12-01T08:00:00.000Z', 7, 1, "
                   u"NULL, NULL, NULL), ('p', '2026-12-02T08:00:00.000Z', 6, 0, NULL, NULL, 1)"_s);
    // Since is 0 here, a time that neither check has. The since expected below is the time of the
    // second check, so it can only come from deriving the standing again.
    TableSql::exec(folder.path(), u"INSERT INTO PartnerStanding VALUES ('p', 0, 6, 0, 0, 2)"_s);

    CheckHistory writer(folder.path(), CheckHistory::Mode::Write);
    const HistoryStanding standing = writer.standing(u"p"_s);
    EXPECT_TRUE(standing.missing());
    EXPECT_EQ(standing.status, StatusCode::MinimumMissing);
    EXPECT_EQ(standing.since, QDateTime(QDate(2026, 12, 2), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(writer.recent(u"p"_s, 30).size(), 2);
    EXPECT_FALSE(writer.standing(u"p"_s, 1).everChecked());
    const QList<CheckHistory::Step> steps = writer.record({check(u"p"_s, 40, 1)});
    ASSERT_EQ(steps.size(), 1);
    EXPECT_TRUE(steps.first().before.missing());
}

// A trade's balance over the checks: a check whose balance is not known (or that looked at no
// page of the user's) leaves the balance and its date as they were; a change is kept with the
// check that made it, against the last known balance, and the standing is what a history
// derived anew gives as well.
TEST(CheckHistory, KeepsTheBalanceSinceItsLastChangeAcrossChecksThatCannotTell)
{
    TestFolder folder;
    folder.createTable();
    // The lists run in step, one entry a day. Days 2 and 3 cannot tell, so both stands since day
    // 0. Day 4 says only_mine, a change from both; day 6 says it again after an unknown and is no
    // change; day 7 returns to both, a change from only_mine. Day 0 changes nothing, as no balance
    // was known before it.
    const QStringList balances = {u"both"_s,      u"both"_s,    u"unknown"_s,   u""_s,
                                  u"only_mine"_s, u"unknown"_s, u"only_mine"_s, u"both"_s};
    const QStringList changed
            = {u""_s, u""_s, u""_s, u""_s, u"both"_s, u""_s, u""_s, u"only_mine"_s};
    const QList<int> sinceDay = {0, 0, 0, 0, 4, 4, 4, 7};
    const QStringList standing = {u"both"_s,      u"both"_s,      u"both"_s,      u"both"_s,
                                  u"only_mine"_s, u"only_mine"_s, u"only_mine"_s, u"both"_s};
    {
        CheckHistory history(folder.path(), CheckHistory::Mode::Write);
        for (qsizetype day = 0; day < balances.size(); ++day) {
            SCOPED_TRACE(day);
            HistoryEntry entry = check(u"p"_s, int(day), 1);
            entry.balance = balances[day];
            entry.myLink = balances[day].isEmpty() ? QString() : u"followed"_s;
            const CheckHistory::Step step = history.record({entry}).first();
            EXPECT_EQ(step.balanceChanged(), !changed[day].isEmpty());
            EXPECT_EQ(step.after.balance, standing[day]);
            EXPECT_EQ(step.after.balanceSince, kStart.addDays(sinceDay[day]));
        }
        const QList<HistoryEntry> kept = history.recent(u"p"_s, 30);
        ASSERT_EQ(kept.size(), balances.size());
        for (qsizetype day = 0; day < kept.size(); ++day) {
            SCOPED_TRACE(day);
            // The history keeps the balance as the check gave it, unknown included; only the
            // standing passes over it. recent() gives the oldest first and 8 checks fit into 30,
            // so the index is the day.
            EXPECT_EQ(kept[day].balance, balances[day]);
            EXPECT_EQ(kept[day].balanceBefore, changed[day]);
        }
    }
    // Standings are derived data: made again from the history, they say the same.
    TableSql::exec(folder.path(), u"DELETE FROM PartnerStanding"_s);
    CheckHistory again(folder.path(), CheckHistory::Mode::Write);
    EXPECT_EQ(again.standing(u"p"_s).balance, u"both"_s);
    EXPECT_EQ(again.standing(u"p"_s).balanceSince, kStart.addDays(7));
}

// A history kept before trades were looked at gains the columns for them; its checks and
// standings stay, without a balance, and the next check with one starts it.
TEST(CheckHistory, AHistoryKeptBeforeTradesGainsTheirColumns)
{
    TestFolder folder;
    folder.createTable();
    keepOldHistory(folder,
                   u"Name TEXT, Checked TEXT NOT NULL, Status INTEGER NOT NULL, Found INTEGER, "
                   u"Reason TEXT, Link TEXT, Previous INTEGER, Twin INTEGER NOT NULL DEFAULT 0, "
                   u"Confirmed INTEGER NOT NULL DEFAULT 0"_s,
                   u"Name TEXT, Twin INTEGER NOT NULL, Checked INTEGER, Status INTEGER, "
                   u"Known INTEGER, Since INTEGER, Latest INTEGER, PRIMARY KEY (Name, Twin)"_s);
    TableSql::exec(folder.path(),
                   u"INSERT INTO PartnerHistory VALUES ('p', '2026-12-01T06:00:00.000Z', 7, 1, "
                   u"NULL, NULL, NULL, 0, 0)"_s);
    // The standing's times are in milliseconds, with Checked and Since both at kStart, so that a
    // since that was kept can be told from one restarted by the next check.
    TableSql::exec(folder.path(),
                   u"INSERT INTO PartnerStanding VALUES ('p', 0, %1, 7, 1, %1, 1)"_s.arg(
                           kStart.toMSecsSinceEpoch()));

    CheckHistory writer(folder.path(), CheckHistory::Mode::Write);
    EXPECT_TRUE(writer.standing(u"p"_s).present());
    EXPECT_TRUE(writer.standing(u"p"_s).balance.isEmpty());
    HistoryEntry entry = check(u"p"_s, 1, 1);
    entry.balance = u"only_theirs"_s;
    const CheckHistory::Step step = writer.record({entry}).first();
    // A first known balance is a beginning, not a change, so it is dated by its own check, day 1,
    // while the find's since stays at kStart.
    EXPECT_FALSE(step.balanceChanged());
    EXPECT_EQ(step.before.since, kStart);
    EXPECT_EQ(writer.standing(u"p"_s).balance, u"only_theirs"_s);
    EXPECT_EQ(writer.standing(u"p"_s).balanceSince, kStart.addDays(1));
    const QList<HistoryEntry> kept = writer.recent(u"p"_s, 30);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept[0].balance.isEmpty());
    EXPECT_EQ(kept[1].balance, u"only_theirs"_s);
}

// A run at the real date, then one with the clock a day back: the loss is never dated before
// the find it follows, the partner is missing since the loss's check, and every listing gives
// the checks in the order they were made.
TEST(CheckHistory, ACheckUnderAClockSetBackKeepsTheOrderOfTheChecksAndNeverGoesBack)
{
    TestFolder folder;
    folder.createTable();
    HistoryEntry found = check(u"p"_s, 3, 1);
    // The find is at 06:00 on day 3 less 5 hours, so 01:00; the loss, at 06:00 on day 2, is 19
    // hours earlier although it is recorded later.
    found.checked = found.checked.addSecs(-5 * 3600); // 01:00 on the 4th
    HistoryEntry lost = check(u"p"_s, 2, 0);          // the clock says the 3rd
    {
        CheckHistory history(folder.path(), CheckHistory::Mode::Write);
        history.record({found});
    }
    CheckHistory history(folder.path(), CheckHistory::Mode::Write);
    EXPECT_EQ(history.latestCheck(), found.checked);
    const QList<CheckHistory::Step> steps = history.record({lost});
    ASSERT_EQ(steps.size(), 1);
    EXPECT_TRUE(steps.first().newlyLost());
    // The loss takes the time of the latest check, the find, in place of its own earlier one.
    // Equal times are therefore right, and the order of the two has to come from the order of
    // recording.
    EXPECT_EQ(steps.first().after.since, found.checked);
    EXPECT_EQ(history.standing(u"p"_s).since, found.checked);

    const QList<HistoryEntry> recent = history.recent(u"p"_s, 10);
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0].found, std::optional<bool>(true));
    EXPECT_EQ(recent[1].found, std::optional<bool>(false));
    EXPECT_GE(recent[1].checked, recent[0].checked);
    QList<std::optional<bool>> visited;
    history.visit({}, {}, [&](const HistoryEntry& entry) {
        visited.append(entry.found);
        return true;
    });
    EXPECT_EQ(visited, QList<std::optional<bool>>({true, false}));
    EXPECT_TRUE(history.summary(u"p"_s, 10)
                        .contains(u"missing since "_s
                                  + found.checked.toLocalTime().date().toString(Qt::ISODate)))
            << history.summary(u"p"_s, 10).toStdString();
}

// Equal daily checks are counted on one row; a change starts a new row, and every reader sees
// each check with its own time.
TEST(CheckHistory, CountsEqualChecksOnTheRowBeforeThemWithTheirTimes)
{
    // The nine checks fall into four runs: 1 1 1, 0 0, -1 -1 and 1 1. Repeats counts the checks
    // after a row's first, so it reads 2, 1, 1, 1, and 4 rows plus 5 repeats give the 9 checks
    // that checkCount() must return.
    TestFolder folder;
    folder.createTable();
    const std::vector<int> outcomes = {1, 1, 1, 0, 0, -1, -1, 1, 1};
    for (std::size_t day = 0; day < outcomes.size(); ++day)
        CheckHistory(folder.path(), CheckHistory::Mode::Write)
                .record({check(u"p"_s, int(day), outcomes[day])});
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM PartnerHistory"_s),
              QVariantList({4}));
    EXPECT_EQ(
            TableSql::column(folder.path(), u"SELECT Repeats FROM PartnerHistory ORDER BY rowid"_s),
            QVariantList({2, 1, 1, 1}));
    CheckHistory history(folder.path(), CheckHistory::Mode::Read);
    QList<QDateTime> times;
    // Day 2 is the last check of the first row, which began before the limit: the row must be
    // found and only that one of its checks given.
    history.visit(u"p"_s, kStart.addDays(2), [&](const HistoryEntry& entry) {
        times.append(entry.checked);
        return true;
    });
    QList<QDateTime> expected;
    for (int day = 2; day < int(outcomes.size()); ++day)
        expected.append(kStart.addDays(day));
    EXPECT_EQ(times, expected);
    const QList<HistoryEntry> recent = history.recent(u"p"_s, 4);
    ASSERT_EQ(recent.size(), 4);
    EXPECT_EQ(recent.first().checked, kStart.addDays(5));
    EXPECT_FALSE(recent.first().found.has_value());
    EXPECT_EQ(history.checkCount(), qint64(outcomes.size()));
    EXPECT_EQ(history.standing(u"p"_s).checked, kStart.addDays(8));
    EXPECT_EQ(history.standing(u"p"_s).since, kStart.addDays(7));
}

// A file whose history has no counts is read as it is, and the next check that writes adds
// the counts' columns and counts from then on.
TEST(CheckHistory, AHistoryWithoutCountsIsReadAndThenTakenInPlace)
{
    TestFolder folder;
    folder.createTable();
    keepOldHistory(folder,
                   u"Name TEXT, Checked TEXT NOT NULL, Status INTEGER NOT NULL, Found INTEGER, "
                   u"Reason TEXT, Link TEXT, Previous INTEGER, Twin INTEGER NOT NULL DEFAULT 0, "
                   u"Confirmed INTEGER NOT NULL DEFAULT 0, MyLink TEXT, Balance TEXT, "
                   u"BalanceBefore TEXT, Rendered INTEGER NOT NULL DEFAULT 0"_s,
                   u"Name TEXT, Twin INTEGER NOT NULL, Checked INTEGER, Status INTEGER, "
                   u"Known INTEGER, Since INTEGER, Latest INTEGER, Balance TEXT, "
                   u"BalanceSince INTEGER, PRIMARY KEY (Name, Twin)"_s);
    TableSql::exec(folder.path(),
                   u"INSERT INTO PartnerHistory (Name, Checked, Status, Found) VALUES "
                   u"('p', ?, 7, 1), ('p', ?, 7, 1)"_s,
                   {CheckHistory::timeText(kStart), CheckHistory::timeText(kStart.addDays(1))});
    {
        CheckHistory old(folder.path(), CheckHistory::Mode::Read);
        EXPECT_EQ(old.checkCount(), 2);
        EXPECT_EQ(old.recent(u"p"_s, 10).size(), 0); // no standings until a write derives them
        int seen = 0;
        old.visit({}, kStart.addSecs(1), [&](const HistoryEntry&) { return ++seen > 0; });
        EXPECT_EQ(seen, 1);
    }
    CheckHistory(folder.path(), CheckHistory::Mode::Write)
            .record({check(u"p"_s, 2, 1), check(u"p"_s, 3, 1)});
    // The two old rows stay and the new checks are counted on the second one: 1 check on the first
    // row plus 1 + 2 on the second make the 4 below.
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM PartnerHistory"_s),
              QVariantList({2}));
    CheckHistory history(folder.path(), CheckHistory::Mode::Read);
    EXPECT_EQ(history.checkCount(), 4);
    EXPECT_EQ(history.recent(u"p"_s, 10).size(), 4);
    EXPECT_EQ(history.standing(u"p"_s).since, kStart);
    // What an earlier version selects of a row still reads.
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT Name, Checked, Status, Found, Reason, Link, Twin "
                               u"FROM PartnerHistory ORDER BY rowid"_s)
                      .size(),
              2);
}

// One name's checks are read through the index on the partner and time, not by a walk over
// everybody's.
TEST(CheckHistory, OneNamesChecksAreReadThroughThePartnersIndex)
{
    TestFolder folder;
    folder.createTable();
    CheckHistory(folder.path(), CheckHistory::Mode::Write).record({check(u"p"_s, 0, 1)});
    // Asks SQLite for its plan for a name alone and for a name with a time limit. In the second a
    // row qualifies when its first or its last check is late enough, as a row that counts several
    // checks spans both times.
    for (const QString& where :
         {u"Name = ?"_s, u"Name = ? AND (Checked >= ? OR LastChecked >= ?)"_s}) {
        QStringList plan;
        SqlConnection connection(TableFile::existingPath(folder.path()));
        QSqlQuery explained = connection.exec(
                u"EXPLAIN QUERY PLAN SELECT Name FROM PartnerHistory WHERE %1 ORDER BY rowid"_s.arg(
                        where),
                where.count(u'?') == 1 ? QVariantList{u"p"_s}
                                       : QVariantList{u"p"_s, u"2026"_s, u"2026"_s});
        while (explained.next())
            plan.append(explained.value(3).toString());
        EXPECT_TRUE(plan.join(u'\n').contains(u"INDEX PartnerHistoryPartner (Name=?)"_s))
                << plan.join(u'\n').toStdString();
    }
}

// Pruning removes the old rows but never a partner's latest, the one its standing began with
// or its first find; the rows left are linked again, so the latest checks still read.
TEST(CheckHistory, PruneKeepsTheLatestTheStandingsBeginningAndTheFirstFind)
{
    TestFolder folder;
    folder.createTable();
    // Days: 0 missing, 1 found (first find), 2 missing, 3 failed, 4..5 missing, 30..31 found,
    // 32 missing.
    const QList<std::pair<int, int>> days
            = {{0, 0}, {1, 1}, {2, 0}, {3, -1}, {4, 0}, {5, 0}, {30, 1}, {31, 1}, {32, 0}};
    // p changes often and ends up on 7 rows; q is found each time and needs one row for its 9
    // checks.
    for (const auto& [day, outcome] : days)
        CheckHistory(folder.path(), CheckHistory::Mode::Write)
                .record({check(u"p"_s, day, outcome), check(u"q"_s, day, 1)});
    CheckHistory history(folder.path(), CheckHistory::Mode::Write);
    const qint64 before = history.checkCount();
    // The row of days 30 and 31 goes with its last check; a row counts as old as that.
    const CheckHistory::Pruned pruned = history.prune(kStart.addDays(31).addSecs(1));
    // p keeps day 1 (first find) and day 32 (latest, and since); q keeps its one row.
    QList<QDateTime> left;
    history.visit(u"p"_s, {}, [&](const HistoryEntry& entry) {
        left.append(entry.checked);
        return true;
    });
    EXPECT_EQ(left, QList<QDateTime>({kStart.addDays(1), kStart.addDays(32)}));
    EXPECT_EQ(pruned.checks, before - history.checkCount());
    // p's rows for day 0, day 2, day 3, days 4 to 5 and days 30 to 31 go: 5 rows holding 7 checks.
    // Of the 18 checks before, 11 remain, 2 of p and all 9 of q, whose row reaches day 32.
    EXPECT_EQ(pruned.rows, 5);
    EXPECT_EQ(history.recent(u"p"_s, 10).size(), 2);
    EXPECT_EQ(history.recent(u"q"_s, 100).size(), int(days.size()));
    EXPECT_EQ(history.standing(u"p"_s).since, kStart.addDays(32));
    EXPECT_TRUE(history.standing(u"p"_s).missing());
    EXPECT_EQ(history.summary(u"p"_s, 30),
              u"Found on 1 of the last 2 checks that could read the page; missing since "_s
                      + kStart.addDays(32).toLocalTime().date().toString(Qt::ISODate));
}

// A row counts a bounded number of checks, so that a partner unchanged for years does not make
// every check rewrite a longer and longer row: the next equal check begins a row, and the
// readers see every check still.
TEST(CheckHistory, ARowCountsABoundedNumberOfChecks)
{
    TestFolder folder;
    folder.createTable();
    CheckHistory history(folder.path(), CheckHistory::Mode::Write);
    // The first row takes its first check and kMostRepeats more, which leaves 4 of these checks
    // for a second row, shown there as 3 repeats.
    const int checks = CheckHistory::kMostRepeats + 5;
    for (int day = 0; day < checks; ++day)
        history.record({check(u"p"_s, day, 1)});
    EXPECT_EQ(
            TableSql::column(folder.path(), u"SELECT Repeats FROM PartnerHistory ORDER BY rowid"_s),
            QVariantList({CheckHistory::kMostRepeats, 3}));
    EXPECT_EQ(history.checkCount(), checks);
    // The ten latest reach over the row boundary: 4 from the second row and 6 from the first.
    const QList<HistoryEntry> recent = history.recent(u"p"_s, 10);
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.last().checked, kStart.addDays(checks - 1));
    // The second row is begun for size alone; the outcome did not change, so the standing still
    // begins with the first check.
    EXPECT_EQ(history.standing(u"p"_s).since, kStart);
}
