// Hostile pages, judged whole (charset, evaluation, link report): each costs about what an
// ordinary page of the same size costs. Both are timed in the same run, alternately, and only
// their ratio is bounded, with a wide margin: a step whose cost grows with the square of the page
// takes hundreds of times as long here.
#include "checker/run/CheckRun.h"
#include "support/QtPrinters.h"

#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kPageBytes = 1024 * 1024;
constexpr double kMaxRatio = 10;
const QByteArray kMinimum = "Partner of Me Example";
const QByteArray kLink = "<a href=\"http://www.me.example/\">Me Example</a>";

// Text repeated up to size bytes.
QByteArray filled(const QByteArray& piece, qsizetype size)
{
    QByteArray page;
    page.reserve(size + piece.size());
    while (page.size() < size)
        page += piece;
    return page;
}

// Real pages nobody here wrote, one after the other: libxml2's manual from libxml2-doc.
QByteArray ordinaryPage(qsizetype size)
{
    QByteArray manual;
    QDirIterator it(u"/usr/share/doc/libxml2/html"_s, {u"*.html"_s}, QDir::Files);
    QStringList files;
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    for (const QString& name : std::as_const(files)) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            manual += file.readAll();
        if (manual.size() >= size)
            break;
    }
    return manual.isEmpty() ? QByteArray() : filled(manual, size).first(size);
}

QByteArray manyAttributes(qsizetype size)
{
    QByteArray page = "<p ";
    for (int i = 0; page.size() < size; ++i)
        page += 'a' + QByteArray::number(i) + "=b ";
    return page + kLink + ">";
}

QByteArray formattingBomb(qsizetype size)
{
    // Four hundred formatting elements, each unlike the others, closed by </p>: the parser opens
    // them again in every paragraph that follows.
    QByteArray page = "<p>";
    for (int i = 0; i < 400; ++i)
        page += "<b id=" + QByteArray::number(i) + ">";
    return page + "</p>" + filled("<p>x</p>", size);
}

struct HostilePage {
    const char* what;
    std::function<QByteArray(qsizetype)> make;
};

void PrintTo(const HostilePage& row, std::ostream* os)
{
    *os << row.what;
}

PartnerVerdict judged(const QByteArray& body)
{
    PartnerToCheck partner;
    partner.name = u"hostile"_s;
    partner.url = u"partner.example/page.html"_s;
    partner.shortCheck = QString::fromUtf8(kMinimum);
    partner.longCheck = QString::fromUtf8(kLink);
    return CheckRun::judge(partner, FetchResult::page(body, 200));
}

// The processor time of this thread: what other programs on a shared machine do weighs on it
// far less than on the wall clock.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double secondsToJudge(const QByteArray& body)
{
    const double start = threadSeconds();
    const PartnerVerdict verdict = judged(body);
    EXPECT_TRUE(verdict.shortFound);
    EXPECT_TRUE(verdict.link.made);
    return threadSeconds() - start;
}

class HostilePages : public ::testing::TestWithParam<HostilePage>
{ };

} // namespace

TEST_P(HostilePages, CostAboutWhatAnOrdinaryPageOfTheSameSizeCosts)
{
    // An ordinary page as a partner serves it, with the link: judged in full, parse included. (A
    // page without the link costs little more than reading its bytes: the pre-check spares the
    // parse.)
    const QByteArray ordinary = ordinaryPage(kPageBytes) + kLink + kMinimum;
    ASSERT_GT(ordinary.size(), kPageBytes) << "libxml2-doc is not installed (scripts/install-deps)";
    const QByteArray hostile = GetParam().make(kPageBytes) + kMinimum;
    // Timed alternately, the best of up to three rounds each, so that a burst of load on the
    // machine weighs on both.
    double baseline = secondsToJudge(ordinary);
    double best = secondsToJudge(hostile);
    for (int round = 1; round < 3 && best > kMaxRatio * baseline; ++round) {
        baseline = std::min(baseline, secondsToJudge(ordinary));
        best = std::min(best, secondsToJudge(hostile));
    }
    std::cout << "  " << GetParam().what << ": " << best * 1e3 << " ms per MiB, " << best / baseline
              << " x an ordinary page (" << baseline * 1e3 << " ms)\n";
    EXPECT_LE(best, kMaxRatio * baseline);
}

INSTANTIATE_TEST_SUITE_P(
        Table, HostilePages,
        ::testing::Values(
                HostilePage{"lt_signs", [](qsizetype size) { return filled("<", size); }},
                HostilePage{"a_tags_without_end",
                            [](qsizetype size) { return filled("<a ", size); }},
                HostilePage{"lt_then_letter", [](qsizetype size) { return filled("<x", size); }},
                HostilePage{"attributes", manyAttributes},
                HostilePage{"same_attribute",
                            [](qsizetype size) { return "<p " + filled("a=b ", size) + ">"; }},
                HostilePage{"attribute_value",
                            [](qsizetype size) {
                                return "<p title=\"" + filled("x>", size) + "\">" + kLink;
                            }},
                HostilePage{
                        "unclosed_attribute_value",
                        [](qsizetype size) { return kLink + "<p title=\"" + filled("x", size); }},
                HostilePage{"classes",
                            [](qsizetype size) {
                                return "<p class=\"" + filled("c1 ", size) + "\">" + kLink;
                            }},
                HostilePage{"comments",
                            [](qsizetype size) { return filled("<!-- c -->", size) + kLink; }},
                HostilePage{"unclosed_comment",
                            [](qsizetype size) { return kLink + "<!--" + filled("-x", size); }},
                HostilePage{"entities",
                            [](qsizetype size) { return filled("&amp;&#x41;&", size) + kLink; }},
                HostilePage{"long_entity_names",
                            [](qsizetype size) { return "&" + filled("a", size) + kLink; }},
                HostilePage{"entities_in_href",
                            [](qsizetype size) {
                                return "<a href=\"http://me.example/?" + filled("&amp;", size)
                                        + "\">x</a>";
                            }},
                HostilePage{"nested_divs",
                            [](qsizetype size) { return kLink + filled("<div>", size); }},
                HostilePage{"self_closed_divs",
                            [](qsizetype size) { return kLink + filled("<div/>", size); }},
                HostilePage{"nested_at_the_limit",
                            [](qsizetype size) {
                                return kLink + QByteArray("<div>").repeated(990)
                                        + filled("<span></span>", size);
                            }},
                HostilePage{"unclosed_formatting",
                            [](qsizetype size) { return kLink + filled("<b><i>", size); }},
                HostilePage{"formatting_reopened", formattingBomb},
                HostilePage{"unclosed_links",
                            [](qsizetype size) {
                                return filled("<a href=http://me.example/ rel=ugc>", size);
                            }},
                HostilePage{"links_nested_in_objects",
                            [](qsizetype size) {
                                return filled("<a href=http://me.example/><object>", size);
                            }},
                HostilePage{"list_items",
                            [](qsizetype size) { return kLink + filled("<li>", size); }},
                HostilePage{
                        "table_cells",
                        [](qsizetype size) { return kLink + "<table>" + filled("x<td>", size); }},
                HostilePage{"long_tag_name",
                            [](qsizetype size) { return kLink + "<" + filled("a", size) + ">"; }},
                HostilePage{"end_tags", [](qsizetype size) { return kLink + filled("</a", size); }},
                HostilePage{"script_with_end_tags",
                            [](qsizetype size) {
                                return kLink + "<script>" + filled("</scrip", size);
                            }},
                HostilePage{"bogus_comments",
                            [](qsizetype size) { return kLink + filled("<?x<!x</ x", size); }},
                // Pages without the link whose characters change length when folded for host
                // names: the pre-check reads them whole.
                HostilePage{"ligatures_without_the_link",
                            [](qsizetype size) { return filled("\xEF\xB7\xBA", size); }},
                HostilePage{"trade_marks_without_the_link",
                            [](qsizetype size) { return filled("\xE2\x84\xA2", size); }},
                HostilePage{"prose_with_ellipses_without_the_link",
                            [](qsizetype size) {
                                return filled("Lorem ipsum dolor sit amet, co\xE2\x80\xA6 ", size);
                            }}),
        [](const ::testing::TestParamInfo<HostilePage>& row) { return row.param.what; });
