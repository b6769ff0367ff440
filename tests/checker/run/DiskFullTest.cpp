#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

using namespace Qt::StringLiterals;

// A check on a disk that fills up: every verdict printed is one that was saved (its stamp and its
// check in the history), the run ends with exit status 2 and names the full disk, and the table
// stays sound. On a small tmpfs, so it needs root (mount); elsewhere it is skipped.
namespace {

constexpr int kPartners = 300;

class SmallDisk
{
public:
    explicit SmallDisk(const QString& where)
        : where_(where)
    {
        mounted_ = QProcess::execute(
                           u"mount"_s,
                           {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=2m"_s, u"tmpfs"_s, where_})
                == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            QProcess::execute(u"umount"_s, {u"-l"_s, where_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

    // Fills the disk up to the given number of free bytes (a little more, as blocks go).
    bool leaveFree(qint64 bytes) const
    {
        QFile filler(QDir(where_).filePath(u"filler"_s));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'f');
        while (freeBytes() > bytes + block.size())
            if (filler.write(block) != block.size() || !filler.flush())
                break;
        return true;
    }

private:
    qint64 freeBytes() const
    {
        struct statvfs info = {};
        if (::statvfs(QFile::encodeName(where_).constData(), &info) != 0)
            return 0;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    }

    QString where_;
    bool mounted_ = false;
};

} // namespace

TEST(DiskFull, EveryPrintedVerdictIsSavedAndTheFullDiskIsNamed)
{
    LoopbackHttpServer server;
    server.serveByDefault(
            LoopbackHttpServer::page("<html><body>Partner of <a href=\"http://me.localhost/\">Me "
                                     "Example</a></body></html>"));
    TestFolder source;
    source.createTable();
    TableSql::exec(source.path(),
                   u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   u"INSERT INTO Pellora (Name, URL, ShortCheck) "
                   u"SELECT printf('partner %03d', i), ?, 'Me Example' FROM n"_s,
                   {kPartners - 1, QString::fromUtf8(server.partnerField("/p"))});

    // Several amounts of room, so the disk fills at different steps of the run.
    int filledUp = 0;
    for (const qint64 room : {qint64(0), qint64(8 * 1024), qint64(24 * 1024), qint64(64 * 1024)}) {
        SCOPED_TRACE("free bytes " + std::to_string(room));
        TestFolder mountPoint;
        SmallDisk disk(mountPoint.path());
        if (!disk.mounted())
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        const QString table = mountPoint.filePath(u"Pellora.db"_s);
        ASSERT_TRUE(QFile::copy(source.filePath(u"Pellora.db"_s), table));
        ASSERT_TRUE(disk.leaveFree(room));

        const CliRun run = CliRun::in(mountPoint.path(),
                                      {u"check"_s, u"--format"_s, u"json"_s, u"--jobs"_s, u"4"_s});

        const qsizetype printed = run.jsonLines().size();
        const int kept
                = TableSql::column(mountPoint.path(), u"SELECT COUNT(*) FROM PartnerHistory"_s)
                          .value(0)
                          .toInt();
        const int stamped = TableSql::column(mountPoint.path(),
                                             u"SELECT COUNT(*) FROM Pellora WHERE LastFound "
                                             u"IS NOT NULL"_s)
                                    .value(0)
                                    .toInt();
        EXPECT_EQ(printed, kept) << run.err.toStdString();
        EXPECT_EQ(printed, stamped) << run.err.toStdString();
        if (printed < kPartners) {
            ++filledUp;
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.err.contains("the disk is full")) << run.err.toStdString();
            EXPECT_FALSE(run.err.contains("no transaction is active")) << run.err.toStdString();
        }
        EXPECT_EQ(TableSql::column(mountPoint.path(), u"PRAGMA integrity_check"_s).value(0),
                  QVariant(u"ok"_s));
    }
    // The disk did fill up during a run: the cases above met the fault, not a roomy disk.
    EXPECT_GT(filledUp, 0);
}

// A disk full to its last byte, where not even the lock file of a check fits beside the table:
// a read-only check keeps its claim in the runtime folder and checks every partner.
TEST(DiskFull, AReadOnlyCheckOnADiskWithNoRoomLeftChecksEveryPartner)
{
    LoopbackHttpServer server;
    server.serveByDefault(
            LoopbackHttpServer::page("<html><body>Partner of <a href=\"http://me.localhost/\">Me "
                                     "Example</a></body></html>"));
    TestFolder mountPoint;
    SmallDisk disk(mountPoint.path());
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    mountPoint.createTable();
    for (int n = 0; n < 5; ++n)
        TableSql::addPartner(mountPoint.path(), u"partner %1"_s.arg(n),
                             QString::fromUtf8(server.partnerField("/p")), u"Me Example"_s);
    ASSERT_TRUE(disk.leaveFree(0));
    // The last blocks go to small files, until none more can be made.
    for (int n = 0; n < 4096; ++n) {
        QFile crumb(mountPoint.filePath(u"crumb%1"_s.arg(n)));
        if (!crumb.open(QIODevice::WriteOnly) || crumb.write("x") != 1 || !crumb.flush())
            break;
    }
    QFile probe(mountPoint.filePath(u"Pellora.db.check-lock"_s));
    const bool roomLeft
            = probe.open(QIODevice::WriteOnly) && probe.write("1\n") == 2 && probe.flush();
    probe.remove();
    if (roomLeft)
        GTEST_SKIP() << "the disk still takes a small file";

    const CliRun run = CliRun::in(mountPoint.path(),
                                  {u"check"_s, u"--read-only"_s, u"--format"_s, u"json"_s});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.jsonLines().size(), 5) << run.err.toStdString();
}
