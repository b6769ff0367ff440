// Speed of the page normalisation. Prints its figures as ratios measured in the same run:
// the whole evaluation with crunch against one memcpy of the page (also with the byte loops
// held to 16-byte blocks and to single bytes, as on processors without AVX-512 or without x86
// vector instructions), and the growth of the tag stripping with ten times the tags.

#include "checker/page/MatchEvaluation.h"
#include "text/ByteScan.h"
#include "text/ByteText.h"
#include "text/FastStrings.h"

#include <QRandomGenerator>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// A made-up but typical page: nested blocks, attributes, links, indented CR LF lines, mixed
// case, a few non-ASCII words.
class PageGenerator
{
public:
    explicit PageGenerator(quint32 seed)
        : random_(seed)
    {
    }

    QByteArray page(qsizetype approximateSize)
    {
        QByteArray html
                = "<!DOCTYPE html>\r\n<HTML lang=\"en\">\r\n<head><title>Partner Links"
                  "</title>\r\n<meta charset=\"utf-8\"></head>\r\n<body class=\"main\">\r\n";
        while (html.size() < approximateSize)
            appendBlock(html);
        html += "</body>\r\n</HTML>\r\n";
        return html;
    }

    // count tags with a word or two of text between them.
    QByteArray tagged(int count)
    {
        QByteArray text;
        for (int i = 0; i < count; ++i) {
            text += pick({"<b>", "<a href=\"/x\">", "</a>", "<span class=\"c\">", "</p>"});
            text += words(1 + int(random_.bounded(2)));
        }
        return text;
    }

private:
    const char* pick(std::initializer_list<const char*> choices)
    {
        return choices.begin()[random_.bounded(int(choices.size()))];
    }

    QByteArray words(int count)
    {
        static const char* const vocabulary[]
                = {"the",      "Link", "partner", "WIDGETS", "page", "and",    "of",
                   "Exchange", "site", "quality", "for",     "Home", "garden", "tools",
                   "&nbsp;",   "news", "Contact", "us",      "best", "prices", "2024",
                   "with",     "our",  "Friends", "a",       "to",   "in",     "more"};
        // About one word in thirty is not ASCII.
        static const char* const foreign[] = {"\xC3\x84pfel", "caf\xC3\xA9", "M\xC3\xBCller",
                                              "\xE2\x82\xAC"
                                              "10",
                                              "\xD0\x9C\xD0\xB8\xD1\x80"};
        QByteArray text;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += ' ';
            text += random_.bounded(30) == 0
                    ? foreign[random_.bounded(int(std::size(foreign)))]
                    : vocabulary[random_.bounded(int(std::size(vocabulary)))];
        }
        return text;
    }

    void appendBlock(QByteArray& html)
    {
        html += "  <div class=\"partner-box\" id=\"p";
        html += QByteArray::number(random_.bounded(100000));
        html += "\">\r\n    <H2 style=\"color: #333\">";
        html += words(3);
        html += "</H2>\r\n    <p>";
        const int sentences = 1 + int(random_.bounded(4));
        for (int i = 0; i < sentences; ++i) {
            html += words(4 + int(random_.bounded(10)));
            html += random_.bounded(3) == 0 ? " <a href=\"http://www.example.com/page" : " <b>";
            html += random_.bounded(3) == 0 ? "\" target=\"_blank\">" : "\">";
            html += words(2);
            html += "</a>.\r\n      ";
        }
        html += "</p>\r\n    <img src=\"/img/logo.png\" alt=\"Logo\" width=\"88\" height=\"31\">"
                "<br>\r\n  </div>\r\n";
    }

    QRandomGenerator random_;
};

const QByteArray& testPage()
{
    static const QByteArray page = PageGenerator(42).page(4 * 1024 * 1024);
    return page;
}

void BM_MemcpyPage(benchmark::State& state)
{
    const QByteArray& page = testPage();
    QByteArray target(page.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(target.data(), page.constData(), size_t(page.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}

void evaluateCrunch(benchmark::State& state, ByteScan::Width width)
{
    const QByteArray& page = testPage();
    const QString shortCheck = u"Visit Our Partner"_s;
    const QString longCheck = u"<a href=\"http://www.example.com/\">\r\nExample Site</a>"_s;
    ByteScan::limitWidth(width);
    for (auto _ : state) {
        MatchResult result = MatchEvaluation::evaluate(page, shortCheck, longCheck, true);
        benchmark::DoNotOptimize(result);
    }
    ByteScan::limitWidth(ByteScan::Width::Avx512);
    state.SetBytesProcessed(state.iterations() * page.size());
}

void BM_EvaluateCrunch(benchmark::State& state)
{
    evaluateCrunch(state, ByteScan::Width::Avx512);
}

void BM_EvaluateCrunchSse(benchmark::State& state)
{
    evaluateCrunch(state, ByteScan::Width::Sse);
}

void BM_EvaluateCrunchBytes(benchmark::State& state)
{
    evaluateCrunch(state, ByteScan::Width::Bytes);
}

// The single steps, to see where the time of the evaluation goes.
void BM_LowerCase(benchmark::State& state)
{
    const QByteArray& page = testPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ByteText::lowerCase(page));
}

void BM_RemoveBlanks(benchmark::State& state)
{
    const QByteArray page = ByteText::lowerCase(testPage());
    for (auto _ : state)
        benchmark::DoNotOptimize(FastAnsiReplace(page, " ", "", rfReplaceAll));
}

void BM_RemoveLineFeeds(benchmark::State& state)
{
    const QByteArray page = ByteText::lowerCase(testPage());
    for (auto _ : state)
        benchmark::DoNotOptimize(FastAnsiReplace(page, "\n", "", rfReplaceAll));
}

void BM_StripTagsPage(benchmark::State& state)
{
    const QByteArray page = FastAnsiReplace(testPage(), " ", "", rfReplaceAll);
    for (auto _ : state)
        benchmark::DoNotOptimize(ByteText::stripTags(page));
}

// Strips the tags of a fresh copy of the text in one buffer kept from round to round, so that
// neither size fetches new memory from the system. Both sizes (60 KB and 600 KB) outgrow a
// core's first-level cache and fit its second, so that the ratio shows how the work grows rather
// than a step from cache to main memory.
void BM_StripTags(benchmark::State& state)
{
    const QByteArray text = PageGenerator(7).tagged(int(state.range(0)));
    QByteArray work(text.size(), Qt::Uninitialized);
    for (auto _ : state) {
        work.resize(text.size());
        std::memcpy(work.data(), text.constData(), size_t(text.size()));
        work = ByteText::stripTags(std::move(work));
        benchmark::DoNotOptimize(work.constData());
    }
    state.SetComplexityN(state.range(0));
}

constexpr int kFewTags = 4000;
constexpr int kManyTags = 10 * kFewTags;

BENCHMARK(BM_MemcpyPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateCrunch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateCrunchSse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateCrunchBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LowerCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoveBlanks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoveLineFeeds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripTagsPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripTags)->Arg(kFewTags)->Arg(kManyTags)->Unit(benchmark::kMicrosecond);

// Keeps the CPU time per iteration of every benchmark so that main can print ratios.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.error_occurred == false)
                times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;
};

void printRatio(const RecordingReporter& reporter, const char* label, const std::string& measured,
                const std::string& baseline, double goal)
{
    const auto m = reporter.times.find(measured);
    const auto b = reporter.times.find(baseline);
    if (m == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
        return;
    const double ratio = m->second / b->second;
    std::printf("%-52s %7.2f  (goal at most %.0f: %s)\n", label, ratio, goal,
                ratio <= goal ? "met" : "MISSED");
}

void printShare(const RecordingReporter& reporter, const char* label, const std::string& measured)
{
    const auto m = reporter.times.find(measured);
    const auto b = reporter.times.find("BM_MemcpyPage");
    if (m != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("  %-50s %7.2f x memcpy\n", label, m->second / b->second);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("page: %lld bytes\n", static_cast<long long>(testPage().size()));
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    printRatio(reporter, "evaluation with crunch / memcpy of the page", "BM_EvaluateCrunch",
               "BM_MemcpyPage", 15);
    printShare(reporter, "  the same, 16-byte blocks only", "BM_EvaluateCrunchSse");
    printShare(reporter, "  the same, byte loops only", "BM_EvaluateCrunchBytes");
    printShare(reporter, "one lower-casing of the page", "BM_LowerCase");
    printShare(reporter, "removing blanks", "BM_RemoveBlanks");
    printShare(reporter, "removing line feeds", "BM_RemoveLineFeeds");
    printShare(reporter, "stripping tags", "BM_StripTagsPage");
    printRatio(reporter, "StripTags: 10x the tags / 1x the tags",
               "BM_StripTags/" + std::to_string(kManyTags),
               "BM_StripTags/" + std::to_string(kFewTags), 12);
    return 0;
}
