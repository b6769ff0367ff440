// Measures a check run over 200 partners, each on a host of its own, served by a loopback server
// that answers every request after 100 ms: the run with 8 jobs against the one-by-one run, and
// against a shell loop of curl and grep -F over the same pages. Prints both ratios.
//
//   concurrency_bench [--partners N]     (default 200; a handful is enough to see it run)
#include "cli/CliTool.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/history/TableSetup.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"

#include <QSqlQuery>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
constexpr int kDefaultPartners = 200;

QString partnerUrl(const LoopbackHttpServer& server, int n)
{
    return u"http://p%1.localhost:%2/links/%1"_s.arg(n).arg(server.port());
}

double secondsFor(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

double checkRun(const QString& folder, int jobs)
{
    return secondsFor([&] {
        FILE* sink = std::tmpfile();
        CliTool(sink, sink)
                .run({u"quorvane-cli"_s, u"--dir"_s, folder, u"check"_s, u"--jobs"_s,
                      QString::number(jobs)});
        std::fclose(sink);
    });
}

// How many partners the last run stamped as found; clears the stamps for the next run.
int takeStamps(const QString& folder)
{
    SqlConnection connection(TableFile::path(folder));
    const int stamped
            = connection.column(u"SELECT COUNT(*) FROM Pellora WHERE LastFound IS NOT NULL"_s)
                      .value(0)
                      .toInt();
    connection.exec(u"UPDATE Pellora SET LastFound = NULL"_s);
    return stamped;
}

double shellLoop(const LoopbackHttpServer& server, int partners, int& found)
{
    QString script = u"found=0; for u in"_s;
    for (int n = 0; n < partners; ++n)
        script += u' ' + partnerUrl(server, n);
    script += u"; do curl -s -4 --max-time 10 \"$u\" | grep -qF 'partner of me example' && "
              u"found=$((found + 1)); "
              u"done; echo $found"_s;
    QProcess shell;
    const double seconds = secondsFor([&] {
        shell.start(u"bash"_s, {u"-c"_s, script});
        shell.waitForFinished(-1);
    });
    found = shell.readAllStandardOutput().trimmed().toInt();
    return seconds;
}

// The number of partners: --partners N, or the default.
int partnersWanted(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(u"--partners"_s);
    if (at < 0)
        return kDefaultPartners;
    bool ok = false;
    const int partners = arguments.value(at + 1).toInt(&ok);
    return ok && partners > 0 ? partners : 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int partners = partnersWanted(app.arguments());
    if (partners == 0) {
        std::fprintf(stderr, "usage: concurrency_bench [--partners N]\n");
        return 2;
    }
    QTemporaryDir dir;
    TableSetup::create(dir.path());
    LoopbackHttpServer server(10min);
    LoopbackHttpServer::Reply page
            = LoopbackHttpServer::page("<html><body><p>Thanks to our partner of me example: <a "
                                       "href=\"http://me.localhost/\">Me</a></p></body></html>");
    page.delay = 100ms;
    server.serveByDefault(page);
    {
        SqlConnection connection(TableFile::path(dir.path()));
        connection.transaction();
        for (int n = 0; n < partners; ++n)
            connection.exec(u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES (?, ?, ?)"_s,
                            {u"partner %1"_s.arg(n, 3, 10, QChar(u'0')), partnerUrl(server, n),
                             u"partner of me example"_s});
        connection.commit();
    }

    const double oneByOne = checkRun(dir.path(), 1);
    const int foundOne = takeStamps(dir.path());
    const double eightJobs = checkRun(dir.path(), 8);
    const int foundEight = takeStamps(dir.path());
    // A server of its own: the test server takes at most 512 connections in its life.
    LoopbackHttpServer shellServer(10min);
    shellServer.serveByDefault(page);
    int shellFound = 0;
    const double shell = shellLoop(shellServer, partners, shellFound);
    std::printf("partners: %d, server delay 100 ms\n", partners);
    std::printf("one by one (--jobs 1): %.2f s (%d found)\n", oneByOne, foundOne);
    std::printf("8 jobs (--jobs 8):     %.2f s (%d found)\n", eightJobs, foundEight);
    std::printf("shell loop curl|grep:  %.2f s (%d of %d pages had the text)\n", shell, shellFound,
                partners);
    std::printf("ratio 8 jobs / one by one: %.3f (goal at most 0.15)\n", eightJobs / oneByOne);
    std::printf("speed-up over the shell loop: %.1fx (goal at least 5)\n", shell / eightJobs);
    return 0;
}
