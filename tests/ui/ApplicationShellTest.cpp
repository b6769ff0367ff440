#include "ui/ApplicationShell.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"
#include "support/Waits.h"
#include "text/ErrorText.h"
#include "widgets/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

TEST(ErrorBoxText, AppendsAFullStopOnlyAfterCharactersSortingAfterIt)
{
    const std::pair<QString, QString> cases[] = {
            {u""_s, u""_s},
            {u"Cannot open file short.txt"_s, u"Cannot open file short.txt."_s},
            {u"Done."_s, u"Done."_s},
            {u"Stop!"_s, u"Stop!"_s},
            {u"List index out of bounds (0)"_s, u"List index out of bounds (0)"_s},
            {u"error 42"_s, u"error 42."_s},
            {u"trailing blank "_s, u"trailing blank "_s},
            {u"path/"_s, u"path/."_s},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(errorBoxText(message), shown) << message.toStdString();
}

TEST(ApplicationShell, ErrorWhileBuildingTheWindowShowsOneBoxAndEndsWithZero)
{
    QList<Dialogs::Shown> shown;
    Dialogs::setResponderForTests([&](const Dialogs::Shown& box) {
        shown.append(box);
        return QMessageBox::Ok;
    });
    const int code
            = ApplicationShell::run([]() -> QWidget* { throw std::runtime_error("window broke"); });
    Dialogs::setResponderForTests({});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, u"Quorvane"_s);
    EXPECT_EQ(shown.first().text, u"window broke."_s);
    EXPECT_EQ(shown.first().icon, QMessageBox::Critical);
    EXPECT_EQ(shown.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

#ifdef QV_PROGRAM_PATH
namespace {
// Starts the real program in a folder with a table, with its own runtime folder for the lock.
class ProgramCopies : public ::testing::Test
{
protected:
    void SetUp() override { folder.createTable(); }

    void TearDown() override
    {
        for (QProcess* copy : copies) {
            copy->kill();
            copy->waitForFinished(5000);
            delete copy;
        }
    }

    // The copy runs offscreen unless platform names another Qt platform.
    QProcess* startCopy(const QString& platform = u"offscreen"_s, const QStringList& arguments = {})
    {
        auto* copy = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, platform);
        if (withoutRuntimeFolder) {
            // No XDG_RUNTIME_DIR, and the folder Qt then makes in the temporary folder is spoilt
            // (0777), so Qt gives no runtime folder at all.
            env.remove(u"XDG_RUNTIME_DIR"_s);
            env.insert(u"TMPDIR"_s, tmp.path());
        } else {
            env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        }
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        copy->setProcessEnvironment(env);
        copy->setWorkingDirectory(folder.path());
        copy->start(QStringLiteral(QV_PROGRAM_PATH), arguments);
        copies.append(copy);
        return copy;
    }

    bool lockHeld() const { return QFileInfo::exists(runtime.filePath(u"Quorvane.Mutex.lock"_s)); }

    // Starts copies without a usable runtime folder, in a temporary folder of the test's own.
    void loseRuntimeFolder()
    {
        withoutRuntimeFolder = true;
        const QString spoilt
                = tmp.filePath(u"runtime-"_s + qEnvironmentVariable("USER", u"root"_s));
        ASSERT_TRUE(QDir().mkpath(spoilt));
        ASSERT_EQ(::chmod(QFile::encodeName(spoilt).constData(), 0777), 0);
        // Qt names the folder after the user's login name; make both spellings unusable.
        const QString byUid = tmp.filePath(u"runtime-"_s + QString::number(::geteuid()));
        ASSERT_TRUE(QDir().mkpath(byUid));
        ASSERT_EQ(::chmod(QFile::encodeName(byUid).constData(), 0777), 0);
    }

    QString ownFolder() const { return tmp.filePath(u"quorvane-%1"_s.arg(::geteuid())); }

    TestFolder folder;
    TestFolder runtime;
    TestFolder tmp;
    bool withoutRuntimeFolder = false;
    QList<QProcess*> copies;
};
} // namespace

TEST_F(ProgramCopies, SecondCopyEndsAtOnceWithZeroAndAKilledCopyLeavesNoGuardBehind)
{
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess* first = startCopy();
    ASSERT_TRUE(first->waitForStarted(10000));
    QV_TRY_VERIFY(lockHeld(), 20000);

    QProcess* second = startCopy();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(10000));
    ASSERT_TRUE(lockHeld()); // the killed copy could not remove it

    QProcess* third = startCopy();
    ASSERT_TRUE(third->waitForStarted(10000));
    // A copy that takes over the stale guard keeps running.
    EXPECT_FALSE(third->waitForFinished(3000));
    EXPECT_EQ(third->state(), QProcess::Running);
}

TEST_F(ProgramCopies, SecondCopyWithoutAUsableDisplayEndsAtOnceWithZero)
{
    QProcess* first = startCopy();
    ASSERT_TRUE(first->waitForStarted(10000));
    QV_TRY_VERIFY(lockHeld(), 20000);

    // X11 with no display to connect to: the application object would abort, but the guard comes
    // before it.
    QProcess* second = startCopy(u"xcb"_s);
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // One line says which copy holds the lock, and nothing else is said.
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardError()),
              u"quorvane: another copy is already running (process %1 holds %2); this copy ends\n"_s
                      .arg(first->processId())
                      .arg(runtime.filePath(u"Quorvane.Mutex.lock"_s)));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramCopies, WithoutARuntimeFolderTheLockLivesInAPrivateFolderOfItsOwn)
{
    loseRuntimeFolder();
    QProcess* first = startCopy();
    ASSERT_TRUE(first->waitForStarted(10000));
    const QString lock = QDir(ownFolder()).filePath(u"Quorvane.Mutex.lock"_s);
    QV_TRY_VERIFY(QFileInfo::exists(lock), 20000);
    EXPECT_EQ(QFileInfo(ownFolder()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                      | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // Never in the shared temporary folder itself, where anyone could make it first.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(u"Quorvane.Mutex.lock"_s)));

    QProcess* second = startCopy();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardError().contains(
            u"another copy is already running (process %1 holds %2)"_s.arg(first->processId())
                    .arg(lock)
                    .toUtf8()));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramCopies, AFallbackFolderSomeoneElseCouldWriteIsRefusedAndTheCopyStartsAndSaysSo)
{
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> plant; // false: the row cannot run here
    };
    const QList<Case> cases = {
            {"open to everyone",
             [](const QString& path) {
                 return QDir().mkpath(path)
                         && ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
             }},
            {"a link to a private folder",
             [this](const QString& path) {
                 const QString target = tmp.filePath(u"elsewhere"_s);
                 return QDir().mkpath(target)
                         && ::chmod(QFile::encodeName(target).constData(), 0700) == 0
                         && QFile::link(target, path);
             }},
            {"a plain file",
             [](const QString& path) {
                 QFile file(path);
                 return file.open(QIODevice::WriteOnly);
             }},
            {"another user's private folder",
             [](const QString& path) {
                 // Only root can give a folder away.
                 return ::geteuid() == 0 && QDir().mkpath(path)
                         && ::chmod(QFile::encodeName(path).constData(), 0700) == 0
                         && ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
             }},
    };
    loseRuntimeFolder();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QFile::remove(ownFolder());
        QDir(ownFolder()).removeRecursively();
        if (!row.plant(ownFolder()))
            continue;
        QProcess* copy = startCopy();
        ASSERT_TRUE(copy->waitForStarted(10000));
        // It starts without the guard and says why on standard error.
        QString said;
        QV_TRY_VERIFY((said += QString::fromUtf8(copy->readAllStandardError()))
                              .contains(u"starting without it"_s),
                      20000);
        EXPECT_TRUE(said.contains(u"quorvane: no private folder for the lock that keeps a second "
                                  "copy away (%1 is not a folder of this user's that only this "
                                  "user can enter); starting without it"_s.arg(ownFolder())))
                << said.toStdString();
        EXPECT_FALSE(copy->waitForFinished(2000)); // and keeps running
        EXPECT_FALSE(QFileInfo::exists(QDir(ownFolder()).filePath(u"Quorvane.Mutex.lock"_s)));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath(u"elsewhere/Quorvane.Mutex.lock"_s)));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath(u"Quorvane.Mutex.lock"_s)));
        copy->kill();
        copy->waitForFinished(5000);
    }
}

TEST_F(ProgramCopies, VersionAndHelpAnswerWithoutADisplayAndWithoutTheGuard)
{
    struct Case {
        QStringList arguments;
        QByteArray output;
        bool whole; // output is all of it, not only its start
    };
    const QList<Case> cases = {
            {{u"--version"_s}, "quorvane " QV_EXPECTED_VERSION "\n", true},
            {{u"--help"_s}, "Usage: quorvane [--help | --version]\n", false},
            {{u"-h"_s}, "Usage: quorvane [--help | --version]\n", false},
    };
    // X11 with no display: the application object would abort, so an answer proves it is given
    // before one is made; and it takes no guard, with or without a running copy.
    for (const bool copyRuns : {false, true}) {
        if (copyRuns) {
            ASSERT_TRUE(startCopy()->waitForStarted(10000));
            QV_TRY_VERIFY(lockHeld(), 20000);
        }
        for (const Case& call : cases) {
            QProcess* copy = startCopy(u"xcb"_s, call.arguments);
            ASSERT_TRUE(copy->waitForFinished(20000));
            EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(copy->exitCode(), 0);
            const QByteArray output = copy->readAllStandardOutput();
            if (call.whole)
                EXPECT_EQ(output, call.output);
            else
                EXPECT_TRUE(output.startsWith(call.output)) << output.toStdString();
            EXPECT_EQ(copy->readAllStandardError(), QByteArray());
            EXPECT_EQ(lockHeld(), copyRuns);
        }
    }
}

TEST_F(ProgramCopies, TerminationSignalClosesTheWindowAndEndsWithZero)
{
    QProcess* copy = startCopy();
    ASSERT_TRUE(copy->waitForStarted(10000));
    QV_TRY_VERIFY(lockHeld(), 20000);
    QTest::qWait(500); // let it open its table
    ::kill(pid_t(copy->processId()), SIGTERM);
    ASSERT_TRUE(copy->waitForFinished(10000));
    EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy->exitCode(), 0);
    EXPECT_FALSE(lockHeld()); // released on the way out
}
#endif
