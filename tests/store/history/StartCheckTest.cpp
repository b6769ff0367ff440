// The start-up maintenance of a file with years of history checks the partner table and the
// small tables beside it, not every check: damage in the history of a large file is left to
// the repair, which checks the whole file; in a small one the start checks everything.

#include "store/history/CheckHistory.h"
#include "store/history/TableSetup.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {
// Swaps the storage of two indexes of one table, so that each holds the other's keys.
void swapIndexes(const QString& folder, const QString& first, const QString& second)
{
    SqlConnection connection(TableFile::path(folder));
    const auto rootOf = [&](const QString& index) {
        return connection.column(u"SELECT rootpage FROM sqlite_schema WHERE name = ?"_s, {index})
                .value(0)
                .toInt();
    };
    const int a = rootOf(first);
    const int b = rootOf(second);
    connection.exec(u"PRAGMA writable_schema = ON"_s);
    connection.exec(u"UPDATE sqlite_schema SET rootpage = ? WHERE name = ?"_s, {b, first});
    connection.exec(u"UPDATE sqlite_schema SET rootpage = ? WHERE name = ?"_s, {a, second});
}

// A file past the size checked whole at every start: checks of many partners with long
// reasons, written straight into the history.
void growHistory(const QString& folder, qint64 bytes)
{
    TableSql::exec(folder,
                   u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   u"INSERT INTO PartnerHistory (Name, Checked, Status, Found, Reason) "
                   u"SELECT 'p' || (i % 500), '2026-01-01T00:00:00.000Z', 6, NULL, "
                   u"hex(randomblob(1000)) FROM n"_s,
                   {bytes / 2000});
}

QString integrity(const QString& folder)
{
    return TableSql::column(folder, u"PRAGMA integrity_check"_s).value(0).toString();
}

bool partnerIndexFinds(const QString& folder, const QString& name)
{
    return !TableSql::column(
                    folder, u"SELECT Name FROM Pellora INDEXED BY Nameidx WHERE Name = ?"_s, {name})
                    .isEmpty();
}
} // namespace

struct StartCheckCase {
    const char* label;
    bool large;
    bool historyDamaged; // else the partner table's index
    bool mendedAtStart;
};

class StartCheck : public testing::TestWithParam<StartCheckCase>
{ };

TEST_P(StartCheck, MendsWhatTheStartChecksAndLeavesTheRestToTheRepair)
{
    const StartCheckCase& c = GetParam();
    TestFolder folder;
    folder.createTable();
    TableSql::exec(folder.path(), u"CREATE INDEX Urlidx ON Pellora (URL)"_s);
    TableSql::addPartner(folder.path(), u"alpha"_s, u"zulu.localhost"_s);
    TableSql::addPartner(folder.path(), u"bravo"_s, u"yankee.localhost"_s);
    CheckHistory(folder.path(), CheckHistory::Mode::Write)
            .record({{u"alpha"_s,
                      QDateTime::currentDateTimeUtc(),
                      StatusCode::MinimumFound,
                      true,
                      {},
                      {}}});
    if (c.large)
        growHistory(folder.path(), 70 * 1024 * 1024);
    else
        growHistory(folder.path(), 200 * 1000);
    ASSERT_EQ(QFileInfo(TableFile::path(folder.path())).size() > 64 * 1024 * 1024, c.large);
    if (c.historyDamaged)
        swapIndexes(folder.path(), u"PartnerHistoryChecked"_s, u"PartnerHistoryPartner"_s);
    else
        swapIndexes(folder.path(), u"Nameidx"_s, u"Urlidx"_s);
    ASSERT_NE(integrity(folder.path()), u"ok"_s);

    EXPECT_EQ(TableSetup::maintain(folder.path()), QString());

    EXPECT_EQ(integrity(folder.path()) == u"ok"_s, c.mendedAtStart);
    EXPECT_TRUE(partnerIndexFinds(folder.path(), u"alpha"_s));
    if (!c.mendedAtStart) {
        const TableFile::RepairResult repair = TableFile::repair(folder.path());
        EXPECT_FALSE(repair.changes.isEmpty());
        EXPECT_EQ(integrity(folder.path()), u"ok"_s);
    }
    EXPECT_EQ(CheckHistory(folder.path(), CheckHistory::Mode::Read).standing(u"alpha"_s).known,
              true);
}

INSTANTIATE_TEST_SUITE_P(
        TableSetup, StartCheck,
        testing::Values(StartCheckCase{"SmallFilesPartnerIndex", false, false, true},
                        StartCheckCase{"SmallFilesHistoryIndex", false, true, true},
                        StartCheckCase{"LargeFilesPartnerIndex", true, false, true},
                        StartCheckCase{"LargeFilesHistoryIndexIsTheRepairs", true, true, false}),
        [](const testing::TestParamInfo<StartCheckCase>& param) { return param.param.label; });
