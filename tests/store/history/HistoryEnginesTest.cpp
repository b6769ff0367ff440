/*
 * Checks the check history, the partners' stored pages and the partner table through their public
 * calls and through plain SQL. Every test is a parameterised one, so its body runs once for SQLite
 * and once for PostgreSQL with the same expectations. The fixture makes the table before the body
 * starts, the body writes entries built by one helper, and the results are read back, often
 * through a second object or connection so that they come from the store. Partners sharing a name
 * are told apart by a twin number counted from 0.
 */
#include "store/history/CheckHistory.h"
#include "store/history/PartnerMyPages.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "support/EngineFolder.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The check history, the standings and the pages of mine as the store keeps them, on both
// engines: what a PostgreSQL table gives back is what a Pellora.db gives back.
namespace {
using Engine = EngineFolder::Engine;

// Fixed and in UTC, so adding days gives exact 24-hour steps and no local clock change can shift a
// comparison.
const QDateTime kStart = QDateTime(QDate(2026, 12, 1), QTime(6, 0), Qt::UTC);

// The day-th daily check of a partner: 1 found, 0 missing, -1 the page could not be checked.
HistoryEntry check(const QString& name, int day, int outcome, int twin = 0)
{
    // With outcome -1 the status still reads MinimumMissing, the same as for 0. Only the unset
    // found and the filled reason mark a check that failed, so tests must look at those and not at
    // the status.
    HistoryEntry entry;
    entry.name = name;
    entry.twin = twin;
    entry.checked = kStart.addDays(day);
    entry.status = outcome == 1 ? StatusCode::MinimumFound : StatusCode::MinimumMissing;
    if (outcome >= 0)
        entry.found = outcome == 1;
    else
        entry.reason = u"timed out"_s;
    return entry;
}

class HistoryOnEngine : public ::testing::TestWithParam<Engine>
{
protected:
    HistoryOnEngine()
        : folder(GetParam())
    {
    }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so no table is created and the test body does not run
        // when the engine can't be used here.
        if (const QString why = EngineFolder::unavailable(GetParam()); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        folder.createTable();
    }

    // Gives one name per history row, repeats included, in rowid order, so tests can compare both
    // the names and their sequence.
    QStringList historyNames()
    {
        QStringList names;
        for (const QVariant& name :
             TableSql::column(folder.path(), u"SELECT Name FROM PartnerHistory ORDER BY rowid"_s))
            names.append(name.toString());
        return names;
    }

    QString pageOf(const QString& name, int twin = 0)
    {
        // A connection of its own for each call, so the answer comes from what was stored and not
        // from an object the test still holds.
        SqlConnection connection(TableFile::existingPath(folder.path()));
        return PartnerMyPages(connection).of({name, twin});
    }

    void setPage(const QString& name, const QString& page, int twin = 0)
    {
        SqlConnection connection(TableFile::existingPath(folder.path()));
        PartnerMyPages(connection).set({name, twin}, page);
    }

    // GoogleTest builds a new fixture for each test, so no test sees rows another one left.
    EngineFolder folder;
};
} // namespace

// GoogleTest needs the generated names to be unique and made of letters, digits or underscores,
// which binds what nameOf may return.
INSTANTIATE_TEST_SUITE_P(Engines, HistoryOnEngine,
                         ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const ::testing::TestParamInfo<Engine>& engine) {
                             return EngineFolder::nameOf(engine.param).toStdString();
                         });

TEST_P(HistoryOnEngine, KeepsEveryCheckWithItsReasonAndLinkOldestFirst)
{
    CheckHistory history(folder.path(), CheckHistory::Mode::Write);
    // The name mixes umlauts, an ampersand, angle brackets and spaces, so a slip in encoding or
    // escaping would make the lookups below come back empty.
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
    // An empty name and a null time lift both filters. The other partner's check was recorded
    // between the two, hence its place at index 1.
    history.visit({}, {}, [&all](const HistoryEntry& entry) {
        all.append(entry);
        return true;
    });
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(1).name, u"other"_s);
    EXPECT_EQ(all.at(1).reason, u"timed out"_s);
    EXPECT_FALSE(all.at(1).found.has_value());

    QList<HistoryEntry> since;
    // One second past the first check leaves out day 0 and keeps day 1.
    history.visit(u"Müller & <Söhne>"_s, kStart.addSecs(1), [&since](const HistoryEntry& entry) {
        since.append(entry);
        return true;
    });
    ASSERT_EQ(since.size(), 1);
    EXPECT_EQ(since.first().checked, kStart.addDays(1));
}

TEST_P(HistoryOnEngine, StandingsFollowTheChecksAndTellWhatIsNewlyLost)
{
    CheckHistory history(folder.path(), CheckHistory::Mode::Write);
    history.record({check(u"p"_s, 0, 1), check(u"p"_s, 0, 1, 1)});
    // Steps come back in the order of the entries. Twin 0 goes from found to missing and is newly
    // lost; twin 1 is found both days and is not.
    const QList<CheckHistory::Step> steps
            = history.record({check(u"p"_s, 1, 0), check(u"p"_s, 1, 1, 1)});
    ASSERT_EQ(steps.size(), 2);
    EXPECT_TRUE(steps.at(0).newlyLost());
    EXPECT_FALSE(steps.at(1).newlyLost());
    history.record({check(u"p"_s, 2, -1)}); // a failed check changes nothing known

    CheckHistory reader(folder.path(), CheckHistory::Mode::Read);
    const HistoryStanding first = reader.standing(u"p"_s, 0);
    EXPECT_TRUE(first.missing());
    // The failed check of day 2 moves checked forward, but since stays at day 1, when the minimum
    // went missing.
    EXPECT_EQ(first.since, kStart.addDays(1));
    EXPECT_EQ(first.checked, kStart.addDays(2));
    EXPECT_TRUE(reader.standing(u"p"_s, 1).present());
    EXPECT_EQ(reader.standings().size(), 2);
    EXPECT_EQ(reader.latestCheck(), kStart.addDays(2));
    EXPECT_EQ(reader.recent(u"p"_s, 30).size(), 3);
    EXPECT_EQ(reader.recent(u"p"_s, 30, 1).size(), 2);
    EXPECT_TRUE(reader.summary(u"p"_s, 30).contains(u"missing since"_s));
}

TEST_P(HistoryOnEngine, TheLatestChecksAreFoundBackAlongTheirLinks)
{
    CheckHistory history(folder.path(), CheckHistory::Mode::Write);
    // The checks of q lie between those of p, so the latest rows of p are never adjacent in the
    // table.
    for (int day = 0; day < 35; ++day)
        history.record({check(u"p"_s, day, day % 3 ? 1 : 0), check(u"q"_s, day, -1)});
    for (const int count : {1, 30, 40}) {
        const QList<HistoryEntry> latest = history.recent(u"p"_s, count);
        ASSERT_EQ(latest.size(), qMin(count, 35));
        // With 35 checks, a count of 30 starts at day 5 and ends at day 34; a count of 40 yields
        // all 35, from day 0.
        for (qsizetype i = 0; i < latest.size(); ++i)
            EXPECT_EQ(latest.at(i).checked, kStart.addDays(35 - latest.size() + i));
    }
}

TEST_P(HistoryOnEngine, RenamingCarriesHistoryStandingAndPageOverUnlessATwinKeepsTheName)
{
    TableSql::addPartner(folder.path(), u"old"_s);
    TableSql::addPartner(folder.path(), u"twin"_s);
    TableSql::addPartner(folder.path(), u"twin"_s);
    CheckHistory(folder.path(), CheckHistory::Mode::Write)
            .record({check(u"old"_s, 0, 1), check(u"twin"_s, 0, 0)});
    setPage(u"old"_s, u"https://me.localhost/old.html"_s);
    setPage(u"twin"_s, u"https://me.localhost/twin.html"_s);
    TableSql::exec(folder.path(), u"UPDATE Pellora SET Name = 'new' WHERE Name = 'old'"_s);
    // Renames just one of the two rows called twin. The other still bears the name, so history and
    // page must stay with it.
    TableSql::exec(folder.path(),
                   u"UPDATE Pellora SET Name = 'single' WHERE rowid = "
                   u"(SELECT MIN(rowid) FROM Pellora WHERE Name = 'twin')"_s);
    // An update that leaves the name alone must not disturb what was carried over.
    TableSql::exec(folder.path(), u"UPDATE Pellora SET URL = 'x' WHERE Name = 'new'"_s);

    EXPECT_EQ(historyNames(), QStringList({u"new"_s, u"twin"_s}));
    CheckHistory history(folder.path(), CheckHistory::Mode::Read);
    EXPECT_TRUE(history.standing(u"new"_s).present());
    EXPECT_FALSE(history.standing(u"old"_s).everChecked());
    EXPECT_TRUE(history.standing(u"twin"_s).missing());
    EXPECT_EQ(pageOf(u"new"_s), u"https://me.localhost/old.html"_s);
    EXPECT_EQ(pageOf(u"old"_s), QString());
    EXPECT_EQ(pageOf(u"twin"_s), u"https://me.localhost/twin.html"_s);
}

TEST_P(HistoryOnEngine, DeletingAPartnerKeepsItsHistoryAndDropsItsPage)
{
    TableSql::addPartner(folder.path(), u"gone"_s);
    CheckHistory(folder.path(), CheckHistory::Mode::Write).record({check(u"gone"_s, 0, 1)});
    setPage(u"gone"_s, u"https://me.localhost/gone.html"_s);
    PartnerTable table(folder.path());
    table.open();
    // Acts on the current record, which after open is the only one.
    table.deleteRecord();
    table.close();
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora"_s).first().toInt(),
              0);
    EXPECT_EQ(historyNames(), QStringList({u"gone"_s}));
    EXPECT_EQ(pageOf(u"gone"_s), QString());
}

TEST_P(HistoryOnEngine, PagesOfMineAreKeptReplacedAndForgottenPerTwin)
{
    EXPECT_EQ(pageOf(u"a"_s), QString()); // no table of them yet
    setPage(u"a"_s, u"https://me.localhost/1.html"_s);
    setPage(u"a"_s, u"https://me.localhost/2.html"_s, 1);
    setPage(u"a"_s, u"https://me.localhost/3.html"_s); // replaces the first
    EXPECT_EQ(pageOf(u"a"_s), u"https://me.localhost/3.html"_s);
    EXPECT_EQ(pageOf(u"a"_s, 1), u"https://me.localhost/2.html"_s);
    {
        SqlConnection connection(TableFile::existingPath(folder.path()));
        EXPECT_EQ(PartnerMyPages(connection).all().size(), 2);
    }
    // An empty page removes the entry of twin 0 and leaves twin 1 untouched.
    setPage(u"a"_s, {});
    EXPECT_EQ(pageOf(u"a"_s), QString());
    EXPECT_EQ(pageOf(u"a"_s, 1), u"https://me.localhost/2.html"_s);
}

TEST_P(HistoryOnEngine, NamesWalkInByteOrderAsTheIndexHasThem)
{
    for (const QString& name : {u"b"_s, u"Ärger"_s, u"a"_s, u"B"_s, u"A"_s, u"a b"_s})
        TableSql::addPartner(folder.path(), name);
    PartnerTable table(folder.path());
    table.open();
    QStringList walked;
    for (table.first(); !table.eof(); table.next())
        walked.append(table.fieldByName(u"Name"_s).text());
    // In UTF-8, A is 0x41, a is 0x61 and Ä starts with 0xC3, so capitals come first and Ärger
    // last. A language-aware collation would mix the cases and put Ärger near the front.
    EXPECT_EQ(walked, QStringList({u"A"_s, u"B"_s, u"a"_s, u"a b"_s, u"b"_s, u"Ärger"_s}));
}
