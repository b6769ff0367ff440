#include "fixtures/LoopbackHttpServer.h"
#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlButton.h"
#include "widgets/OBCheckBox.h"
#include "widgets/RecordNavigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// While a check run is under way, nothing a person does with the mouse or the keyboard changes
// the table or moves its current record: every control that could is locked from the run's
// start to its end, also those that moving the table would otherwise enable again.
namespace {

const QByteArray kLinkPage = "<html><body><p>Acme widgets and more text</p></body></html>";

struct Action {
    const char* name;
    std::function<void(TQuorvaneForm&)> act;
};

void PrintTo(const Action& action, std::ostream* os)
{
    *os << action.name;
}

void clickButton(TQuorvaneForm& f, const QString& name)
{
    QTest::mouseClick(f.findChild<HtmlButton*>(name), Qt::LeftButton);
}

void clickNavigator(TQuorvaneForm& f, const QString& button)
{
    auto* navigator = f.findChild<RecordNavigator*>(u"DBAdvNavigator1"_s);
    QTest::mouseClick(navigator->findChild<QToolButton*>(button), Qt::LeftButton);
}

void typeInEdit(TQuorvaneForm& f, const QString& name)
{
    auto* edit = f.findChild<QLineEdit*>(name);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, u"zz"_s);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Return);
}

const Action kActions[] = {
        {"NavigatorInsert", [](TQuorvaneForm& f) { clickNavigator(f, u"InsertButton"_s); }},
        {"NavigatorDelete", [](TQuorvaneForm& f) { clickNavigator(f, u"DeleteButton"_s); }},
        {"NavigatorEdit", [](TQuorvaneForm& f) { clickNavigator(f, u"EditButton"_s); }},
        {"NavigatorPost", [](TQuorvaneForm& f) { clickNavigator(f, u"PostButton"_s); }},
        {"NavigatorCancel", [](TQuorvaneForm& f) { clickNavigator(f, u"CancelButton"_s); }},
        {"NavigatorRefresh", [](TQuorvaneForm& f) { clickNavigator(f, u"RefreshButton"_s); }},
        {"ListRowClick",
         [](TQuorvaneForm& f) {
             auto* list = f.findChild<ColumnListBox*>(u"ColumnListBox1"_s);
             const QRect row = list->visualItemRect(list->item(3));
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
         }},
        {"ListKeys",
         [](TQuorvaneForm& f) {
             auto* list = f.findChild<ColumnListBox*>(u"ColumnListBox1"_s);
             QTest::keyClick(list, Qt::Key_Down);
             QTest::keyClick(list, Qt::Key_End);
         }},
        {"CheckAll", [](TQuorvaneForm& f) { clickButton(f, u"HTMLButton18"_s); }},
        {"CheckSelected", [](TQuorvaneForm& f) { clickButton(f, u"HTMLButton2"_s); }},
        {"SetDefaults", [](TQuorvaneForm& f) { clickButton(f, u"HTMLButton1"_s); }},
        {"UseDefault", [](TQuorvaneForm& f) { clickButton(f, u"HTMLButton3"_s); }},
        {"CrunchBox",
         [](TQuorvaneForm& f) {
             QTest::mouseClick(f.findChild<TOBCheckBox*>(u"OBCheckBox1"_s), Qt::LeftButton, {},
                               QPoint(7, 8));
         }},
        {"TypeSiteName", [](TQuorvaneForm& f) { typeInEdit(f, u"DBEdit1"_s); }},
        {"TypeContact", [](TQuorvaneForm& f) { typeInEdit(f, u"DBEdit3"_s); }},
        {"TypeMemo",
         [](TQuorvaneForm& f) {
             auto* memo = f.findChild<QPlainTextEdit*>(u"DBMemo1"_s);
             QTest::mouseClick(memo->viewport(), Qt::LeftButton);
             QTest::keyClicks(memo->viewport(), u"<b>"_s);
         }},
        {"EditorScrollBar",
         [](TQuorvaneForm& f) {
             auto* bar = f.findChild<QScrollBar*>(u"DBCtrlGrid1ScrollBar"_s);
             // The arrow at the bottom, then the track below the thumb.
             QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(9, bar->height() - 4));
             QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(9, bar->height() - 40));
         }},
        {"EscapeKey", [](TQuorvaneForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
};

class RunLock : public FormFixture, public testing::WithParamInterface<Action>
{
protected:
    LoopbackHttpServer server;
};

} // namespace

TEST_P(RunLock, NothingAPersonDoesChangesTheTableDuringARun)
{
    server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serve("/held", LoopbackHttpServer::gated(kLinkPage, gate));
    const QStringList names = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    for (const QString& name : names) {
        const QByteArray path = name == u"b"_s ? "/held" : "/p";
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(server.partnerField(path)),
                             u"Acme"_s);
    }
    TableSql::exec(folder.path(), u"UPDATE Pellora SET ContactName = 'kept'"_s);
    start();
    clickButton(*form, u"HTMLButton18"_s);
    // a's verdict is shown and the run waits for b's page, which b's row and editor show.
    QV_TRY_COMPARE(list()->imageIndex(0), 7, 10000);
    QV_TRY_COMPARE(child<QLineEdit>(u"DBEdit1"_s)->text(), u"b"_s, 10000);

    GetParam().act(*form);
    QTest::qWait(50);

    gate->open();
    QV_TRY_COMPARE(child<QLabel>(u"Label14"_s)->text(), u"Done"_s, 30000);
    QV_TRY_VERIFY(!form->isRunPending(), 10000);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Name FROM Pellora ORDER BY Name"_s),
              QVariantList({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT COUNT(*) FROM Pellora WHERE ContactName = 'kept' AND "
                               "ShortCheck = 'Acme' AND IFNULL(LongCheck, '') = ''"_s)
                      .value(0)
                      .toInt(),
              5);
    EXPECT_EQ(rows(), names);
    for (int row = 0; row < list()->count(); ++row)
        EXPECT_EQ(list()->imageIndex(row), 7) << "row " << row;
    EXPECT_FALSE(form->partnerTable()->isEditing());
    EXPECT_TRUE(shown.isEmpty()) << shown.first().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryControl, RunLock, testing::ValuesIn(kActions),
                         [](const testing::TestParamInfo<Action>& row) {
                             return std::string(row.param.name);
                         });
