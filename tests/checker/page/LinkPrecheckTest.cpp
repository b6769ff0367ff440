// The pre-check that spares the parse never skips a page whose parse finds a link: every way a
// link can spell a host, and real pages, each with and without a link, parse and pre-check side
// by side.
#include "checker/page/LinkPrecheck.h"
#include "checker/page/PageLinks.h"
#include "support/QtPrinters.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <iostream>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

const QUrl kAddress(u"http://www.partner.example/links/page.html"_s);
// As PageLinks::site() gives them: an IDN host in its ASCII form.
// The URL parser also takes signs in a host (web©site.example), and folds ™ to "tm".
const QStringList kSites{u"me.example"_s, PageLinks::site(u"bücher.example"_s), u"web2.example"_s,
                         PageLinks::site(u"web©site.example"_s), u"webtmsite.example"_s};

struct Spelling {
    const char* what;
    QByteArray html;
};

void PrintTo(const Spelling& row, std::ostream* os)
{
    *os << row.what;
}

class Spellings : public ::testing::TestWithParam<Spelling>
{ };

} // namespace

TEST_P(Spellings, AreFoundByThePrecheckWhereTheParseFindsTheLink)
{
    const QByteArray page = "<html><body><p>Partners</p>" + GetParam().html + "</body></html>";
    ASSERT_GE(PageLinks::parsedReport(page, kAddress, kSites, {}).count, 1)
            << "the row must be a link the parse finds";
    EXPECT_TRUE(LinkPrecheck::mayLink(page, kAddress, kSites));
    EXPECT_GE(PageLinks::report(page, kAddress, kSites, {}).count, 1);
}

INSTANTIATE_TEST_SUITE_P(
        Table, Spellings,
        ::testing::Values(
                Spelling{"plain", "<a href=\"http://me.example/\">x</a>"},
                Spelling{"upper_case_and_www", "<a href=\"HTTPS://WWW.ME.EXAMPLE\">x</a>"},
                Spelling{"trailing_dot", "<a href=\"http://me.example./\">x</a>"},
                Spelling{"protocol_relative", "<a href=\"//Me.Example/x\">x</a>"},
                Spelling{"decimal_references", "<a href=\"http://&#109;e&#46;example/\">x</a>"},
                Spelling{"hex_references", "<a href=\"http://&#x4D;E&#X2e;example/\">x</a>"},
                Spelling{"references_without_semicolon_and_zeros",
                         "<a href=\"http://&#0109e.example/\">x</a>"},
                Spelling{"named_period", "<a href=\"http://me&period;example/\">x</a>"},
                Spelling{"percent_escapes", "<a href=\"http://%6De%2Eexample/\">x</a>"},
                Spelling{"percent_escape_spelled_by_a_reference",
                         "<a href=\"http://&#37;6De.example/\">x</a>"},
                Spelling{"fullwidth_letters", "<a href=\"http://ｍｅ.example/\">x</a>"},
                Spelling{"ideographic_full_stop", "<a href=\"http://me。example/\">x</a>"},
                Spelling{"soft_hyphen_by_reference", "<a href=\"http://m&#173;e.example/\">x</a>"},
                Spelling{"soft_hyphen_by_name", "<a href=\"http://m&shy;e.example/\">x</a>"},
                Spelling{"letter_by_name", "<a href=\"http://b&uuml;cher.example/\">x</a>"},
                Spelling{"capital_letter_by_name", "<a href=\"http://B&Uuml;CHER.example/\">x</a>"},
                Spelling{"name_without_semicolon_before_a_dot",
                         "<a href=\"http://web&sup2.example/\">x</a>"},
                Spelling{"superscript_digit_by_name",
                         "<a href=\"http://web&sup2;.example/\">x</a>"},
                Spelling{"sign_by_name", "<a href=\"http://web&copy;site.example/\">x</a>"},
                Spelling{"sign_that_folds_to_letters_by_name",
                         "<a href=\"http://web&trade;site.example/\">x</a>"},
                Spelling{"idn_in_unicode", "<a href=\"http://BÜCHER.example/\">x</a>"},
                Spelling{"idn_in_punycode", "<a href=\"http://xn--bcher-kva.example/\">x</a>"},
                Spelling{"idn_percent_encoded", "<a href=\"http://b%C3%BCcher.example/\">x</a>"},
                Spelling{"base_href_makes_relative_links_ours",
                         "<base href=\"http://me.example/dir/\"><a href=\"page.html\">x</a>"},
                Spelling{"user_and_port", "<a href=\"http://user@me.example:8080/\">x</a>"}),
        [](const ::testing::TestParamInfo<Spelling>& row) { return row.param.what; });

TEST(LinkPrecheck, APageOnTheSiteItselfIsAlwaysParsed)
{
    const QByteArray page = "<a href=\"/partners\">relative</a>";
    const QUrl own(u"http://www.me.example/links.html"_s);
    EXPECT_EQ(PageLinks::parsedReport(page, own, kSites, {}).count, 1);
    EXPECT_TRUE(LinkPrecheck::mayLink(page, own, kSites));
}

TEST(LinkPrecheck, APageWithoutTheHostIsNotParsedAndSaysNone)
{
    const QByteArray page = "<p>Partners: <a href=\"http://other.example/\">other</a> &amp; "
                            "<a href=\"/me.exampl\">near miss</a></p>";
    EXPECT_FALSE(LinkPrecheck::mayLink(page, kAddress, kSites));
    const LinkReport report = PageLinks::report(page, kAddress, kSites, "noindex");
    EXPECT_EQ(report.count, 0);
    EXPECT_EQ(report.word(), u"none"_s);
    EXPECT_TRUE(report.noindex); // the header is still read
}

// Letters with accents written by name (&eacute;, as French or German pages do) are read as the
// letters they are, so such a page without any of the hosts needs no parse either.
TEST(LinkPrecheck, APageWithLettersByNameAndWithoutTheHostIsNotParsed)
{
    const QByteArray page = "<p>Caf&eacute; &agrave; Paris, B&uuml;cher &amp; Stra&szlig;e: "
                            "<a href=\"http://other.example/\">other</a></p>";
    EXPECT_FALSE(LinkPrecheck::mayLink(page, kAddress, kSites));
    EXPECT_EQ(PageLinks::parsedReport(page, kAddress, kSites, {}).count, 0);
    // A name the check does not know might spell a letter of a host: the page is parsed.
    EXPECT_TRUE(LinkPrecheck::mayLink("<p>&mscr;e.example</p>", kAddress, kSites));
}

// Every name of U+00A0 to U+00FF, as the HTML standard lists them, in a link's host: wherever the
// parser reads a host out of it (the letters, the superscript digits, ...), the pre-check finds
// that host too.
TEST(LinkPrecheck, EveryLatin1NameInAHostIsFoundWhereTheParseFindsIt)
{
    const QByteArrayList names
            = QByteArray(
                      "nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy "
                      "reg "
                      "macr deg plusmn sup2 sup3 acute micro para middot cedil sup1 ordm raquo "
                      "frac14 "
                      "frac12 frac34 iquest Agrave Aacute Acirc Atilde Auml Aring AElig Ccedil "
                      "Egrave "
                      "Eacute Ecirc Euml Igrave Iacute Icirc Iuml ETH Ntilde Ograve Oacute Ocirc "
                      "Otilde Ouml times Oslash Ugrave Uacute Ucirc Uuml Yacute THORN szlig agrave "
                      "aacute acirc atilde auml aring aelig ccedil egrave eacute ecirc euml igrave "
                      "iacute icirc iuml eth ntilde ograve oacute ocirc otilde ouml divide oslash "
                      "ugrave uacute ucirc uuml yacute thorn yuml ")
                      .trimmed()
                      .split(' ');
    ASSERT_EQ(names.size(), 96);
    int hosts = 0;
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray page = "<a href=\"http://web&" + name + ";site.example/\">x</a>";
        const QStringList sites = PageLinks::sitesIn(QString::fromUtf8(page));
        if (sites.isEmpty())
            continue; // no host the parser takes: &nbsp;, &copy;, ...
        ++hosts;
        EXPECT_TRUE(LinkPrecheck::mayLink(page, kAddress, sites));
        EXPECT_GE(PageLinks::parsedReport(page, kAddress, sites, {}).count, 1);
    }
    EXPECT_GE(hosts, 60); // the letters at least
}

namespace {

struct RealPages {
    int pages = 0;
    int checks = 0;
    int skipped = 0;
};

// Ways a link to me.example is put into a real page, one after the other over the pages.
const QList<QByteArray> kRealPageLinks{
        "<a href=\"http://&#109;e.example/\">me</a>",
        "<a href=\"http://\xEF\xBD\x8D\xEF\xBD\x85.example/\">me</a>", // fullwidth letters
        "<a href=\"http://m&shy;e.example/\">me</a>",
        "<a href=\"http://ME%2Eexample/\">me</a>",
        "<a href=\"http://me\xE3\x80\x82"
        "example/\">me</a>", // ideographic full stop
        "<a href=\"http://xn--bcher-kva.example/\">b</a><a href=\"http://me.example/\">me</a>",
        "<a href=\"http://b\xC3\xBC"
        "cher.example/\">b</a><a href=\"//Me.Example/\">me</a>",
};

// Every page of a manual as it is and with a link put in its middle, against each set of sites:
// wherever the pre-check skips a page, the parse finds no link on it.
RealPages checkRealPages(const QString& folder, const QList<QStringList>& siteSets)
{
    RealPages seen;
    QDirIterator it(folder, {u"*.html"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray plain = file.readAll();
        QByteArray linked = plain;
        linked.insert(linked.size() / 2, kRealPageLinks[seen.pages % kRealPageLinks.size()]);
        ++seen.pages;
        for (const QByteArray& page : {plain, linked}) {
            for (const QStringList& sites : siteSets) {
                SCOPED_TRACE(file.fileName().toStdString());
                ++seen.checks;
                if (LinkPrecheck::mayLink(page, kAddress, sites))
                    continue;
                ++seen.skipped;
                EXPECT_EQ(PageLinks::parsedReport(page, kAddress, sites, {}).count, 0);
            }
        }
    }
    std::cout << "  " << seen.pages << " pages, " << seen.skipped << " of " << seen.checks
              << " checks need no parse\n";
    return seen;
}

} // namespace

TEST(LinkPrecheck, NeverSkipsARealPageWhoseParseFindsALink)
{
    // The manual's own links go to xmlsoft.org and w3.org; me.example is not on it until a link
    // is put in.
    const RealPages seen = checkRealPages(u"/usr/share/doc/libxml2/html"_s,
                                          {{u"xmlsoft.org"_s},
                                           {u"w3.org"_s},
                                           {u"me.example"_s},
                                           {PageLinks::site(u"bücher.example"_s)}});
    ASSERT_GE(seen.pages, 50) << "libxml2-doc is not installed (scripts/install-deps)";
    EXPECT_GT(seen.skipped, seen.pages); // the plain pages do not hold me.example
}

// Python's manual: larger pages, every one with characters that are not ASCII (pilcrows,
// quotation marks, dashes, names with accents) and many references (&#39; &#8212; &copy;).
TEST(LinkPrecheck, NeverSkipsARealPageWithOtherCharactersWhoseParseFindsALink)
{
    const QString folder = u"/usr/share/doc/python3.11/html"_s;
    if (!QFileInfo::exists(folder))
        GTEST_SKIP() << "python3.11-doc is not installed (scripts/install-deps)";
    const RealPages seen = checkRealPages(folder,
                                          {{u"python.org"_s},
                                           {u"sphinx-doc.org"_s},
                                           {u"me.example"_s},
                                           {PageLinks::site(u"bücher.example"_s)}});
    ASSERT_GE(seen.pages, 400);
    // Neither me.example nor bücher.example is on a plain page, and few spellings of them are.
    EXPECT_GT(seen.skipped, 2 * seen.pages);
}
