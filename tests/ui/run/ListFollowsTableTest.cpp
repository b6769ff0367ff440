#include "fixtures/LoopbackHttpServer.h"
#include "store/table/PartnerTable.h"
#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlButton.h"
#include "widgets/HtmlLabel.h"
#include "widgets/RecordNavigator.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QToolButton>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The window's list follows what other programs (the tool, sqlite3) commit to the table while the
// window is open, and the window notices a table file replaced or moved under it.
namespace {
const QByteArray kLinkPage = "<html><body><p>Partner of Me Example</p></body></html>";

// When the window looks at the table again.
enum class Moment {
    Activation, // the user comes back to the window
    Refresh,    // the navigator's Refresh
    CheckAll,   // a run starts
    Post,       // the user posts an edit begun before
};

class ListFollowsTable : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        server.serve("/page", LoopbackHttpServer::page(kLinkPage));
    }

    void add(const QString& name) { addPartner(name, url(), u"Me Example"_s); }
    QString url() const { return QString::fromUtf8(server.partnerField("/page")); }

    // Runs another program in the table's folder and waits for it.
    void runProgram(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    void importWithTool(const QStringList& names)
    {
        QByteArray csv = "Name,URL,ShortCheck\n";
        for (const QString& name : names)
            csv += name.toUtf8() + ',' + url().toUtf8() + ",Me Example\n";
        folder.writeFile(u"new.csv"_s, csv);
        runProgram(QStringLiteral(QV_CLI_PATH), {u"import"_s, u"new.csv"_s});
    }
    void sqlite(const QString& sql)
    {
        runProgram(u"sqlite3"_s, {u"-cmd"_s, u".timeout 10000"_s, u"Pellora.db"_s, sql});
    }

    // The user leaves the window for another and comes back to it.
    void leaveAndComeBack()
    {
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QV_TRY_VERIFY(!form->isActiveWindow(), 5000);
        QApplication::setActiveWindow(form.get());
        QV_TRY_VERIFY(form->isActiveWindow(), 5000);
    }
    void lookAgain(Moment moment)
    {
        switch (moment) {
        case Moment::Activation:
            leaveAndComeBack();
            break;
        case Moment::Refresh:
            QTest::mouseClick(
                    child<RecordNavigator>(u"DBAdvNavigator1"_s)->button(RecordNavigator::Refresh),
                    Qt::LeftButton);
            break;
        case Moment::CheckAll:
            QTest::mouseClick(child<HtmlButton>(u"HTMLButton18"_s), Qt::LeftButton);
            QV_TRY_VERIFY(!form->isRunPending(), 30000);
            break;
        case Moment::Post:
            QTest::mouseClick(
                    child<RecordNavigator>(u"DBAdvNavigator1"_s)->button(RecordNavigator::Post),
                    Qt::LeftButton);
            break;
        }
    }
    QList<int> images() const
    {
        QList<int> codes;
        for (int row = 0; row < list()->count(); ++row)
            codes.append(list()->imageIndex(row));
        return codes;
    }

    LoopbackHttpServer server;
};

class ListFollowsTableAt : public ListFollowsTable, public ::testing::WithParamInterface<Moment>
{ };

std::string momentName(const ::testing::TestParamInfo<Moment>& info)
{
    switch (info.param) {
    case Moment::Activation:
        return "Activation";
    case Moment::Refresh:
        return "Refresh";
    case Moment::CheckAll:
        return "CheckAll";
    case Moment::Post:
        return "Post";
    }
    return "Unknown";
}
} // namespace

// The tool imports two partners, sqlite3 deletes one and renames another: the list shows the
// table as it is now, in name order, with the current partner still selected and the partners
// that stayed keeping their lights; Check All also checks the partners another program added.
TEST_P(ListFollowsTableAt, ImportsDeletesAndRenamesOfAnotherProgram)
{
    for (const QString& name : {u"alpha"_s, u"charlie"_s, u"echo"_s, u"golf"_s})
        add(name);
    start();
    clickRow(1);
    ASSERT_EQ(currentName(), u"charlie"_s);
    form->handOverStatus(1, StatusCode::BothFound);
    form->handOverStatus(3, StatusCode::MinimumFound);

    importWithTool({u"delta"_s, u"bravo"_s});
    sqlite(u"DELETE FROM Pellora WHERE Name = 'alpha'; "
           u"UPDATE Pellora SET Name = 'foxtrot' WHERE Name = 'echo';"_s);
    lookAgain(GetParam());

    const QStringList now = {u"bravo"_s, u"charlie"_s, u"delta"_s, u"foxtrot"_s, u"golf"_s};
    EXPECT_EQ(rows(), now);
    if (GetParam() == Moment::CheckAll) {
        // Every partner got its verdict in its own row, the imported ones too; the run ends on
        // the first row, as always.
        EXPECT_EQ(images(), QList<int>({7, 7, 7, 7, 7}));
        EXPECT_EQ(server.requestCount(), 5);
        EXPECT_EQ(selectedRow(), 0);
        EXPECT_EQ(currentName(), u"bravo"_s);
    } else {
        EXPECT_EQ(images(), QList<int>({0, 2, 0, 0, 7}));
        EXPECT_EQ(selectedRow(), 1);
        EXPECT_EQ(currentName(), u"charlie"_s);
        EXPECT_EQ(server.requestCount(), 0);
    }
    ASSERT_GE(selectedRow(), 0);
    EXPECT_TRUE(footer()->text().contains(u">"_s + now.value(selectedRow()) + u"</a>"_s))
            << footer()->text().toStdString();
    EXPECT_TRUE(shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Moments, ListFollowsTableAt,
                         ::testing::Values(Moment::Activation, Moment::Refresh, Moment::CheckAll),
                         momentName);

// The current partner renamed by another program stays current and selected under its new name,
// and one deleted leaves its neighbour selected.
TEST_F(ListFollowsTable, TheCurrentPartnerRenamedOrDeletedElsewhere)
{
    for (const QString& name : {u"alpha"_s, u"bravo"_s, u"charlie"_s})
        add(name);
    start();
    clickRow(1);

    sqlite(u"UPDATE Pellora SET Name = 'zulu' WHERE Name = 'bravo';"_s);
    leaveAndComeBack();
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"charlie"_s, u"zulu"_s}));
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(currentName(), u"zulu"_s);
    EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), u"zulu"_s);

    sqlite(u"DELETE FROM Pellora WHERE Name = 'zulu';"_s);
    leaveAndComeBack();
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"charlie"_s}));
    ASSERT_GE(selectedRow(), 0);
    EXPECT_EQ(currentName(), rows().at(selectedRow()));
    EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), currentName());
    EXPECT_TRUE(shown.isEmpty());
}

// An edit under way is not disturbed by the list following the table: the list shows the
// partner another program added while the edit keeps its record and its typed text until the
// user posts.
TEST_F(ListFollowsTable, AnEditUnderWayKeepsItsTextWhileAnotherProgramAdds)
{
    add(u"alpha"_s);
    start();
    clickRow(0);
    QLineEdit* name = child<QLineEdit>(u"DBEdit1"_s);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, u"anna"_s);
    importWithTool({u"bravo"_s});
    leaveAndComeBack();
    QV_TRY_COMPARE(rows(), QStringList({u"alpha"_s, u"bravo"_s}), 15000);
    EXPECT_EQ(name->text(), u"anna"_s);
    EXPECT_TRUE(form->partnerTable()->isEditing());

    QTest::mouseClick(child<RecordNavigator>(u"DBAdvNavigator1"_s)->button(RecordNavigator::Post),
                      Qt::LeftButton);
    EXPECT_EQ(rows(), QStringList({u"anna"_s, u"bravo"_s}));
    EXPECT_EQ(currentName(), u"anna"_s);
    EXPECT_TRUE(shown.isEmpty());
}

namespace {
// How another program takes the table file from under the window.
enum class Takeover {
    Replaced, // a new file under the same name
    Moved,    // renamed away, no file under the name
};

struct TakeoverCase {
    const char* name;
    Takeover takeover;
    Moment moment;
};

void PrintTo(const TakeoverCase& takeover, std::ostream* os)
{
    *os << takeover.name;
}

class TableFileTaken : public ListFollowsTable, public ::testing::WithParamInterface<TakeoverCase>
{
protected:
    QByteArray hashOf(const QString& file) const
    {
        QFile read(file);
        if (!read.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(read.readAll(), QCryptographicHash::Sha256);
    }
};
} // namespace

// The window says so once, in words, closes the old file and leaves nothing that uses the table
// enabled; neither the old file nor the new one is written.
TEST_P(TableFileTaken, IsNoticedSaidOnceAndNeverWrittenInto)
{
    const TakeoverCase& taken = GetParam();
    add(u"alpha"_s);
    add(u"bravo"_s);
    start();
    clickRow(1);
    if (taken.moment == Moment::Post)
        typeInto(u"DBEdit3"_s, u"Ann"_s);

    const QString table = folder.filePath(u"Pellora.db"_s);
    const QString old = folder.filePath(u"old.db"_s);
    ASSERT_TRUE(QFile::rename(table, old));
    if (taken.takeover == Takeover::Replaced) {
        ASSERT_TRUE(QFile::copy(old, table));
    }
    const QByteArray oldBytes = hashOf(old);
    const QByteArray newBytes = hashOf(table);

    lookAgain(taken.moment);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(
            shown.first().text,
            u"Pellora.db was replaced or moved by another program; restart to open the new one."_s);
    EXPECT_FALSE(form->partnerTable()->isActive());
    EXPECT_EQ(server.requestCount(), 0);

    // Nothing that needs the table can be used; clicking does nothing and says nothing more.
    for (const QString& button : {u"HTMLButton18"_s, u"HTMLButton2"_s, u"HTMLButton3"_s}) {
        EXPECT_FALSE(child<HtmlButton>(button)->isEnabled()) << button.toStdString();
        QTest::mouseClick(child<HtmlButton>(button), Qt::LeftButton);
    }
    EXPECT_FALSE(list()->isEnabled());
    EXPECT_FALSE(child<RecordNavigator>(u"DBAdvNavigator1"_s)->isEnabled());
    leaveAndComeBack();
    EXPECT_FALSE(form->isRunPending());
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(hashOf(old), oldBytes);
    EXPECT_EQ(hashOf(table), newBytes);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, TableFileTaken,
        ::testing::Values(TakeoverCase{"ReplacedAtActivation", Takeover::Replaced,
                                       Moment::Activation},
                          TakeoverCase{"MovedAtActivation", Takeover::Moved, Moment::Activation},
                          TakeoverCase{"ReplacedAtRefresh", Takeover::Replaced, Moment::Refresh},
                          TakeoverCase{"MovedAtCheckAll", Takeover::Moved, Moment::CheckAll},
                          TakeoverCase{"ReplacedAtCheckAll", Takeover::Replaced, Moment::CheckAll},
                          TakeoverCase{"MovedAtPost", Takeover::Moved, Moment::Post},
                          TakeoverCase{"ReplacedAtPost", Takeover::Replaced, Moment::Post}),
        [](const ::testing::TestParamInfo<TakeoverCase>& row) { return row.param.name; });
