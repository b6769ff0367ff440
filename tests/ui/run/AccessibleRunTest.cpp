// What a screen reader learns of a check run in the window: each row's description says what
// its tooltip says, the rows whose lights change and the progress bar tell it so, and the
// keyboard reaches the same words through the row menu.
#include "fixtures/LoopbackHttpServer.h"
#include "support/FormFixture.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlButton.h"

#include <QAccessible>
#include <QAccessibleValueChangeEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <set>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

const QByteArray kMissingPage = "<html><body><p>Nothing about widgets here</p></body></html>";

// The events Qt hands to the platform's accessibility bridge, kept for the test.
struct HeardEvents {
    struct Heard {
        QObject* object;
        QAccessible::Event type;
        int child;
        QVariant value;
    };
    static inline QList<Heard> heard;
    static void record(QAccessibleEvent* event)
    {
        QVariant value;
        if (event->type() == QAccessible::ValueChanged)
            value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
        heard.append({event->object(), event->type(), event->child(), value});
    }
};

class AccessibleRun : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        server.serve("/missing", LoopbackHttpServer::page(kMissingPage));
        server.serve("/gone", LoopbackHttpServer::status("404 Not Found"));
        TableSql::addPartner(folder.path(), u"a missing"_s,
                             QString::fromUtf8(server.partnerField("/missing")), u"Acme"_s);
        TableSql::addPartner(folder.path(), u"b gone"_s,
                             QString::fromUtf8(server.partnerField("/gone")), u"Acme"_s);
        HeardEvents::heard.clear();
        QAccessible::setActive(true);
        QAccessible::installUpdateHandler(&HeardEvents::record);
    }
    void TearDown() override
    {
        QAccessible::installUpdateHandler(nullptr);
        FormFixture::TearDown();
    }
    void checkAll()
    {
        QTest::mouseClick(child<HtmlButton>(u"HTMLButton18"_s), Qt::LeftButton);
        QV_TRY_COMPARE(child<QLabel>(u"Label14"_s)->text(), u"Done"_s, 30000);
        QV_TRY_VERIFY(!form->isRunPending(), 10000);
    }
    QAccessibleInterface* row(int index)
    {
        QAccessibleInterface* partners = QAccessible::queryAccessibleInterface(list());
        for (int i = 0; partners && i < partners->childCount(); ++i) {
            QAccessibleInterface* cell = partners->child(i);
            if (cell->role() == QAccessible::ListItem && index-- == 0)
                return cell;
        }
        return nullptr;
    }
    LoopbackHttpServer server;
};

} // namespace

// A page that could not be read and a link that is missing light the row alike; the row's
// description tells them apart with the tooltip's words.
TEST_F(AccessibleRun, EachRowsDescriptionSaysWhatItsTooltipSays)
{
    start();
    checkAll();
    QAccessibleInterface* missing = row(0);
    QAccessibleInterface* gone = row(1);
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->text(QAccessible::Description).split(u'\n').first(), u"HTTP 404 Not Found"_s);
    EXPECT_FALSE(missing->text(QAccessible::Description).contains(u"HTTP"_s));
    EXPECT_NE(missing->text(QAccessible::Description), gone->text(QAccessible::Description));
    // The history line is in it too, as in the tooltip.
    EXPECT_EQ(gone->text(QAccessible::Description),
              u"HTTP 404 Not Found\nThe last check could not read the page"_s);
}

TEST_F(AccessibleRun, RowsWhoseLightsChangeAndTheProgressBarAreAnnounced)
{
    start();
    auto* progress = child<QProgressBar>(u"ProgressBar1"_s);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(progress);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(QAccessible::Name), u"Partners checked"_s);
    // Qt hands events on only to a platform that has an accessibility bridge (xcb with AT-SPI);
    // the offscreen platform has none.
    if (!QAccessible::isActive())
        GTEST_SKIP() << "this platform has no accessibility bridge to hand events to";
    checkAll();
    std::set<int> renamedRows;
    std::set<int> describedRows;
    QList<int> progressValues;
    for (const HeardEvents::Heard& event : std::as_const(HeardEvents::heard)) {
        // Qt's own view tells the bridge of the list as a whole too (child -1); the rows are
        // what is looked at here.
        if (event.object == list() && event.child < 0)
            continue;
        if (event.object == list() && event.type == QAccessible::NameChanged)
            renamedRows.insert(event.child);
        if (event.object == list() && event.type == QAccessible::DescriptionChanged)
            describedRows.insert(event.child);
        if (event.object == progress && event.type == QAccessible::ValueChanged)
            progressValues.append(event.value.toInt());
    }
    EXPECT_EQ(renamedRows, (std::set<int>{0, 1}));
    EXPECT_EQ(describedRows, (std::set<int>{0, 1}));
    ASSERT_FALSE(progressValues.isEmpty());
    EXPECT_EQ(progressValues.last(), 2);
}

// From the keyboard: the row menu's "What the Check Said" shows the tooltip's words in a box.
TEST_F(AccessibleRun, TheRowMenuShowsTheTooltipsWordsToTheKeyboard)
{
    start();
    checkAll();
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_End);
    QTest::keyClick(list(), Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = form->findChild<QMenu*>(u"PartnerRowMenu"_s);
    ASSERT_NE(menu, nullptr);
    QV_TRY_VERIFY(menu->isVisible(), 5000);
    auto* details = menu->findChild<QAction*>(u"CheckDetailsAction"_s);
    ASSERT_NE(details, nullptr);
    menu->setActiveAction(details);
    QTest::keyClick(menu, Qt::Key_Return);
    QV_TRY_COMPARE(shown.size(), 1, 5000);
    EXPECT_TRUE(shown.first().text.startsWith(u"b gone\n\nHTTP 404 Not Found"_s))
            << shown.first().text.toStdString();
}
