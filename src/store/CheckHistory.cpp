/*
 * Keeps a log of checks and a latest standing per name in the partner table's SQLite file. Write
 * mode makes the tables in the constructor; record then derives each standing from the one before
 * it and stores it in the same transaction as the log row, so the two stay in step. The reading
 * methods ask present() first and give an empty result when the tables are not there. An unknown
 * answer or time is NULL in the database and an empty optional or invalid QDateTime in memory.
 */
#include "store/CheckHistory.h"

#include "store/SqlConnection.h"
#include "store/TableFile.h"
#include "text/QvError.h"

#include <QSqlQuery>
#include <algorithm>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// record binds its six values in this order and entryOf reads them by the same positions, so a
// column moved here must move in both.
const QString kColumns = u"Name, Checked, Status, Found, Reason, Link"_s;

// IF NOT EXISTS lets these run at every opening for writing, but also means that a definition
// changed here does not alter one already in a file. In the trigger, OR REPLACE is needed because
// Name is the primary key: a standing already stored under the new name gives way to the renamed
// partner's, while the history rows of both names end up together.
const QStringList kSchema = {
        u"CREATE TABLE IF NOT EXISTS PartnerHistory (Name TEXT, Checked TEXT NOT NULL, "
        u"Status INTEGER NOT NULL, Found INTEGER, Reason TEXT, Link TEXT)"_s,
        u"CREATE INDEX IF NOT EXISTS PartnerHistoryName ON PartnerHistory (Name, Checked)"_s,
        u"CREATE TABLE IF NOT EXISTS PartnerStanding (Name TEXT PRIMARY KEY, Checked TEXT, "
        u"Status INTEGER, Known INTEGER, Since TEXT)"_s,
        // A renamed partner takes its history along, unless a twin still has the old name.
        u"CREATE TRIGGER IF NOT EXISTS PelloraRenameHistory AFTER UPDATE OF Name ON Pellora "
        u"WHEN OLD.Name IS NOT NEW.Name AND NOT EXISTS "
        u"(SELECT 1 FROM Pellora WHERE Name = OLD.Name) "
        u"BEGIN "
        u"UPDATE PartnerHistory SET Name = NEW.Name WHERE Name = OLD.Name; "
        u"UPDATE OR REPLACE PartnerStanding SET Name = NEW.Name WHERE Name = OLD.Name; "
        u"END"_s,
};

QVariant foundValue(const std::optional<bool>& found)
{
    return found ? QVariant(int(*found)) : QVariant(QMetaType(QMetaType::Int));
}

std::optional<bool> foundOf(const QVariant& value)
{
    // Tested first because toInt() gives 0 for NULL, which would turn an unknown answer into "not
    // found".
    if (value.isNull())
        return std::nullopt;
    return value.toInt() != 0;
}

QDateTime timeOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QVariant timeValue(const QDateTime& moment)
{
    return moment.isValid() ? QVariant(CheckHistory::timeText(moment))
                            : QVariant(QMetaType(QMetaType::QString));
}

// One row of PartnerHistory, selected as kColumns lists its columns.
HistoryEntry entryOf(const QSqlQuery& row)
{
    // A NULL reason or link comes back as an empty text, the counterpart of record, which stores
    // empty ones as NULL.
    return {row.value(0).toString(), timeOf(row.value(1)),    row.value(2).toInt(),
            foundOf(row.value(3)),   row.value(4).toString(), row.value(5).toString().toUtf8()};
}

void prepareOrThrow(QSqlQuery& query, const QString& sql)
{
    if (!query.prepare(sql))
        throw QvError(SqlConnection::errorText(query));
}

void execOrThrow(QSqlQuery& query)
{
    // exec() reports failure only through its return value; the exception is what takes record to
    // its rollback.
    if (!query.exec())
        throw QvError(SqlConnection::errorText(query));
}

bool historyTableExists(SqlConnection& connection)
{
    return !connection
                    .column(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                            u"name = 'PartnerHistory'"_s)
                    .isEmpty();
}

// The standings as the history gives them, written anew: when PartnerStanding was dropped or
// emptied by hand while the history was kept.
void deriveStandings(SqlConnection& connection)
{
    QHash<QString, HistoryStanding> standings;
    // follow builds on the checks before it, so each name's rows must come oldest first; rowid
    // puts checks of the same time in a fixed order.
    QSqlQuery rows = connection.exec(u"SELECT Name, Checked, Status, Found FROM PartnerHistory "
                                     u"ORDER BY Name, Checked, rowid"_s);
    while (rows.next()) {
        const HistoryEntry entry{rows.value(0).toString(),
                                 timeOf(rows.value(1)),
                                 rows.value(2).toInt(),
                                 foundOf(rows.value(3)),
                                 {},
                                 {}};
        standings[entry.name].follow(entry);
    }
    rows.finish();
    for (auto it = standings.cbegin(); it != standings.cend(); ++it) {
        const HistoryStanding& standing = it.value();
        connection.exec(u"INSERT OR REPLACE INTO PartnerStanding VALUES (?, ?, ?, ?, ?)"_s,
                        {it.key(), timeValue(standing.checked), standing.status,
                         foundValue(standing.known), timeValue(standing.since)});
    }
}
} // namespace

CheckHistory::CheckHistory(const QString& folder, Mode mode)
    : connection_(std::make_unique<SqlConnection>(TableFile::existingPath(folder)))
    , mode_(mode)
{
    if (mode_ == Mode::Write) {
        prepare(*connection_);
        present_ = true;
    }
}

CheckHistory::~CheckHistory()
{
    // The prepared statements go before the connection they belong to.
    insert_.reset();
    upsert_.reset();
}

void CheckHistory::prepare(SqlConnection& connection)
{
    // Tables, trigger and derived standings are made together or not at all.
    connection.transaction();
    try {
        for (const QString& statement : kSchema)
            connection.exec(statement);
        const bool noStandings
                = connection.column(u"SELECT COUNT(*) FROM PartnerStanding"_s).value(0).toInt()
                == 0;
        // Derives only when there is something to derive from: a new file has neither standings
        // nor history and is skipped, and a single stored standing is enough to leave the table as
        // it is.
        if (noStandings && !connection.column(u"SELECT 1 FROM PartnerHistory LIMIT 1"_s).isEmpty())
            deriveStandings(connection);
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

QString CheckHistory::timeText(const QDateTime& moment)
{
    // For example, 14:30 two hours ahead of UTC is stored with the time 12:30:00.000Z. The fixed
    // width is what lets SQL compare and order these texts.
    return moment.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

bool CheckHistory::present()
{
    // Asked again until the tables are there: a run may make them while a reader is open.
    if (!present_.value_or(false))
        present_ = historyTableExists(*connection_);
    return *present_;
}

void CheckHistory::loadStandings()
{
    // The table is read once per object; after that, record keeps the map up to date itself.
    if (standingsLoaded_)
        return;
    QSqlQuery rows = connection_->exec(
            u"SELECT Name, Checked, Status, Known, Since FROM PartnerStanding"_s);
    while (rows.next()) {
        HistoryStanding& standing = standings_[rows.value(0).toString()];
        standing.checked = timeOf(rows.value(1));
        standing.status = rows.value(2).toInt();
        standing.known = foundOf(rows.value(3));
        standing.since = timeOf(rows.value(4));
    }
    standingsLoaded_ = true;
}

// Each entry's standing is worked out on a copy of the map, which also serves later entries of the
// same call. With two checks of one name, the second step's before is the first step's after.
QList<CheckHistory::Step> CheckHistory::record(const QList<HistoryEntry>& entries)
{
    if (mode_ != Mode::Write)
        throw QvError(u"The check history was opened for reading only"_s);
    loadStandings();
    // Prepared at the first call and kept, so later calls only bind new values.
    if (!insert_) {
        insert_ = std::make_unique<QSqlQuery>(connection_->database());
        prepareOrThrow(
                *insert_,
                u"INSERT INTO PartnerHistory (%1) VALUES (?, ?, ?, ?, ?, ?)"_s.arg(kColumns));
        upsert_ = std::make_unique<QSqlQuery>(connection_->database());
        prepareOrThrow(*upsert_,
                       u"INSERT OR REPLACE INTO PartnerStanding VALUES (?, ?, ?, ?, ?)"_s);
    }
    QList<Step> steps;
    QHash<QString, HistoryStanding> changed = standings_;
    connection_->transaction();
    try {
        for (const HistoryEntry& entry : entries) {
            Step step;
            // A name without a standing yields a default one, so a first check needs no case of
            // its own.
            step.before = changed.value(entry.name);
            step.after = step.before;
            step.after.follow(entry);
            changed.insert(entry.name, step.after);
            insert_->bindValue(0, entry.name);
            insert_->bindValue(1, timeText(entry.checked));
            insert_->bindValue(2, entry.status);
            insert_->bindValue(3, foundValue(entry.found));
            insert_->bindValue(4,
                               entry.reason.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                      : QVariant(entry.reason));
            insert_->bindValue(5,
                               entry.link.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                    : QVariant(QString::fromUtf8(entry.link)));
            execOrThrow(*insert_);
            upsert_->bindValue(0, entry.name);
            upsert_->bindValue(1, timeValue(step.after.checked));
            upsert_->bindValue(2, step.after.status);
            upsert_->bindValue(3, foundValue(step.after.known));
            upsert_->bindValue(4, timeValue(step.after.since));
            execOrThrow(*upsert_);
            steps.append(step);
        }
        connection_->commit();
    } catch (...) {
        connection_->rollback();
        throw;
    }
    // Only what is stored counts for the next checks.
    standings_ = std::move(changed);
    return steps;
}

HistoryStanding CheckHistory::standing(const QString& name)
{
    if (!present())
        return {};
    // Asks the table rather than the map that record keeps, so it works in read mode and without
    // loading every standing.
    QSqlQuery row = connection_->exec(
            u"SELECT Checked, Status, Known, Since FROM PartnerStanding WHERE Name = ?"_s, {name});
    HistoryStanding standing;
    if (row.next()) {
        standing.checked = timeOf(row.value(0));
        standing.status = row.value(1).toInt();
        standing.known = foundOf(row.value(2));
        standing.since = timeOf(row.value(3));
    }
    return standing;
}

QList<HistoryEntry> CheckHistory::recent(const QString& name, int count)
{
    if (!present())
        return {};
    // Newest first, so that LIMIT keeps the latest checks; the reversal below restores time order.
    // Of checks 1 to 4 with a count of 2, the query gives 4, 3 and the caller gets 3, 4.
    QSqlQuery rows = connection_->exec(
            u"SELECT %1 FROM PartnerHistory WHERE Name = ? ORDER BY Checked DESC, rowid DESC "
            u"LIMIT ?"_s.arg(kColumns),
            {name, count});
    QList<HistoryEntry> entries;
    while (rows.next())
        entries.append(entryOf(rows));
    std::reverse(entries.begin(), entries.end());
    return entries;
}

QString CheckHistory::summary(const QString& name, int count)
{
    const QList<HistoryEntry> checks = recent(name, count);
    if (checks.isEmpty())
        return {};
    // An empty optional is not equal to true, so a check without an answer counts in the total but
    // not as found. With a count of 30 and 12 checks stored, 9 of them found, the line says 9 of
    // the last 12.
    const auto found = std::count_if(checks.cbegin(), checks.cend(),
                                     [](const HistoryEntry& entry) { return entry.found == true; });
    QString line = u"Found on %1 of the last %2 checks"_s.arg(found).arg(checks.size());
    const HistoryStanding now = standing(name);
    // The stored UTC time is shown as a local date, which can be a day off the UTC one. If the
    // standing is neither missing nor present, the text goes unused.
    const QString since = now.since.toLocalTime().date().toString(Qt::ISODate);
    if (now.missing())
        line += u"; missing since "_s + since;
    else if (now.present())
        line += u"; found since "_s + since;
    return line;
}

void CheckHistory::visit(const QString& name, const QDateTime& since,
                         const std::function<bool(const HistoryEntry&)>& visit)
{
    if (!present())
        return;
    // The constant 1 keeps the WHERE clause valid without filters. With both it reads "1 AND
    // Checked >= ? AND Name = ?", and values must be appended in that same order because the
    // placeholders are filled by position.
    QStringList conditions = {u"1"_s};
    QVariantList values;
    if (since.isValid()) {
        conditions.append(u"Checked >= ?"_s);
        values.append(timeText(since));
    }
    if (!name.isEmpty()) {
        conditions.append(u"Name = ?"_s);
        values.append(name);
    }
    const QString sql = u"SELECT %1 FROM PartnerHistory WHERE %2"_s.arg(
            kColumns, conditions.join(u" AND "_s));
    // Read forward only: a long history is never held in memory at once.
    QSqlQuery rows(connection_->database());
    // Has to be set before the query is prepared and run to take effect.
    rows.setForwardOnly(true);
    prepareOrThrow(rows, sql + u" ORDER BY Checked, rowid"_s);
    for (const QVariant& value : values)
        rows.addBindValue(value);
    execOrThrow(rows);
    while (rows.next()) {
        // The query is still open while the callback runs, since each row is handed over as it is
        // read.
        if (!visit(entryOf(rows)))
            break;
    }
}

} // namespace Quorvane
