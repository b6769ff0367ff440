#include "store/history/TableSetup.h"
#include "store/table/DateStamps.h"
#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDate>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The partner table while another program (the command-line tool, or a maintenance run at a
// window's start) changes the same file, and its name order kept up to date after its own posts.
namespace {

class SharedTable : public ::testing::Test
{
protected:
    void SetUp() override { folder.createTable(); }

    // Partners whose address names them, added in reverse name order, so that a maintenance run
    // gives every one of them a new row id.
    void addPartners(const QStringList& names)
    {
        for (auto name = names.crbegin(); name != names.crend(); ++name)
            TableSql::addPartner(folder.path(), *name, addressOf(*name));
    }
    static QString addressOf(const QString& name) { return u"example.com/"_s + name; }

    QString field(const QString& name) { return table.fieldByName(name).text(); }

    // The names in the order SQLite gives them, as the table reports them.
    QStringList namesInSqlOrder()
    {
        QStringList names;
        for (const QVariant& name :
             TableSql::column(folder.path(), u"SELECT Name FROM Pellora ORDER BY Name, rowid"_s))
            names.append(name.toString());
        return names;
    }

    QString lastFound(const QString& name)
    {
        return TableSql::column(folder.path(),
                                u"SELECT IFNULL(LastFound, '-') FROM Pellora WHERE Name = ?"_s,
                                {name})
                .value(0)
                .toString();
    }

    TestFolder folder;
    PartnerTable table{folder.path()};
    const QString today = QDate::currentDate().toString(Qt::ISODate);
};

} // namespace

TEST_F(SharedTable, ARenumberedTableIsNoticedAndTheWalkStaysOnItsPartner)
{
    addPartners({u"alpha"_s, u"bravo"_s, u"charlie"_s, u"delta"_s, u"echo"_s});
    table.open();
    table.first();
    table.next();
    ASSERT_EQ(field(u"Name"_s), u"bravo"_s);
    const QStringList ahead = table.textsAhead(u"URL"_s, 0, 2);
    ASSERT_EQ(ahead, QStringList({addressOf(u"charlie"_s), addressOf(u"delta"_s)}));

    // A window starts meanwhile: its maintenance gives every record a new row id.
    TableSetup::maintain(folder.path());
    ASSERT_EQ(TableSql::namesInStoredOrder(folder.path()),
              QStringList({u"alpha"_s, u"bravo"_s, u"charlie"_s, u"delta"_s, u"echo"_s}));

    table.next();
    EXPECT_EQ(field(u"Name"_s), u"charlie"_s);
    EXPECT_EQ(field(u"URL"_s), addressOf(u"charlie"_s));
    EXPECT_EQ(table.textsAhead(u"URL"_s, 1, 5), QStringList({addressOf(u"echo"_s)}));
    QStringList rest;
    for (table.next(); !table.eof(); table.next())
        rest.append(field(u"Name"_s) + u' ' + field(u"URL"_s));
    EXPECT_EQ(
            rest,
            QStringList({u"delta "_s + addressOf(u"delta"_s), u"echo "_s + addressOf(u"echo"_s)}));
}

TEST_F(SharedTable, TheCurrentRecordIsReadAsOneWhateverChangesBetweenMoves)
{
    addPartners({u"alpha"_s, u"bravo"_s, u"charlie"_s});
    table.open();
    table.first();
    table.next();
    // Renumbered, then a partner sorting first added, between the move and the read.
    TableSetup::maintain(folder.path());
    TableSql::addPartner(folder.path(), u"aardvark"_s, addressOf(u"aardvark"_s));
    table.readCurrent();
    EXPECT_EQ(field(u"Name"_s), u"bravo"_s);
    EXPECT_EQ(field(u"URL"_s), addressOf(u"bravo"_s));
    EXPECT_EQ(table.recordNumber(), 2);
    EXPECT_EQ(table.names(), QStringList({u"aardvark"_s, u"alpha"_s, u"bravo"_s, u"charlie"_s}));
}

TEST_F(SharedTable, AStampWritesOnlyItsFieldAndIsNeverRefusedByAnotherProgramsChange)
{
    addPartners({u"alpha"_s, u"bravo"_s});
    table.open();
    table.next();
    const RecordIdentity bravo = table.currentIdentity();
    // Another program changes bravo's contact and stamps it itself meanwhile.
    TableSql::exec(
            folder.path(),
            u"UPDATE Pellora SET ContactName = 'changed', LastFound = ? WHERE Name = 'bravo'"_s,
            {today});
    QList<bool> found;
    DateStamps(table, u"LastFound"_s).stamp(QDate::currentDate(), {bravo}, found);
    EXPECT_EQ(found, QList<bool>({true}));
    EXPECT_EQ(lastFound(u"bravo"_s), today);
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT ContactName FROM Pellora WHERE Name = 'bravo'"_s)
                      .value(0),
              QVariant(u"changed"_s));
    EXPECT_EQ(lastFound(u"alpha"_s), u"-"_s);
    EXPECT_EQ(table.state(), PartnerTable::State::Browse);
    EXPECT_EQ(field(u"Name"_s), u"bravo"_s);
    EXPECT_EQ(field(u"LastFound"_s), today);
}

TEST_F(SharedTable, AStampFindsItsRecordAgainAfterARenumberingButNeverAnother)
{
    TableSql::addPartner(folder.path(), u"twin"_s, u"second.example"_s);
    TableSql::addPartner(folder.path(), u"zulu"_s, addressOf(u"zulu"_s));
    TableSql::addPartner(folder.path(), u"gone"_s, addressOf(u"gone"_s));
    TableSql::addPartner(folder.path(), u"renamed"_s, addressOf(u"renamed"_s));
    TableSql::addPartner(folder.path(), u"twin"_s, u"first.example"_s);
    table.open();
    QList<RecordIdentity> read;
    QStringList urls;
    for (table.first(); !table.eof(); table.next()) {
        read.append(table.currentIdentity());
        urls.append(field(u"URL"_s));
    }
    ASSERT_EQ(urls,
              QStringList({addressOf(u"gone"_s), addressOf(u"renamed"_s), u"second.example"_s,
                           u"first.example"_s, addressOf(u"zulu"_s)}));
    // Meanwhile: one partner removed, one renamed, a partner sorting first added, and every
    // record renumbered by a maintenance run.
    TableSql::exec(folder.path(), u"DELETE FROM Pellora WHERE Name = 'gone'"_s);
    TableSql::exec(folder.path(), u"UPDATE Pellora SET Name = 'other' WHERE Name = 'renamed'"_s);
    TableSql::addPartner(folder.path(), u"aaa"_s, addressOf(u"aaa"_s));
    TableSetup::maintain(folder.path());

    QList<bool> found;
    DateStamps(table, u"LastFound"_s)
            .stamp(QDate::currentDate(), {read.at(0), read.at(1), read.at(3), read.at(4)}, found);
    EXPECT_EQ(found, QList<bool>({false, false, true, true}));
    // The second twin as read is the one stamped, not the first.
    EXPECT_EQ(TableSql::column(
                      folder.path(),
                      u"SELECT URL FROM Pellora WHERE LastFound IS NOT NULL ORDER BY Name, URL"_s),
              QVariantList({u"first.example"_s, addressOf(u"zulu"_s)}));
}

// Every change the window makes, and changes made behind its back, in a seeded random order:
// after each, the table's name order is exactly SQLite's and the current record is where the
// order says. Names cover case, blanks, twins, empty and missing names, and characters on both
// sides of the UTF-16 surrogates, whose order differs between UTF-16 and UTF-8.
TEST_F(SharedTable, TheNameOrderFollowsEveryChangeExactly)
{
    const QStringList pool = {u"alpha"_s,
                              u"Alpha"_s,
                              u"alpha "_s,
                              u" alpha"_s,
                              u"beta"_s,
                              u"b"_s,
                              u""_s,
                              u"\u00E4rger"_s,
                              u"\uE000private"_s,
                              u"\uFFFDreplaced"_s,
                              u"\U0001F600smile"_s,
                              u"\U0001F600"_s,
                              u"zz"_s,
                              u"twin"_s,
                              u"twin"_s};
    for (const QString& name : pool)
        TableSql::addPartner(folder.path(), name);
    TableSql::exec(folder.path(),
                   u"INSERT INTO Pellora (URL, ShortCheck) VALUES ('no.name', 'x')"_s);
    table.open();
    QRandomGenerator random(20261213);
    const auto pick = [&] { return pool.at(int(random.bounded(quint32(pool.size())))); };
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        switch (random.bounded(6)) {
        case 0: // rename the current record
            if (!table.isEmpty()) {
                const QString name = pick();
                table.edit();
                table.fieldByName(u"Name"_s).setText(name);
                table.post();
                ASSERT_EQ(field(u"Name"_s), name);
            }
            break;
        case 1: { // add one through the table
            const QString name = pick();
            table.insert();
            table.fieldByName(u"Name"_s).setText(name);
            table.fieldByName(u"URL"_s).setText(u"new.example"_s);
            table.post();
            ASSERT_EQ(field(u"Name"_s), name);
            break;
        }
        case 2: // delete the current record
            if (!table.isEmpty())
                table.deleteRecord();
            break;
        case 3: // change another field only
            if (!table.isEmpty()) {
                table.edit();
                table.fieldByName(u"ContactName"_s).setText(QString::number(step));
                table.post();
            }
            break;
        case 4: // another program adds or removes a partner
            if (random.bounded(2) == 0)
                TableSql::addPartner(folder.path(), pick());
            else
                TableSql::exec(
                        folder.path(),
                        u"DELETE FROM Pellora WHERE rowid = (SELECT MIN(rowid) FROM Pellora)"_s);
            break;
        default:
            table.findKey(pick());
            break;
        }
        const QStringList expected = namesInSqlOrder();
        ASSERT_EQ(table.names(), expected);
        if (!table.isEmpty() && !table.eof()) {
            // The record the table stands on is the one at its place in SQLite's order.
            const QVariantList rowids = TableSql::column(
                    folder.path(), u"SELECT rowid FROM Pellora ORDER BY Name, rowid"_s);
            ASSERT_GE(table.recordNumber(), 0);
            ASSERT_EQ(table.currentIdentity().rowid,
                      rowids.value(table.recordNumber()).toLongLong());
            ASSERT_EQ(field(u"Name"_s), expected.at(table.recordNumber()));
        }
    }
}

// A walk record after record reads the records ahead in one query, and never shows one of them as
// it was when another program has changed or removed it since, nor one this table stamped as it
// was before the stamp.
TEST_F(SharedTable, AWalkShowsEveryRecordAsTheFileHasItWhenItsTurnComes)
{
    QStringList names;
    for (int n = 0; n < 100; ++n)
        names.append(u"p%1"_s.arg(n, 3, 10, QChar(u'0')));
    addPartners(names);
    const auto rowidOf = [&](const QString& name) {
        return TableSql::column(folder.path(), u"SELECT rowid FROM Pellora WHERE Name = ?"_s,
                                {name})
                .value(0)
                .toLongLong();
    };
    table.open();
    QStringList walked;
    const auto walkTo = [&](const QString& last) {
        while (!table.eof() && (walked.isEmpty() || walked.last() != last)) {
            if (!walked.isEmpty())
                table.next();
            table.readCurrent();
            walked.append(field(u"Name"_s));
        }
    };
    table.first();
    walkTo(u"p002"_s); // the walk goes on: p002 and the records after it are read ahead

    // This table stamps a record read ahead, as a run stamps one partner while the next ones
    // wait: the stamp shows when the walk reaches it.
    QList<bool> found;
    DateStamps(table, u"LastFound"_s)
            .stamp(QDate(2027, 1, 3), {RecordIdentity{rowidOf(u"p009"_s), u"p009"_s}}, found);
    ASSERT_EQ(found, QList<bool>{true});
    walkTo(u"p009"_s);
    EXPECT_EQ(table.fieldByName(u"LastFound"_s).asDate(), QDate(2027, 1, 3));

    // Another program changes one record ahead and removes another.
    TableSql::exec(folder.path(),
                   u"UPDATE Pellora SET URL = 'moved.example' WHERE Name = 'p015'"_s);
    TableSql::exec(folder.path(), u"DELETE FROM Pellora WHERE Name = 'p017'"_s);
    for (table.next(); !table.eof(); table.next()) {
        table.readCurrent();
        walked.append(field(u"Name"_s));
        EXPECT_EQ(field(u"URL"_s),
                  walked.last() == u"p015"_s ? u"moved.example"_s : addressOf(walked.last()));
    }
    QStringList expected = names;
    expected.removeOne(u"p017"_s);
    EXPECT_EQ(walked, expected);
}

// With the clock set back a day, a stamp would take LastFound back to a date earlier than the
// one another run found the link on: it never does. A later date is written, and so is a date
// over a field that holds no date; the record shown follows what was stored.
TEST_F(SharedTable, AStampNeverMovesADateBack)
{
    addPartners({u"alpha"_s});
    table.open();
    const RecordIdentity alpha = table.currentIdentity();
    const struct {
        QVariant stored; // before the stamp
        QDate stamped;
        QString after;
    } cases[] = {
            {u"2027-01-04"_s, QDate(2027, 1, 3), u"2027-01-04"_s},
            {u"2027-01-04"_s, QDate(2027, 1, 4), u"2027-01-04"_s},
            {u"2027-01-04"_s, QDate(2027, 1, 5), u"2027-01-05"_s},
            {u"not a date"_s, QDate(2027, 1, 3), u"2027-01-03"_s},
            {QVariant(QMetaType(QMetaType::QString)), QDate(2027, 1, 3), u"2027-01-03"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString() + " stamped "
                     + c.stamped.toString(Qt::ISODate).toStdString());
        TableSql::exec(folder.path(), u"UPDATE Pellora SET LastFound = ?"_s, {c.stored});
        table.refresh();
        QList<bool> found;
        DateStamps(table, u"LastFound"_s).stamp(c.stamped, {alpha}, found);
        EXPECT_EQ(found, QList<bool>({true}));
        EXPECT_EQ(lastFound(u"alpha"_s), c.after);
        EXPECT_EQ(field(u"LastFound"_s), c.after);
    }
}
