#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "notify/NotificationRecorder.h"
#include "notify/PrivateSessionBus.h"
#include "store/history/PartnerEvents.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"
#include "text/Today.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

// The agreements through the tool's runs on a fixed clock: the agreed link against the found
// one, an agreement's end coming near and passing, and a request left unanswered, told on the
// check's output and once on the desktop.
namespace {
const QByteArray kAgreedLink = "<a href=\"http://me.localhost/\">Me Example</a>";
const QByteArray kFoundPage = "<html><body>Partner of " + kAgreedLink + "</body></html>";
const QByteArray kMissingPage = "<html><body>Nothing to see here, move along</body></html>";

QDateTime morningOf(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(9, 0), Qt::UTC);
}

class AgreementRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        for (const char* path : {"/acme", "/bolt", "/cogs"})
            server.serve(path, LoopbackHttpServer::page(kFoundPage));
        server.serve("/cogs", LoopbackHttpServer::page(kMissingPage));
        for (const char* name : {"Acme", "Bolt", "Cogs"})
            TableSql::addPartner(
                    folder.path(), QString::fromLatin1(name),
                    QString::fromUtf8(server.partnerField("/" + QByteArray(name).toLower())),
                    u"Me Example"_s, QString::fromUtf8(kAgreedLink));
        folder.writeFile(u"quorvane.ini"_s, "[agreement]\nanswer_days=7\n");
    }

    void TearDown() override { Today::fixAt({}); }

    QList<QJsonObject> checkOn(const QDateTime& moment, const QStringList& options = {})
    {
        Today::fixAt(moment);
        last = CliRun::in(folder.path(),
                          QStringList{u"check"_s, u"--format"_s, u"json"_s} + options);
        return last.jsonLines();
    }

    void askCogsOn(const QDateTime& moment)
    {
        SqlConnection connection(TableFile::existingPath(folder.path()));
        PartnerEvents(connection)
                .record({{u"Cogs"_s, 0},
                         moment,
                         PartnerEvents::Kind::Asked,
                         {},
                         u"owner@cogs.example"_s});
    }

    TestFolder folder;
    LoopbackHttpServer server;
    CliRun last;
};
} // namespace

TEST_F(AgreementRun, AnEndingAgreementIsToldSevenDaysBeforeAndAfterItsEndAMissingLinkIsNoLoss)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.isServing()) << recorder.error().toStdString();

    folder.writeFile(u"ends.csv"_s, "Name,AgreedUntil\r\nAcme,2031-06-20\r\n");
    const CliRun imported = CliRun::in(
            folder.path(), {u"import"_s, u"--update"_s, folder.filePath(u"ends.csv"_s)});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    const QByteArray exported = CliRun::in(folder.path(), {u"export"_s, u"-"_s}).out;
    EXPECT_TRUE(exported.contains(",\"AgreedUntil\"\r\n")) << exported.toStdString();
    EXPECT_TRUE(exported.contains(",\"2031-06-20\"\r\n\"Bolt\",")) << exported.toStdString();

    // Eight days before the end: nothing to say yet, and the link is as agreed.
    QList<QJsonObject> first = checkOn(morningOf(2031, 6, 12), {u"--notify"_s});
    ASSERT_EQ(first.size(), 3) << last.err.toStdString();
    EXPECT_FALSE(first[0].contains(u"agreement_term"_s));
    EXPECT_EQ(first[0][u"agreement"_s].toObject()[u"anchor"_s].toObject()[u"state"_s],
              u"as_agreed"_s);
    askCogsOn(morningOf(2031, 6, 12).addSecs(3600));

    // Seven days before: said on the check and told once on the desktop.
    const QList<QJsonObject> second = checkOn(morningOf(2031, 6, 13), {u"--notify"_s});
    ASSERT_EQ(second.size(), 3) << last.err.toStdString();
    EXPECT_EQ(second[0][u"agreement_term"_s], u"agreement ends on 2031-06-20, in 7 days"_s);
    EXPECT_EQ(second[0][u"agreement_ended"_s], false);
    EXPECT_FALSE(second[2].contains(u"unanswered"_s)) << "Cogs's answer is not due yet";
    ASSERT_TRUE(recorder.waitForNotifications(1, 30000));
    EXPECT_EQ(recorder.notifications().at(0).summary, u"Agreement: Acme"_s);
    EXPECT_EQ(recorder.notifications().at(0).body,
              u"Acme: agreement ends on 2031-06-20, in 7 days"_s);

    // The day after the end, Acme and Bolt drop the link: only Bolt's is a loss, and Cogs has
    // not answered in the 7 days the settings give.
    server.serve("/acme", LoopbackHttpServer::page(kMissingPage));
    server.serve("/bolt", LoopbackHttpServer::page(kMissingPage));
    const QList<QJsonObject> third = checkOn(morningOf(2031, 6, 21), {u"--notify"_s});
    ASSERT_EQ(third.size(), 3) << last.err.toStdString();
    EXPECT_EQ(third[0][u"agreement_term"_s], u"agreement ended on 2031-06-20"_s);
    EXPECT_EQ(third[0][u"agreement_ended"_s], true);
    EXPECT_EQ(third[2][u"unanswered"_s], u"no answer since 2031-06-12 to your request"_s);
    ASSERT_TRUE(recorder.waitForNotifications(2, 30000));
    const RecordedNotification ended = recorder.notifications().at(1);
    EXPECT_EQ(ended.summary, u"Link lost: Bolt"_s);
    EXPECT_EQ(ended.body,
              u"Bolt\nAcme: agreement ended on 2031-06-20\n"
              u"Cogs: no answer since 2031-06-12 to your request"_s);

    // The report says the same, with the partners' records; Acme's missing link is no loss.
    Today::fixAt(morningOf(2031, 6, 21));
    const CliRun report
            = CliRun::in(folder.path(), {u"report"_s, folder.filePath(u"report.html"_s)});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    const QByteArray page = folder.readFile(u"report.html"_s);
    EXPECT_TRUE(page.contains("<li>Acme: agreement ended on 2031-06-20</li>"));
    EXPECT_TRUE(page.contains("<li>Cogs: no answer since 2031-06-12 to your request</li>"));
    EXPECT_TRUE(page.contains("<tr class=\"partner newly-lost\" data-name=\"Bolt\""));
    EXPECT_FALSE(page.contains("<tr class=\"partner newly-lost\" data-name=\"Acme\""));
    EXPECT_TRUE(page.contains("data-share=\"67\"")) << "Acme: found at 2 of its 3 checks";

    // Nothing new the next day: nothing sent; then Acme alone is no loss to the exit status.
    checkOn(morningOf(2031, 6, 22), {u"--notify"_s});
    checkOn(morningOf(2031, 6, 23), {u"--name"_s, u"Acme"_s});
    EXPECT_EQ(last.exitCode, 0) << last.out.toStdString();
    server.serve("/bolt", LoopbackHttpServer::page(kFoundPage));
    checkOn(morningOf(2031, 6, 24));
    server.serve("/bolt", LoopbackHttpServer::page(kMissingPage));
    checkOn(morningOf(2031, 6, 25), {u"--notify"_s});
    ASSERT_TRUE(recorder.waitForNotifications(3, 30000));
    EXPECT_EQ(recorder.notifications().size(), 3);
    EXPECT_EQ(recorder.notifications().at(2).body, u"Bolt"_s);
}

TEST_F(AgreementRun, TheCheckSaysHowTheFoundLinkDiffersFromTheAgreedOne)
{
    server.serve("/acme",
                 LoopbackHttpServer::page("<html><body>Partner of <a rel=\"sponsored\" "
                                          "href=\"http://www.me.localhost/\">Me</a>"
                                          "</body></html>"));
    Today::fixAt(morningOf(2031, 6, 12));
    const CliRun text = CliRun::in(folder.path(), {u"check"_s, u"--name"_s, u"Acme"_s});
    EXPECT_TRUE(text.out.contains(
            "\tlink: sponsored\tagreement: wrong target (www. added); wrong anchor\n"))
            << text.out.toStdString();
    const QList<QJsonObject> json = checkOn(morningOf(2031, 6, 12), {u"--name"_s, u"Acme"_s});
    ASSERT_EQ(json.size(), 1);
    const QJsonObject target = json[0][u"agreement"_s].toObject()[u"target"_s].toObject();
    EXPECT_EQ(target[u"state"_s], u"differs"_s);
    EXPECT_EQ(target[u"found"_s], u"http://www.me.localhost/"_s);
}

TEST_F(AgreementRun, ALinkThroughARedirectingAddressIsAWrongTarget)
{
    const QByteArray mySite = "http://me.localhost:" + QByteArray::number(server.port());
    server.serve("/widgets", LoopbackHttpServer::page("<html><body>Widgets</body></html>"));
    server.serve("/go", LoopbackHttpServer::redirect(mySite + "/widgets"));
    server.serve("/acme",
                 LoopbackHttpServer::page("<html><body>Partner of <a href=\"" + mySite
                                          + "/go\">Me Example</a></body></html>"));
    TableSql::exec(folder.path(),
                   u"UPDATE Pellora SET LongCheck = '<a href=\"%1/widgets\">Me Example</a>' "
                   u"WHERE Name = 'Acme'"_s.arg(QString::fromUtf8(mySite)));
    const QList<QJsonObject> json = checkOn(morningOf(2031, 6, 12), {u"--name"_s, u"Acme"_s});
    ASSERT_EQ(json.size(), 1) << last.err.toStdString();
    EXPECT_EQ(json[0][u"link"_s].toObject()[u"target_arrived"_s].toString(),
              QString::fromUtf8(mySite + "/widgets"));
    const QJsonObject target = json[0][u"agreement"_s].toObject()[u"target"_s].toObject();
    EXPECT_EQ(target[u"how"_s], u"wrong target (a redirecting address)"_s);
    EXPECT_EQ(target[u"found"_s], QString::fromUtf8(mySite + "/go"));
}
