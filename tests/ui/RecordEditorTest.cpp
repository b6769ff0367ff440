#include "store/PartnerTable.h"
#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/RecordNavigator.h"

#include <QDate>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class RecordEditor : public FormFixture
{
protected:
    RecordNavigator* navigator() const { return child<RecordNavigator>(u"DBAdvNavigator1"_s); }
    void press(RecordNavigator::Button which) { QTest::mouseClick(navigator()->button(which), Qt::LeftButton); }
};

TEST_F(RecordEditor, NavigatorNeedsTheThreeRequiredTexts)
{
    addPartner(u"alpha"_s);
    start();
    ASSERT_TRUE(navigator()->isEnabled());
    for (const QString& edit : {u"DBEdit1"_s, u"DBEdit2"_s, u"DBEdit7"_s}) {
        SCOPED_TRACE(edit.toStdString());
        const QString before = child<QLineEdit>(edit)->text();
        typeInto(edit, QString());
        EXPECT_FALSE(navigator()->isEnabled());
        typeInto(edit, u" "_s); // a blank counts as filled
        EXPECT_TRUE(navigator()->isEnabled());
        typeInto(edit, before);
    }
}

TEST_F(RecordEditor, RecordMoveRunsTheRequiredCheck)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s, QString());
    start();
    EXPECT_TRUE(navigator()->isEnabled());
    clickRow(1);
    EXPECT_FALSE(navigator()->isEnabled());
    clickRow(0);
    EXPECT_TRUE(navigator()->isEnabled());
}

TEST_F(RecordEditor, UserPostStampsAddedAndReselectsTheRenamedPartner)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s);
    TableSql::exec(folder.path(), u"UPDATE Pellora SET Added = '2020-01-01'"_s);
    start();
    typeInto(u"DBEdit1"_s, u"zulu"_s);
    press(RecordNavigator::Post);
    EXPECT_EQ(rows(), QStringList({u"bravo"_s, u"zulu"_s}));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(currentName(), u"zulu"_s);
    EXPECT_EQ(form->PelloraTable()->fieldByName(u"Added"_s).asDate(), QDate::currentDate());
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Added FROM Pellora WHERE Name = 'bravo'"_s).first(),
              u"2020-01-01"_s);
}

TEST_F(RecordEditor, InsertThenPostSelectsTheNewPartner)
{
    addPartner(u"alpha"_s);
    addPartner(u"charlie"_s);
    start();
    press(RecordNavigator::Insert);
    EXPECT_EQ(selectedRow(), -1);
    typeInto(u"DBEdit1"_s, u"bravo"_s);
    typeInto(u"DBEdit2"_s, u"bravo.example"_s);
    typeInto(u"DBEdit7"_s, u"bravo"_s);
    press(RecordNavigator::Post);
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"bravo"_s, u"charlie"_s}));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(currentName(), u"bravo"_s);
}

TEST_F(RecordEditor, TypingIntoAnEmptyTableStartsAnInsert)
{
    start();
    typeInto(u"DBEdit1"_s, u"first"_s);
    EXPECT_EQ(form->PelloraTable()->state(), PartnerTable::State::Insert);
    EXPECT_FALSE(navigator()->isEnabled());
    typeInto(u"DBEdit2"_s, u"first.example"_s);
    typeInto(u"DBEdit7"_s, u"first"_s);
    ASSERT_TRUE(navigator()->isEnabled());
    press(RecordNavigator::Post);
    EXPECT_EQ(rows(), QStringList({u"first"_s}));
}

TEST_F(RecordEditor, DeleteAsksAndOnlyOkDeletes)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s);
    start();
    clickRow(1);
    answer = QMessageBox::Cancel;
    press(RecordNavigator::Delete);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().text, u"Delete record?"_s);
    EXPECT_EQ(rows().size(), 2);
    answer = QMessageBox::Ok;
    press(RecordNavigator::Delete);
    EXPECT_EQ(rows(), QStringList({u"alpha"_s}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(currentName(), u"alpha"_s);
}

TEST_F(RecordEditor, FailingPostShowsTheErrorAndStaysInEdit)
{
    TableSql::exec(folder.path(), u"CREATE TRIGGER refuse BEFORE UPDATE ON Pellora WHEN NEW.Name = 'bad' "
                                  u"BEGIN SELECT RAISE(ABORT, 'name refused'); END"_s);
    addPartner(u"alpha"_s);
    start();
    typeInto(u"DBEdit1"_s, u"bad"_s);
    press(RecordNavigator::Post);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().text.contains(u"name refused"_s));
    EXPECT_EQ(form->PelloraTable()->state(), PartnerTable::State::Edit);
    press(RecordNavigator::Cancel);
    EXPECT_EQ(currentName(), u"alpha"_s);
}
