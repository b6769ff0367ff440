#include "ToolProcess.h"

#include "fixtures/LoopbackHttpServer.h"
#include "store/history/CheckHistory.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// Output that could not be written is never a success: a full disk (/dev/full) and a reader
// that went away (a pipe closed at the other end) end every command that writes with status 2
// and the reason, as GNU tools do; the real tool runs as a process of its own.
namespace {
struct WriteCase {
    const char* name;
    QStringList arguments; // after --dir FOLDER
    ToolProcess::Output output;
    QByteArray says;

    friend void PrintTo(const WriteCase& write, std::ostream* os) { *os << write.name; }
};

const QByteArray kDiskFull = "quorvane-cli: write error: No space left on device\n";
const QByteArray kBrokenPipe = "quorvane-cli: write error: Broken pipe\n";

// A table with a partner whose page the loopback server serves, and a history to show.
class CliWriteError : public ::testing::TestWithParam<WriteCase>
{
protected:
    void SetUp() override
    {
        folder.createTable();
        server.serve("/links", LoopbackHttpServer::page("<p>Partner of Me Example</p>"));
        TableSql::addPartner(folder.path(), u"Written"_s,
                             QString::fromUtf8(server.partnerField("/links")), u"Me Example"_s);
        CheckHistory(folder.path(), CheckHistory::Mode::Write)
                .record({HistoryEntry{u"Written"_s,
                                      QDateTime::currentDateTimeUtc(),
                                      StatusCode::MinimumFound,
                                      true,
                                      {},
                                      {}}});
    }

    TestFolder folder;
    LoopbackHttpServer server;
};

QList<WriteCase> cases()
{
    const QList<std::pair<const char*, QStringList>> commands = {
            {"List", {u"list"_s}},
            {"ListAsCsv", {u"list"_s, u"--format"_s, u"csv"_s}},
            {"ListAsJson", {u"list"_s, u"--format"_s, u"json"_s}},
            {"History", {u"history"_s}},
            {"HistoryAsCsv", {u"history"_s, u"--format"_s, u"csv"_s}},
            {"ExportToStandardOutput", {u"export"_s, u"-"_s}},
            {"ReportToStandardOutput", {u"report"_s, u"-"_s}},
            {"Version", {u"--version"_s}},
            {"Help", {u"check"_s, u"--help"_s}},
            {"Check", {u"check"_s}},
            {"CheckAsJson", {u"check"_s, u"--format"_s, u"json"_s}},
    };
    QList<WriteCase> list;
    for (const auto& [name, arguments] : commands) {
        // The names outlive the test run: gtest keeps the pointers.
        static QList<QByteArray> names;
        names.append(QByteArray(name) + "ToAFullDisk");
        list.append({names.last().constData(), arguments, ToolProcess::Output::DevFull, kDiskFull});
        names.append(QByteArray(name) + "ToAClosedPipe");
        list.append({names.last().constData(), arguments, ToolProcess::Output::ClosedPipe,
                     kBrokenPipe});
    }
    return list;
}
} // namespace

TEST_P(CliWriteError, EndsWithTwoAndTheReason)
{
    const WriteCase& write = GetParam();
    const ToolProcess run = ToolProcess::run(
            QStringList{u"--dir"_s, folder.path()} + write.arguments, write.output);
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, write.says);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliWriteError, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<WriteCase>& instance) {
                             return std::string(instance.param.name);
                         });

TEST(CliWrite, NothingToWriteIsNoError)
{
    // GNU tools too succeed into /dev/full when they print nothing.
    TestFolder folder;
    folder.createTable();
    const ToolProcess run = ToolProcess::run({u"--dir"_s, folder.path(), u"list"_s},
                                             ToolProcess::Output::DevFull);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Only that the table has no partners yet, no write error.
    EXPECT_FALSE(run.err.contains("write error")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("has no partners yet")) << run.err.toStdString();
}

TEST(CliWrite, AWarningThatCannotBeWrittenFailsTheCommand)
{
    // The import is done, but what it had to say could not be said: the status says it.
    TestFolder folder;
    folder.createTable();
    folder.writeFile(u"in.csv"_s, "Name,URL,ShortCheck,Notes\r\na,a.example,a,call\r\n");
    const ToolProcess run = ToolProcess::run(
            {u"--dir"_s, folder.path(), u"import"_s, folder.filePath(u"in.csv"_s)},
            ToolProcess::Output::Captured, {}, ToolProcess::Output::DevFull);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.out, QByteArray("Imported 1 partner\n"));
}
