#include "store/history/TableSetup.h"
#include "store/table/DataVersionPoll.h"
#include "store/table/EditConflict.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableChangeWatch.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"
#include "support/Waits.h"
#include "text/QvError.h"

#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// Others' changes to the partner table: how they are told (the engine-neutral watch and the
// embedded file's poll), how the table takes them in without disturbing an edit, and how a post
// that would write over one asks first.
namespace {

QList<qint64> sorted(QList<qint64> records)
{
    std::sort(records.begin(), records.end());
    return records;
}

} // namespace

// A burst of notes is one signal; it names the records only when every note named one.
TEST(TableChangeWatchTest, NotesComeOutAsOneSignalNamingTheirRecords)
{
    struct Case {
        const char* name;
        QStringList notes; // a null text: a change of unknown records
        QList<qint64> told;
    };
    const QList<Case> cases = {
            {"OneRecord", {u"7"_s}, {7}},
            {"SeveralAndRepeated", {u"3"_s, u" 12 "_s, u"3"_s}, {3, 12}},
            {"UnknownAmongThem", {u"3"_s, QString(), u"4"_s}, {}},
            {"PayloadThatIsNoRowid", {u"5"_s, u"drop table"_s}, {}},
            {"NegativeIsNoRowid", {u"-1"_s}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableChangeWatch watch;
        QSignalSpy spy(&watch, &TableChangeWatch::tableChanged);
        for (const QString& note : c.notes) {
            if (note.isNull())
                watch.noteTableChanged();
            else
                watch.noteRecordChanged(note);
        }
        EXPECT_EQ(spy.count(), 0) << "told before the event loop is back";
        QV_TRY_COMPARE(spy.count(), 1, 5000);
        QTest::qWait(0);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(sorted(spy.at(0).at(0).value<QList<qint64>>()), c.told);

        // The next note is a signal of its own, with nothing left over from the burst.
        watch.noteRecordChanged(u"99"_s);
        QV_TRY_COMPARE(spy.count(), 2, 5000);
        EXPECT_EQ(spy.at(1).at(0).value<QList<qint64>>(), QList<qint64>({99}));
    }
}

namespace {

class TableChanges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        for (const QString& name : {u"alpha"_s, u"bravo"_s, u"charlie"_s})
            TableSql::addPartner(folder.path(), name, u"example.com/"_s + name);
        table.open();
    }

    QString field(const QString& name) { return table.fieldByName(name).text(); }
    void set(const QString& name, const QString& text) { table.fieldByName(name).setText(text); }
    QString stored(const QString& column, const QString& name)
    {
        return TableSql::column(folder.path(),
                                u"SELECT IFNULL(%1, '-') FROM Pellora WHERE Name = ?"_s.arg(column),
                                {name})
                .value(0)
                .toString();
    }
    // Another program's write, through a connection of its own.
    void elsewhere(const QString& sql, const QVariantList& values = {})
    {
        TableSql::exec(folder.path(), sql, values);
    }
    void goToName(const QString& name) { ASSERT_TRUE(table.findKey(name)); }

    TestFolder folder;
    PartnerTable table{folder.path()};
};

} // namespace

// Another connection's commit is told, the table's own post is not, and a file held by another
// program's commit is asked again later instead of being waited for.
TEST_F(TableChanges, ThePollTellsOthersCommitsOnly)
{
    TableChangeWatch watch;
    DataVersionPoll poll(table, watch);
    QSignalSpy spy(&watch, &TableChangeWatch::tableChanged);
    // The ticks are this test's own calls: the timer waits an hour.
    poll.start(std::chrono::hours(1));
    QTest::qWait(0);
    EXPECT_EQ(spy.count(), 0);

    // A commit before the first tick is told at it.
    elsewhere(u"UPDATE Pellora SET ContactName = 'Al' WHERE Name = 'alpha'"_s);
    poll.poll();
    QV_TRY_COMPARE(spy.count(), 1, 5000);
    EXPECT_TRUE(spy.at(0).at(0).value<QList<qint64>>().isEmpty());
    poll.poll();
    QTest::qWait(0);
    EXPECT_EQ(spy.count(), 1) << "told once";

    goToName(u"bravo"_s);
    table.edit();
    set(u"ContactName"_s, u"Bea"_s);
    table.post();
    poll.poll();
    QTest::qWait(0);
    EXPECT_EQ(spy.count(), 1) << "the table's own post is no outside change";

    // Another program in the middle of its commit: nothing is told yet, and the connection can
    // still wait for the file afterwards as it always did.
    {
        SqlConnection other(TableFile::path(folder.path()));
        other.exec(u"BEGIN EXCLUSIVE"_s);
        other.exec(u"UPDATE Pellora SET ContactName = 'Cy' WHERE Name = 'charlie'"_s);
        poll.poll();
        QTest::qWait(0);
        EXPECT_EQ(spy.count(), 1);
        other.exec(u"COMMIT"_s);
    }
    EXPECT_EQ(table.connection().column(u"PRAGMA busy_timeout"_s).value(0).toInt(), 5000);
    poll.poll();
    QV_TRY_COMPARE(spy.count(), 2, 5000);

    // A table opened again starts counting anew; a closed one is not asked.
    table.close();
    poll.poll();
    table.open();
    poll.poll();
    QTest::qWait(0);
    EXPECT_EQ(spy.count(), 2);
}

// Browsing: rows added before the current record, and the current one changed, keep it current
// by its identity with its stored values; a deleted current record gives way to its neighbour.
TEST_F(TableChanges, FollowingKeepsTheCurrentRecordByItsIdentity)
{
    goToName(u"bravo"_s);
    elsewhere(u"INSERT INTO Pellora (Name, URL) VALUES ('aaron', 'x'), ('abel', 'y')"_s);
    elsewhere(u"UPDATE Pellora SET URL = 'example.com/moved' WHERE Name = 'bravo'"_s);
    table.followOutsideChanges();
    EXPECT_EQ(table.recordNumber(), 3);
    EXPECT_EQ(field(u"Name"_s), u"bravo"_s);
    EXPECT_EQ(field(u"URL"_s), u"example.com/moved"_s);
    EXPECT_EQ(table.names(),
              QStringList({u"aaron"_s, u"abel"_s, u"alpha"_s, u"bravo"_s, u"charlie"_s}));

    elsewhere(u"DELETE FROM Pellora WHERE Name = 'bravo'"_s);
    table.followOutsideChanges();
    EXPECT_EQ(field(u"Name"_s), u"charlie"_s);
    EXPECT_EQ(table.state(), PartnerTable::State::Browse);
}

// Under edit, a field the user left alone takes the stored value and a typed one stays; the post
// then writes both without asking.
TEST_F(TableChanges, FollowingAnEditKeepsTheTypedFields)
{
    int asked = 0;
    table.setConflictResolver([&](EditConflict::Kind) {
        ++asked;
        return EditConflict::Answer::KeepEditing;
    });
    goToName(u"bravo"_s);
    table.edit();
    set(u"ContactName"_s, u"Bea"_s);
    elsewhere(u"UPDATE Pellora SET LastFound = '2026-12-31', URL = 'example.com/b2' "
              u"WHERE Name = 'bravo'"_s);
    elsewhere(u"INSERT INTO Pellora (Name, URL) VALUES ('able', 'x')"_s);
    table.followOutsideChanges();
    EXPECT_TRUE(table.isEditing());
    EXPECT_TRUE(table.isModified());
    EXPECT_EQ(field(u"ContactName"_s), u"Bea"_s);
    EXPECT_EQ(field(u"URL"_s), u"example.com/b2"_s);
    EXPECT_EQ(table.fieldByName(u"LastFound"_s).asDate(), QDate(2026, 12, 31));
    EXPECT_EQ(table.recordNumber(), 2);

    table.post();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(stored(u"ContactName"_s, u"bravo"_s), u"Bea"_s);
    EXPECT_EQ(stored(u"URL"_s, u"bravo"_s), u"example.com/b2"_s);
    EXPECT_EQ(stored(u"LastFound"_s, u"bravo"_s), u"2026-12-31"_s);
}

namespace {
struct ConflictCase {
    const char* name;
    bool deleted; // the other program deleted the record instead of changing ContactName
    EditConflict::Answer answer;
    // What the table holds afterwards: bravo's stored ContactName ("" when bravo is gone), the
    // editor's ContactName, and whether the edit is still under way.
    QString storedAfter;
    QString shownAfter;
    bool stillEditing;
};

void PrintTo(const ConflictCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditConflicts : public TableChanges, public ::testing::WithParamInterface<ConflictCase>
{ };
} // namespace

// Another program changed the field the user is changing, or deleted the record, before the post:
// the resolver is asked once, with the right question, and its answer is carried out.
TEST_P(EditConflicts, ThePostAsksAndDoesWhatTheAnswerSays)
{
    const ConflictCase& c = GetParam();
    QList<EditConflict::Kind> asked;
    table.setConflictResolver([&](EditConflict::Kind kind) {
        asked.append(kind);
        return c.answer;
    });
    goToName(u"bravo"_s);
    table.edit();
    set(u"ContactName"_s, u"Mine"_s);
    if (c.deleted)
        elsewhere(u"DELETE FROM Pellora WHERE Name = 'bravo'"_s);
    else
        elsewhere(u"UPDATE Pellora SET ContactName = 'Theirs' WHERE Name = 'bravo'"_s);
    // Seen before the post or not: the post compares with the record as the editor first read it.
    table.followOutsideChanges();
    EXPECT_EQ(field(u"ContactName"_s), u"Mine"_s);

    if (c.answer == EditConflict::Answer::KeepEditing) {
        EXPECT_THROW(table.post(), EditKept);
    } else {
        table.post();
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), c.deleted ? EditConflict::Kind::Deleted : EditConflict::Kind::Changed);
    const QVariantList bravo = TableSql::column(
            folder.path(), u"SELECT ContactName FROM Pellora WHERE Name = 'bravo'"_s);
    EXPECT_EQ(bravo.isEmpty() ? QString() : bravo.first().toString(), c.storedAfter);
    EXPECT_EQ(bravo.size(), c.storedAfter.isEmpty() ? 0 : 1);
    EXPECT_EQ(field(u"ContactName"_s), c.shownAfter);
    EXPECT_EQ(table.isEditing(), c.stillEditing);
    // The others are untouched.
    EXPECT_EQ(
            TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora WHERE Name <> 'bravo'"_s)
                    .value(0)
                    .toInt(),
            2);
}

INSTANTIATE_TEST_SUITE_P(
        Answers, EditConflicts,
        ::testing::Values(
                ConflictCase{"Reload", false, EditConflict::Answer::Reload, u"Theirs"_s,
                             u"Theirs"_s, false},
                ConflictCase{"KeepMine", false, EditConflict::Answer::KeepMine, u"Mine"_s,
                             u"Mine"_s, false},
                ConflictCase{"ChangedKeptEditing", false, EditConflict::Answer::KeepEditing,
                             u"Theirs"_s, u"Mine"_s, true},
                ConflictCase{"KeepAsNew", true, EditConflict::Answer::KeepAsNew, u"Mine"_s,
                             u"Mine"_s, false},
                ConflictCase{"Drop", true, EditConflict::Answer::Drop, QString(), QString(), false},
                ConflictCase{"DeletedKeptEditing", true, EditConflict::Answer::KeepEditing,
                             QString(), u"Mine"_s, true}),
        [](const ::testing::TestParamInfo<ConflictCase>& row) { return row.param.name; });

// Without a resolver (the tool, a site search) a post over another program's change writes
// nothing and says why, as it always did.
TEST_F(TableChanges, WithoutAResolverThePostRefuses)
{
    goToName(u"bravo"_s);
    table.edit();
    set(u"ContactName"_s, u"Mine"_s);
    elsewhere(u"UPDATE Pellora SET ContactName = 'Theirs' WHERE Name = 'bravo'"_s);
    EXPECT_THROW(table.post(), QvError);
    EXPECT_EQ(stored(u"ContactName"_s, u"bravo"_s), u"Theirs"_s);
}

// A change of a field the user left alone, committed between the last look and the post, is
// taken in by the post itself without a question.
TEST_F(TableChanges, APostTakesInUntouchedFieldsItHadNotSeen)
{
    int asked = 0;
    table.setConflictResolver([&](EditConflict::Kind) {
        ++asked;
        return EditConflict::Answer::KeepEditing;
    });
    goToName(u"bravo"_s);
    table.edit();
    set(u"ContactName"_s, u"Bea"_s);
    elsewhere(u"UPDATE Pellora SET LastFound = '2026-12-30' WHERE Name = 'bravo'"_s);
    table.post();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(stored(u"ContactName"_s, u"bravo"_s), u"Bea"_s);
    EXPECT_EQ(stored(u"LastFound"_s, u"bravo"_s), u"2026-12-30"_s);
    EXPECT_EQ(table.fieldByName(u"LastFound"_s).asDate(), QDate(2026, 12, 30));
}

namespace {
// A database driver with notifications, as a server's is, whose notifications the test sends.
class NotifyingDriver : public QSqlDriver
{
public:
    bool hasFeature(DriverFeature feature) const override { return feature == EventNotifications; }
    bool open(const QString&, const QString&, const QString&, const QString&, int,
              const QString&) override
    {
        return true;
    }
    void close() override { }
    QSqlResult* createResult() const override { return nullptr; }
    bool subscribeToNotification(const QString& name) override
    {
        subscribed.append(name);
        return true;
    }
    void send(const QString& name, NotificationSource source, const QVariant& payload)
    {
        Q_EMIT notification(name, source, payload);
    }

    QStringList subscribed;
};
} // namespace

// A server's notifications on the partners' channel are others' changes of the record they
// name; the connection's own, and other channels, are not.
TEST(TableChangeWatchTest, AServersNotificationsAreOthersChanges)
{
    TableChangeWatch watch;
    NotifyingDriver driver;
    ASSERT_TRUE(watch.listenTo(&driver));
    EXPECT_EQ(driver.subscribed, QStringList({u"quorvane_partners"_s}));
    QSignalSpy spy(&watch, &TableChangeWatch::tableChanged);

    driver.send(u"quorvane_partners"_s, QSqlDriver::SelfSource, u"4"_s);
    driver.send(u"other_channel"_s, QSqlDriver::OtherSource, u"5"_s);
    QTest::qWait(0);
    EXPECT_EQ(spy.count(), 0);

    driver.send(u"quorvane_partners"_s, QSqlDriver::OtherSource, u"12"_s);
    driver.send(u"quorvane_partners"_s, QSqlDriver::UnknownSource, u"13"_s);
    QV_TRY_COMPARE(spy.count(), 1, 5000);
    EXPECT_EQ(sorted(spy.at(0).at(0).value<QList<qint64>>()), QList<qint64>({12, 13}));
}

// On SQLite, listening brings no false alarm: neither the connection's own post nor another
// connection's commit comes through the driver (the poll tells of the latter).
TEST_F(TableChanges, ListeningOnSqliteTellsNothing)
{
    TableChangeWatch watch;
    watch.listenTo(table.connection().database().driver());
    EXPECT_FALSE(watch.listenTo(nullptr));
    QSignalSpy spy(&watch, &TableChangeWatch::tableChanged);
    goToName(u"bravo"_s);
    table.edit();
    set(u"ContactName"_s, u"Bea"_s);
    table.post();
    elsewhere(u"UPDATE Pellora SET ContactName = 'Al' WHERE Name = 'alpha'"_s);
    table.followOutsideChanges();
    QTest::qWait(0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(field(u"ContactName"_s), u"Bea"_s);
}

// Another window's start rewrites the table in name order, so the row id of the record under edit
// now holds another partner: the edit stays on its own partner and is written there.
TEST_F(TableChanges, AnEditStaysOnItsPartnerThroughNewRowIds)
{
    int asked = 0;
    table.setConflictResolver([&](EditConflict::Kind) {
        ++asked;
        return EditConflict::Answer::KeepEditing;
    });
    elsewhere(u"DELETE FROM Pellora"_s);
    for (const QString& name : {u"delta"_s, u"charlie"_s, u"bravo"_s, u"alpha"_s})
        TableSql::addPartner(folder.path(), name, u"example.com/"_s + name);
    table.followOutsideChanges();
    goToName(u"bravo"_s);
    table.edit();
    set(u"ContactName"_s, u"Mine"_s);
    const QVariant oldRowid
            = TableSql::column(folder.path(), u"SELECT rowid FROM Pellora WHERE Name = 'bravo'"_s)
                      .value(0);

    TableSetup::maintain(folder.path());
    ASSERT_EQ(TableSql::namesInStoredOrder(folder.path()),
              QStringList({u"alpha"_s, u"bravo"_s, u"charlie"_s, u"delta"_s}));
    ASSERT_EQ(TableSql::column(folder.path(), u"SELECT Name FROM Pellora WHERE rowid = ?"_s,
                               {oldRowid})
                      .value(0)
                      .toString(),
              u"charlie"_s)
            << "the old row id now holds another partner";

    table.followOutsideChanges();
    EXPECT_EQ(field(u"Name"_s), u"bravo"_s);
    EXPECT_EQ(field(u"URL"_s), u"example.com/bravo"_s);
    EXPECT_EQ(field(u"ContactName"_s), u"Mine"_s);
    table.post();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(stored(u"ContactName"_s, u"bravo"_s), u"Mine"_s);
    EXPECT_EQ(stored(u"ContactName"_s, u"charlie"_s), u"-"_s);
    EXPECT_EQ(stored(u"URL"_s, u"charlie"_s), u"example.com/charlie"_s);

    // The same when the post is the first to meet the new row ids.
    goToName(u"charlie"_s);
    table.edit();
    set(u"ContactName"_s, u"Cy"_s);
    elsewhere(u"DELETE FROM Pellora WHERE Name = 'alpha'"_s);
    TableSetup::maintain(folder.path());
    table.post();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(stored(u"ContactName"_s, u"charlie"_s), u"Cy"_s);
    EXPECT_EQ(stored(u"ContactName"_s, u"bravo"_s), u"Mine"_s);
    EXPECT_EQ(stored(u"ContactName"_s, u"delta"_s), u"-"_s);

    // Browsing, the current partner stays current through new row ids too.
    elsewhere(u"DELETE FROM Pellora"_s);
    for (const QString& name : {u"delta"_s, u"charlie"_s, u"bravo"_s, u"alpha"_s})
        TableSql::addPartner(folder.path(), name, u"example.com/"_s + name);
    table.followOutsideChanges();
    goToName(u"bravo"_s);
    TableSetup::maintain(folder.path());
    table.followOutsideChanges();
    EXPECT_EQ(field(u"Name"_s), u"bravo"_s);
    EXPECT_EQ(field(u"URL"_s), u"example.com/bravo"_s);
}
