#include "checker/run/CheckRun.h"
#include "checker/run/TableRun.h"
#include "cli/CliRun.h"
#include "cli/CliRunDisplay.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/history/TableSetup.h"
#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TempStream.h"
#include "support/TestFolder.h"
#include "text/QvError.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Check runs at their edges: another program changing the table during a run, partners that
// cannot be read, and fetching ahead that fails.
namespace {

const QByteArray kLinkPage
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";

// One run of quorvane-cli check with JSON lines, in-process, with what it printed.
CliRun runTool(const QString& folder, const QStringList& arguments)
{
    return CliRun::in(folder, arguments + QStringList{u"--format"_s, u"json"_s});
}

class SharedRun : public ::testing::Test
{
protected:
    void SetUp() override { folder.createTable(); }

    // A partner on a host of its own whose page path is its name, so every verdict line shows
    // whether its address belongs to its name.
    void addPartner(const QString& name)
    {
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(urlOf(name)), u"Me Example"_s);
    }
    QByteArray urlOf(const QString& name) const
    {
        return "http://" + name.toUtf8() + ".localhost:" + QByteArray::number(server.port()) + '/'
                + name.toUtf8();
    }

    TestFolder folder;
    LoopbackHttpServer server{120s};
};

// Steps that fail whenever the run asks for the addresses ahead.
class NoLookAhead : public TableRun
{
public:
    using TableRun::TableRun;
    QStringList upcomingUrls(int, int) override { throw QvError(u"cannot read ahead"_s); }
};

} // namespace

// A window starting on the same table renumbers every record (several times here, with a new
// partner sorting first each time), and a second tool stamps the same partners, all while a
// check run waits for slow pages (the second tool's check waits for the first to end). Every
// verdict names the partner whose address it checked, every partner gets exactly one, and
// neither run ends early.
TEST_F(SharedRun, TwoRunsAndMaintenanceOnOneTableKeepEveryVerdictWithItsPartner)
{
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::page(kLinkPage);
    slow.delay = 150ms;
    server.serveByDefault(slow);
    QStringList partners;
    for (int n = 0; n < 24; ++n)
        partners.append(u"p%1"_s.arg(n, 2, 10, QChar(u'0')));
    // Added in reverse name order, so a maintenance run gives every record another row id.
    for (auto name = partners.crbegin(); name != partners.crend(); ++name)
        addPartner(*name);

    std::atomic<int> running{2};
    CliRun first;
    CliRun second;
    std::thread firstRun([&] {
        first = runTool(folder.path(), {u"check"_s, u"--jobs"_s, u"2"_s});
        --running;
    });
    std::thread secondRun([&] {
        second = runTool(folder.path(), {u"check"_s, u"--jobs"_s, u"3"_s});
        --running;
    });
    int starts = 0;
    while (running > 0) {
        TableSetup::maintain(folder.path());
        addPartner(u"a%1"_s.arg(starts++, 2, 10, QChar(u'0')));
        std::this_thread::sleep_for(100ms);
    }
    firstRun.join();
    secondRun.join();
    ASSERT_GT(starts, 2);

    // One check of the table at a time: the one that came second waited for the other, saying
    // so, and said nothing else.
    int waited = 0;
    for (const CliRun* run : {&first, &second}) {
        SCOPED_TRACE(run == &first ? "first run" : "second run");
        EXPECT_EQ(run->exitCode, 0) << run->err.toStdString();
        QByteArrayList said = run->err.split('\n');
        said.removeAll(QByteArray());
        if (!said.isEmpty()) {
            ++waited;
            ASSERT_EQ(said.size(), 2) << run->err.toStdString();
            EXPECT_TRUE(said[0].startsWith("quorvane-cli: another check of ")) << said[0].data();
            EXPECT_TRUE(said[1].startsWith("quorvane-cli: the other check has ended after "))
                    << said[1].data();
        }
        QStringList checked;
        for (const QJsonObject& line : run->jsonLines()) {
            const QString name = line[u"name"_s].toString();
            EXPECT_EQ(line[u"address"_s].toString().toUtf8(), urlOf(name));
            EXPECT_EQ(line[u"status"_s].toInt(), 7) << name.toStdString();
            if (name.startsWith(u'p'))
                checked.append(name);
        }
        EXPECT_EQ(checked, partners);
    }
    EXPECT_LE(waited, 1);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (const QString& name : partners) {
        EXPECT_EQ(TableSql::column(folder.path(), u"SELECT LastFound FROM Pellora WHERE Name = ?"_s,
                                   {name})
                          .value(0),
                  QVariant(today))
                << name.toStdString();
    }
    EXPECT_EQ(TableSql::column(folder.path(), u"PRAGMA integrity_check"_s).value(0),
              QVariant(u"ok"_s));
}

// A table without a URL column: each partner's record cannot be read whole, so each gets code 6
// under its own name, the run goes on to the end, and the tool says why and fails.
TEST_F(SharedRun, APartnerThatCannotBeReadKeepsItsNameAndTheRunGoesOn)
{
    TableSql::exec(folder.path(), u"DROP TABLE Pellora"_s);
    TableSql::exec(
            folder.path(),
            u"CREATE TABLE Pellora (Name VARCHAR(100), ShortCheck VARCHAR(255), LongCheck TEXT, "
            u"Added DATE, LastFound DATE)"_s);
    for (const QString& name : {u"alpha"_s, u"bravo"_s, u"charlie"_s})
        TableSql::exec(folder.path(), u"INSERT INTO Pellora (Name, ShortCheck) VALUES (?, 'x')"_s,
                       {name});

    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        const CliRun run
                = runTool(folder.path(), {u"check"_s, u"--jobs"_s, QString::fromLatin1(jobs)});
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(
                "3 partner record(s) could not be read: PelloraTable: Field 'URL' not found"))
                << run.err.toStdString();
        const QList<QJsonObject> lines = run.jsonLines();
        ASSERT_EQ(lines.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lines[i][u"name"_s].toString(),
                      QStringList({u"alpha"_s, u"bravo"_s, u"charlie"_s}).at(i));
            EXPECT_EQ(lines[i][u"status"_s].toInt(), 6);
            EXPECT_EQ(lines[i][u"error"_s].toString(), u"PelloraTable: Field 'URL' not found"_s);
        }
    }
}

// Fetching ahead only saves time: when reading the addresses ahead fails, every page is fetched
// in its turn and the verdicts and stamps are those of a run that fetches one page at a time.
TEST_F(SharedRun, AFailingLookAheadOnlyStopsFetchingAhead)
{
    server.serve("/missing", LoopbackHttpServer::page("<html>nothing here at all</html>"));
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    for (int n = 0; n < 6; ++n)
        addPartner(u"p%1"_s.arg(n));
    TableSql::exec(
            folder.path(),
            u"UPDATE Pellora SET URL = 'http://127.0.0.1:' || ? || '/missing' WHERE Name = 'p2'"_s,
            {server.port()});

    const auto check = [&](int jobs) {
        TableSql::exec(folder.path(), u"UPDATE Pellora SET LastFound = NULL"_s);
        PartnerTable table(folder.path());
        table.open();
        const TempStream out;
        const TempStream err;
        CliRunDisplay display(true, CliRunDisplay::Format::Json, out.get(), err.get());
        NoLookAhead steps(table, display, {{}, false}); // no history: both runs start alike
        CheckRun(steps, false, jobs).execute();
        EXPECT_FALSE(display.failed()) << err.contents().toStdString();
        return std::pair(
                out.contents(),
                TableSql::column(folder.path(), u"SELECT IFNULL(LastFound, '-') FROM Pellora"_s));
    };
    const auto oneByOne = check(1);
    const auto eight = check(8);
    EXPECT_EQ(eight.first, oneByOne.first);
    EXPECT_EQ(eight.second, oneByOne.second);
    EXPECT_EQ(oneByOne.first.count('\n'), 6);
    EXPECT_EQ(oneByOne.first.count("\"status\":7"), 5);
}
