/*
 * Checks how sitemap bytes, plain or gzip-packed, become a kind and a list of addresses. Most
 * tests hand a whole file to Sitemap::read and look at the result; the unpacking limit is tested
 * on Sitemap::gunzip directly. The two constant files, a list of pages and an index, are shared
 * and differ in their root element.
 */
#include "checker/page/Sitemap.h"
#include "fixtures/GzipData.h"

#include <gtest/gtest.h>

using namespace Quorvane;

namespace {

// The spaces around the first address and the &amp; in the second are deliberate: the expected
// list has the address trimmed and the entity turned into a plain ampersand.
const QByteArray kPages
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
          "  <url><loc> http://a.example/ </loc><lastmod>2024-01-01</lastmod></url>\n"
          "  <url><loc>http://a.example/partners/2.html?x=1&amp;y=2</loc></url>\n"
          "</urlset>\n";

const QByteArray kIndex = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
                          "  <sitemap><loc>http://a.example/pages.xml.gz</loc></sitemap>\n"
                          "</sitemapindex>\n";

TEST(Sitemap, ReadsTheAddressesOfAListOfPages)
{
    const Sitemap sitemap = Sitemap::read(kPages);
    EXPECT_EQ(sitemap.kind(), Sitemap::Kind::Pages);
    EXPECT_EQ(sitemap.addresses(),
              (QList<QByteArray>{"http://a.example/", "http://a.example/partners/2.html?x=1&y=2"}));
    EXPECT_TRUE(sitemap.problem().isEmpty());
}

TEST(Sitemap, TellsAnIndexFromAListOfPages)
{
    const Sitemap sitemap = Sitemap::read(kIndex);
    EXPECT_EQ(sitemap.kind(), Sitemap::Kind::Index);
    EXPECT_EQ(sitemap.addresses(), QList<QByteArray>{"http://a.example/pages.xml.gz"});
}

TEST(Sitemap, UnpacksGzipData)
{
    const QByteArray packed = gzipped(kPages);
    ASSERT_FALSE(packed.isEmpty());
    // Were the data handed back unpacked, the test would pass without any unpacking, so this is
    // settled first.
    ASSERT_NE(packed, kPages);
    const Sitemap sitemap = Sitemap::read(packed);
    EXPECT_EQ(sitemap.kind(), Sitemap::Kind::Pages);
    EXPECT_EQ(sitemap.addresses().size(), 2);
}

TEST(Sitemap, ABombUnpacksNoFurtherThanTheLimit)
{
    // A megabyte of zeros packs into about a kilobyte; the limit stops it at 4 KiB.
    const QByteArray packed = gzipped(QByteArray(1024 * 1024, '\0'));
    QString error;
    const QByteArray unpacked = Sitemap::gunzip(packed, 4096, &error);
    // What was unpacked up to the limit is still returned, and the error is set as well, so a
    // caller has to look at the error and not at the size.
    EXPECT_EQ(unpacked.size(), 4096);
    EXPECT_FALSE(error.isEmpty());
}

TEST(Sitemap, WhatIsNoSitemapListsNothing)
{
    // The rss row has a loc element under the wrong root, and the cut row ends two bytes after
    // gzip's ten-byte header. The last row has the right elements, but its address is made of
    // nested entities, which must yield no address.
    struct Row {
        const char* name;
        QByteArray file;
    } rows[] = {
            {"html page", "<html><body><a href=\"/x\">x</a></body></html>"},
            {"other xml", "<?xml version=\"1.0\"?><rss><loc>http://a.example/</loc></rss>"},
            {"empty", ""},
            {"cut gzip", gzipped(kPages).first(12)},
            {"entity expansion",
             "<?xml version=\"1.0\"?><!DOCTYPE u [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
             "<urlset><url><loc>&b;&b;&b;&b;</loc></url></urlset>"},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(Sitemap::read(row.file).addresses().isEmpty()) << row.name;
    }
}

} // namespace
