#include "CliRun.h"
#include "ToolProcess.h"

#include "store/csv/PartnerCsv.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// What export and report write into: a regular file or a new one is replaced whole, a link's
// file behind it; a FIFO and a device stay what they are and get the bytes; "-" is standard
// output. Nothing is followed that the kernel would not follow.
namespace {
// Each value picks one branch in IsWrittenAsWhatItIs. A new one needs a branch there and a row per
// command in the list of targets, or it is not tested.
enum class Kind {
    NewFile,
    RegularFile,
    LinkToAFile,
    Fifo,
    DeviceNode,
    Dash
};

// One case: the name becomes the test's name, the kind decides what is made at the path, and the
// command goes to the tool as its first argument.
struct Target {
    const char* name;
    Kind kind;
    QString command; // export or report

    friend void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }
};

// Uses lstat, so a link is described itself and not the file behind it. When the call fails the
// mode is 0, which matches none of the S_IS macros, so a missing path fails the type checks below.
struct stat statOf(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// A table with one partner, in a folder that is also the current one.
class CliOutputTarget : public ::testing::TestWithParam<Target>
{
protected:
    void SetUp() override
    {
        folder.createTable();
        TableSql::addPartner(folder.path(), u"Target Partner"_s, u"target.example"_s);
        // The dash case relies on this: a tool that took "-" for a relative file name would create
        // it in the current folder, which is where that case looks for it.
        folder.enter();
    }

    CliRun write(const QString& path)
    {
        return CliRun::in(folder.path(), {GetParam().command, path});
    }

    // What the command wrote, as far as it does not change from run to run.
    void expectWritten(const QByteArray& bytes)
    {
        // An export must match the table's CSV byte for byte. A report is checked at its start,
        // its end and for the partner's name, so a page cut short is still noticed.
        if (GetParam().command == u"export"_s) {
            EXPECT_EQ(bytes, PartnerCsv::exportFrom(folder.path()));
        } else {
            EXPECT_TRUE(bytes.startsWith("<!DOCTYPE html>")) << bytes.left(80).toStdString();
            EXPECT_TRUE(bytes.contains("Target Partner"));
            EXPECT_TRUE(bytes.endsWith("</html>\n")) << bytes.right(80).toStdString();
        }
    }

    TestFolder folder;
};
} // namespace

TEST_P(CliOutputTarget, IsWrittenAsWhatItIs)
{
    const QString path = folder.filePath(u"target.out"_s);
    switch (GetParam().kind) {
    case Kind::NewFile: {
        const CliRun run = write(path);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        expectWritten(folder.readFile(u"target.out"_s));
        // The user's alone, as the table, whatever the umask: an export holds contacts.
        EXPECT_EQ(statOf(path).st_mode & 0777, 0600);
        break;
    }
    case Kind::RegularFile: {
        folder.writeFile(u"target.out"_s, "old text");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        const ino_t before = statOf(path).st_ino;
        const CliRun run = write(path);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        expectWritten(folder.readFile(u"target.out"_s));
        // Replaced whole by a new file, which keeps the old one's mode.
        EXPECT_NE(statOf(path).st_ino, before);
        EXPECT_EQ(statOf(path).st_mode & 0777, mode_t(0640));
        break;
    }
    case Kind::LinkToAFile: {
        folder.writeFile(u"real.out"_s, "old text");
        ASSERT_TRUE(QFile::link(u"real.out"_s, path));
        const CliRun run = write(path);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(S_ISLNK(statOf(path).st_mode));
        expectWritten(folder.readFile(u"real.out"_s));
        break;
    }
    case Kind::Fifo: {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // A reader is there before the command opens the FIFO, and what it writes fits the
        // FIFO's buffer, so neither side waits for the other.
        const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const CliRun run = write(path);
        QByteArray received;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(reader, buffer, sizeof buffer)) > 0)
            received.append(buffer, got);
        ::close(reader);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(S_ISFIFO(statOf(path).st_mode));
        expectWritten(received);
        break;
    }
    case Kind::DeviceNode: {
        // A twin of /dev/null.
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "making a device node needs root (CAP_MKNOD): " << std::strerror(errno);
        const dev_t device = statOf(path).st_rdev;
        const CliRun run = write(path);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(S_ISCHR(statOf(path).st_mode));
        EXPECT_EQ(statOf(path).st_rdev, device);
        break;
    }
    case Kind::Dash: {
        const CliRun run = write(u"-"_s);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        expectWritten(run.out);
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"-"_s)));
        break;
    }
    }
    // Nothing is left beside the target.
    for (const QString& entry :
         QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        EXPECT_TRUE(entry == u"Pellora.db"_s || entry.contains(u".out"_s)) << entry.toStdString();
}

// Both commands run through all six kinds, twelve cases in all. The lambda uses the name as the
// test's suffix, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
        Targets, CliOutputTarget,
        ::testing::Values(Target{"ExportToANewFile", Kind::NewFile, u"export"_s},
                          Target{"ExportToARegularFile", Kind::RegularFile, u"export"_s},
                          Target{"ExportThroughALink", Kind::LinkToAFile, u"export"_s},
                          Target{"ExportToAFifo", Kind::Fifo, u"export"_s},
                          Target{"ExportToADeviceNode", Kind::DeviceNode, u"export"_s},
                          Target{"ExportToStandardOutput", Kind::Dash, u"export"_s},
                          Target{"ReportToANewFile", Kind::NewFile, u"report"_s},
                          Target{"ReportToARegularFile", Kind::RegularFile, u"report"_s},
                          Target{"ReportThroughALink", Kind::LinkToAFile, u"report"_s},
                          Target{"ReportToAFifo", Kind::Fifo, u"report"_s},
                          Target{"ReportToADeviceNode", Kind::DeviceNode, u"report"_s},
                          Target{"ReportToStandardOutput", Kind::Dash, u"report"_s}),
        [](const ::testing::TestParamInfo<Target>& instance) {
            return std::string(instance.param.name);
        });

namespace {
// The folder is not entered here, so the tests pass full paths built from it.
class OutputRefusal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        TableSql::addPartner(folder.path(), u"Kept"_s);
    }

    CliRun exportTo(const QString& path) { return CliRun::in(folder.path(), {u"export"_s, path}); }

    TestFolder folder;
};
} // namespace

TEST_F(OutputRefusal, ALinkToNothingIsNotFollowed)
{
    const QString link = folder.filePath(u"dangling.csv"_s);
    ASSERT_TRUE(QFile::link(folder.filePath(u"nowhere.csv"_s), link));
    const CliRun run = exportTo(link);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "quorvane-cli: Cannot write " + link.toUtf8()
                      + ": it is a symbolic link to a file that does not exist\n");
    // Refusal has two sides: the missing file is not created through the link, and the link is not
    // replaced by a regular file.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"nowhere.csv"_s)));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(OutputRefusal, AFolderIsNotReplaced)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"out.csv"_s));
    const CliRun run = exportTo(folder.filePath(u"out.csv"_s));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.endsWith("out.csv: it is a folder\n")) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(folder.filePath(u"out.csv"_s)).isDir());
}

TEST_F(OutputRefusal, AnExportThatFailsLeavesTheOldFileAndNoTemporaryOne)
{
    // A table file without the table: the export fails after the output was opened.
    TestFolder broken;
    // The connection is a temporary that ends with this statement, so it is gone before the
    // command opens the table file.
    SqlConnection(TableFile::path(broken.path()), SqlConnection::Mode::Create)
            .exec(u"CREATE TABLE Other (Name TEXT)"_s);
    broken.writeFile(u"out.csv"_s, "the old export");
    const CliRun run = CliRun::in(broken.path(), {u"export"_s, broken.filePath(u"out.csv"_s)});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(broken.readFile(u"out.csv"_s), QByteArray("the old export"));
    QStringList left = QDir(broken.path()).entryList(QDir::Files | QDir::Hidden);
    // Sorting by character code puts Pellora.db before out.csv, as capitals come first. Hidden
    // files are listed too, so a temporary file with a leading dot would show up.
    left.sort();
    EXPECT_EQ(left, (QStringList{u"Pellora.db"_s, u"out.csv"_s}));
}

TEST_F(OutputRefusal, AStrangersLinkInAStickyFolderIsRefusedAsTheKernelRefusesIt)
{
    QFile protection(u"/proc/sys/fs/protected_symlinks"_s);
    if (!protection.open(QIODevice::ReadOnly) || protection.readAll().trimmed() != "1")
        GTEST_SKIP() << "the kernel does not protect links in sticky folders here "
                        "(fs.protected_symlinks is not 1)";
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a link owned by another user needs root";
    // A sticky folder anyone may write to, as /tmp, and in it a link that another user made to
    // a file of ours.
    const QString sticky = folder.filePath(u"tmp"_s);
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"tmp"_s));
    // The mode is set in a step of its own because mkdir applies the umask, and the kernel's rule
    // needs both the sticky bit and write access for others.
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    folder.writeFile(u"mine.csv"_s, "my own file");
    const QString link = sticky + u"/partners.csv"_s;
    ASSERT_TRUE(QFile::link(folder.filePath(u"mine.csv"_s), link));
    // lchown changes the owner of the link itself and leaves mine.csv alone. The rule applies only
    // if the link's owner is neither the user who follows it nor the owner of the folder, both
    // root here.
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);

    const CliRun run = exportTo(link);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.endsWith(": Permission denied\n")) << run.err.toStdString();
    EXPECT_EQ(folder.readFile(u"mine.csv"_s), QByteArray("my own file"));
}

// Whatever the kernel's fs.protected_symlinks says, a link another user made in a sticky folder
// anyone may write to is not followed, in the folder itself or further down the path; the user's
// own link there is.
TEST_F(OutputRefusal, AStrangersLinkInAStickyFolderIsRefusedWhateverTheKernelAllows)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a link owned by another user needs root";
    const QString sticky = folder.filePath(u"tmp"_s);
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"tmp"_s));
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"mine"_s));
    folder.writeFile(u"mine/partners.csv"_s, "my own file");
    const QString link = sticky + u"/partners.csv"_s;
    ASSERT_TRUE(QFile::link(folder.filePath(u"mine/partners.csv"_s), link));
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    const QString folderLink = sticky + u"/out"_s;
    ASSERT_TRUE(QFile::link(folder.filePath(u"mine"_s), folderLink));
    ASSERT_EQ(::lchown(QFile::encodeName(folderLink).constData(), 65534, 65534), 0);

    for (const QString& planted : {link, folderLink + u"/partners.csv"_s}) {
        const CliRun run = exportTo(planted);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.toStdString(),
                  "quorvane-cli: Cannot write " + planted.toStdString()
                          + ": it is a symbolic link that another user made in a folder anyone "
                            "may write to: Permission denied\n");
        EXPECT_EQ(folder.readFile(u"mine/partners.csv"_s), QByteArray("my own file"));
    }
    // The user's own link in the same folder is followed.
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 0, 0), 0);
    const CliRun own = exportTo(link);
    EXPECT_EQ(own.exitCode, 0) << own.err.toStdString();
    EXPECT_TRUE(folder.readFile(u"mine/partners.csv"_s).contains("Kept"));
}

// A file replaced by an export keeps its owner and group, as the same file written in place
// would: another user's file does not become the writer's.
TEST_F(OutputRefusal, AReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another user's to replace needs root";
    folder.writeFile(u"theirs.csv"_s, "their old export");
    const QByteArray path = QFile::encodeName(folder.filePath(u"theirs.csv"_s));
    ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.constData(), 0664), 0);
    const CliRun run = exportTo(folder.filePath(u"theirs.csv"_s));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    struct stat after { };
    ASSERT_EQ(::stat(path.constData(), &after), 0);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(after.st_mode & 0777, 0664u);
    EXPECT_TRUE(folder.readFile(u"theirs.csv"_s).contains("Kept"));
}

TEST(CliOutput, DevStdoutIsStandardOutputWhereverItGoes)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"Kept"_s);
    // Standard output is a file without a name here, which cannot be replaced: it is written.
    const ToolProcess run
            = ToolProcess::run({u"--dir"_s, folder.path(), u"export"_s, u"/dev/stdout"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, PartnerCsv::exportFrom(folder.path()));
}

TEST(CliOutput, HistoryTakesADashForStandardOutputAndNothingElse)
{
    TestFolder folder;
    folder.createTable();
    const CliRun dash = CliRun::in(folder.path(), {u"history"_s, u"-"_s});
    EXPECT_EQ(dash.exitCode, 0) << dash.err.toStdString();
    // Nothing is listed, and the reason is said: the table has no partners yet.
    EXPECT_TRUE(dash.err.contains("has no partners yet")) << dash.err.toStdString();
    const CliRun file = CliRun::in(folder.path(), {u"history"_s, u"out.txt"_s});
    EXPECT_EQ(file.exitCode, 2);
    EXPECT_TRUE(file.err.contains("history: unexpected argument 'out.txt'"))
            << file.err.toStdString();
}
