/*
 * Turns page bytes in a given charset into UTF-8 and checks that a check text typed by the user is
 * then found in them. Table rows hold the raw bytes, which go straight through PageCharset and
 * also through CheckRun::judge(), so that conversion and verdict rest on the same input. The first
 * table covers charsets and the places that can name them, the second which source wins when
 * several speak. The single tests cover pages left as they are, false labels and bytes without a
 * meaning in their charset.
 */
#include "checker/page/PageCharset.h"
#include "checker/run/CheckRun.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

enum class Declared {
    Header,      // Content-Type: text/html; charset=...
    MetaCharset, // <meta charset="...">
    HttpEquiv    // <meta http-equiv="Content-Type" content="text/html; charset=...">
};

struct Served {
    const char* charset;
    Declared where;
    // A hex escape takes in all the hex digits that follow it, so the literals in the table are
    // split where a digit or a letter from a to f comes next: \xDFe in one piece would be a single
    // escape, not ß and an e.
    QByteArray encoded; // the sentence's words in that charset, written byte by byte
    QString checkText;  // the same words as the user types them
};

// The page a partner serves: the words in their charset, declared in one of the three places.
struct PageWithCharset {
    QByteArray body;
    QByteArray contentType;
};

// Fills just the place named by row.where and leaves the other two silent, so a failing row points
// to the one place that was not read.
PageWithCharset pageOf(const Served& row)
{
    const QByteArray charset(row.charset);
    PageWithCharset page;
    page.contentType = "text/html";
    QByteArray head;
    if (row.where == Declared::Header)
        page.contentType += "; charset=" + charset;
    else if (row.where == Declared::MetaCharset)
        head = "<meta charset=\"" + charset + "\">";
    else
        head = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=" + charset + "\">";
    page.body = "<html><head><title>x</title>" + head
            + "</head><body><p>Our partner: " + row.encoded + " and more</p></body></html>";
    return page;
}

// Gets a verdict without a fetch: the result is put together by hand as a page answered with
// status 200, and the short check is the only text set on the partner.
PartnerVerdict judgeWithShortCheck(const PageWithCharset& page, const QString& shortCheck)
{
    PartnerToCheck partner;
    partner.name = u"p"_s;
    partner.url = u"localhost/p"_s;
    partner.shortCheck = shortCheck;
    FetchResult fetched = FetchResult::page(page.body, 200);
    // Without this a row that declares its charset in the header would lose its only declaration.
    fetched.contentType = page.contentType;
    return CheckRun::judge(partner, fetched);
}

class CharsetTable : public ::testing::TestWithParam<Served>
{ };

} // namespace

TEST_P(CharsetTable, FindsTheSentenceByItsUtf8CheckText)
{
    const Served& row = GetParam();
    const PageWithCharset page = pageOf(row);
    EXPECT_TRUE(PageCharset::toUtf8(page.body, page.contentType).contains(row.checkText.toUtf8()));
    const PartnerVerdict verdict = judgeWithShortCheck(page, row.checkText);
    EXPECT_TRUE(verdict.shortFound);
    EXPECT_EQ(verdict.code, StatusCode::MinimumFound);
}

// Łódź begins with the same A3 F3 in iso-8859-2 and windows-1250 but ends in BC in one and 9F in
// the other, so a mix-up of the two shows. Labels vary in case and spelling, such as latin1 beside
// ISO-8859-1.
INSTANTIATE_TEST_SUITE_P(
        Charsets, CharsetTable,
        ::testing::Values(
                Served{"ISO-8859-1", Declared::Header,
                       "Gr\xFC\xDF"
                       "e aus K\xF6ln",
                       u"Grüße aus Köln"_s},
                Served{"latin1", Declared::MetaCharset,
                       "Gr\xFC\xDF"
                       "e",
                       u"Grüße"_s},
                Served{"iso-8859-2", Declared::HttpEquiv,
                       "\xA3\xF3"
                       "d\xBC",
                       u"Łódź"_s},
                Served{"windows-1250", Declared::MetaCharset,
                       "\xA3\xF3"
                       "d\x9F",
                       u"Łódź"_s},
                Served{"windows-1252", Declared::HttpEquiv,
                       "\x80"
                       "5 \x93quoted\x94",
                       u"€5 “quoted”"_s},
                Served{"windows-1251", Declared::Header, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"_s},
                Served{"KOI8-R", Declared::MetaCharset, "\xF0\xD2\xC9\xD7\xC5\xD4", u"Привет"_s},
                Served{"iso-8859-7", Declared::Header, "\xC1\xE8\xDE\xED\xE1", u"Αθήνα"_s},
                Served{"Shift_JIS", Declared::HttpEquiv, "\x93\xFA\x96\x7B\x8C\xEA", u"日本語"_s},
                Served{"EUC-JP", Declared::MetaCharset, "\xC6\xFC\xCB\xDC\xB8\xEC", u"日本語"_s},
                Served{"GB18030", Declared::Header, "\xD6\xD0\xCE\xC4", u"中文"_s},
                Served{"gb2312", Declared::MetaCharset, "\xD6\xD0\xCE\xC4", u"中文"_s},
                Served{"Big5", Declared::HttpEquiv, "\xA4\xA4\xA4\xE5", u"中文"_s},
                Served{"utf-8", Declared::Header,
                       "Gr\xC3\xBC\xC3\x9F"
                       "e",
                       u"Grüße"_s}));

// With no label nothing is guessed: the Latin-1 bytes come back as they were, whether the header
// lacks a charset or is empty. The UTF-8 check text, with C3 BC for ü, then does not match the
// page's FC.
TEST(PageCharset, AnUndeclaredPageKeepsItsBytes)
{
    const QByteArray latin1 = "<html><body>Gr\xFC\xDF"
                              "e aus K\xF6ln, a page that says nothing "
                              "about its charset</body></html>";
    EXPECT_EQ(PageCharset::toUtf8(latin1, "text/html"), latin1);
    EXPECT_EQ(PageCharset::toUtf8(latin1, {}), latin1);
    EXPECT_FALSE(judgeWithShortCheck({latin1, "text/html"}, u"Grüße"_s).shortFound);
}

TEST(PageCharset, UnknownCharsetsAndByteOrderMarksKeepTheBytes)
{
    const QByteArray page = "<meta charset=\"x-no-such-set\">Gr\xFC\xDF"
                            "e and more";
    EXPECT_EQ(PageCharset::toUtf8(page, {}), page);
    // A UTF-8 byte-order mark outweighs what the header says.
    const QByteArray marked = "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                              "e and more";
    // The result still holds the three bytes of the mark. Had the header won, C3 BC would have
    // come out as two characters instead of ü.
    EXPECT_EQ(PageCharset::toUtf8(marked, "text/html; charset=iso-8859-1"), marked);
}

TEST(PageCharset, TheHeaderOutweighsTheMetaAndOnlyTheFirstKilobyteCounts)
{
    const QByteArray meta = "<meta charset=\"koi8-r\"><p>\xE4\xE1</p>";
    EXPECT_EQ(PageCharset::declared(meta, "text/html; charset=\"windows-1251\""), "windows-1251");
    EXPECT_EQ(PageCharset::declared(meta, "text/html"), "koi8-r");
    EXPECT_EQ(PageCharset::declared(QByteArray(1024, ' ') + meta, {}), QByteArray());
    // mid(22) cuts the label off the copy that is appended, so the only one left stands inside the
    // HTML comment and must not count.
    EXPECT_EQ(PageCharset::declared("<!-- <meta charset=\"koi8-r\"> -->" + meta.mid(22), {}),
              QByteArray());
    // A page that calls itself UTF-16 in ASCII bytes is read as UTF-8, as browsers do.
    EXPECT_EQ(PageCharset::declared("<meta charset=utf-16><p>x</p>", {}), "utf-8");
}

TEST(PageCharset, ALyingDeclarationGivesWhatABrowserShows)
{
    // Declared Latin-1 (which browsers read as windows-1252), sent as UTF-8: "Grüße" shows as
    // "GrÃ¼ÃŸe", and the UTF-8 check text is not found.
    const QByteArray page = "<html><body>Gr\xC3\xBC\xC3\x9F"
                            "e aus K\xC3\xB6ln</body></html>";
    const QByteArray shown = PageCharset::toUtf8(page, "text/html; charset=ISO-8859-1");
    // C3, BC and 9F become Ã, ¼ and Ÿ. The last one shows that windows-1252 is in use: in strict
    // Latin-1 the byte 9F is a control character.
    EXPECT_TRUE(shown.contains(u"GrÃ¼ÃŸe aus KÃ¶ln"_s.toUtf8())) << shown.constData();
    EXPECT_FALSE(
            judgeWithShortCheck({page, "text/html; charset=ISO-8859-1"}, u"Grüße"_s).shortFound);
}

TEST(PageCharset, BytesTheCharsetDoesNotDefineBecomeReplacementCharacters)
{
    // Shift_JIS with a lead byte cut off at the end and a byte it does not define in between.
    const QByteArray page = "<meta charset=shift_jis>\x93\xFA\xA0\xFF\x96\x7B tail \x93";
    const QString shown = QString::fromUtf8(PageCharset::toUtf8(page, {}));
    EXPECT_TRUE(shown.contains(u"日"_s));
    // The decoder has to find the next character again after the bad bytes: had it taken 96 along
    // with them, 7B alone would be left and 本 would be lost. The 93 at the end lacks its second
    // byte and becomes U+FFFD.
    EXPECT_TRUE(shown.contains(u"本 tail \uFFFD"_s)) << shown.toStdString();
    // A long run of invalid bytes grows the text by at most three bytes per byte.
    const QByteArray hostile = "<meta charset=euc-jp>" + QByteArray(100000, '\xFF');
    const QByteArray converted = PageCharset::toUtf8(hostile, {});
    // U+FFFD is three bytes long in UTF-8, so even one for each invalid byte stays within this
    // bound.
    EXPECT_LE(converted.size(), 3 * hostile.size());
    EXPECT_TRUE(QString::fromUtf8(converted).endsWith(u"\uFFFD\uFFFD"_s));
}

namespace {

struct Sniffed {
    // Becomes part of the test's name through the lambda below the rows, so it must be unique and
    // hold only letters, digits and underscores.
    const char* what;
    QByteArray body;
    QByteArray contentType;
    QByteArray charset; // what declared() gives
};

void PrintTo(const Sniffed& row, std::ostream* os)
{
    *os << row.what;
}

// Writes the UTF-16 code units without a byte-order mark; rows that want one put it in front. ü
// (U+00FC) becomes 00 FC big-endian and FC 00 little-endian.
QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // The length of 1 has to be given: high is zero for ASCII letters, and a QByteArray built
        // from a bare pointer reads up to a zero byte.
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                           : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

const QString kUtf16Page = u"<html><body><p>Unser Partner: Grüße aus Köln</p></body></html>"_s;

class SniffingOrder : public ::testing::TestWithParam<Sniffed>
{ };

} // namespace

// Byte-order mark, then a header label that exists, then the meta prescan.
TEST_P(SniffingOrder, FollowsTheBrowsersOrder)
{
    const Sniffed& row = GetParam();
    // This shows which source won, and the verdict below shows that the page was then read by it:
    // each row holds Grüße in the charset that has to win.
    EXPECT_EQ(PageCharset::declared(row.body, row.contentType), row.charset);
    const PartnerVerdict verdict = judgeWithShortCheck({row.body, row.contentType}, u"Grüße"_s);
    EXPECT_TRUE(verdict.shortFound);
}

INSTANTIATE_TEST_SUITE_P(
        Table, SniffingOrder,
        ::testing::Values(Sniffed{"utf16le_with_mark", "\xFF\xFE" + utf16(kUtf16Page, false),
                                  "text/html", "utf-16le"},
                          Sniffed{"utf16be_with_mark", "\xFE\xFF" + utf16(kUtf16Page, true),
                                  "text/html", "utf-16be"},
                          Sniffed{"utf16le_mark_outweighs_a_utf8_header",
                                  "\xFF\xFE" + utf16(kUtf16Page, false), "text/html; charset=utf-8",
                                  "utf-16le"},
                          Sniffed{"utf16be_mark_outweighs_a_latin1_header",
                                  "\xFE\xFF" + utf16(kUtf16Page, true),
                                  "text/html; charset=iso-8859-1", "utf-16be"},
                          Sniffed{"utf16_header_without_mark", utf16(kUtf16Page, false),
                                  "text/html; charset=UTF-16", "utf-16le"},
                          Sniffed{"unknown_header_label_leaves_the_meta",
                                  "<meta charset=\"iso-8859-15\"><p>Gr\xFC\xDF"
                                  "e</p>",
                                  "text/html; charset=bogus-set", "iso-8859-15"},
                          Sniffed{"known_header_label_outweighs_the_meta",
                                  "<meta charset=\"utf-8\"><p>Gr\xFC\xDF"
                                  "e</p>",
                                  "text/html; charset=windows-1252", "windows-1252"}),
        [](const ::testing::TestParamInfo<Sniffed>& row) { return row.param.what; });

TEST(PageCharset, TheUtf16ByteOrderMarkIsNoCharacterOfTheText)
{
    const QByteArray page = "\xFE\xFF" + utf16(u"Grüße"_s, true);
    // Equality and not contains(), so that a mark left over as U+FEFF would fail. A UTF-8 mark, by
    // contrast, stays in the result.
    EXPECT_EQ(PageCharset::toUtf8(page, {}), u"Grüße"_s.toUtf8());
}
