#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/history/TableSetup.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// A page of my own named for one partner: kept beside the ten fields, carried through the CSV
// files, renames and the start-up maintenance, and read by the check beside the settings' pages.
namespace {
const QByteArray kLinksBack
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";

class PartnerMyPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        port = QByteArray::number(server.port());
        for (const char* name : {"acme", "bolt", "cogs"})
            server.serve("/" + QByteArray(name), LoopbackHttpServer::page(kLinksBack));
        // One page of mine links to Acme, the other to nobody.
        server.serve("/acme-links",
                     LoopbackHttpServer::page("<html><body><a href=\"http://acme.localhost:" + port
                                              + "/\">Acme</a></body></html>"));
        server.serve("/empty-links",
                     LoopbackHttpServer::page("<html><body>Nobody yet</body></html>"));
        for (const QString& name : {u"Acme"_s, u"Bolt"_s, u"Cogs"_s})
            TableSql::addPartner(folder.path(), name,
                                 QString::fromUtf8(name.toLower().toUtf8() + ".localhost:" + port
                                                   + "/" + name.toLower().toUtf8()),
                                 u"Me Example"_s,
                                 u"<a href=\"http://me.localhost/\">Me Example</a>"_s);
    }

    QString page(const char* path) const
    {
        return u"http://localhost:%1%2"_s.arg(QString::fromUtf8(port), QString::fromLatin1(path));
    }

    CliRun import(const QByteArray& csv, const QStringList& options = {})
    {
        folder.writeFile(u"pages.csv"_s, csv);
        return CliRun::in(folder.path(),
                          QStringList{u"import"_s} + options
                                  + QStringList{folder.filePath(u"pages.csv"_s)});
    }

    // Each partner's my_link, or "-" for a partner with no balance at all.
    QStringList myLinks()
    {
        const CliRun run = CliRun::in(folder.path(), {u"check"_s, u"--format"_s, u"json"_s});
        QStringList said;
        for (const QJsonObject& line : run.jsonLines())
            said.append(line.contains(u"my_link"_s) ? line[u"my_link"_s].toString() : u"-"_s);
        return said;
    }

    int requestsFor(const QByteArray& path) const
    {
        const QList<QByteArray> requests = server.requests();
        return int(std::count_if(requests.begin(), requests.end(), [&](const QByteArray& request) {
            return request.startsWith("GET " + path + " ");
        }));
    }

    TestFolder folder;
    LoopbackHttpServer server;
    QByteArray port;
};
} // namespace

TEST_F(PartnerMyPage, IsImportedReadOnceARunAndGivesOnlyItsPartnersBalance)
{
    const QByteArray file = "Name,MyPage\r\nAcme," + page("/acme-links").toUtf8() + "\r\nBolt,"
            + page("/acme-links").toUtf8() + "\r\n";
    const CliRun dry = import(file, {u"--update"_s, u"--dry-run"_s});
    EXPECT_TRUE(dry.out.contains("change: Acme: MyPage")) << dry.out.toStdString();
    const CliRun imported = import(file, {u"--update"_s});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();

    // Acme's page links to Acme, not to Bolt; Cogs names no page and there are no others.
    EXPECT_EQ(myLinks(), (QStringList{u"followed"_s, u"none"_s, u"-"_s}));
    EXPECT_EQ(requestsFor("/acme-links"), 1);

    // With a page of the settings that links to nobody, every partner gets a balance, and Acme
    // keeps its own page's link.
    folder.writeFile(u"quorvane.ini"_s,
                     "[mine]\npages\\1\\url=" + page("/empty-links").toUtf8()
                             + "\npages\\size=1\n");
    EXPECT_EQ(myLinks(), (QStringList{u"followed"_s, u"none"_s, u"none"_s}));
    EXPECT_EQ(requestsFor("/acme-links"), 2);
    EXPECT_EQ(requestsFor("/empty-links"), 1);

    // A page of mine that cannot be read leaves its partner unknown, not "none".
    server.serve("/acme-links", LoopbackHttpServer::status("404 Not Found"));
    const QStringList unreadable = myLinks();
    EXPECT_EQ(unreadable.value(0), u"unknown"_s);
    EXPECT_EQ(unreadable.value(2), u"none"_s);
}

TEST_F(PartnerMyPage, SurvivesRenamesMaintenanceAndTheCsvRoundTrip)
{
    ASSERT_EQ(
            import("Name,MyPage\r\nAcme," + page("/acme-links").toUtf8() + "\r\n", {u"--update"_s})
                    .exitCode,
            0);
    // Another program renames the partner through the ten fields alone, and adds one.
    TableSql::exec(folder.path(), u"UPDATE Pellora SET Name = 'Acme Ltd' WHERE Name = 'Acme'"_s);
    TableSql::exec(folder.path(),
                   u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES ('Dials', 'x.example', "
                   u"'x')"_s);
    TableSetup::maintain(folder.path());

    const CliRun exported = CliRun::in(folder.path(), {u"export"_s, u"-"_s});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QList<QByteArray> lines = exported.out.split('\n');
    EXPECT_TRUE(lines[0].trimmed().endsWith(",\"LastFound\",\"MyPage\"")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("\"Acme Ltd\",")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].trimmed().endsWith(",\"" + page("/acme-links").toUtf8() + "\""))
            << lines[1].toStdString();
    EXPECT_TRUE(lines[2].trimmed().endsWith(",\"\"")) << lines[2].toStdString();

    // Into a table of its own, the file gives the page back, and the same file again.
    TestFolder other;
    other.createTable();
    other.writeFile(u"all.csv"_s, exported.out);
    const CliRun again = CliRun::in(other.path(), {u"import"_s, other.filePath(u"all.csv"_s)});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(CliRun::in(other.path(), {u"export"_s, u"-"_s}).out, exported.out);

    // An empty cell takes the page away; a partner deleted takes its page along.
    ASSERT_EQ(import("Name,MyPage\r\nAcme Ltd,\r\n", {u"--update"_s}).exitCode, 0);
    EXPECT_FALSE(CliRun::in(folder.path(), {u"export"_s, u"-"_s}).out.contains("acme-links"));
    TableSql::exec(other.path(), u"DELETE FROM Pellora WHERE Name = 'Acme Ltd'"_s);
    EXPECT_TRUE(TableSql::column(other.path(), u"SELECT Page FROM PartnerMyPage"_s).isEmpty());
    // Without a page anywhere, the export has the ten columns it always had.
    const QByteArray header = CliRun::in(other.path(), {u"export"_s, u"-"_s}).out.split('\n')[0];
    EXPECT_FALSE(header.contains("MyPage")) << header.toStdString();
}

TEST_F(PartnerMyPage, AnAddressThatIsNotHttpRefusesTheFileNamingTheCell)
{
    const CliRun refused = import("Name,URL,ShortCheck,MyPage\r\nNew,new.example,n,"
                                  "ftp://me.localhost/links\r\n");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("line 2: column 4 (MyPage): 'ftp://me.localhost/links' is not "
                                     "an http or https address"))
            << refused.err.toStdString();
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora"_s).value(0).toInt(),
              3);
    // A second partner of one name gets its page under its own place among them.
    const CliRun twin = import("Name,URL,ShortCheck,MyPage\r\nAcme,acme2.example,a,"
                               + page("/acme-links").toUtf8() + "\r\n");
    ASSERT_EQ(twin.exitCode, 0) << twin.err.toStdString();
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Twin FROM PartnerMyPage"_s),
              QVariantList{1});
}
