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
#include <gtest/gtest.h>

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
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        copy->setProcessEnvironment(env);
        copy->setWorkingDirectory(folder.path());
        copy->start(QStringLiteral(QV_PROGRAM_PATH), arguments);
        copies.append(copy);
        return copy;
    }

    bool lockHeld() const { return QFileInfo::exists(runtime.filePath(u"Quorvane.Mutex.lock"_s)); }

    TestFolder folder;
    TestFolder runtime;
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
    EXPECT_EQ(second->readAllStandardError(), QByteArray());
    EXPECT_EQ(first->state(), QProcess::Running);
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
