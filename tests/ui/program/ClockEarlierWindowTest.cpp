// The real program started with its clock a day behind the table's last check (libfaketime): a
// check says so in a box as it begins, and no date found goes back. The same check with the
// clock as it is says nothing.
#include "fixtures/LoopbackHttpServer.h"
#include "program/ProgramWindow.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"
#include "support/Waits.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
const QString kMainTitle = u"Quorvane 1.6"_s;
constexpr int kCheckAllX = 292;
constexpr int kCheckAllY = 19;

// libfaketime's library, where the distribution puts it.
QString fakeTimeLibrary()
{
    for (const QString& folder : QDir(u"/usr/lib"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString library = u"/usr/lib/%1/faketime/libfaketime.so.1"_s.arg(folder);
        if (QFileInfo::exists(library))
            return library;
    }
    return {};
}

class ClockEarlierWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!program.unavailable().isEmpty())
            GTEST_SKIP() << program.unavailable().toStdString();
        folder.createTable();
        server.serveByDefault(LoopbackHttpServer::page(kPage));
        TableSql::addPartner(folder.path(), u"a"_s, QString::fromUtf8(server.partnerField("/a")),
                             u"Acme widgets"_s);
        // The table's last check, made by the tool at the clock as it is.
        QProcess tool;
        tool.setWorkingDirectory(folder.path());
        tool.start(QStringLiteral(QV_CLI_PATH), {u"check"_s});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        ASSERT_EQ(lastFound(), today());
    }

    QString lastFound() const
    {
        return TableSql::column(folder.path(), u"SELECT LastFound FROM Pellora"_s)
                .value(0)
                .toString();
    }
    static QString today() { return QDate::currentDate().toString(Qt::ISODate); }
    int checksKept() const
    {
        QProcess tool;
        tool.setWorkingDirectory(folder.path());
        tool.start(QStringLiteral(QV_CLI_PATH), {u"history"_s, u"--format"_s, u"json"_s});
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            return -1;
        return int(tool.readAllStandardOutput().count('\n'));
    }

    // Starts the window (with the environment) and presses Check All.
    void startAndCheckAll(const QProcessEnvironment& env)
    {
        program.start(folder.path(), env);
        const QString main = program.waitForWindow(kMainTitle);
        ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
        // Pressed again until the run asks for the page: the first click may come before the
        // window has laid itself out.
        const qsizetype before = server.pageRequestCount();
        QV_TRY_VERIFY(server.pageRequestCount() > before
                              || !program.click(main, kCheckAllX, kCheckAllY),
                      30000);
    }

    static constexpr char kPage[] = "<html><body><p>Partner of Acme widgets</p></body></html>";
    TestFolder folder;
    LoopbackHttpServer server{std::chrono::seconds(300)};
    ProgramWindow program;
};
} // namespace

TEST_F(ClockEarlierWindow, ADayBehindTheLastCheckIsSaidInABoxAndNoDateGoesBack)
{
    const QString library = fakeTimeLibrary();
    if (library.isEmpty())
        GTEST_SKIP() << "libfaketime is not installed (scripts/install-deps installs faketime)";
    QProcessEnvironment env;
    env.insert(u"LD_PRELOAD"_s, library);
    env.insert(u"FAKETIME"_s, u"-1d"_s);
    env.insert(u"FAKETIME_DONT_FAKE_MONOTONIC"_s, u"1"_s);
    // libfaketime comes first in the process: the sanitizer's runtime must not insist on it.
    env.insert(u"ASAN_OPTIONS"_s,
               qEnvironmentVariable("ASAN_OPTIONS") + u":verify_asan_link_order=0"_s);
    startAndCheckAll(env);

    EXPECT_FALSE(program.waitForWindow(u"Quorvane"_s, 60000).isEmpty())
            << "no box said the clock reads earlier";
    QV_TRY_VERIFY(checksKept() == 2, 60000);
    EXPECT_EQ(lastFound(), today());
}

TEST_F(ClockEarlierWindow, TheClockAsItIsSaysNothing)
{
    startAndCheckAll({});
    QV_TRY_VERIFY(checksKept() == 2, 60000);
    EXPECT_EQ(lastFound(), today());
    EXPECT_TRUE(program.shownWindows(u"Quorvane"_s).isEmpty());
}
