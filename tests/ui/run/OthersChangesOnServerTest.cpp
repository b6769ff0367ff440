#include "store/history/TableSetup.h"
#include "store/table/DatabaseAddress.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "store/table/TableLocation.h"
#include "support/FormFixture.h"
#include "support/PostgresServer.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using namespace Quorvane;
using namespace Qt::StringLiterals;

// The window on a partner table that lives on a PostgreSQL server, with another user's program
// writing to the same table: the window shows their partners as they come and go, keeps its
// selection, and a save over their change of the same partner asks first.
namespace {
constexpr int kPatience = 15000; // ms to wait for the window to show a change (a loaded machine)

class OthersChangesOnServer : public FormFixture
{
protected:
    void SetUp() override
    {
        if (const QString why = PostgresServer::unavailable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        FormFixture::SetUp();
        const QString address = PostgresServer::shared()->createDatabase();
        TableLocation::useDatabase(folder.path(), DatabaseAddress::parse(address));
        TableSetup::create(folder.path());
        // The window takes the address where a user gives it: here, from the environment.
        qputenv("QUORVANE_DATABASE", address.toUtf8());
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        qunsetenv("QUORVANE_DATABASE");
        TableLocation::useDatabase(folder.path(), {});
    }

    // Another user's program: a session of its own on the same database.
    void elsewhere(const QString& sql, const QVariantList& values = {})
    {
        SqlConnection other(TableFile::path(folder.path()));
        other.exec(sql, values);
    }

    QLineEdit* edit(const QString& name) const { return child<QLineEdit>(name); }
};
} // namespace

TEST_F(OthersChangesOnServer, RowsComeAndGoAndTheSelectionStays)
{
    for (const QString& name : {u"alpha"_s, u"charlie"_s, u"echo"_s})
        addPartner(name, u"alpha.localhost/links"_s);
    start();
    clickRow(1);
    ASSERT_EQ(currentName(), u"charlie"_s);

    elsewhere(
            u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES ('bravo', 'b.localhost/', 'x')"_s);
    elsewhere(u"DELETE FROM Pellora WHERE Name = 'echo'"_s);
    QV_TRY_COMPARE(rows(), QStringList({u"alpha"_s, u"bravo"_s, u"charlie"_s}), kPatience);
    EXPECT_EQ(currentName(), u"charlie"_s);
    EXPECT_EQ(rows().at(selectedRow()), u"charlie"_s);
    EXPECT_EQ(edit(u"DBEdit1"_s)->text(), u"charlie"_s);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(OthersChangesOnServer, ASaveOverAnotherUsersChangeAsksAndKeepsTheirsOnReload)
{
    addPartner(u"alpha"_s, u"alpha.localhost/links"_s);
    start();
    clickRow(0);
    // The user types a contact name; meanwhile another user writes one too.
    QLineEdit* contact = edit(u"DBEdit3"_s);
    QTest::mouseClick(contact, Qt::LeftButton);
    QTest::keyClick(contact, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(contact, u"Mine"_s);
    elsewhere(u"UPDATE Pellora SET ContactName = 'Theirs' WHERE Name = 'alpha'"_s);
    answer = QMessageBox::Reset; // Reload
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : form.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().text, u"changed by another user meanwhile: reload or keep yours?"_s);
    EXPECT_EQ(shown.first().captions.value(QMessageBox::Reset), u"Reload"_s);
    EXPECT_EQ(edit(u"DBEdit3"_s)->text(), u"Theirs"_s);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT ContactName FROM Pellora"_s),
              QVariantList({u"Theirs"_s}));
}
