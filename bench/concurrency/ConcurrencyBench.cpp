// Measures a check run over 200 partners, each on a host of its own, served by a loopback server
// that answers every request after 100 ms: the run with 8 jobs against the one-by-one run, and
// against a shell loop of curl and grep -F over the same pages. Prints both ratios.
#include "cli/CliTool.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/SqlConnection.h"
#include "store/TableFile.h"

#include <QSqlQuery>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
constexpr int kPartners = 200;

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
        CliTool(sink, sink).run({u"quorvane-cli"_s, u"--dir"_s, folder, u"check"_s, u"--jobs"_s, QString::number(jobs)});
        std::fclose(sink);
    });
}

double shellLoop(const LoopbackHttpServer& server)
{
    QString script = u"for u in"_s;
    for (int n = 0; n < kPartners; ++n)
        script += u' ' + partnerUrl(server, n);
    script += u"; do curl -s --max-time 10 \"$u\" | grep -qF 'partner of me example' || true; done"_s;
    return secondsFor([&] {
        QProcess shell;
        shell.start(u"bash"_s, {u"-c"_s, script});
        shell.waitForFinished(-1);
    });
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TableFile::create(dir.path());
    LoopbackHttpServer server(10min);
    LoopbackHttpServer::Reply page = LoopbackHttpServer::page(
        "<html><body><p>Thanks to our partner of me example: <a href=\"http://me.example/\">Me</a></p></body></html>");
    page.delay = 100ms;
    server.serveByDefault(page);
    {
        SqlConnection connection(TableFile::path(dir.path()));
        connection.transaction();
        for (int n = 0; n < kPartners; ++n)
            connection.exec(u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES (?, ?, ?)"_s,
                            {u"partner %1"_s.arg(n, 3, 10, QChar(u'0')), partnerUrl(server, n), u"partner of me example"_s});
        connection.commit();
    }

    const double oneByOne = checkRun(dir.path(), 1);
    const double eightJobs = checkRun(dir.path(), 8);
    const double shell = shellLoop(server);
    std::printf("partners: %d, server delay 100 ms\n", kPartners);
    std::printf("one by one (--jobs 1): %.2f s\n", oneByOne);
    std::printf("8 jobs (--jobs 8):     %.2f s\n", eightJobs);
    std::printf("shell loop curl|grep:  %.2f s\n", shell);
    std::printf("ratio 8 jobs / one by one: %.3f (goal at most 0.15)\n", eightJobs / oneByOne);
    std::printf("speed-up over the shell loop: %.1fx (goal at least 5)\n", shell / eightJobs);
    return 0;
}
