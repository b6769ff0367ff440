#include "ToolProcess.h"

#include "fixtures/LoopbackHttpServer.h"
#include "store/history/CheckHistory.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The tool as a person sees it: started with standard output and error both on one terminal (a
// pseudo-terminal here), what the screen shows once it ends; and what the text output says of
// a partner whose link changed since its previous check.
namespace {

// What a terminal shows of the bytes written to it: carriage return, line feed and ECMA-48's
// erase-to-end-of-line move the cursor and change the line as a terminal does; other bytes are
// written over what the line holds at the cursor.
QStringList screenOf(const QByteArray& bytes)
{
    QStringList lines;
    QByteArray line;
    qsizetype column = 0;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const char c = bytes.at(at);
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.append(QString::fromUtf8(line));
            line.clear();
            column = 0;
        } else if (c == '\033' && bytes.mid(at, 3) == "\033[K") {
            line.truncate(column);
            at += 2;
        } else {
            if (column < line.size())
                line[column] = c;
            else
                line.append(c);
            ++column;
        }
    }
    if (!line.isEmpty())
        lines.append(QString::fromUtf8(line));
    return lines;
}

// Runs the real tool with both standard streams on one pseudo-terminal; everything it wrote.
QByteArray runOnTerminal(const QStringList& arguments, int* exitCode)
{
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<QByteArray> owned{QByteArrayLiteral(QV_CLI_PATH)};
        for (const QString& argument : arguments)
            owned.push_back(argument.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& argument : owned)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    QByteArray written;
    char buffer[4096];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 60000) <= 0)
            break;
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO once the child has closed the terminal
        written.append(buffer, got);
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return written;
}

class CliTerminal : public ::testing::Test
{
protected:
    void addServed(const QString& name, const QByteArray& path, const QByteArray& page)
    {
        server.serve(path, LoopbackHttpServer::page(page));
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(server.partnerField(path)),
                             u"Me Example"_s);
    }

    void checkedBefore(const QString& name, int daysAgo, bool found)
    {
        CheckHistory(folder.path(), CheckHistory::Mode::Write)
                .record({HistoryEntry{name,
                                      QDateTime::currentDateTimeUtc().addDays(-daysAgo),
                                      found ? StatusCode::MinimumFound : StatusCode::MinimumMissing,
                                      found,
                                      {},
                                      {}}});
    }

    TestFolder folder;
    LoopbackHttpServer server;
};

const QByteArray kFound = "<p>Partner of Me Example</p>";
const QByteArray kMissing = "<p>Partner of nobody</p>";

TEST_F(CliTerminal, EachVerdictLineStandsAloneAndNoBarIsLeft)
{
    folder.createTable();
    for (int i = 1; i <= 3; ++i)
        addServed(u"partner %1"_s.arg(i), "/p" + QByteArray::number(i), kFound);

    int exitCode = -1;
    const QByteArray written = runOnTerminal(
            {u"--dir"_s, folder.path(), u"check"_s, u"--jobs"_s, u"1"_s}, &exitCode);

    EXPECT_EQ(exitCode, 0) << written.toStdString();
    // The bar was drawn; otherwise the screen below would prove nothing.
    EXPECT_TRUE(written.contains("\r[")) << written.toStdString();
    EXPECT_EQ(screenOf(written),
              (QStringList{u"partner 1\t7\tminimum text found"_s,
                           u"partner 2\t7\tminimum text found"_s,
                           u"partner 3\t7\tminimum text found"_s}))
            << written.toStdString();
}

TEST_F(CliTerminal, TheTextSaysWhatChangedSinceThePreviousCheck)
{
    folder.createTable();
    addServed(u"lost today"_s, "/lost", kMissing);
    checkedBefore(u"lost today"_s, 1, true);
    addServed(u"back today"_s, "/back", kFound);
    checkedBefore(u"back today"_s, 1, false);
    addServed(u"missing a while"_s, "/while", kMissing);
    checkedBefore(u"missing a while"_s, 3, true);
    checkedBefore(u"missing a while"_s, 2, false);
    addServed(u"never had it"_s, "/never", kMissing);
    checkedBefore(u"never had it"_s, 1, false);
    addServed(u"as always"_s, "/always", kFound);
    checkedBefore(u"as always"_s, 1, true);
    const auto daysAgo = [](int days) {
        return QDateTime::currentDateTimeUtc().addDays(-days).toLocalTime().date().toString(
                Qt::ISODate);
    };

    const ToolProcess run = ToolProcess::run({u"--dir"_s, folder.path(), u"check"_s});

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{
                      u"as always\t7\tminimum text found"_s,
                      u"back today\t7\tminimum text found\tback"_s,
                      u"lost today\t6\tminimum text not found\tnewly lost"_s,
                      u"missing a while\t6\tminimum text not found\tmissing since "_s + daysAgo(2),
                      u"never had it\t6\tminimum text not found\tmissing since "_s + daysAgo(1)}))
            << run.err.toStdString();
}

// Crunch's traps are said: a minimum text that is an address, found only where the page shows it
// as text, and a preferred code found as its anchor text on a page without its link.
TEST_F(CliTerminal, TheTrapsOfIgnoringTagsAreSaid)
{
    folder.createTable();
    server.serve("/links",
                 LoopbackHttpServer::page(
                         "<p>Friends: <a href=\"http://www.bluewidgets.localhost/\">Blue "
                         "Widgets</a></p>"));
    TableSql::addPartner(folder.path(), u"address"_s,
                         QString::fromUtf8(server.partnerField("/links")),
                         u"www.bluewidgets.localhost"_s);
    server.serve("/words", LoopbackHttpServer::page("<p>Thanks to Me Example, our friends</p>"));
    TableSql::addPartner(folder.path(), u"words only"_s,
                         QString::fromUtf8(server.partnerField("/words")), u"our friends"_s,
                         u"<a href=\"http://me.localhost/\">Me Example</a>"_s);

    const ToolProcess run = ToolProcess::run({u"--dir"_s, folder.path(), u"check"_s});

    EXPECT_TRUE(run.err.contains("quorvane-cli: address: the minimum text "
                                 "'www.bluewidgets.localhost' is an address;"))
            << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("words only")) << run.err.toStdString();
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(u"address\t6\t"_s)) << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1),
              u"words only\t2\tboth found\tlink: none\tpreferred code found as text "
              u"only, without its link"_s);

    // Keeping tags and blanks, the address in the link is found, and nothing is said.
    const ToolProcess kept = ToolProcess::run(
            {u"--dir"_s, folder.path(), u"check"_s, u"--no-crunch"_s, u"--name"_s, u"address"_s});
    EXPECT_FALSE(kept.err.contains("is an address")) << kept.err.toStdString();
    EXPECT_TRUE(kept.out.startsWith("address\t7\tminimum text found")) << kept.out.toStdString();
}

// A name that holds control characters cannot retitle or colour the terminal through the CSV
// listing: a terminal is shown them written out, a pipe gets them as they are.
TEST_F(CliTerminal, TheCsvListingShowsATerminalItsControlCharactersWrittenOut)
{
    folder.createTable();
    TableSql::addPartner(folder.path(), u"evil\u001b]0;owned\u0007"_s);

    int exitCode = -1;
    const QByteArray shown = runOnTerminal(
            {u"--dir"_s, folder.path(), u"list"_s, u"--format"_s, u"csv"_s}, &exitCode);
    EXPECT_EQ(exitCode, 0) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\033')) << shown.toStdString();
    EXPECT_TRUE(shown.contains("evil\\x1b]0;owned\\x07")) << shown.toStdString();

    const ToolProcess piped
            = ToolProcess::run({u"--dir"_s, folder.path(), u"list"_s, u"--format"_s, u"csv"_s});
    EXPECT_TRUE(piped.out.contains("evil\033]0;owned\a")) << piped.out.toStdString();
}

} // namespace
