#include "FindSites.h"
#include "checker/fetch/PartnerAddress.h"
#include "checker/find/SiteSearch.h"
#include "fixtures/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A site nobody here wrote: libxml2's manual as the libxml2-doc package installs it, its pages
// served at their own names and its index at the home page.
const QString kManual = u"/usr/share/doc/libxml2-doc"_s;

class RealSite : public testing::Test
{
protected:
    void SetUp() override
    {
        const QDir manual(kManual);
        for (const QString& name : manual.entryList({u"*.html"_s}, QDir::Files)) {
            QFile file(manual.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            LoopbackHttpServer::Reply page = LoopbackHttpServer::page(file.readAll());
            page.headers = {"Content-Type: text/html"};
            pages.insert("/" + name.toUtf8(), page.body);
            server.serve("/" + name.toUtf8(), page);
            if (name == u"index.html"_s)
                server.serve("/", page);
        }
        ASSERT_GE(pages.size(), 20) << "libxml2-doc is not installed (scripts/install-deps)";
    }

    LoopbackHttpServer server;
    QHash<QByteArray, QByteArray> pages; // path -> bytes
};

TEST_F(RealSite, AllFindsEveryPageItReadThatCarriesTheTextAndNoOther)
{
    const QString text = u"xmlMemoryDump"_s;
    SiteSearch::Options options;
    options.pause = 0ms;
    options.all = true;
    const SiteSearch::Outcome outcome
            = SiteSearch({partnerAddress(QString::fromUtf8(server.partnerField("/"))), text, {}},
                         options)
                      .run();
    EXPECT_EQ(outcome.stop, SiteSearch::Stop::NothingFound) << outcome.reason.toStdString();
    const QList<QByteArray> paths = FindSites::paths(server);
    // Each address once, and only the host's own.
    EXPECT_EQ(QSet<QByteArray>(paths.begin(), paths.end()).size(), paths.size());
    QSet<QByteArray> found;
    for (const SiteSearch::Found& page : outcome.found) {
        ASSERT_TRUE(page.address.startsWith(FindSites::base(server)));
        found.insert(page.address.mid(FindSites::base(server).size()));
    }
    // The oracle: the pages read whose bytes hold the text.
    QSet<QByteArray> holding;
    for (const QByteArray& path : paths) {
        if (pages.value(path).contains(text.toUtf8()))
            holding.insert(path == "/" ? "/" : path);
    }
    EXPECT_EQ(found, holding);
    // The memory page is two links away from the home page, through the documentation index.
    EXPECT_TRUE(found.contains("/xmlmem.html"));
    EXPECT_TRUE(paths.contains("/docs.html"));
}

TEST_F(RealSite, StopsAtTheFirstPageAndReadsFewerPages)
{
    SiteSearch::Options options;
    options.pause = 0ms;
    const SiteSearch::Outcome outcome
            = SiteSearch({partnerAddress(QString::fromUtf8(server.partnerField("/"))),
                          u"xmlMemoryDump"_s,
                          {}},
                         options)
                      .run();
    ASSERT_EQ(outcome.found.size(), 1) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.stop, SiteSearch::Stop::Found);
    const QByteArray path = outcome.found.at(0).address.mid(FindSites::base(server).size());
    EXPECT_TRUE(pages.value(path).contains("xmlMemoryDump")) << path.toStdString();
    // Nothing after it was read.
    EXPECT_EQ(FindSites::paths(server).last(), path);
}

} // namespace
