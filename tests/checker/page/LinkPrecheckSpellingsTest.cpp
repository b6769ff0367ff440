// The pre-check folds only the stretches of a page around what may spell part of a host; these
// pages, generated in every way a host can be spelled and in the charsets pages come in, show
// that it never skips one where the page's whole text, folded at once, or the parse finds the
// host, and that it does skip the pages that hold none of it.
#include "checker/page/LinkPrecheck.h"
#include "checker/page/PageCharset.h"
#include "checker/page/PageLinks.h"
#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <iconv.h>
#include <iostream>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

const QUrl kAddress(u"http://www.partner.example/links/page.html"_s);
const QStringList kSites{u"me.example"_s, PageLinks::site(u"bücher.example"_s)};

// Whether the comparable text of the whole page holds one of the forms LinkPrecheck looks for
// (all of kSites' unless told).
bool wholeTextHolds(const QByteArray& page,
                    const QStringList& forms
                    = {u"me.example"_s, u"bücher.example"_s, u"xn--bcher-kva.example"_s})
{
    bool unsure = false;
    const QString text = LinkPrecheck::comparable(page, &unsure);
    return unsure || std::any_of(forms.begin(), forms.end(), [&](const QString& form) {
               return text.contains(form);
           });
}

// Text in a charset: each character iconv cannot write there becomes a numeric reference, as a
// page's author (or her editor) writes it.
QByteArray encoded(const QString& text, const char* charset)
{
    iconv_t cd = iconv_open(charset, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << charset;
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
        const char32_t code
                = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        QByteArray in = text.mid(i, pair ? 2 : 1).toUtf8();
        i += pair ? 1 : 0;
        char buffer[16];
        char* from = in.data();
        size_t left = size_t(in.size());
        char* to = buffer;
        size_t room = sizeof buffer;
        if (iconv(cd, &from, &left, &to, &room) == size_t(-1)) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += "&#" + QByteArray::number(quint32(code)) + ';';
            continue;
        }
        out.append(buffer, to - buffer);
    }
    // What the charset needs to end in its first state (ISO-2022 escapes).
    char buffer[16];
    char* to = buffer;
    size_t room = sizeof buffer;
    iconv(cd, nullptr, nullptr, &to, &room);
    out.append(buffer, to - buffer);
    iconv_close(cd);
    return out;
}

struct Charset {
    const char* name;
    QString prose; // words of the languages written in it
};

const QList<Charset> kCharsets{
        {"UTF-8", u"Grüße – «Café» Привет 日本語のページ。中文网页。한국어 … ™"_s},
        {"UTF-16LE", u"Grüße – Привет 日本語。中文。한국어 …"_s},
        {"UTF-16BE", u"Grüße – Привет 日本語。中文。한국어 …"_s},
        {"WINDOWS-1252", u"Grüße aus Köln – «Café» naïve façade … ™ © ²"_s},
        {"ISO-8859-2", u"Zażółć gęślą jaźń, Łódź"_s},
        {"ISO-8859-15", u"Œuvre à 10 € — déjà vu"_s},
        {"WINDOWS-1251", u"Привет, мир. Ссылки партнёров …"_s},
        {"KOI8-R", u"Привет, мир. Ссылки партнёров"_s},
        {"SHIFT_JIS", u"日本語のページ。リンク集です。ｶﾀｶﾅ"_s},
        {"EUC-JP", u"日本語のページ。リンク集です。"_s},
        {"ISO-2022-JP", u"日本語のページ。リンク集です。"_s},
        {"GB18030", u"中文网页。友情链接。"_s},
        {"GBK", u"中文网页。友情链接。"_s},
        {"BIG5", u"中文網頁。友情連結。"_s},
        {"EUC-KR", u"한국어 페이지. 링크 모음."_s},
        {"ISO-8859-7", u"Ελληνικά σελίδα"_s},
        {"WINDOWS-1256", u"صفحة عربية"_s},
        {"ISO-8859-8", u"עמוד בעברית"_s},
};

// The hosts me.example and bücher.example as links spell them.
const QList<QString> kHrefs{
        u"http://me.example/"_s,
        u"HTTP://Me.ExAmPle/"_s,
        u"http://&#109;&#101;.example/"_s,
        u"http://&#x6D;e&#x2E;EXAMPLE/"_s,
        u"http://me&period;example/"_s,
        u"http://%6De%2Eexample/"_s,
        u"http://&#37;6De.example/"_s,
        u"http://ｍｅ．ｅｘａｍｐｌｅ/"_s,
        u"http://ＭＥ.example/"_s,
        u"http://me。example/"_s,
        u"http://me｡example/"_s,
        u"http://m&shy;e.example/"_s,
        u"http://m\u00ADe.example/"_s,
        u"http://m\u200Be.example/"_s,
        u"//ME.example/"_s,
        u"http://bücher.example/"_s,
        u"http://BÜCHER.EXAMPLE/"_s,
        u"http://b&uuml;cher.example/"_s,
        u"http://b&#252;cher.example/"_s,
        u"http://bu\u0308cher.example/"_s,
        u"http://xn--bcher-kva.example/"_s,
        u"http://XN--BCHER-KVA.example/"_s,
        u"http://b%C3%BCcher.example/"_s,
        u"http://B%C3%9CCHER.example/"_s,
        u"http://ｂüｃｈｅｒ.example/"_s,
};

QString pageText(const Charset& charset, const QString& link)
{
    return u"<html><head><meta charset=\""_s + QLatin1StringView(charset.name) + u"\"><title>"_s
            + charset.prose + u"</title></head><body><p>"_s + charset.prose
            + u" <a href=\"http://other.example/\">"_s + charset.prose + u"</a></p>"_s + link
            + u"<p>"_s + charset.prose.repeated(3) + u"</p></body></html>"_s;
}

// The page as the check reads it: served in the charset, turned into UTF-8 by its declaration.
QByteArray served(const Charset& charset, const QString& link)
{
    QByteArray body = encoded(pageText(charset, link), charset.name);
    const QByteArray name(charset.name);
    if (name == "UTF-16LE")
        body.prepend("\xFF\xFE");
    else if (name == "UTF-16BE")
        body.prepend("\xFE\xFF");
    return PageCharset::toUtf8(body, "text/html; charset=" + name.toLower());
}

} // namespace

TEST(LinkPrecheckSpellings, EveryHostSpellingInEveryCharsetIsFoundWhereTheParseFindsIt)
{
    int found = 0;
    for (const Charset& charset : kCharsets) {
        SCOPED_TRACE(charset.name);
        const QByteArray plain = served(charset, {});
        ASSERT_TRUE(plain.contains(charset.prose.first(4).toUtf8())) << "decoded as declared";
        EXPECT_FALSE(LinkPrecheck::mayLink(plain, kAddress, kSites))
                << "a page without the hosts needs no parse";
        EXPECT_EQ(PageLinks::parsedReport(plain, kAddress, kSites, {}).count, 0);
        for (const QString& href : kHrefs) {
            SCOPED_TRACE(href.toStdString());
            const QByteArray page = served(charset, u"<a href=\""_s + href + u"\">partner</a>"_s);
            const bool parseFinds = PageLinks::parsedReport(page, kAddress, kSites, {}).count > 0;
            const bool mayLink = LinkPrecheck::mayLink(page, kAddress, kSites);
            EXPECT_TRUE(mayLink || !parseFinds);
            EXPECT_TRUE(mayLink || !wholeTextHolds(page));
            found += parseFinds;
        }
    }
    // Most spellings are links the parse takes, in every charset.
    EXPECT_GE(found, int(kCharsets.size() * kHrefs.size() * 3 / 4));
}

// A page in a Latin charset that declares none keeps its bytes, which are then no UTF-8: each
// such byte reads as U+FFFD, which no host holds, and the hosts around them are still found.
TEST(LinkPrecheckSpellings, AnUndeclaredLatinPageIsReadAsItsBytes)
{
    const QString prose = u"Grüße aus Köln – «Café» naïve façade, schöne Türen … ™"_s;
    const auto undeclared = [&](const QString& link) {
        const QByteArray body = encoded(u"<html><body><p>"_s + prose + u"</p>"_s + link + u"<p>"_s
                                                + prose.repeated(3) + u"</p>"_s,
                                        "WINDOWS-1252");
        return PageCharset::toUtf8(body, "text/html");
    };
    const QByteArray plain = undeclared({});
    ASSERT_TRUE(plain.contains("Gr\xFC\xDF"
                               "e"))
            << "the bytes as they came";
    EXPECT_FALSE(LinkPrecheck::mayLink(plain, kAddress, kSites));
    int found = 0;
    for (const QString& href : kHrefs) {
        SCOPED_TRACE(href.toStdString());
        const QByteArray page = undeclared(u"<a href=\""_s + href + u"\">partner</a>"_s);
        const bool parseFinds = PageLinks::parsedReport(page, kAddress, kSites, {}).count > 0;
        const bool mayLink = LinkPrecheck::mayLink(page, kAddress, kSites);
        EXPECT_TRUE(mayLink || !parseFinds);
        EXPECT_TRUE(mayLink || !wholeTextHolds(page));
        found += parseFinds;
    }
    EXPECT_GE(found, int(kHrefs.size() / 2));
}

// Pieces that may or may not spell part of a host, put together at random: wherever the whole
// text, folded at once, holds a host looked for, the pre-check does not skip the page.
TEST(LinkPrecheckSpellings, RandomPagesAreNeverSkippedWhereTheWholeTextHoldsAHost)
{
    const QList<QByteArray> pieces{"m",
                                   "e",
                                   "E",
                                   ".",
                                   "example",
                                   "EXAMPLE",
                                   "b",
                                   "\xC3\xBC",
                                   "\xC3\x9C",
                                   "u",
                                   "cher",
                                   "xn--bcher-kva",
                                   "&#109;",
                                   "&#x4D;",
                                   "\xCC\x87", // dot above: İ folds to "i" and it
                                   "I",
                                   "\xCC\xB8", // long solidus: "<" and it make "≮"
                                   "\xCD\x85", // ypogegrammeni, which folds to ι
                                   "\xE0\xBD\xB3",
                                   "\xE4",
                                   "\xB8",
                                   "\xC3",
                                   "\xE4\xB8",
                                   "\xF0\x9F",
                                   "\xED\xA0\x80",
                                   "\xC0\xAE",
                                   "&#69;",
                                   "%4D",
                                   "%45",
                                   "&#x65;",
                                   "&#46;",
                                   "&period;",
                                   "&#0109",
                                   "&#37;",
                                   "%6D",
                                   "%2E",
                                   "%2e",
                                   "%C3",
                                   "%BC",
                                   "%25",
                                   "%",
                                   "&",
                                   "&amp;",
                                   "&lt;",
                                   "&shy;",
                                   "&uuml;",
                                   "&Uuml;",
                                   "&eacute;",
                                   "&trade;",
                                   "\xC2\xAD",
                                   "\xE2\x80\x8B",
                                   "\xEF\xBD\x8D",
                                   "\xEF\xBC\xA5",
                                   "\xE3\x80\x82",
                                   "\xEF\xBC\x8E",
                                   "\xCC\x88",
                                   "\xCC\x81",
                                   "\xE2\x80\xA6",
                                   "\xE2\x84\xA2",
                                   "\xE4\xB8\xAD",
                                   "\xE6\x96\x87",
                                   "\xE2\x80\x94",
                                   "\xC2\xB6",
                                   "\xFF",
                                   "\xF0\x9D\x90\xA6",
                                   "\xEF\xAC\x81",
                                   "<a href=\"http://",
                                   "\">x</a>",
                                   " ",
                                   "x",
                                   QByteArray(120, 'x'),
                                   "\xE1\x84\x80",
                                   "\xE1\x85\xA1"};
    // Hosts (and near misses) letter by letter, each written in one of its ways, with now and
    // then a piece between the letters.
    using Ways = QList<QByteArray>;
    const QList<Ways> m{{"m", "M", "&#109;", "&#x4D;", "%6D", "%4D", "&#37;6D", "\xEF\xBD\x8D",
                         "\xEF\xBC\xAD", "\xF0\x9D\x90\xA6", "n"}};
    const Ways e{"e", "E", "&#101;", "&#69;", "%65", "\xEF\xBD\x85", "&eacute;", "\xC3\xA9"};
    const Ways dot{".",
                   "&#46;",
                   "&period;",
                   "%2E",
                   "\xE3\x80\x82",
                   "\xEF\xBC\x8E",
                   "\xEF\xBD\xA1",
                   "\xE2\x80\xA4",
                   ","};
    const Ways example{"example",     "EXAMPLE", "ex&#97;mple",
                       "exa%6Dple",   "exampl",  "\xEF\xBD\x85\xEF\xBD\x98\xEF\xBD\x81mple",
                       "e&#x78;ample"};
    const Ways b{"b", "B", "&#98;", "%62"};
    const Ways u{"\xC3\xBC", "\xC3\x9C", "&uuml;", "&Uuml;", "u\xCC\x88", "U\xCC\x88",
                 "%C3%BC",   "&#252;",   "&#xFC;", "ue",     "u"};
    const Ways cher{"cher", "CHER", "c&#104;er"};
    const Ways ace{"xn--bcher-kva", "XN--BCHER-KVA", "xn&#45;-bcher-kva", "xn--bcher-kv"};
    const QList<QList<Ways>> hosts{
            {m.first(), e, dot, example}, {b, u, cher, dot, example}, {ace, dot, example}};
    QRandomGenerator random(20270104);
    const auto any
            = [&](const QList<QByteArray>& ways) { return ways[random.bounded(int(ways.size()))]; };
    int holding = 0;
    int skipped = 0;
    for (int round = 0; round < 6000; ++round) {
        QByteArray page;
        const int count = int(random.bounded(1, 30));
        for (int i = 0; i < count; ++i) {
            if (random.bounded(8) != 0) {
                page += any(pieces);
                continue;
            }
            for (const Ways& letter : hosts[random.bounded(int(hosts.size()))]) {
                page += any(letter);
                if (random.bounded(5) == 0)
                    page += any(pieces);
            }
        }
        const bool holds = wholeTextHolds(page);
        const bool mayLink = LinkPrecheck::mayLink(page, kAddress, kSites);
        ASSERT_TRUE(mayLink || !holds) << "round " << round << ": " << page.toStdString();
        // With ASCII hosts only, marks read otherwise: the same holds.
        ASSERT_TRUE(LinkPrecheck::mayLink(page, kAddress, {u"me.example"_s})
                    || !wholeTextHolds(page, {u"me.example"_s}))
                << "round " << round << ": " << page.toStdString();
        holding += holds;
        skipped += !mayLink;
    }
    std::cout << "  " << holding << " of 6000 pages hold a host, " << skipped << " skipped\n";
    EXPECT_GE(holding, 100);  // the pieces do make hosts
    EXPECT_GE(skipped, 1000); // and the pre-check does skip pages
}

// A host spelled across a long stretch of characters that fold to nothing, or with a long
// number reference, is still found: stretches are not cut by a count of bytes.
TEST(LinkPrecheckSpellings, HostsSpelledOverManyBytesAreFound)
{
    const QList<QByteArray> pages{
            "<a href=\"http://m" + QByteArray("&shy;").repeated(400) + "e.example/\">x</a>",
            "<a href=\"http://m" + QByteArray("\xC2\xAD").repeated(400) + "e.example/\">x</a>",
            "<a href=\"http://&#" + QByteArray(500, '0') + "109;e.example/\">x</a>",
            QByteArray(5000, 'x') + "\xE2\x80\x94<a href=\"http://me&#46;example/\">"
                    + QByteArray(5000, 'y'),
    };
    for (const QByteArray& page : pages) {
        SCOPED_TRACE(page.left(80).toStdString());
        ASSERT_TRUE(wholeTextHolds(page));
        EXPECT_TRUE(LinkPrecheck::mayLink(page, kAddress, kSites));
    }
}

// A host whose letters lie beyond the Basic Multilingual Plane (CJK extension B) is found in
// either form, among other characters of that plane that are no part of it.
TEST(LinkPrecheckSpellings, AHostOfCharactersBeyondTheBasicPlaneIsFound)
{
    const QStringList sites{PageLinks::site(u"\U00020000\U00020001.example"_s)};
    ASSERT_TRUE(sites.first().startsWith(u"xn--"_s)) << "an IDN host the URL parser takes";
    const QByteArray prose = u"\U00020002\U00020003 \U0001F600 中文。"_s.toUtf8();
    const QByteArray plain = "<p>" + prose + "</p>";
    EXPECT_FALSE(LinkPrecheck::mayLink(plain, kAddress, sites));
    for (const QByteArray& host :
         {u"\U00020000\U00020001.example"_s.toUtf8(), sites.first().toLatin1()}) {
        const QByteArray page = plain + "<a href=\"http://" + host + "/\">x</a>" + prose;
        SCOPED_TRACE(page.toStdString());
        ASSERT_GE(PageLinks::parsedReport(page, kAddress, sites, {}).count, 1);
        EXPECT_TRUE(LinkPrecheck::mayLink(page, kAddress, sites));
    }
}
