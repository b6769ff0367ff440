/*
 * Drives the main window's search for a partner's moved link and its mail asking for a link, using
 * a local web server and a fake mail program. SetUp prepares the settings, the site and one
 * partner, Acme, before a test calls start(). Tests set the answer to a question before triggering
 * it, then wait for the box to appear in shown. Since searches and mail go on after the key or
 * click returns, outcomes are polled with time limits. Saved results are read with SQL from the
 * test folder, independently of what the form displays.
 */
#include "checker/find/FindSites.h"
#include "fixtures/FakeMailProgram.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/history/CheckHistory.h"
#include "support/FormFixture.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlButton.h"

#include <QApplication>
#include <QDate>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QToolTip>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

class FindWindow : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        folder.writeFile(u"quorvane.ini"_s, "[find]\npause=0.01\n");
        FindSites::serveMovedLinkSite(partner);
        // Kept exactly as stored in the row, so tests can compare it with both the table and the
        // question's text.
        oldUrl = QString::fromUtf8(partner.partnerField("/links.html"));
        TableSql::addPartner(folder.path(), u"Acme"_s, oldUrl, u"Acme Widgets"_s,
                             u"<a href=\"http://www.my.localhost/\">My Example</a>"_s);
    }
    // Queries the table on each call, so it can be polled until the window has saved. With no
    // matching row it gives an empty string.
    QString url() const
    {
        return TableSql::column(folder.path(), u"SELECT URL FROM Pellora WHERE Name = 'Acme'"_s)
                .value(0)
                .toString();
    }
    // Right-clicks the row and clicks the menu's action, as a user does.
    void chooseFromMenu(int row, const QString& actionName)
    {
        // Through the window, as the window system delivers it: a right press there is what
        // makes the context menu event.
        QWidget* viewport = list()->viewport();
        // The item's rectangle is in viewport coordinates, but the click goes to the window, so
        // the point has to be mapped first.
        const QPoint at
                = viewport->mapTo(form.get(), list()->visualItemRect(list()->item(row)).center());
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, at);
        auto* menu = form->findChild<QMenu*>(u"PartnerRowMenu"_s);
        ASSERT_NE(menu, nullptr);
        // The menu must be on screen before its action is clicked, because the click is aimed at
        // the place the action takes in the laid-out menu.
        QV_TRY_VERIFY(menu->isVisible(), 5000);
        auto* action = menu->findChild<QAction*>(actionName);
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // What the list shows when the mouse rests on a row: Qt asks with a tooltip event.
    QString hoverTip(int row)
    {
        QToolTip::hideText();
        QWidget* viewport = list()->viewport();
        const QPoint at = list()->visualItemRect(list()->item(row)).center();
        // A help event carries the position twice, local to the viewport and global. sendEvent
        // delivers it before returning, so the tip can be read straight away; an empty result
        // means none is visible.
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    LoopbackHttpServer partner;
    QString oldUrl;
};

TEST_F(FindWindow, TheRowMenuFindsTheMovedPageAndTheAnswerMovesTheUrl)
{
    answer = QMessageBox::Yes;
    start();
    clickRow(0);
    chooseFromMenu(0, u"FindLinkAction"_s);
    QV_TRY_COMPARE(shown.size(), 1, 30000);
    // The question shows the full address of the page, while the table stores the form
    // partnerField returns, so the two are built separately.
    const QString newAddress = QString::fromUtf8(FindSites::base(partner) + "/partners/2.html");
    EXPECT_EQ(shown.at(0).text,
              u"Your link is on %1.\n\nPut this address into the URL of Acme, instead of %2?"_s.arg(
                      newAddress, oldUrl));
    EXPECT_EQ(shown.at(0).buttons, QMessageBox::Yes | QMessageBox::No);
    const QString newUrl = QString::fromUtf8(partner.partnerField("/partners/2.html"));
    // The box is recorded before the answer has taken effect, so the saved URL has to be waited
    // for.
    QV_TRY_COMPARE(url(), newUrl, 5000);
    // The record editor shows the new address, and the window is unlocked again.
    EXPECT_TRUE(list()->isEnabled());
    EXPECT_FALSE(child<QProgressBar>(u"ProgressBar1"_s)->isVisible());
    // Joining both columns lets one comparison check the old and the new address, and the
    // one-element list also shows that the move was logged once.
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT old_value || ' ' || new_value FROM "
                               u"PartnerEvent WHERE kind = 'moved'"_s),
              QVariantList{oldUrl + u' ' + newUrl});
    // The search must leave this path alone.
    EXPECT_FALSE(FindSites::paths(partner).contains("/private/links.html"));
}

TEST_F(FindWindow, NoKeepsTheUrl)
{
    answer = QMessageBox::No;
    start();
    clickRow(0);
    // The keyboard shortcut starts the search here instead of the row menu.
    QTest::keyClick(list(), Qt::Key_F, Qt::ControlModifier);
    QV_TRY_COMPARE(shown.size(), 1, 30000);
    EXPECT_EQ(url(), oldUrl);
}

TEST_F(FindWindow, AbortStopsTheSearchAndSaysSo)
{
    // robots.txt answers only once the test lets it, so the search is surely under way.
    auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    partner.serve("/robots.txt", LoopbackHttpServer::gated("User-agent: *\nAllow: /\n", gate));
    start();
    clickRow(0);
    QTest::keyClick(list(), Qt::Key_F, Qt::ControlModifier);
    auto* abort = child<HtmlButton>(u"HTMLButton4"_s);
    // The one request is for robots.txt, whose answer is held back, so the checks below see the
    // window in the middle of a search.
    QV_TRY_VERIFY(partner.requestCount() == 1, 10000);
    EXPECT_TRUE(child<QProgressBar>(u"ProgressBar1"_s)->isVisible());
    EXPECT_FALSE(list()->isEnabled());
    EXPECT_TRUE(abort->isEnabled());
    QTest::mouseClick(abort, Qt::LeftButton);
    // Opened only after Abort is clicked. The other way round, the search could move on to further
    // pages before the click, and the request count below would no longer be 1.
    gate->open();
    QV_TRY_COMPARE(shown.size(), 1, 30000);
    EXPECT_TRUE(shown.at(0).text.startsWith(u"No page on the site of Acme carries your link: "
                                            u"stopped on request"_s))
            << shown.at(0).text.toStdString();
    EXPECT_EQ(partner.requestCount(), 1);
    EXPECT_TRUE(list()->isEnabled());
    EXPECT_FALSE(abort->isEnabled());
    EXPECT_EQ(url(), oldUrl);
}

// From the keyboard: Ctrl+F says "Searching" where a run says "Running", the focus waits on
// Abort, whose Space stops the search, and then comes back to the list with the status as before.
TEST_F(FindWindow, ASearchSaysSoAndTheKeyboardStaysOnAbortThenOnTheList)
{
    auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    partner.serve("/robots.txt", LoopbackHttpServer::gated("User-agent: *\nAllow: /\n", gate));
    start();
    auto* status = child<QLabel>(u"Label14"_s);
    // Taken before the search starts, to compare with the status once it has ended.
    const QString before = status->text();
    clickRow(0);
    QTest::keyClick(list(), Qt::Key_F, Qt::ControlModifier);
    QV_TRY_VERIFY(partner.requestCount() == 1, 10000);
    EXPECT_EQ(status->text(), u"Searching"_s);
    auto* abort = child<HtmlButton>(u"HTMLButton4"_s);
    // Focus must already be on Abort without the test moving it, or Space would not reach the
    // button for a keyboard user.
    ASSERT_EQ(QApplication::focusWidget(), abort);
    QTest::keyClick(abort, Qt::Key_Space);
    gate->open();
    QV_TRY_COMPARE(shown.size(), 1, 30000);
    EXPECT_EQ(status->text(), before);
    EXPECT_EQ(QApplication::focusWidget(), list());
}

TEST_F(FindWindow, CtrlMOpensTheMailAndKeepsTheRequest)
{
    // Acme is the only row, so no WHERE is needed. The ë checks that a name outside ASCII reaches
    // the mail unchanged.
    TableSql::exec(folder.path(),
                   u"UPDATE Pellora SET ContactName = 'Zoë', Contactemail = 'zoe@example.com'"_s);
    const FakeMailProgram xdgEmail(folder, u"xdg-email"_s, false);
    start();
    clickRow(0);
    QTest::keyClick(list(), Qt::Key_M, Qt::ControlModifier);
    QV_TRY_VERIFY(xdgEmail.called(), 10000);
    const QStringList arguments = xdgEmail.arguments();
    // Fatal, because the lines below index into the list: the body is argument 4 and the address
    // argument 5.
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_EQ(arguments.at(5), u"zoe@example.com"_s);
    EXPECT_TRUE(arguments.at(4).startsWith(u"Dear Zoë,"_s)) << arguments.at(4).toStdString();
    EXPECT_TRUE(shown.isEmpty());
    // Polled, since the request may be saved only after the mail program has been called.
    QV_TRY_COMPARE(TableSql::column(folder.path(),
                                    u"SELECT new_value FROM PartnerEvent WHERE kind = 'asked'"_s),
                   QVariantList{u"zoe@example.com"_s}, 5000);
    // The row's tooltip says so.
    EXPECT_EQ(hoverTip(0),
              u"asked on %1, no link for 0 days since"_s.arg(
                      QDate::currentDate().toString(Qt::ISODate)));
}

// A link the last check found is asked for only when the user says so, and the mail then says
// nothing of since when it is missing.
TEST_F(FindWindow, CtrlMForAPartnerFoundAtItsLastCheckAsksFirst)
{
    TableSql::exec(folder.path(),
                   u"UPDATE Pellora SET ContactName = 'Zoë', Contactemail = 'zoe@example.com'"_s);
    // Records a check that found the link just now. The temporary history is destroyed at the end
    // of this statement, before the window starts.
    CheckHistory(folder.path(), CheckHistory::Mode::Write)
            .record({HistoryEntry{u"Acme"_s,
                                  QDateTime::currentDateTimeUtc(),
                                  StatusCode::BothFound,
                                  true,
                                  {},
                                  {}}});
    const FakeMailProgram xdgEmail(folder, u"xdg-email"_s, false);
    start();
    clickRow(0);

    answer = QMessageBox::No;
    QTest::keyClick(list(), Qt::Key_M, Qt::ControlModifier);
    QV_TRY_COMPARE(shown.size(), qsizetype(1), 5000);
    // Only the start is compared, because the date of the check follows.
    EXPECT_TRUE(shown.first().text.startsWith(u"'Acme' carried the link at its last check, on "_s))
            << shown.first().text.toStdString();
    EXPECT_EQ(shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
    // Answering No must leave the mail program uncalled; the same key with Yes then calls it.
    EXPECT_FALSE(xdgEmail.called());

    answer = QMessageBox::Yes;
    QTest::keyClick(list(), Qt::Key_M, Qt::ControlModifier);
    QV_TRY_VERIFY(xdgEmail.called(), 10000);
    const QStringList arguments = xdgEmail.arguments();
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_FALSE(arguments.at(4).contains(u"missing since"_s)) << arguments.at(4).toStdString();
    // The address is followed directly by "Perhaps", which shows that no words about a date stand
    // between them.
    EXPECT_TRUE(arguments.at(4).contains(u"no longer carried the link to my site "
                                         u"http://www.my.localhost/. Perhaps"_s))
            << arguments.at(4).toStdString();
}

} // namespace
