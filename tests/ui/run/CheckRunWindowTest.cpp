#include "checker/run/JudgePool.h"
#include "checker/run/QVThreadUnit.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/table/PartnerTable.h"
#include "store/table/RunLock.h"
#include "store/table/TableFile.h"
#include "support/FormFixture.h"
#include "support/Immutable.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/Dialogs.h"
#include "widgets/HtmlButton.h"
#include "widgets/HtmlLabel.h"
#include "widgets/OBCheckBox.h"
#include "widgets/RecordNavigator.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <future>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
const QByteArray kLinkPage
        = "<html><body><p>Partner of <a href=\"http://me.localhost/\">Me   Example</a></p>"
          "<p>Acme widgets and more text</p></body></html>";

class CheckRunWindow : public FormFixture
{
protected:
    void addChecked(const QString& name, const QByteArray& path, const QString& shortCheck,
                    const QString& longCheck = {})
    {
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(server.partnerField(path)),
                             shortCheck, longCheck);
    }

    QLabel* status() const { return child<QLabel>(u"Label14"_s); }
    void click(const QString& button)
    {
        QTest::mouseClick(child<HtmlButton>(button), Qt::LeftButton);
    }
    void waitForDone()
    {
        QV_TRY_COMPARE(status()->text(), u"Done"_s, 30000);
        QV_TRY_VERIFY(!form->isRunPending(), 10000);
    }
    QList<int> images() const
    {
        QList<int> codes;
        for (int row = 0; row < list()->count(); ++row)
            codes.append(list()->imageIndex(row));
        return codes;
    }
    QVariant column(const QString& sql) { return TableSql::column(folder.path(), sql).value(0); }

    LoopbackHttpServer server;
};
} // namespace

TEST_F(CheckRunWindow, CheckAllGivesEachPartnerItsVerdictAndUnlocksTheWindow)
{
    server.serve("/found", LoopbackHttpServer::page(kLinkPage));
    server.serve("/missing", LoopbackHttpServer::page("<html>nothing to see here</html>"));
    server.serve("/gone", LoopbackHttpServer::status("404 Not Found"));
    server.serve("/short", LoopbackHttpServer::page("tiny"));
    addChecked(u"a found"_s, "/found", u"Acme Widgets"_s,
               u"<a href=\"http://me.localhost/\">Me Example</a>"_s);
    addChecked(u"b missing"_s, "/missing", u"Acme"_s, u"<a href=\"x\">y</a>"_s);
    addChecked(u"c gone"_s, "/gone", u"Acme"_s);
    addChecked(u"d short"_s, "/short", u"Acme"_s);
    addChecked(u"e only short"_s, "/found", u"partner of"_s);
    TableSql::addPartner(folder.path(), u"f refused"_s, u"localhost:1/x"_s, u"Acme"_s);
    TableSql::exec(folder.path(),
                   u"UPDATE Pellora SET Added = '2020-01-01', LastFound = '2020-02-02'"_s);
    start();
    clickRow(3);
    ASSERT_TRUE(footer()->text().contains(u">d short</a>"_s));

    click(u"HTMLButton18"_s);
    EXPECT_FALSE(child<HtmlButton>(u"HTMLButton18"_s)->isEnabled());
    waitForDone();

    EXPECT_EQ(images(), QList<int>({2, 1, 6, 5, 7, 6}));
    EXPECT_EQ(list()->item(2)->toolTip(), u"HTTP 404 Not Found"_s);
    EXPECT_EQ(list()->item(3)->toolTip(), u"page shorter than 10 characters"_s);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(currentName(), u"a found"_s);
    // The link under the list belongs to the selected partner, not to the last one checked.
    EXPECT_TRUE(footer()->text().contains(u">a found</a>"_s)) << footer()->text().toStdString();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT LastFound FROM Pellora ORDER BY Name"_s),
              QVariantList({today, u"2020-02-02"_s, u"2020-02-02"_s, u"2020-02-02"_s, today,
                            u"2020-02-02"_s}));
    EXPECT_EQ(column(u"SELECT COUNT(*) FROM Pellora WHERE Added = '2020-01-01'"_s).toInt(), 6);
    for (const QString& button :
         {u"HTMLButton18"_s, u"HTMLButton2"_s, u"HTMLButton1"_s, u"HTMLButton3"_s})
        EXPECT_TRUE(child<HtmlButton>(button)->isEnabled()) << button.toStdString();
    EXPECT_FALSE(child<HtmlButton>(u"HTMLButton4"_s)->isEnabled());
    EXPECT_TRUE(list()->isEnabled());
    EXPECT_TRUE(child<TOBCheckBox>(u"OBCheckBox1"_s)->isEnabled());
    EXPECT_TRUE(child<RecordNavigator>(u"DBAdvNavigator1"_s)->isEnabled());
    EXPECT_FALSE(form->isRunActive());
    EXPECT_FALSE(form->isListFrozen());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(rows().size(), 6); // the run's posts did not refill the list
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(CheckRunWindow, RowTooltipsSayWhatTheLinkIsWorthAndShowThePageAsText)
{
    // My site is on loopback too, so that the pages the links point to answer.
    const QByteArray me = "me.localhost:" + QByteArray::number(server.port());
    const QString code = u"<a href=\"http://%1/\">Me Example</a>"_s.arg(QString::fromUtf8(me));
    const auto page = [&](const QByteArray& before, const QByteArray& after) {
        return LoopbackHttpServer::page(before + "http://" + me + after);
    };
    server.serve("/", LoopbackHttpServer::page("<p>My home page</p>"));
    server.serve("/old", LoopbackHttpServer::status("404 Not Found"));
    server.serve("/followed",
                 LoopbackHttpServer::page("<p>Acme <a href=\"http://www.ME.localhost:"
                                          + QByteArray::number(server.port())
                                          + "\">Me &lt;b&gt;Example</a></p>"));
    server.serve("/nofollow", page("<p>Acme <a rel=\"nofollow\" href=\"", "/\">Me</a></p>"));
    server.serve("/noindex",
                 page("<meta name=robots content=noindex><p>Acme <a href=\"", "/\">Me</a></p>"));
    server.serve("/none", LoopbackHttpServer::page("<p>Acme and no link at all</p>"));
    server.serve("/gone", LoopbackHttpServer::status("404 Not Found"));
    server.serve("/hidden",
                 page("<p>Acme <span style=\"display:none\"><a href=\"", "/\">Me</a></span></p>"));
    server.serve("/dead", page("<p>Acme <a href=\"", "/old#top\">Me</a></p>"));
    addChecked(u"a"_s, "/followed", u"Acme"_s, code);
    addChecked(u"b"_s, "/nofollow", u"Acme"_s, code);
    addChecked(u"c"_s, "/noindex", u"Acme"_s, code);
    addChecked(u"d"_s, "/none", u"Acme"_s, code);
    addChecked(u"e"_s, "/gone", u"Acme"_s, code);
    addChecked(u"f"_s, "/hidden", u"Acme"_s, code);
    addChecked(u"g"_s, "/dead", u"Acme"_s, code);
    start();
    click(u"HTMLButton18"_s);
    waitForDone();

    EXPECT_EQ(images(), QList<int>({4, 4, 4, 4, 6, 4, 4})); // the link report changes no status
    const auto tooltipText = [this](int row) {
        QTextDocument document;
        document.setHtml(list()->item(row)->toolTip());
        return document.toPlainText();
    };
    // Each link line is followed by how the link differs from the one the code agreed.
    EXPECT_EQ(tooltipText(0),
              u"Link: followed, anchor \"Me <b>Example\", link 1 of 1 outbound\n"
              u"Not as agreed: wrong target (www. added); wrong anchor"_s);
    EXPECT_EQ(tooltipText(1), u"Link: nofollow\nNot as agreed: wrong anchor; nofollow added"_s);
    EXPECT_EQ(tooltipText(2), u"Link: page is noindex\nNot as agreed: wrong anchor"_s);
    EXPECT_EQ(tooltipText(3), u"Link: none to me.localhost"_s);
    EXPECT_EQ(list()->item(4)->toolTip(), u"HTTP 404 Not Found"_s);
    EXPECT_EQ(tooltipText(5),
              u"Link: hidden (display:none on <span>)\nNot as agreed: wrong "
              u"anchor; link hidden (display:none on <span>)"_s);
    EXPECT_EQ(tooltipText(6),
              u"Link: target dead (HTTP 404 Not Found): http://%1/old\nNot as agreed: wrong target "
              u"(another page of the site); wrong anchor"_s.arg(QString::fromUtf8(me)));
    // The page's own markup never renders: the tooltip is escaped rich text.
    EXPECT_TRUE(list()->item(0)->toolTip().contains(u"&lt;b&gt;"_s));
}

TEST_F(CheckRunWindow, CrunchOffNeedsThePreferredCodeCharacterForCharacter)
{
    server.serve("/found", LoopbackHttpServer::page(kLinkPage));
    addChecked(u"a"_s, "/found", u"Acme Widgets"_s,
               u"<a href=\"http://me.localhost/\">Me Example</a>"_s);
    start();
    QTest::mouseClick(child<TOBCheckBox>(u"OBCheckBox1"_s), Qt::LeftButton, {}, QPoint(6, 8));
    ASSERT_FALSE(child<TOBCheckBox>(u"OBCheckBox1"_s)->isChecked());
    click(u"HTMLButton18"_s);
    waitForDone();
    EXPECT_EQ(images(), QList<int>({4})); // the link on the page has other blanks
}

TEST_F(CheckRunWindow, CheckSelectedResetsEveryRowAndJudgesOnlyTheSelectedPartner)
{
    server.serve("/found", LoopbackHttpServer::page(kLinkPage));
    addChecked(u"a"_s, "/found", u"Acme"_s);
    addChecked(u"b"_s, "/found", u"Acme"_s);
    addChecked(u"c"_s, "/found", u"Acme"_s);
    start();
    form->handOverStatus(0, StatusCode::BothFound);
    clickRow(1);
    click(u"HTMLButton2"_s);
    waitForDone();
    EXPECT_EQ(images(), QList<int>({0, 7, 0}));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(currentName(), u"b"_s);
    EXPECT_TRUE(child<HtmlButton>(u"HTMLButton2"_s)->isEnabled());
}

TEST_F(CheckRunWindow, AbortBeforeTheFirstPartnerFetchesNothing)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    addChecked(u"a"_s, "/p", u"Acme"_s);
    addChecked(u"b"_s, "/p", u"Acme"_s);
    start();
    clickRow(1);
    typeInto(u"DBEdit3"_s, u"pending"_s);
    // The pending-edit question comes before the first partner: abort while it is up.
    Dialogs::setResponderForTests([this](const Dialogs::Shown& box) {
        shown.append(box);
        QTest::mouseClick(child<HtmlButton>(u"HTMLButton4"_s), Qt::LeftButton);
        return QMessageBox::Cancel;
    });
    click(u"HTMLButton18"_s);
    waitForDone();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, u"Error"_s);
    EXPECT_EQ(shown.first().text,
              u"You are currently in Edit or Append mode.  Click \"OK\" to post and run, or "
              u"\"Cancel\" to cancel the change and run."_s);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(images(), QList<int>({0, 0}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_FALSE(form->isAbortRequested());
    EXPECT_EQ(column(u"SELECT COUNT(*) FROM Pellora WHERE ContactName = 'pending'"_s).toInt(), 0);
}

TEST_F(CheckRunWindow, AbortDuringAFetchLetsThatPartnerFinishAndStopsBeforeTheNext)
{
    server.serve("/fast", LoopbackHttpServer::page(kLinkPage));
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serve("/slow", LoopbackHttpServer::gated(kLinkPage, gate));
    addChecked(u"a"_s, "/slow", u"Acme"_s);
    addChecked(u"b"_s, "/fast", u"Acme"_s);
    addChecked(u"c"_s, "/fast", u"Acme"_s);
    start();
    click(u"HTMLButton18"_s);
    // The request for a's page shows the run is waiting on it: abort now.
    const auto slowRequested = [&] {
        for (const QByteArray& request : server.requests()) {
            if (request.startsWith("GET /slow "))
                return true;
        }
        return false;
    };
    QV_TRY_VERIFY(slowRequested(), 10000);
    click(u"HTMLButton4"_s);
    EXPECT_EQ(status()->text(), u"Running"_s);
    gate->open();
    waitForDone();
    // b's and c's pages may have been fetched ahead, but their verdicts are dropped.
    EXPECT_EQ(images(), QList<int>({7, 0, 0}));
    EXPECT_EQ(column(u"SELECT COUNT(*) FROM Pellora WHERE LastFound IS NOT NULL"_s).toInt(), 1);
}

// Abort drops every page queued for partners the run has not taken up: only the two transfers
// under way when it came (the host's two connections) are ever asked of the server.
TEST_F(CheckRunWindow, AbortDropsThePagesQueuedAheadAndAsksForNoOtherPage)
{
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serveByDefault(LoopbackHttpServer::gated(kLinkPage, gate));
    for (int n = 0; n < 12; ++n)
        addChecked(u"p"_s + QString::number(n).rightJustified(2, u'0'),
                   QByteArray("/page") + QByteArray::number(n), u"Acme"_s);
    start();
    click(u"HTMLButton18"_s);
    QV_TRY_COMPARE(server.pageRequestCount(), 2, 10000);
    click(u"HTMLButton4"_s);
    // The run's thread drops the pages ahead once it sees the abort, the second page under way
    // last: its connection closing shows the queue is gone.
    QV_TRY_VERIFY(server.connectionsClosedWhileHeld() >= 1, 30000);
    gate->open();
    waitForDone();
    // Whatever the server was still to be asked has reached it by now: the run has ended and
    // every connection is closed.
    QV_TRY_VERIFY(server.openConnectionCount() == 0, 30000);
    EXPECT_EQ(server.pageRequestCount(), 2);
    EXPECT_EQ(images().mid(2), QList<int>(10, 0));
}

// Many partners on one site with a preferred code: the first verdict waits for the site's
// robots.txt, which is asked for ahead of the site's pages queued behind the two under way, not
// after every one of them.
TEST_F(CheckRunWindow, ASitesRobotsTxtIsAskedForAheadOfItsQueuedPages)
{
    // The link leads to this server under its address, a host of its own beside the partners'
    // www.localhost: the run asks for the link's target right after it has put the site's
    // robots.txt in the queue, and the target's request can reach the server at once.
    const QByteArray target = server.url("/target");
    const QString code = u"<a href=\"%1\">Me Example</a>"_s.arg(QString::fromUtf8(target));
    const QByteArray page = "<html><body><p>Partner of <a href=\"" + target
            + "\">Me Example</a></p><p>Acme widgets and more text</p></body></html>";
    server.serve("/page00", LoopbackHttpServer::page(page));
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serveByDefault(LoopbackHttpServer::gated(page, gate));
    server.serve("/robots.txt", LoopbackHttpServer::page("User-agent: *\nAllow: /\n"));
    server.serve("/target", LoopbackHttpServer::page("<html><body>Me Example</body></html>"));
    for (int n = 0; n < 20; ++n) {
        const QByteArray number = QByteArray::number(n).rightJustified(2, '0');
        addChecked(u"p"_s + QString::fromLatin1(number), "/page" + number, u"Acme"_s, code);
    }
    start();
    click(u"HTMLButton18"_s);
    // The first page is answered and the next two are held: the site's two connections are busy
    // while the first verdict asks for robots.txt.
    QV_TRY_VERIFY(server.pageRequestCount() >= 3, 10000);
    // The first verdict has been judged and has asked for robots.txt once its link's target is
    // asked for.
    const auto targetAsked = [&] {
        for (const QByteArray& request : server.requests()) {
            if (request.startsWith("GET /target "))
                return true;
        }
        return false;
    };
    QV_TRY_VERIFY(targetAsked(), 30000);
    gate->open();
    waitForDone();
    // The requests of the partners' site, in the order they came: the target's is another
    // host's.
    QList<QByteArray> requests = server.requests();
    requests.removeIf([](const QByteArray& request) { return request.startsWith("GET /target "); });
    qsizetype robots = -1;
    for (qsizetype i = 0; i < requests.size() && robots < 0; ++i)
        if (requests.at(i).startsWith("GET /robots.txt "))
            robots = i;
    ASSERT_GE(robots, 0);
    // After the three pages of the start; the two held ones free both connections at once, so
    // the fourth page may reach the server first.
    EXPECT_LE(robots, 4) << "robots.txt was request " << robots << " of " << requests.size();
    EXPECT_FALSE(images().contains(0)); // every partner has its verdict
}

// Verdicts, the selected row and the record editor follow the run in steps: whenever verdicts
// are shown, the row and the editor show the partner under check.
TEST_F(CheckRunWindow, TheListAndTheEditorFollowThePartnerUnderCheck)
{
    server.serve("/fast", LoopbackHttpServer::page(kLinkPage));
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serve("/held", LoopbackHttpServer::gated(kLinkPage, gate));
    addChecked(u"a"_s, "/fast", u"Acme"_s);
    addChecked(u"b"_s, "/held", u"Acme"_s);
    addChecked(u"c"_s, "/fast", u"Acme"_s);
    start();
    click(u"HTMLButton18"_s);
    // a's verdict is shown while the run waits for b's page.
    QV_TRY_COMPARE(list()->imageIndex(0), 7, 10000);
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), u"b"_s);
    EXPECT_EQ(list()->imageIndex(1), 0);
    gate->open();
    waitForDone();
    EXPECT_EQ(images(), QList<int>({7, 7, 7}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), u"a"_s);
}

TEST_F(CheckRunWindow, PendingEditAnsweredOkIsPostedWithItsAddedStamp)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    addChecked(u"a"_s, "/p", u"Acme"_s);
    start();
    typeInto(u"DBEdit3"_s, u"kept"_s);
    answer = QMessageBox::Ok;
    click(u"HTMLButton18"_s);
    waitForDone();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(column(u"SELECT ContactName FROM Pellora"_s).toString(), u"kept"_s);
    EXPECT_EQ(column(u"SELECT Added FROM Pellora"_s).toString(),
              QDate::currentDate().toString(Qt::ISODate));
}

TEST_F(CheckRunWindow, EmptyTableEndsAtOnceWithDone)
{
    start();
    click(u"HTMLButton18"_s);
    waitForDone();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(child<HtmlButton>(u"HTMLButton18"_s)->isEnabled());
}

TEST_F(CheckRunWindow, WindowCannotBeClosedWhileARunIsActive)
{
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serveByDefault(LoopbackHttpServer::gated(kLinkPage, gate));
    addChecked(u"a"_s, "/p", u"Acme"_s);
    start();
    click(u"HTMLButton18"_s);
    QV_TRY_VERIFY(form->isRunActive(), 10000);
    auto* progress = child<QProgressBar>(u"ProgressBar1"_s);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->maximum(), 1);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(status()->text(), u"Running"_s);
    // The window system is told that the window offers no close button meanwhile.
    ASSERT_NE(form->windowHandle(), nullptr);
    EXPECT_FALSE(form->windowHandle()->flags() & Qt::WindowCloseButtonHint);
    QTest::keyClick(list(), Qt::Key_Escape);
    form->close();
    EXPECT_TRUE(form->isVisible());
    gate->open();
    waitForDone();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(form->windowHandle()->flags() & Qt::WindowCloseButtonHint);
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(CheckRunWindow, PartnersSharingANameAreEachCheckedOnce)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    addChecked(u"twin"_s, "/one", u"Acme"_s);
    addChecked(u"twin"_s, "/two", u"Acme"_s);
    addChecked(u"zulu"_s, "/three", u"Acme"_s);
    start();
    click(u"HTMLButton18"_s);
    waitForDone();
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(column(u"SELECT COUNT(*) FROM Pellora WHERE LastFound IS NOT NULL"_s).toInt(), 3);
}

// A judgement the test holds for as long as it likes: b's page is judged only once the test
// lets it, after a's judgement has ended.
class HeldJudgement
{
public:
    HeldJudgement()
    {
        QVThread::setJudgeForTests(
                [state = state_](const PartnerToCheck& partner, const FetchResult& page) {
                    PartnerVerdict verdict = CheckRun::judge(partner, page);
                    if (partner.name == u"a"_s) {
                        if (!state->aSignalled.exchange(true))
                            state->aJudged.set_value();
                    } else if (partner.name == u"b"_s) {
                        state->aJudgedSeen.wait();
                        state->bStarted = true;
                        // Bounded, so a failing test cannot hang the suite.
                        state->release.wait_for(60s);
                        state->bEnded = true;
                    }
                    return verdict;
                });
    }
    ~HeldJudgement()
    {
        releaseAndWait();
        QVThread::setJudgeForTests({});
    }
    bool started() const { return state_->bStarted; }
    bool ended() const { return state_->bEnded; }
    void releaseAndWait()
    {
        if (!released_)
            state_->releasePromise.set_value();
        released_ = true;
        JudgePool::waitForLeftJudgements();
    }

private:
    struct State {
        std::promise<void> aJudged;
        std::shared_future<void> aJudgedSeen = aJudged.get_future().share();
        std::promise<void> releasePromise;
        std::shared_future<void> release = releasePromise.get_future().share();
        std::atomic<bool> aSignalled = false;
        std::atomic<bool> bStarted = false;
        std::atomic<bool> bEnded = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool released_ = false;
};

// Abort acts while a page is still being judged: the run ends with the verdicts judged so far,
// without waiting for that judgement, and its partner keeps code 0 like the ones not reached.
TEST_F(CheckRunWindow, AbortDuringALongJudgementEndsTheRunWithoutWaitingForIt)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    addChecked(u"a"_s, "/a", u"Acme"_s);
    addChecked(u"b"_s, "/b", u"Acme"_s);
    addChecked(u"c"_s, "/c", u"Acme"_s);
    HeldJudgement held;
    start();
    click(u"HTMLButton18"_s);
    QV_TRY_VERIFY(held.started(), 10000);
    click(u"HTMLButton4"_s);
    waitForDone();
    EXPECT_FALSE(held.ended());
    EXPECT_EQ(images(), QList<int>({7, 0, 0}));
    EXPECT_EQ(column(u"SELECT COUNT(*) FROM Pellora WHERE LastFound IS NOT NULL"_s).toInt(), 1);
    EXPECT_TRUE(child<HtmlButton>(u"HTMLButton18"_s)->isEnabled());
    EXPECT_FALSE(child<HtmlButton>(u"HTMLButton4"_s)->isEnabled());
    EXPECT_FALSE(form->isAbortRequested());
    EXPECT_TRUE(shown.isEmpty());
    // The judgement left behind ends on its own and changes nothing.
    held.releaseAndWait();
    EXPECT_TRUE(held.ended());
    QTest::qWait(100);
    EXPECT_EQ(images(), QList<int>({7, 0, 0}));
    // The next run is whole.
    click(u"HTMLButton18"_s);
    waitForDone();
    EXPECT_EQ(images(), QList<int>({7, 7, 7}));
}

TEST_F(CheckRunWindow, QuitDuringALongJudgementClosesTheWindowWithoutWaitingForIt)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    addChecked(u"a"_s, "/a", u"Acme"_s);
    addChecked(u"b"_s, "/b", u"Acme"_s);
    HeldJudgement held;
    start();
    click(u"HTMLButton18"_s);
    QV_TRY_VERIFY(held.started(), 10000);
    form->requestQuit();
    QV_TRY_VERIFY(!form->isVisible(), 10000);
    EXPECT_FALSE(held.ended());
    EXPECT_FALSE(form->isRunPending());
    EXPECT_FALSE(form->partnerTable()->isActive());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(CheckRunWindow, QuitDuringARunStopsItAtOnceAndClosesTheTable)
{
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::page(kLinkPage);
    slow.delay = 20s;
    server.serveByDefault(slow);
    addChecked(u"a"_s, "/p", u"Acme"_s);
    addChecked(u"b"_s, "/q", u"Acme"_s);
    start();
    click(u"HTMLButton18"_s);
    QV_TRY_COMPARE(server.requestCount(), 2, 10000);
    form->requestQuit();
    // The page under way is not waited for.
    QV_TRY_VERIFY(!form->isVisible(), 5000);
    EXPECT_FALSE(form->isRunPending());
    EXPECT_FALSE(form->partnerTable()->isActive());
    EXPECT_EQ(status()->text(), u"Done"_s);
    EXPECT_EQ(images(), QList<int>({0, 0}));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(CheckRunWindow, AnErrorOutsideTheFetchEndsTheRunUnlockedAndIsShownOnce)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    addChecked(u"a"_s, "/p", u"Acme"_s);
    addChecked(u"b"_s, "/p", u"Acme"_s);
    addChecked(u"c"_s, "/p", u"Acme"_s);
    // The table refuses b's LastFound stamp.
    TableSql::exec(folder.path(),
                   u"CREATE TRIGGER refuse BEFORE UPDATE ON Pellora WHEN NEW.Name = 'b' "
                   u"BEGIN SELECT RAISE(ABORT, 'stamp refused'); END"_s);
    start();
    click(u"HTMLButton18"_s);
    waitForDone();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().text.contains(u"stamp refused"_s));
    EXPECT_EQ(images(), QList<int>({7, 0, 0}));
    EXPECT_FALSE(form->isRunActive());
    EXPECT_TRUE(child<HtmlButton>(u"HTMLButton18"_s)->isEnabled());
    EXPECT_EQ(form->partnerTable()->state(), PartnerTable::State::Browse);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Check All while another program checks the table (the daily timer's check, say) is refused at
// once with a box naming the file and that program's process; nothing is fetched, every row
// keeps its light and the window is usable again.
TEST_F(CheckRunWindow, CheckAllBesideAnotherCheckOfTheTableIsRefusedNamingItsProcess)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    addChecked(u"a"_s, "/p", u"Acme"_s);
    RunLock other(TableFile::path(folder.path()));
    ASSERT_FALSE(other.tryTake());
    start();
    click(u"HTMLButton18"_s);
    QV_TRY_VERIFY(!shown.isEmpty() && !form->isRunPending() && !form->isRunActive(), 30000);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(
            shown.first().text.contains(u"Another check of "_s + TableFile::path(folder.path())))
            << shown.first().text.toStdString();
    EXPECT_TRUE(
            shown.first().text.contains(u"(process %1)"_s.arg(QCoreApplication::applicationPid())))
            << shown.first().text.toStdString();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(child<HtmlButton>(u"HTMLButton18"_s)->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The program told to end (SIGTERM's way in) while the pending-edit question is up does not wait
// for an answer: the real box goes, the edit stays unposted, no page is waited for and the
// window closes with its table.
TEST_F(CheckRunWindow, QuitWhileTheEditQuestionIsUpEndsAtOnceWithTheEditUnposted)
{
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::page(kLinkPage);
    slow.delay = 60s;
    server.serveByDefault(slow);
    addChecked(u"a"_s, "/p", u"Acme"_s);
    start();
    typeInto(u"DBEdit3"_s, u"pending"_s);
    Dialogs::setResponderForTests({}); // the real box, modal
    QString asked;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !asked.isEmpty())
            return;
        asked = box->text();
        form->requestQuit();
    });
    watch.start();
    click(u"HTMLButton18"_s);

    QV_TRY_VERIFY(!form->isVisible(), 10000);
    watch.stop();
    EXPECT_TRUE(asked.startsWith(u"You are currently in Edit or Append mode."_s))
            << asked.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(form->isRunPending());
    EXPECT_FALSE(form->partnerTable()->isActive());
    EXPECT_FALSE(column(u"SELECT Name || URL || ShortCheck || IFNULL(LongCheck, '') FROM Pellora"_s)
                         .toString()
                         .contains(u"pending"_s));
}

// A table file that cannot be written is said once, as the window opens it, and Check All still
// checks: verdicts shown, nothing written, no error.
TEST_F(CheckRunWindow, AnUnwritableTableIsSaidOnceAndCheckedWithoutWriting)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    addChecked(u"a"_s, "/p", u"Acme"_s);
    Immutable frozen(folder.filePath(u"Pellora.db"_s));
    if (!frozen.works())
        GTEST_SKIP() << "no immutable files here";
    start();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().text.contains(u"cannot be written"_s))
            << shown.first().text.toStdString();

    click(u"HTMLButton18"_s);
    waitForDone();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_NE(images().value(0), 0);
    EXPECT_TRUE(column(u"SELECT LastFound FROM Pellora"_s).toString().isEmpty());
}
