#include "fixtures/LoopbackHttpServer.h"
#include "store/history/CheckHistory.h"
#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlButton.h"
#include "widgets/RecordNavigator.h"

#include <QApplication>
#include <QDate>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
const QByteArray kFoundPage = "<html><body><p>Acme widgets, partner of "
                              "<a href=\"http://me.localhost/\">Me</a></p></body></html>";
const QByteArray kMissingPage = "<html><body><p>Nothing about widgets here</p></body></html>";

class HistoryWindow : public FormFixture
{
protected:
    void checkAll()
    {
        QTest::mouseClick(child<HtmlButton>(u"HTMLButton18"_s), Qt::LeftButton);
        QV_TRY_COMPARE(child<QLabel>(u"Label14"_s)->text(), u"Done"_s, 30000);
        QV_TRY_VERIFY(!form->isRunPending(), 10000);
    }
    // What the list shows when the mouse rests on a row: Qt asks with a tooltip event.
    QString hoverTip(int row)
    {
        QToolTip::hideText();
        QWidget* viewport = list()->viewport();
        const QPoint at = list()->visualItemRect(list()->item(row)).center();
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // The status of each kept check of the name, oldest first, counted ones included.
    QVariantList historyOf(const QString& name)
    {
        QVariantList statuses;
        CheckHistory(folder.path(), CheckHistory::Mode::Read)
                .visit(name, {}, [&](const HistoryEntry& entry) {
                    statuses.append(Status::toInt(entry.status));
                    return true;
                });
        return statuses;
    }

    LoopbackHttpServer server;
};
} // namespace

TEST_F(HistoryWindow, EveryRunIsKeptAndTheRowTooltipSaysSinceWhenTheLinkIsMissing)
{
    server.serve("/a", LoopbackHttpServer::page(kFoundPage));
    server.serve("/b", LoopbackHttpServer::status("404 Not Found"));
    TableSql::addPartner(folder.path(), u"a partner"_s,
                         QString::fromUtf8(server.partnerField("/a")), u"Acme widgets"_s,
                         u"<a href=\"http://me.localhost/\">Me</a>"_s);
    TableSql::addPartner(folder.path(), u"b partner"_s,
                         QString::fromUtf8(server.partnerField("/b")), u"Acme"_s);
    start();
    // Never checked: no history line, and no tooltip at all.
    EXPECT_EQ(hoverTip(0), QString());

    checkAll();
    server.serve("/a", LoopbackHttpServer::page(kMissingPage));
    checkAll();

    EXPECT_EQ(historyOf(u"a partner"_s), QVariantList({2, 1}));
    EXPECT_EQ(historyOf(u"b partner"_s), QVariantList({6, 6}));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The verdict's own lines stay (the link and what changed in it); the history's joins them.
    EXPECT_EQ(hoverTip(0),
              u"<html>Link: none to me.localhost<br>Changed: link gone<br>Found on 1 of the last 2 "
              u"checks that could read the page; missing since "_s
                      + today + u"; found at 50 % of its checks in 90 days; lost 1 time(s)"_s);
    // A page that could not be checked says neither found nor missing.
    EXPECT_EQ(hoverTip(1), u"HTTP 404 Not Found\nNone of the last 2 checks could read the page"_s);
    const QVariantList link = TableSql::column(
            folder.path(), u"SELECT Link FROM PartnerHistory WHERE Name = 'a partner'"_s);
    ASSERT_EQ(link.size(), 2);
    EXPECT_TRUE(link.at(0).toString().contains(u"\"followed\":true"_s))
            << link.at(0).toString().toStdString();
}

TEST_F(HistoryWindow, ARenameTypedInTheEditorCarriesTheHistoryAndADeleteKeepsIt)
{
    server.serve("/a", LoopbackHttpServer::page(kFoundPage));
    for (const QString& name : {u"alpha"_s, u"bravo"_s})
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(server.partnerField("/a")),
                             u"Acme widgets"_s);
    start();
    checkAll();

    clickRow(0);
    typeInto(u"DBEdit1"_s, u"charlie"_s);
    QTest::mouseClick(child<RecordNavigator>(u"DBAdvNavigator1"_s)->button(RecordNavigator::Post),
                      Qt::LeftButton);
    ASSERT_EQ(rows(), QStringList({u"bravo"_s, u"charlie"_s}));
    EXPECT_EQ(historyOf(u"charlie"_s), QVariantList({7}));
    EXPECT_TRUE(historyOf(u"alpha"_s).isEmpty());
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(hoverTip(1),
              u"Found on 1 of the last 1 checks that could read the page; found since "_s + today
                      + u"; found at 100 % of its checks in 90 days; lost 0 time(s)"_s);

    clickRow(0);
    answer = QMessageBox::Ok;
    QTest::mouseClick(child<RecordNavigator>(u"DBAdvNavigator1"_s)->button(RecordNavigator::Delete),
                      Qt::LeftButton);
    ASSERT_EQ(rows(), QStringList({u"charlie"_s}));
    EXPECT_EQ(historyOf(u"bravo"_s), QVariantList({7}));
}

// A history that cannot be written does not pass unnoticed: once the run is over, a box says so
// and why, while the lights and LastFound dates the run saved stay.
TEST_F(HistoryWindow, AHistoryThatCannotBeKeptIsSaidInABoxAfterTheRun)
{
    server.serve("/a", LoopbackHttpServer::page(kFoundPage));
    TableSql::addPartner(folder.path(), u"a partner"_s,
                         QString::fromUtf8(server.partnerField("/a")), u"Acme widgets"_s);
    start();
    checkAll();
    ASSERT_TRUE(shown.isEmpty());
    TableSql::exec(folder.path(),
                   u"CREATE TRIGGER refuse BEFORE INSERT ON PartnerHistory "
                   u"BEGIN SELECT RAISE(ABORT, 'history refused'); END"_s);
    TableSql::exec(folder.path(),
                   u"CREATE TRIGGER refuseCount BEFORE UPDATE ON PartnerHistory "
                   u"BEGIN SELECT RAISE(ABORT, 'history refused'); END"_s);

    checkAll();

    QV_TRY_COMPARE(shown.size(), 1, 5000);
    EXPECT_EQ(shown.first().text, u"The check history of this run was not kept: history refused"_s);
    EXPECT_EQ(shown.first().icon, QMessageBox::Warning);
    EXPECT_EQ(historyOf(u"a partner"_s), QVariantList({7}));
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT LastFound FROM Pellora"_s).value(0),
              QVariant(QDate::currentDate().toString(Qt::ISODate)));
}

// A minimum text that is an address, with Crunch ticked, is said once after the run, naming the
// partners: it is found only where the page shows it as text.
TEST_F(HistoryWindow, MinimumTextsThatAreAddressesAreSaidOnceAfterTheRun)
{
    server.serve("/a",
                 LoopbackHttpServer::page(
                         "<p><a href=\"http://www.bluewidgets.localhost/\">Blue</a></p>"));
    for (const QString& name : {u"alpha"_s, u"bravo"_s})
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(server.partnerField("/a")),
                             u"www.bluewidgets.localhost"_s);
    TableSql::addPartner(folder.path(), u"charlie"_s, QString::fromUtf8(server.partnerField("/a")),
                         u"Blue"_s);
    start();

    checkAll();

    QV_TRY_COMPARE(shown.size(), 1, 5000);
    EXPECT_TRUE(shown.first().text.startsWith(u"The minimum text of alpha, bravo is an address."_s))
            << shown.first().text.toStdString();
    EXPECT_EQ(shown.first().icon, QMessageBox::Warning);
}

// The row's tooltip tells how the found link stands against the agreed one, and the partner's
// record over the last 90 days.
TEST_F(HistoryWindow, TheTooltipSaysHowTheLinkDiffersFromTheAgreedOneAndThePartnersRecord)
{
    server.serve("/a",
                 LoopbackHttpServer::page(
                         "<html><body>Acme widgets <a href=\"http://me.localhost/\">Other "
                         "words</a></body></html>"));
    TableSql::addPartner(folder.path(), u"alpha"_s, QString::fromUtf8(server.partnerField("/a")),
                         u"Acme widgets"_s, u"<a href=\"http://me.localhost/\">Me Example</a>"_s);
    start();

    checkAll();

    const QString tip = hoverTip(0);
    EXPECT_TRUE(tip.contains(u"Not as agreed: wrong anchor"_s)) << tip.toStdString();
    EXPECT_TRUE(tip.contains(u"found at 100 % of its checks in 90 days; lost 0 time(s)"_s))
            << tip.toStdString();
}
