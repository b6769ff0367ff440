#include "cli/CliRun.h"

#include "store/table/TableFile.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// Where a newcomer stops, the tool says how to go on: a folder without a table names the command
// that makes one, and an empty table names the way to add partners, on standard error, with the
// command's own result unchanged.
namespace {

struct HintCase {
    const char* name;
    QStringList arguments; // after --dir FOLDER
    int exitCode;          // with an empty table

    friend void PrintTo(const HintCase& hint, std::ostream* os) { *os << hint.name; }
};

const HintCase kCases[] = {
        {"list", {u"list"_s}, 0},
        {"list_csv", {u"list"_s, u"--format"_s, u"csv"_s}, 0},
        {"list_json", {u"list"_s, u"--format"_s, u"json"_s}, 0},
        {"check", {u"check"_s}, 0},
        {"check_json", {u"check"_s, u"--format"_s, u"json"_s}, 0},
        {"history", {u"history"_s}, 0},
};

class NewcomerHints : public ::testing::TestWithParam<HintCase>
{ };

TEST_P(NewcomerHints, AFolderWithoutATableNamesTheCommandThatMakesOne)
{
    TestFolder folder;
    const CliRun run = CliRun::of(QStringList{u"--dir"_s, folder.path()} + GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(" is missing; make it with: quorvane-cli --dir "
                                 + folder.path().toUtf8() + " init\n"))
            << run.err.toStdString();
}

TEST_P(NewcomerHints, AnEmptyTableSaysHowToAddPartners)
{
    TestFolder folder;
    folder.createTable();
    const CliRun run = CliRun::of(QStringList{u"--dir"_s, folder.path()} + GetParam().arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err.toStdString();
    EXPECT_EQ(run.err,
              "quorvane-cli: the table "
                      + QDir::toNativeSeparators(TableFile::path(folder.path())).toUtf8()
                      + " has no partners yet; add them with: quorvane-cli --dir "
                      + folder.path().toUtf8()
                      + " import FILE.csv (with the columns that export writes), or in "
                        "the window\n");
}

INSTANTIATE_TEST_SUITE_P(Commands, NewcomerHints, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HintCase>& instance) {
                             return std::string(instance.param.name);
                         });

TEST(NewcomerHint, AHistoryOfPartnersNeverCheckedSaysHowToCheckThem)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"a partner"_s);
    const CliRun run = CliRun::in(folder.path(), {u"history"_s});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("no checks are kept yet: 'quorvane-cli check' checks"))
            << run.err.toStdString();
}

TEST(NewcomerHint, ATableWithPartnersListsThemWithoutAWord)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"a partner"_s);
    const CliRun run = CliRun::in(folder.path(), {u"list"_s});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("a partner\t")) << run.out.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST(NewcomerHint, TheCurrentFolderIsNamedWithoutDir)
{
    TestFolder folder;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const CliRun run = CliRun::of({u"list"_s});
    QDir::setCurrent(before);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.endsWith("is missing; make it with: quorvane-cli init (or name the "
                                 "folder that holds it with --dir)\n"))
            << run.err.toStdString();
}

} // namespace
