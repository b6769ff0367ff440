#include "store/table/RunLock.h"
#include "store/table/TableFile.h"
#include "support/Immutable.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The claim of one check run on a table: one holder at a time, named to whoever is refused; a
// holder that is gone leaves a claim anyone takes over; a folder nobody can write still has one.
namespace {

class RunLockTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.createTable(); }
    QString table() const { return TableFile::path(folder.path()); }

    TestFolder folder;
};

} // namespace

TEST_F(RunLockTest, ASecondClaimIsRefusedNamingTheHolderUntilTheFirstGoes)
{
    std::optional<RunLock::Holder> refused;
    {
        RunLock first(table());
        ASSERT_FALSE(first.tryTake());
        EXPECT_TRUE(first.held());
        EXPECT_EQ(first.lockPath(), table() + u".check-lock"_s);
        RunLock second(table());
        refused = second.tryTake();
        ASSERT_TRUE(refused);
        EXPECT_FALSE(second.held());
        EXPECT_EQ(refused->pid, QCoreApplication::applicationPid());
        EXPECT_TRUE(refused->words().contains(u"(process %1)"_s.arg(refused->pid)))
                << refused->words().toStdString();
        // Waiting gives up when asked to, still naming the holder.
        int asked = 0;
        EXPECT_TRUE(second.take(1h, [&] { return ++asked < 3; }));
        EXPECT_EQ(asked, 3);
    }
    RunLock third(table());
    EXPECT_FALSE(third.tryTake());
    EXPECT_TRUE(third.held());
}

// A check killed while it held the table leaves its lock file behind, naming a process that is
// gone (here one that really ran and was killed): the next check takes the claim over.
TEST_F(RunLockTest, AClaimWhoseProcessIsGoneIsTakenOver)
{
    QProcess sleeper;
    sleeper.start(u"sleep"_s, {u"60"_s});
    ASSERT_TRUE(sleeper.waitForStarted());
    const qint64 pid = sleeper.processId();
    sleeper.kill();
    ASSERT_TRUE(sleeper.waitForFinished());
    QFile stale(RunLock::lockPathFor(table()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(pid) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8()
                + "\n");
    stale.close();

    RunLock lock(table());
    EXPECT_FALSE(lock.tryTake());
    EXPECT_TRUE(lock.held());
}

// A lock file that names no process (left empty by a full disk, or cut short) holds nobody.
TEST_F(RunLockTest, AnEmptyLockFileIsTakenOver)
{
    QFile empty(RunLock::lockPathFor(table()));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    RunLock lock(table());
    EXPECT_FALSE(lock.tryTake());
    EXPECT_TRUE(lock.held());
}

// A read-only check of a folder that cannot be written still claims the table, outside it, and
// a second claim there is refused as beside a writable table.
TEST_F(RunLockTest, AFolderThatCannotBeWrittenKeepsTheClaimElsewhere)
{
    Immutable frozen(folder.path());
    if (!frozen.works())
        GTEST_SKIP() << "no immutable attribute on this file system";
    RunLock first(table());
    EXPECT_FALSE(first.lockPath().startsWith(folder.path())) << first.lockPath().toStdString();
    ASSERT_FALSE(first.tryTake());
    RunLock second(table());
    EXPECT_EQ(second.lockPath(), first.lockPath());
    EXPECT_TRUE(second.tryTake());
}
