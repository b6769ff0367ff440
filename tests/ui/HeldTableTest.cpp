// Another program holding the table file while the window posts an edit: a real sqlite3 holds
// it (an open read transaction, or a write lock), the window keeps answering and keeps the
// edit, says so in the status line, and writes the edit once the hold ends.
#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"
#include "support/FormFixture.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {
// The sqlite3 shell on the table, holding it from what its statements began until release().
class Sqlite3Hold
{
public:
    Sqlite3Hold(const QString& file, const QByteArray& statements)
    {
        shell_.setProcessChannelMode(QProcess::MergedChannels);
        shell_.start(u"sqlite3"_s, {file});
        if (!shell_.waitForStarted(10000))
            return;
        // The marker comes back once the statements before it have run.
        shell_.write(statements + "\nSELECT 'holding';\n");
        const QDeadlineTimer deadline(30000);
        while (!output_.contains("holding") && !deadline.hasExpired()
               && shell_.state() == QProcess::Running) {
            shell_.waitForReadyRead(100);
            output_ += shell_.readAll();
        }
        holding_ = output_.contains("holding");
    }
    ~Sqlite3Hold() { release(); }

    bool holding() const { return holding_; }
    QByteArray output() const { return output_; }
    void release()
    {
        if (shell_.state() == QProcess::NotRunning)
            return;
        shell_.write("COMMIT;\n.quit\n");
        shell_.closeWriteChannel();
        if (!shell_.waitForFinished(10000))
            shell_.kill();
        shell_.waitForFinished(10000);
    }

private:
    QProcess shell_;
    QByteArray output_;
    bool holding_ = false;
};

class HeldTable : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        if (QStandardPaths::findExecutable(u"sqlite3"_s).isEmpty())
            GTEST_SKIP() << "the sqlite3 shell is not installed (scripts/install-deps installs it)";
        addPartner(u"alpha"_s);
        addPartner(u"bravo"_s);
    }
    QLabel* status() const { return child<QLabel>(u"Label14"_s); }
    QString storedContact() const
    {
        return TableSql::column(folder.path(),
                                u"SELECT IFNULL(ContactName, '') FROM Pellora WHERE Name = ?"_s,
                                {currentName()})
                .value(0)
                .toString();
    }
};
} // namespace

TEST_F(HeldTable, AnEditPostedWhileAnotherProgramHoldsTheTableIsKeptSaidAndWrittenAfter)
{
    struct Case {
        const char* name;
        QByteArray statements;
    };
    const QList<Case> cases = {
            {"an open read", "BEGIN; SELECT COUNT(*) FROM Pellora;"},
            {"another program's write", "BEGIN IMMEDIATE;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ASSERT_TRUE(shown.isEmpty());
        const QString idle = status()->text();
        Sqlite3Hold hold(TableFile::path(folder.path()), c.statements);
        ASSERT_TRUE(hold.holding()) << hold.output().toStdString();

        // A heartbeat that fires only while the window's thread runs its event loop, and each
        // try at writing the edit.
        int beats = 0;
        QList<int> beatsAtTries;
        QTimer heartbeat;
        heartbeat.setInterval(10);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
        QObject::connect(form->partnerTable(), &PartnerTable::beforePost,
                         [&] { beatsAtTries.append(beats); });
        QElapsedTimer sinceBeat;
        qint64 longestStall = 0;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            if (sinceBeat.isValid())
                longestStall = std::max(longestStall, sinceBeat.elapsed());
            sinceBeat.start();
        });
        heartbeat.start();

        typeInto(u"DBEdit3"_s, u"held edit"_s);
        QTest::keyClick(child<QLineEdit>(u"DBEdit3"_s), Qt::Key_S, Qt::ControlModifier);

        // Said, the edit kept in its box and in the editor, and nothing written.
        QV_TRY_COMPARE(status()->text(), u"Table held"_s, 30000);
        EXPECT_TRUE(status()->toolTip().contains(
                u"Another program holds "_s
                + QFileInfo(TableFile::path(folder.path())).absoluteFilePath()))
                << status()->toolTip().toStdString();
        EXPECT_TRUE(status()->toolTip().contains(u"your edit is kept and will be written"_s));
        EXPECT_EQ(status()->accessibleDescription(), status()->toolTip());
        EXPECT_TRUE(shown.isEmpty()) << shown.value(0).text.toStdString();
        EXPECT_TRUE(form->partnerTable()->isEditing());

        // The window goes on: the heartbeat fires between one try and the next, and typing
        // reaches the box while the table is still held.
        QV_TRY_VERIFY(beatsAtTries.size() >= 3, 30000);
        EXPECT_LT(beatsAtTries.at(1), beatsAtTries.at(2)) << "no heartbeat between two tries";
        QTest::keyClicks(child<QLineEdit>(u"DBEdit3"_s), u" and more"_s);
        EXPECT_EQ(child<QLineEdit>(u"DBEdit3"_s)->text(), u"held edit and more"_s);
        EXPECT_EQ(storedContact(), QString());
        EXPECT_EQ(status()->text(), u"Table held"_s);
        std::cout << "longest stall while held (" << c.name << "): " << longestStall << " ms\n";

        // Let go: the whole edit is written and the status is what it was.
        hold.release();
        QV_TRY_COMPARE(storedContact(), u"held edit and more"_s, 30000);
        QV_TRY_VERIFY(!form->partnerTable()->isEditing(), 30000);
        EXPECT_EQ(status()->text(), idle);
        EXPECT_TRUE(status()->toolTip().isEmpty());
        EXPECT_TRUE(shown.isEmpty()) << shown.value(0).text.toStdString();
        TableSql::exec(folder.path(), u"UPDATE Pellora SET ContactName = NULL"_s);
        form.reset();
    }
}

// Closing the window while the edit waits asks before it is lost; No keeps the window and the
// edit, which is written once the hold ends.
TEST_F(HeldTable, ClosingWhileAnEditWaitsAsksAndNoKeepsIt)
{
    start();
    Sqlite3Hold hold(TableFile::path(folder.path()), "BEGIN IMMEDIATE;");
    ASSERT_TRUE(hold.holding()) << hold.output().toStdString();
    typeInto(u"DBEdit3"_s, u"kept"_s);
    QTest::keyClick(child<QLineEdit>(u"DBEdit3"_s), Qt::Key_S, Qt::ControlModifier);
    QV_TRY_COMPARE(status()->text(), u"Table held"_s, 30000);

    answer = QMessageBox::No;
    form->close();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().text.contains(u"Close the window and lose the edit?"_s))
            << shown.first().text.toStdString();
    EXPECT_TRUE(form->isVisible());

    hold.release();
    QV_TRY_COMPARE(storedContact(), u"kept"_s, 30000);
    form->close();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(form->isVisible());
}

// Choosing another partner while the edit waits leaves the editor on the held record, its edit
// kept and said, and no error box; the edit is written once the hold ends.
TEST_F(HeldTable, ChoosingAnotherPartnerWhileAnEditWaitsKeepsTheEditorOnIt)
{
    start();
    const QString edited = currentName();
    Sqlite3Hold hold(TableFile::path(folder.path()), "BEGIN IMMEDIATE;");
    ASSERT_TRUE(hold.holding()) << hold.output().toStdString();
    typeInto(u"DBEdit3"_s, u"kept"_s);
    clickRow(1);
    QV_TRY_COMPARE(status()->text(), u"Table held"_s, 30000);
    EXPECT_TRUE(shown.isEmpty()) << shown.value(0).text.toStdString();
    EXPECT_EQ(currentName(), edited);
    EXPECT_EQ(child<QLineEdit>(u"DBEdit3"_s)->text(), u"kept"_s);
    EXPECT_EQ(rows().value(selectedRow()), edited);

    hold.release();
    QV_TRY_VERIFY(TableSql::column(folder.path(),
                                   u"SELECT ContactName FROM Pellora WHERE Name = ?"_s, {edited})
                                  .value(0)
                                  .toString()
                          == u"kept"_s,
                  30000);
}

// The program told to end (SIGTERM's way in) while an edit waits: the window closes at once
// without a question, after one more try at the write, and drops the edit as it drops any edit
// not posted.
TEST_F(HeldTable, TheProgramToldToEndWhileAnEditWaitsClosesWithoutAsking)
{
    start();
    Sqlite3Hold hold(TableFile::path(folder.path()), "BEGIN IMMEDIATE;");
    ASSERT_TRUE(hold.holding()) << hold.output().toStdString();
    typeInto(u"DBEdit3"_s, u"dropped"_s);
    QTest::keyClick(child<QLineEdit>(u"DBEdit3"_s), Qt::Key_S, Qt::ControlModifier);
    QV_TRY_COMPARE(status()->text(), u"Table held"_s, 30000);

    form->requestQuit();
    QV_TRY_VERIFY(!form->isVisible(), 10000);
    EXPECT_TRUE(shown.isEmpty()) << shown.value(0).text.toStdString();
    EXPECT_FALSE(form->partnerTable()->isActive());
    hold.release();
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT COUNT(*) FROM Pellora WHERE ContactName "
                               u"IS NOT NULL"_s)
                      .value(0)
                      .toInt(),
              0);
}
