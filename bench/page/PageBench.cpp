// page_bench: what reading a page in its charset and making the link report cost.
//
//   page_bench [--manual DIR] [--other-manual DIR] [--delay-server PATH] [--partners N]
//              [--pages N] [--page-kb N] [--big-kib N] [--passes N] [--precheck]
//
// 1. Parser throughput in MB/s on real pages (libxml2's manual, from libxml2-doc), beside the
//    evaluation's on the same pages.
// 2. The whole judgement of a 4 MB page declared windows-1252 (conversion, evaluation, link
//    report) as a ratio to the evaluation alone.
// 3. A run over N partners (default 200) on their own loopback hosts, each answering after
//    100 ms (bench/scale's delay server), with and without the link report, alternating.
// 4. Peak memory of a run with 8 pages of 64 MiB in flight at once.
// 5. The judgement of each real page split into charset, evaluation and link report, each as a
//    ratio to copying the page (memcpy), summed over the manual.
// 6. Peak memory of judging one 16 MB page of bare <li> (the parse is cut, and says so).
// 7. Peak memory of a run over 32 partners (the default jobs) whose pages are endless, each
//    --big-kib long (60 MiB in the full run), or each holding a million links, every page on the
//    wire at once. A run holds at most 512 MiB whatever its pages.
// 8. The pre-check of pages that do not hold the link, in MB/s, on both manuals (libxml2's,
//    ASCII, and Python's, from python3.11-doc, whose every page holds other characters) and on
//    generated prose of other scripts, beside memchr and memcpy over the same bytes; the sites
//    looked for are me.localhost and an IDN one. --precheck runs this step alone.
// Every figure is measured in this one run; ratios are what to compare.
//
// --pages takes only the first N real pages (in name order), --page-kb sets the size of step 2's
// page (default 4000), --big-kib that of step 4's pages (default 65536: 64 MiB) and --passes how
// often each step's work is timed (the best pass counts; default 5): small values make a quick
// run that only shows that every step still works.
#include "BenchSteps.h"
#include "BigPageServer.h"
#include "PartnerPage.h"
#include "checker/fetch/LargeBufferMemory.h"
#include "checker/page/LinkPrecheck.h"
#include "checker/page/MatchEvaluation.h"
#include "checker/page/PageCharset.h"
#include "checker/page/PageLinks.h"
#include "checker/run/CheckRun.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/resource.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

struct BenchOptions {
    QString manual = u"/usr/share/doc/libxml2/html"_s;
    // Larger pages, each with characters that are not ASCII (python3.11-doc).
    QString otherManual = u"/usr/share/doc/python3.11/html"_s;
    QString delayServer;
    int partners = 200;
    int pages = 0; // 0: every page of the manual
    int pageKb = 4000;
    int bigKib = 64 * 1024;
    int passes = 5;
};

// The manual's pages in name order, the first count of them (all when count is 0).
QList<QByteArray> manualPages(const QString& folder, int count)
{
    QStringList files;
    QDirIterator it(folder, {u"*.html"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    if (count > 0)
        files = files.mid(0, count);
    QList<QByteArray> pages;
    for (const QString& name : files) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            pages.append(file.readAll());
    }
    return pages;
}

// Seconds per pass of work, the best of several passes.
template <typename Work>
double bestSeconds(int passes, Work work)
{
    double best = 1e300;
    for (int i = 0; i < passes; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

void parserThroughput(const QList<QByteArray>& pages, int passes)
{
    qint64 bytes = 0;
    for (const QByteArray& page : pages)
        bytes += page.size();
    const QUrl address(u"http://www.partner.example/page.html"_s);
    int links = 0;
    const double parse = bestSeconds(passes, [&] {
        for (const QByteArray& page : pages)
            links += PageLinks::report(page, address, {u"xmlsoft.org"_s}, {}).count;
    });
    const double evaluate = bestSeconds(passes, [&] {
        for (const QByteArray& page : pages)
            MatchEvaluation::evaluate(page, u"libxml2"_s, u"<a href=x>y</a>"_s, true);
    });
    std::printf("1. parser: %lld pages, %.1f MB: link report %.1f MB/s, evaluation %.1f MB/s "
                "(report / evaluation time %.2f)\n",
                qlonglong(pages.size()), double(bytes) / 1e6, double(bytes) / 1e6 / parse,
                double(bytes) / 1e6 / evaluate, parse / evaluate);
}

// Real pages one after the other up to the size, the partner's link and latin-1 text inside.
QByteArray pageOfSize(const QList<QByteArray>& pages, qsizetype size)
{
    QByteArray page = "<html><head><meta charset=windows-1252></head><body>Gr\xFC\xDF"
                      "e <a href=\"http://www.me.localhost/\">links from p1 to me.localhost</a>";
    for (qsizetype i = 0; page.size() < size; ++i)
        page += pages.at(i % pages.size());
    page.truncate(size);
    return page;
}

void wholeJudgement(const QList<QByteArray>& pages, int kilobytes, int passes)
{
    const QByteArray page = pageOfSize(pages, qsizetype(kilobytes) * 1000);
    PartnerToCheck partner;
    partner.name = u"p1"_s;
    partner.url = u"p1.localhost/p1.html"_s;
    partner.shortCheck = u"links from p1 to me.localhost"_s;
    partner.extraSites = {u"me.localhost"_s};
    const FetchResult fetched = FetchResult::page(page, 200);
    const double evaluation = bestSeconds(passes, [&] {
        MatchEvaluation::evaluate(page, partner.shortCheck, partner.longCheck, true);
    });
    const double conversion = bestSeconds(passes, [&] { PageCharset::toUtf8(page, {}); });
    const double report = bestSeconds(passes, [&] {
        PageLinks::report(page, QUrl(u"http://www.p1.localhost/p1.html"_s), {u"me.localhost"_s},
                          {});
    });
    PartnerVerdict verdict;
    const double whole = bestSeconds(passes, [&] { verdict = CheckRun::judge(partner, fetched); });
    std::printf("2. %g MB page: evaluation %.1f ms, conversion %.1f ms, link report %.1f ms, whole "
                "judgement %.1f ms = %.2f x the evaluation alone (found %d, links %d)\n",
                kilobytes / 1000.0, evaluation * 1e3, conversion * 1e3, report * 1e3, whole * 1e3,
                whole / evaluation, int(verdict.shortFound), verdict.link.count);
}

std::vector<PartnerToCheck> delayedPartners(int count, int port, bool withReport)
{
    std::vector<PartnerToCheck> partners;
    for (int i = 0; i < count; ++i) {
        const std::string label = PartnerPage::label(i);
        PartnerToCheck partner;
        partner.name = QString::fromStdString(PartnerPage::name(i));
        partner.url = QString::fromStdString(label + ".localhost:" + std::to_string(port) + "/"
                                             + label + ".html");
        partner.shortCheck = QString::fromStdString(PartnerPage::shortCheck(label));
        if (withReport)
            partner.extraSites = {u"me.localhost"_s};
        partners.push_back(partner);
    }
    return partners;
}

double timedRun(std::vector<PartnerToCheck> partners, int jobs, int* found, int* linked)
{
    BenchSteps steps(std::move(partners));
    QElapsedTimer timer;
    timer.start();
    CheckRun(steps, false, jobs).execute();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    *found = steps.found();
    *linked = steps.linked();
    return seconds;
}

int startDelayServer(QProcess& server, const QString& program, const QTemporaryDir& folder)
{
    const QString portFile = folder.filePath(u"port"_s);
    server.start(program, {u"--delay-ms"_s, u"100"_s, u"--port-file"_s, portFile});
    if (!server.waitForStarted())
        return 0;
    for (int i = 0; i < 100 && !QFile::exists(portFile); ++i)
        QThread::msleep(50);
    QThread::msleep(50);
    QFile file(portFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

void delayedRun(const QString& program, int count)
{
    QTemporaryDir folder;
    QProcess server;
    const int port = startDelayServer(server, program, folder);
    if (port == 0) {
        std::printf("3. skipped: the delay server %s did not start\n", qPrintable(program));
        return;
    }
    QList<double> without;
    QList<double> with;
    int found = 0;
    int linked = 0;
    for (int round = 0; round < 3; ++round) {
        without.append(timedRun(delayedPartners(count, port, false), CheckRun::kDefaultJobs, &found,
                                &linked));
        with.append(timedRun(delayedPartners(count, port, true), CheckRun::kDefaultJobs, &found,
                             &linked));
    }
    std::sort(without.begin(), without.end());
    std::sort(with.begin(), with.end());
    std::printf("3. %d partners, 100 ms answers, %d jobs: without link report %.3f s, with %.3f s "
                "(medians of 3) = %.3f x (found %d, with links %d)\n",
                count, CheckRun::kDefaultJobs, without[1], with[1], with[1] / without[1], found,
                linked);
    server.terminate();
    server.waitForFinished();
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void bigPagesInFlight(const QList<QByteArray>& pages, int kibibytes)
{
    constexpr int kPages = 8;
    const BigPageServer server(pageOfSize(pages, qsizetype(kibibytes) * 1024));
    const long before = peakKilobytes();
    std::vector<PartnerToCheck> partners;
    for (int i = 0; i < kPages; ++i) {
        PartnerToCheck partner;
        partner.name = u"big %1"_s.arg(i);
        partner.url = u"b%1.localhost:%2/big"_s.arg(i).arg(server.port());
        partner.shortCheck = u"links from p1 to me.localhost"_s;
        partner.extraSites = {u"me.localhost"_s};
        partners.push_back(partner);
    }
    int found = 0;
    int linked = 0;
    const double seconds = timedRun(partners, kPages, &found, &linked);
    const long after = peakKilobytes();
    const double mebibytes = kibibytes / 1024.0;
    std::printf("4. %d pages of %g MiB in flight: peak RSS %.0f MiB (%.0f MiB before the run, "
                "%.0f MiB added: %.2f x the pages' bytes), %.1f s, found %d, with links %d\n",
                kPages, mebibytes, double(after) / 1024, double(before) / 1024,
                double(after - before) / 1024, double(after - before) / 1024 / (kPages * mebibytes),
                seconds, found, linked);
}

void judgementSplit(const QList<QByteArray>& pages, int passes)
{
    qint64 bytes = 0;
    for (const QByteArray& page : pages)
        bytes += page.size();
    const QUrl address(u"http://www.partner.example/page.html"_s);
    const QStringList sites{u"me.localhost"_s};
    QByteArray copy;
    const double memcpySeconds = bestSeconds(passes, [&] {
        for (const QByteArray& page : pages) {
            copy.resize(page.size());
            std::memcpy(copy.data(), page.constData(), size_t(page.size()));
        }
    });
    const double charset = bestSeconds(passes, [&] {
        for (const QByteArray& page : pages)
            PageCharset::toUtf8(page, "text/html; charset=utf-8");
    });
    const double evaluation = bestSeconds(passes, [&] {
        for (const QByteArray& page : pages)
            MatchEvaluation::evaluate(page, u"libxml2"_s, u"<a href=x>y</a>"_s, true);
    });
    // Most pages of a partner hold the link: the manual with me.localhost's link put in, and as it
    // is (the pre-check spares the parse).
    const double linked = bestSeconds(std::min(passes, 3), [&] {
        for (const QByteArray& page : pages)
            PageLinks::report(page + "<a href=http://me.localhost/>me</a>", address, sites, {});
    });
    const double unlinked = bestSeconds(std::min(passes, 3), [&] {
        for (const QByteArray& page : pages)
            PageLinks::report(page, address, sites, {});
    });
    const double microsPerPage = 1e6 / double(pages.size());
    std::printf("5. per page, %lld real pages, %.1f MB, as x memcpy: charset %.1f, evaluation "
                "%.1f, link report %.1f with the link on the page, %.1f without (pre-check only)"
                "; mean us per page: memcpy %.1f, charset %.1f, evaluation %.1f, link report %.1f "
                "with the link, %.1f without\n",
                qlonglong(pages.size()), double(bytes) / 1e6, charset / memcpySeconds,
                evaluation / memcpySeconds, linked / memcpySeconds, unlinked / memcpySeconds,
                memcpySeconds * microsPerPage, charset * microsPerPage, evaluation * microsPerPage,
                linked * microsPerPage, unlinked * microsPerPage);
}

// The pre-check over pages that hold none of the sites, against reading their bytes (memchr for
// a byte no page holds) and copying them, each the best of the passes.
void precheckThroughput(const QString& folder, const QList<QByteArray>& pages, int passes,
                        const QStringList& sites
                        = {u"me.localhost"_s, u"xn--bcher-kva.localhost"_s})
{
    if (pages.isEmpty()) {
        std::printf("8. pre-check, %s: no pages (install libxml2-doc and python3.11-doc)\n",
                    qPrintable(folder));
        return;
    }
    qint64 bytes = 0;
    qint64 other = 0; // pages with characters that are not ASCII
    for (const QByteArray& page : pages) {
        bytes += page.size();
        other += std::any_of(page.begin(), page.end(), [](char c) { return uchar(c) >= 0x80; });
    }
    const QUrl address(u"http://www.partner.example/page.html"_s);
    int spared = 0;
    const double precheck = bestSeconds(passes, [&] {
        spared = 0;
        for (const QByteArray& page : pages)
            spared += !LinkPrecheck::mayLink(page, address, sites);
    });
    const void* volatile sink = nullptr;
    const double memchrSeconds = bestSeconds(passes, [&] {
        for (const QByteArray& page : pages)
            sink = std::memchr(page.constData(), '\x01', size_t(page.size()));
    });
    QByteArray copy;
    const double memcpySeconds = bestSeconds(passes, [&] {
        for (const QByteArray& page : pages) {
            copy.resize(page.size());
            std::memcpy(copy.data(), page.constData(), size_t(page.size()));
        }
    });
    (void)sink;
    const double megabytes = double(bytes) / 1e6;
    std::printf("8. pre-check, %s: %lld pages (%lld with other characters than ASCII), %.1f MB: "
                "pre-check %.1f MB/s, memchr %.1f MB/s, memcpy %.1f MB/s; pre-check time / "
                "memchr %.2f, / memcpy %.2f; mean us per page %.1f (parse spared on %d of %lld)\n",
                qPrintable(folder), qlonglong(pages.size()), qlonglong(other), megabytes,
                megabytes / precheck, megabytes / memchrSeconds, megabytes / memcpySeconds,
                precheck / memchrSeconds, precheck / memcpySeconds,
                precheck * 1e6 / double(pages.size()), spared, qlonglong(pages.size()));
}

// Pages of prose in other scripts, about 100 KB each, as the check meets them on sites in those
// languages: every character is not ASCII, full stops and commas are often fullwidth or
// ideographic (。 folds to "."), and words with accents are written by name; a page in
// windows-1252 that does not say so; and two that are the pre-check's hardest: accents as
// combining marks, and a page of nothing but "™".
QList<std::pair<QString, QByteArray>> otherScriptPages()
{
    const QStringList languages{u"Chinese"_s,
                                u"Russian"_s,
                                u"German with references"_s,
                                u"fullwidth Latin and Japanese"_s,
                                u"French decomposed (NFD)"_s,
                                u"German in windows-1252 that declares no charset"_s,
                                u"trade marks only"_s};
    const QList<QByteArray> prose{
            "<p>\xE4\xB8\xAD\xE6\x96\x87\xE7\xBD\x91\xE9\xA1\xB5\xE3\x80\x82\xE5"
            "\x8F\x8B\xE6\x83\x85\xE9\x93\xBE\xE6\x8E\xA5\xEF\xBC\x8C\xE6\xAC\xA2"
            "\xE8\xBF\x8E\xE8\xAE\xBF\xE9\x97\xAE\xE3\x80\x82</p>\n",
            "<p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8"
            "\xD1\x80. \xD0\xA1\xD1\x81\xD1\x8B\xD0\xBB\xD0\xBA\xD0\xB8 \xE2\x80\x94 "
            "<a href=\"/o\">\xD0\xBF\xD0\xB0\xD1\x80\xD1\x82\xD0\xBD\xD1\x91\xD1\x80"
            "\xD1\x8B</a>.</p>\n",
            "<p>Gr\xC3\xBC\xC3\x9F"
            "e aus K&ouml;ln &ndash; &laquo;Caf&eacute;&raquo; "
            "na\xC3\xAF"
            "ve fa&ccedil;ade \xE2\x80\xA6 50&nbsp;% &amp; mehr</p>\n",
            "<p>\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3 \xE6\x97\xA5\xE6\x9C\xAC\xE8"
            "\xAA\x9E\xEF\xBC\x88\xEF\xBD\x8A\xEF\xBD\x81\xEF\xBC\x89\xE3\x80\x82"
            "</p>\n",
            // Combining accents after their letters, as some editors save text: each may change
            // the letter before it, so the words around them are folded.
            "<p>Cafe\xCC\x81 cre\xCC\x80me, de\xCC\x81ja\xCC\x80 vu a\xCC\x80 Paris.</p>\n",
            // As the check reads a page that declares no charset: its bytes, which are no UTF-8.
            "<p>Gr\xFC\xDF"
            "e aus K\xF6ln \x96 M\xE4"
            "dchen f\xFCr Stra\xDF"
            "e und Caf\xE9.</p>\n",
            // Every character folds to letters of a host ("tm").
            "\xE2\x84\xA2\xE2\x84\xA2\xE2\x84\xA2\xE2\x84\xA2"};
    QList<std::pair<QString, QByteArray>> pages;
    for (qsizetype i = 0; i < prose.size(); ++i) {
        QByteArray page = "<html><head><title>Prose</title></head><body>";
        while (page.size() < 100'000)
            page += prose[i];
        pages.append({languages[i], page + "</body></html>"});
    }
    return pages;
}

void bareListItems()
{
    // The link first, so that the pre-check finds it and the whole page goes to the parse.
    const QByteArray page
            = "<a href=http://me.localhost/>me</a>" + QByteArray("<li>").repeated(4 * 1000 * 1000);
    const long before = peakKilobytes();
    PartnerToCheck partner;
    partner.name = u"li"_s;
    partner.url = u"li.localhost/li.html"_s;
    partner.shortCheck = u"not there"_s;
    partner.extraSites = {u"me.localhost"_s};
    const PartnerVerdict verdict = CheckRun::judge(partner, FetchResult::page(page, 200));
    const long after = peakKilobytes();
    std::printf("6. one 16 MB page of bare <li>: peak RSS %.0f MiB (%.0f MiB before, the page "
                "itself %.0f MiB), report \"%s\"\n",
                double(after) / 1024, double(before) / 1024, double(page.size()) / 1048576,
                qPrintable(verdict.link.line()));
}

// A page of a million links, each to another address of me.localhost: about 38 MB, of which the
// parse reads the first 8 MiB, every link there counted and its address resolved.
QByteArray millionLinks(const QList<QByteArray>& pages)
{
    QByteArray page = pageOfSize(pages, 1024);
    page.reserve(page.size() + 38 * 1000 * 1000);
    for (int i = 0; i < 1000 * 1000; ++i)
        page += "<a href=http://me.localhost/" + QByteArray::number(i) + ">x</a>";
    return page;
}

// Steps 6 and 7 run alone in their process (--li, --many endless|big|links), so that the peak is
// theirs.
void manyLargePages(const QList<QByteArray>& pages, const QString& kind, int kibibytes)
{
    const int count = CheckRun::kDefaultJobs;
    const bool endless = kind == u"endless"_s;
    const bool links = kind == u"links"_s;
    const QByteArray page = links
            ? millionLinks(pages)
            : pageOfSize(pages, endless ? 1024 * 1024 : qsizetype(kibibytes) * 1024);
    const BigPageServer server(page, endless);
    const long before = peakKilobytes();
    std::vector<PartnerToCheck> partners;
    for (int i = 0; i < count; ++i) {
        PartnerToCheck partner;
        partner.name = u"large %1"_s.arg(i, 2, 10, QChar(u'0'));
        partner.url = u"l%1.localhost:%2/large"_s.arg(i).arg(server.port());
        partner.shortCheck = u"links from p1 to me.localhost"_s;
        partner.extraSites = {u"me.localhost"_s};
        partners.push_back(partner);
    }
    int found = 0;
    int linked = 0;
    const double seconds = timedRun(partners, count, &found, &linked);
    const long after = peakKilobytes();
    std::printf("7. %d partners, %s, %d jobs: peak RSS %.0f MiB (%.0f MiB before the run), "
                "%.1f s, found %d, with links %d\n",
                count,
                endless         ? "endless pages"
                        : links ? "pages of a million links"
                                : qPrintable(u"pages of %1 MiB"_s.arg(double(kibibytes) / 1024)),
                count, double(after) / 1024, double(before) / 1024, seconds, found, linked);
}

// The options given; exits with a usage line on anything else.
BenchOptions optionsWanted(const QStringList& args)
{
    BenchOptions options;
    options.delayServer
            = QCoreApplication::applicationDirPath() + u"/../scale/scale_delay_server"_s;
    const std::map<QString, int*> numbers = {{u"--partners"_s, &options.partners},
                                             {u"--pages"_s, &options.pages},
                                             {u"--page-kb"_s, &options.pageKb},
                                             {u"--big-kib"_s, &options.bigKib},
                                             {u"--passes"_s, &options.passes}};
    for (qsizetype i = 1; i < args.size(); i += 2) {
        if (args[i] == u"--li"_s || args[i] == u"--precheck"_s) {
            --i; // a switch, without a value
            continue;
        }
        if (args[i] == u"--many"_s
            && (args.value(i + 1) == u"endless"_s || args.value(i + 1) == u"big"_s
                || args.value(i + 1) == u"links"_s))
            continue;
        const QString value = args.value(i + 1);
        bool ok = false;
        if (args[i] == u"--manual"_s && !value.isEmpty()) {
            options.manual = value;
        } else if (args[i] == u"--other-manual"_s && !value.isEmpty()) {
            options.otherManual = value;
        } else if (args[i] == u"--delay-server"_s && !value.isEmpty()) {
            options.delayServer = value;
        } else if (const auto number = numbers.find(args[i]);
                   number != numbers.end() && value.toInt(&ok) > 0 && ok) {
            *number->second = value.toInt();
        } else {
            std::fprintf(
                    stderr,
                    "usage: page_bench [--manual DIR] [--other-manual DIR] [--delay-server PATH] "
                    "[--partners N] [--pages N] [--page-kb N] [--big-kib N] "
                    "[--passes N] [--li | --precheck | --many endless|big|links]\n");
            std::exit(2);
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    useOwnPagesForLargeBuffers(); // as the programs do
    QCoreApplication app(argc, argv);
    const BenchOptions options = optionsWanted(app.arguments());
    const QList<QByteArray> pages = manualPages(options.manual, options.pages);
    if (pages.isEmpty()) {
        std::fprintf(stderr, "no pages in %s: install libxml2-doc\n", qPrintable(options.manual));
        return 2;
    }
    if (app.arguments().contains(u"--li"_s)) {
        // Alone in its process, so that the peak is this page's.
        bareListItems();
        return 0;
    }
    if (const qsizetype many = app.arguments().indexOf(u"--many"_s); many > 0) {
        manyLargePages(pages, app.arguments().value(many + 1), options.bigKib);
        return 0;
    }
    const auto precheckBoth = [&] {
        precheckThroughput(options.manual, pages, options.passes);
        precheckThroughput(options.otherManual, manualPages(options.otherManual, options.pages),
                           options.passes);
        for (const auto& [language, page] : otherScriptPages()) {
            precheckThroughput(u"100 KB of generated prose, "_s + language,
                               QList<QByteArray>(50, page), options.passes);
            // Marks can change no letter of a host of ASCII letters only.
            if (language.contains(u"NFD"_s))
                precheckThroughput(u"100 KB of generated prose, "_s + language
                                           + u", looking for me.localhost alone"_s,
                                   QList<QByteArray>(50, page), options.passes,
                                   {u"me.localhost"_s});
        }
    };
    if (app.arguments().contains(u"--precheck"_s)) {
        precheckBoth();
        return 0;
    }
    parserThroughput(pages, options.passes);
    wholeJudgement(pages, options.pageKb, options.passes);
    judgementSplit(pages, options.passes);
    delayedRun(options.delayServer, options.partners);
    bigPagesInFlight(pages, options.bigKib);
    precheckBoth();
    return 0;
}
