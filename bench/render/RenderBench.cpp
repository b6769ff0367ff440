// A check run over N partners on one loopback server, a tenth of whose pages write their link
// by script, run twice in one process: once without rendering (those partners are "not found")
// and once with rendering where needed (every partner is found). Prints each run's time and
// peak memory, the memory of this process and of every browser it started counted together,
// and their ratios. Usage: render_bench [--partners N] (1000 by default). Full size, on a
// Release build with the tests' fixture (QV_TESTS=ON):
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=ON -DQV_BENCH=ON
//   cmake --build build-bench --target render_bench
//   scripts/hermetic build-bench/bench/render/render_bench

#include "BenchSteps.h"
#include "checker/run/CheckRun.h"
#include "fixtures/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;
using std::chrono::steady_clock;

namespace {
const QString kPreferred = u"<a href=\"http://127.0.0.1:9/\">Me Example</a>"_s;

QByteArray pageOf(bool scripted)
{
    const QByteArray filler
            = QByteArray("<p>Some text about our partners and friends.</p>\n").repeated(40);
    const QByteArray link = scripted
            ? "<script>document.write('<a href=\"http://127.0.0.1' + ':9/\">Me Ex' + "
              "'ample</a>');</script>"
            : kPreferred.toUtf8();
    return "<!DOCTYPE html><html><head><title>Links</title></head><body>" + filler + link
            + "</body></html>";
}

// The memory of this process and of the processes whose command line names the folder (the
// browsers, whose profiles are made there), in KiB: proportional set sizes, so that the pages
// the browser's processes share are counted once between them, not once in each.
long memoryKib(const QByteArray& folder)
{
    long total = 0;
    const QStringList processes = QDir(u"/proc"_s).entryList(QDir::Dirs);
    for (const QString& process : processes) {
        bool numeric = false;
        const int pid = process.toInt(&numeric);
        if (!numeric)
            continue;
        QFile commandLine(u"/proc/%1/cmdline"_s.arg(pid));
        if (pid != ::getpid()
            && (!commandLine.open(QIODevice::ReadOnly) || !commandLine.readAll().contains(folder)))
            continue;
        QFile status(u"/proc/%1/smaps_rollup"_s.arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Pss:"))
                total += line.mid(4).trimmed().split(' ').value(0).toLong();
        }
    }
    return total;
}

struct Measured {
    double seconds = 0;
    double peakMib = 0;
    int found = 0;
    int rendered = 0;
};

// Counts the rendered verdicts besides what BenchSteps counts.
class CountingSteps : public BenchSteps
{
public:
    using BenchSteps::BenchSteps;
    void settle(QList<PartnerVerdict>& verdicts) override
    {
        for (const PartnerVerdict& verdict : std::as_const(verdicts))
            rendered_ += verdict.rendered ? 1 : 0;
        BenchSteps::settle(verdicts);
    }
    int rendered() const { return rendered_; }

private:
    int rendered_ = 0;
};

Measured run(const std::vector<PartnerToCheck>& partners, ClientSettings::Render render,
             const QByteArray& folder)
{
    FetchLimits limits;
    limits.client.render = render;
    limits.client.renderWithoutSandbox = ::geteuid() == 0;
    CountingSteps steps(partners);
    std::atomic<bool> running = true;
    std::atomic<long> peak = memoryKib(folder);
    std::thread sampler([&] {
        while (running) {
            peak = std::max(peak.load(), memoryKib(folder));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto start = steady_clock::now();
    CheckRun(steps, false, CheckRun::kDefaultJobs, limits).execute();
    const std::chrono::duration<double> took = steady_clock::now() - start;
    running = false;
    sampler.join();
    return {took.count(), double(peak) / 1024, steps.found(), steps.rendered()};
}

void print(const char* name, int partners, const Measured& measured)
{
    std::printf("%s: %d partners in %.2f s, peak %.1f MiB (found %d, rendered %d)\n", name,
                partners, measured.seconds, measured.peakMib, measured.found, measured.rendered);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int count = 1000;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(u"--partners"_s); at >= 0)
        count = qMax(10, arguments.value(at + 1).toInt());
    if (QStandardPaths::findExecutable(u"chromium"_s).isEmpty()) {
        std::printf("skipped: chromium is not installed\n");
        return 0;
    }
    // The browsers' profiles go here, so that their processes can be told from any other.
    const QTemporaryDir folder;
    qputenv("TMPDIR", folder.path().toUtf8());
    const QByteArray marker = folder.path().toUtf8() + "/quorvane-render-";

    LoopbackHttpServer server(std::chrono::minutes(30));
    const QByteArray plain = pageOf(false);
    const QByteArray scripted = pageOf(true);
    std::vector<PartnerToCheck> partners;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = "/partner/" + QByteArray::number(i) + ".html";
        server.serve(path, LoopbackHttpServer::page(i % 10 == 9 ? scripted : plain));
        PartnerToCheck partner;
        partner.name = u"partner %1"_s.arg(i);
        partner.row = i;
        partner.url = QString::fromUtf8(server.url(path));
        partner.shortCheck = u"Me Example"_s;
        partner.longCheck = kPreferred;
        partners.push_back(partner);
    }

    const Measured without = run(partners, ClientSettings::Render::Never, marker);
    print("without rendering", count, without);
    const Measured with = run(partners, ClientSettings::Render::WhereNeeded, marker);
    print("with rendering", count, with);
    std::printf("ratio with / without rendering: time %.2f x, peak memory %.2f x\n",
                with.seconds / without.seconds, with.peakMib / without.peakMib);
    return with.found == count && without.found == count - count / 10 ? 0 : 1;
}
