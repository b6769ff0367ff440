/*
 * Copies a whole partner table with its history and side records into an empty table, from a file
 * or a database to either. copy checks both ends, makes the target if needed, and then works
 * inside a reading transaction on the source and a writing one on the target. Partners, history
 * and standings go row by row through copyRows; the side records go through their own classes in
 * copyExtras. The target is committed only after the last of them, and a failure throws.
 */
#include "store/history/TableCopy.h"

#include "store/history/CheckHistory.h"
#include "store/history/PartnerAgreements.h"
#include "store/history/PartnerEvents.h"
#include "store/history/PartnerMyPages.h"
#include "store/history/PartnerRenderModes.h"
#include "store/history/TableSetup.h"
#include "store/table/SqlConnection.h"
#include "store/table/SqlTransaction.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// Names are lowered so that the columns of two engines can be compared, whatever case each
// reports.
QStringList columnsOf(SqlConnection& connection, const QString& table)
{
    QStringList columns;
    QSqlQuery rows = connection.exec(SqlDialect::columnsQuery(connection.engine()), {table});
    while (rows.next())
        columns.append(rows.value(0).toString().toLower());
    SqlConnection::requireNoError(rows);
    return columns;
}

// The rows of a table, the columns both sides have, the row ids kept where the table has them;
// how many.
int copyRows(SqlConnection& from, SqlConnection& to, const QString& table, bool withRowid)
{
    if (!from.hasTable(table))
        return 0;
    // A column that only one side has is left out: the target fills its own with the default, and
    // the source's extra ones are not carried over.
    const QStringList wanted = columnsOf(to, table);
    QStringList columns;
    for (const QString& column : columnsOf(from, table)) {
        if (wanted.contains(column))
            columns.append(column);
    }
    // Copied ids keep their values, so the order of the rows, which rowid stands for, survives the
    // copy.
    if (withRowid)
        columns.prepend(u"rowid"_s);
    const QString list = columns.join(u", "_s);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(u"?"_s);
    QSqlQuery insert(to.database());
    // One prepared insert serves all rows; its marks follow the order of columns, as do the SELECT
    // and the dates list below.
    to.prepare(insert, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, list, marks.join(u", "_s)));
    QSqlQuery rows = from.exec(u"SELECT %1 FROM %2%3"_s.arg(
            list, table, withRowid ? u" ORDER BY rowid"_s : QString()));
    // A date field a table file holds empty is no date on the server.
    QList<bool> dates;
    // The flags are worked out once per column instead of for each row, and are all false unless
    // the target is PostgreSQL.
    for (const QString& column : columns)
        dates.append(to.isPostgres() && (column == u"added"_s || column == u"lastfound"_s));
    int count = 0;
    while (rows.next()) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QVariant value = rows.value(int(i));
            const bool empty = dates.at(i) && !value.isNull() && value.toString().isEmpty();
            // A null of type text is bound in place of the empty text, which a date column would
            // refuse.
            insert.bindValue(int(i), empty ? QVariant(QMetaType(QMetaType::QString)) : value);
        }
        if (!insert.exec())
            throw QvError(
                    u"Cannot copy a row of %1: %2"_s.arg(table, SqlConnection::errorText(insert)));
        ++count;
    }
    // The loop also ends when reading fails, and a partial copy must throw instead of being
    // counted as done.
    SqlConnection::requireNoError(rows);
    // Rows made later on the server get ids after the copied ones.
    if (withRowid && to.isPostgres())
        to.exec(u"SELECT setval(pg_get_serial_sequence(lower('%1'), 'rowid'), "
                u"COALESCE(MAX(rowid), 0) + 1, false) FROM %1"_s.arg(table));
    return count;
}

// Going through the classes lets each make its table in the target only when there is something to
// keep. The count is of records, not of partners: one with a page and two events adds 3.
int copyExtras(SqlConnection& from, SqlConnection& to)
{
    int count = 0;
    const QHash<PartnerKey, QString> pages = PartnerMyPages(from).all();
    for (auto it = pages.cbegin(); it != pages.cend(); ++it, ++count)
        PartnerMyPages(to).set(it.key(), it.value());
    const QHash<PartnerKey, QString> modes = PartnerRenderModes(from).all();
    for (auto it = modes.cbegin(); it != modes.cend(); ++it, ++count)
        PartnerRenderModes(to).set(it.key(), it.value());
    const QHash<PartnerKey, AgreementDates> agreements = PartnerAgreements(from).all();
    for (auto it = agreements.cbegin(); it != agreements.cend(); ++it, ++count)
        PartnerAgreements(to).set(it.key(), it.value());
    PartnerEvents events(to);
    // Events come oldest first and are recorded in that order, so those of the same moment keep
    // their order in the target.
    for (const PartnerEvents::Event& event : PartnerEvents(from).since({}, {})) {
        events.record(event);
        ++count;
    }
    return count;
}

int countOf(SqlConnection& connection, const QString& table)
{
    if (!connection.hasTable(table))
        return 0;
    return connection.column(u"SELECT COUNT(*) FROM %1"_s.arg(table)).value(0).toInt();
}

// The checks a history holds: a row counts the equal checks after the one it keeps as well.
int checksOf(SqlConnection& connection)
{
    const QString table = u"PartnerHistory"_s;
    if (!connection.hasTable(table))
        return 0;
    // A history without the column holds one check in each row, so its rows are simply counted.
    if (!columnsOf(connection, table).contains(u"repeats"_s))
        return countOf(connection, table);
    // Rows with 2 repeats and with NULL count 3 + 1 = 4. The outer COALESCE is for a table without
    // rows, whose SUM is NULL.
    return connection
            .column(u"SELECT COALESCE(SUM(1 + COALESCE(Repeats, 0)), 0) FROM PartnerHistory"_s)
            .value(0)
            .toInt();
}
} // namespace

QString TableCopy::Counts::words() const
{
    return u"%1 partner(s), %2 check(s) of their history, %3 standing(s) and %4 more record(s) "
           u"(pages of mine, render modes, agreements, events)"_s.arg(partners)
                   .arg(checks)
                   .arg(standings)
                   .arg(extras);
}

TableCopy::Counts TableCopy::copy(const QString& fromFolder, const QString& toFolder)
{
    const QString source = TableFile::existingPath(fromFolder);
    const QString target = TableFile::path(toFolder);
    // Checked before anything is opened or made, so a copy onto itself ends without touching the
    // table.
    if (source == target)
        throw QvError(u"%1 is where the copy comes from; copy it to another table"_s.arg(source));
    SqlConnection from(source, SqlConnection::Mode::ReadOnly);
    if (!from.hasTable(u"Pellora"_s))
        throw TableFile::missingTable(source);
    // Made here when there is none; removed again when the copy fails, if it is a file.
    bool made = false;
    {
        bool exists = TableFile::inDatabase(toFolder) || QFile::exists(target);
        // A file alone is not enough, as it may lack the partner table. The probe's block ends
        // before TableSetup::create runs, so this connection is gone by then.
        if (exists) {
            SqlConnection probe(target);
            exists = probe.hasTable(u"Pellora"_s);
        }
        if (!exists) {
            TableSetup::create(toFolder);
            made = true;
        }
    }
    try {
        // Declared inside the try, so the connection is destroyed before the catch block removes
        // the file.
        SqlConnection to(target);
        CheckHistory::prepare(to);
        const int partners = countOf(to, u"Pellora"_s);
        const int checks = checksOf(to);
        // Checks left without any partner also make the target count as filled, since copied rows
        // bring their own ids and could collide with them.
        if (partners > 0 || checks > 0)
            throw QvError(u"%1 holds %2 partner(s) and %3 check(s) already; a copy goes only to "
                          u"an empty table, and this one is left as it is"_s.arg(target)
                                  .arg(partners)
                                  .arg(checks));
        // One state of the source, whatever its other users write meanwhile.
        SqlTransaction reading(from, SqlConnection::Begin::Deferred);
        // The rows of all tables become visible together at the commit; an exception on the way
        // skips it.
        SqlTransaction writing(to);
        Counts counts;
        counts.partners = copyRows(from, to, u"Pellora"_s, true);
        copyRows(from, to, u"PartnerHistory"_s, true);
        // The row count of copyRows is not used here, because one history row can stand for
        // several checks; they are summed in the target, inside the same transaction.
        counts.checks = checksOf(to);
        counts.standings = copyRows(from, to, u"PartnerStanding"_s, false);
        counts.extras = copyExtras(from, to);
        writing.commit();
        // The source was only read; this ends its transaction, after the target is already
        // committed.
        reading.commit();
        return counts;
    } catch (...) {
        // A target that was there before the copy stays, and so does one in a database, where
        // there is no file to remove. The rethrow passes on the first error unchanged.
        if (made && !TableFile::inDatabase(toFolder))
            QFile::remove(target);
        throw;
    }
}

} // namespace Quorvane
