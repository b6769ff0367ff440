#include "checker/run/CheckRun.h"
#include "checker/run/RunDisplay.h"
#include "checker/run/TableRun.h"
#include "cli/CliRun.h"
#include "cli/CliRunDisplay.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/table/PartnerTable.h"
#include "store/table/RunLock.h"
#include "store/table/TableFile.h"
#include "support/Immutable.h"
#include "support/QtPrinters.h"
#include "support/TableLock.h"
#include "support/TableSql.h"
#include "support/TempStream.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// Faults a check run must tell once and truly: another check of the table under way, a clock
// set back, another program holding the table, a history that cannot be kept.
namespace {

constexpr int kPartners = 5;
const QByteArray kLinkPage
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";

class RunFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
        for (int n = 0; n < kPartners; ++n)
            TableSql::addPartner(folder.path(), u"partner %1"_s.arg(n),
                                 QString::fromUtf8(server.partnerField("/p")), u"Me Example"_s);
    }
    CliRun check() const
    {
        return CliRun::in(folder.path(), {u"check"_s, u"--format"_s, u"json"_s});
    }

    TestFolder folder;
    LoopbackHttpServer server;
};

// The window's display: it cannot wait on its own thread, so it asks for no patience.
class WindowLikeDisplay : public CliRunDisplay
{
public:
    using CliRunDisplay::CliRunDisplay;
    std::chrono::milliseconds patienceForOtherRun() const override { return {}; }
    void begin(int total) override
    {
        begun = true;
        CliRunDisplay::begin(total);
    }
    bool begun = false;
};

// The window's side of a run, reduced to what it is told.
class RecordingDisplay : public RunDisplay
{
public:
    void begin(int) override { }
    bool crunch() const override { return true; }
    void showVerdicts(const QList<PartnerVerdict>&) override { }
    void defaultsUnreadable(const QString&) override { }
    void historyNotKept(const QString& why) override { notKept = why; }
    void reportError(const QString& message) override { error = message; }

    QString notKept;
    QString error;
};

} // namespace

// A table whose check history is damaged: what the window is told of it names the file and what
// to do, as the tool's words do.
TEST_F(RunFaults, TheWindowIsToldWhichFileIsDamagedAndWhatToDo)
{
    ASSERT_EQ(check().exitCode, 0);
    const qint64 root = TableSql::column(folder.path(),
                                         u"SELECT rootpage FROM sqlite_master WHERE name = ?"_s,
                                         {u"PartnerStanding"_s})
                                .value(0)
                                .toLongLong();
    ASSERT_GT(root, 1);
    QFile file(TableFile::path(folder.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((root - 1) * 4096));
    ASSERT_EQ(file.write(QByteArray(4096, char(0xA5))), 4096);
    file.close();

    PartnerTable table(folder.path());
    table.open();
    RecordingDisplay display;
    TableRun run(table, display);
    CheckRun(run, false).execute();
    const QString told = display.notKept + display.error;
    EXPECT_TRUE(told.contains(TableFile::path(folder.path()) + u" is damaged ("_s))
            << told.toStdString();
    EXPECT_TRUE(told.contains(u"run 'quorvane-cli repair'"_s)) << told.toStdString();
}

// While another program checks the table, a run that may not wait is refused before it shows
// anything, naming the file and the holder's process; nothing of it is checked or kept.
TEST_F(RunFaults, ARunThatMayNotWaitIsRefusedNamingTheOtherChecksProcess)
{
    RunLock other(TableFile::path(folder.path()));
    ASSERT_FALSE(other.tryTake());
    PartnerTable table(folder.path());
    table.open();
    const TempStream out;
    const TempStream err;
    WindowLikeDisplay display(true, CliRunDisplay::Format::Json, out.get(), err.get());
    TableRun run(table, display);
    CheckRun(run, false).execute();

    EXPECT_TRUE(display.failed());
    EXPECT_FALSE(display.begun);
    EXPECT_TRUE(out.contents().isEmpty());
    const QByteArray said = err.contents();
    EXPECT_TRUE(said.contains("Another check of " + TableFile::path(folder.path()).toUtf8()))
            << said.toStdString();
    EXPECT_TRUE(said.contains("(process " + QByteArray::number(QCoreApplication::applicationPid())
                              + ")"))
            << said.toStdString();
    EXPECT_EQ(server.pageRequestCount(), 0);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM PartnerHistory"_s).value(0),
              QVariant(0));
}

// The table's last check was made at a later time than the clock now reads (a run at the real
// date, then the clock set back a day): the check says so, LastFound keeps the later date, and
// the check is kept as of that last check, not before it.
TEST_F(RunFaults, AClockSetBackIsToldAndNoDateGoesBack)
{
    ASSERT_EQ(check().exitCode, 0);
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
    const QString tomorrow = later.toLocalTime().date().toString(Qt::ISODate);
    TableSql::exec(folder.path(), u"UPDATE Pellora SET LastFound = ?"_s, {tomorrow});
    TableSql::exec(folder.path(), u"UPDATE PartnerStanding SET Checked = ?"_s,
                   {later.toMSecsSinceEpoch()});

    const CliRun run = check();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("quorvane-cli: warning: the clock reads "))
            << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("earlier than the last check of this table at "))
            << run.err.toStdString();
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora WHERE LastFound = ?"_s,
                               {tomorrow})
                      .value(0),
              QVariant(kPartners));
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT COUNT(*) FROM PartnerStanding WHERE Checked < ?"_s,
                               {later.toMSecsSinceEpoch()})
                      .value(0),
              QVariant(0));
    // A clock that reads right says nothing.
    TableSql::exec(folder.path(), u"UPDATE PartnerStanding SET Checked = 0"_s);
    EXPECT_FALSE(check().err.contains("the clock reads"));
}

// Another program holds the table longer than a write waits for it: the run ends, saying how
// many partners were left without a saved verdict, and that the file is held by another program.
TEST_F(RunFaults, ARunEndedByAnotherProgramsLockSaysHowManyPartnersWereLeftAndWhy)
{
    const TableLock lock(TableFile::path(folder.path()));
    ASSERT_TRUE(lock.held());
    const CliRun run = check();
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.jsonLines().isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(u"the check ended early: %1 of %1 partner(s) were not checked or "
                                 u"not saved, 0 were"_s.arg(kPartners)
                                         .toUtf8()))
            << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(TableFile::path(folder.path()).toUtf8()
                                 + " is held by another program"))
            << run.err.toStdString();
}

// Another program reads the table in a transaction of its own (a database browser's open read)
// for longer than a statement waits for a lock, then lets go: the run's commit waits for it and
// the run checks and saves every partner.
TEST_F(RunFaults, AReaderHoldingTheTableLongerThanAWriteWaitsDoesNotEndTheRun)
{
    std::promise<void> reading;
    std::promise<void> release;
    std::thread reader([&] {
        const QString name = u"browser"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(TableFile::path(folder.path()));
            db.open();
            QSqlQuery query(db);
            query.exec(u"BEGIN"_s);
            query.exec(u"SELECT COUNT(*) FROM Pellora"_s);
            query.next();
            reading.set_value();
            release.get_future().wait();
            query.finish();
            query.exec(u"COMMIT"_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    reading.get_future().wait();
    CliRun run;
    std::thread checking([&] { run = check(); });
    // Longer than the 5 s any statement waits for a lock.
    std::this_thread::sleep_for(std::chrono::seconds(7));
    release.set_value();
    checking.join();
    reader.join();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.jsonLines().size(), kPartners);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM PartnerHistory"_s).value(0),
              QVariant(kPartners));
}

// A folder nobody may write (chmod 0555 does not stop root, so the immutable attribute): with
// every partner stamped today already, the check's verdicts are all given, and the history that
// could not be kept fails the check.
TEST_F(RunFaults, AHistoryNotKeptInAFolderThatCannotBeWrittenFailsTheCheck)
{
    ASSERT_EQ(check().exitCode, 0);
    Immutable frozen(folder.path());
    if (!frozen.works())
        GTEST_SKIP() << "no immutable attribute on this file system";
    const CliRun run = check();
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("quorvane-cli: the check history was not kept: "))
            << run.err.toStdString();
    EXPECT_EQ(run.jsonLines().size(), kPartners);
}
