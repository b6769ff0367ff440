#include "store/history/CheckHistory.h"
#include "store/history/CheckTally.h"

#include "store/table/SqlConnection.h"
#include "store/table/SqlTransaction.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <tuple>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const QString kColumns = u"Name, Checked, Status, Found, Reason, Link, Twin, Confirmed, MyLink, "
                         u"Balance, BalanceBefore, Rendered"_s;

const QStringList kSchema = {
        // Previous: the row of the same name's check before this one.
        // Twin: the partner's place among partners of the same name, 0 for the first.
        // Confirmed: 1 for a miss that a second fetch of the page confirmed.
        // MyLink, Balance: the user's side of the trade and how it stood (NULL when no page of
        // the user's was looked at); BalanceBefore: the known balance this check changed.
        // Rendered: 1 for a verdict on the page as a browser showed it, after its scripts ran.
        // Repeats: the later checks of the partner that found exactly what this one did, counted
        // here rather than kept as rows of their own; LastChecked the latest of them, and Again
        // their times, as the milliseconds from the check before each (base 36, space-separated).
        u"CREATE TABLE IF NOT EXISTS PartnerHistory (Name TEXT, Checked TEXT NOT NULL, "
        u"Status INTEGER NOT NULL, Found INTEGER, Reason TEXT, Link TEXT, Previous INTEGER, "
        u"Twin INTEGER NOT NULL DEFAULT 0, Confirmed INTEGER NOT NULL DEFAULT 0, MyLink TEXT, "
        u"Balance TEXT, BalanceBefore TEXT, Rendered INTEGER NOT NULL DEFAULT 0, "
        u"Repeats INTEGER NOT NULL DEFAULT 0, LastChecked TEXT, Again TEXT)"_s,
        // Rows come in time order: the index grows at its end only.
        u"CREATE INDEX IF NOT EXISTS PartnerHistoryChecked ON PartnerHistory (Checked)"_s,
        // One partner's checks (a listing of one name, pruning) without reading everybody's.
        u"CREATE INDEX IF NOT EXISTS PartnerHistoryPartner ON PartnerHistory "
        u"(Name, Twin, Checked)"_s,
        // Derived data, read whole at every run and written once per check, so kept small: times
        // in milliseconds since 1970 (UTC), Latest the row of the name's latest check.
        // Balance, BalanceSince: the latest known balance of the trade and since when.
        u"CREATE TABLE IF NOT EXISTS PartnerStanding (Name TEXT, Twin INTEGER NOT NULL, "
        u"Checked INTEGER, Status INTEGER, Known INTEGER, Since INTEGER, Latest INTEGER, "
        u"Balance TEXT, BalanceSince INTEGER, PRIMARY KEY (Name, Twin)) WITHOUT ROWID"_s,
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

// A standing's moment as stored: milliseconds since 1970, which read back without parsing.
QVariant millisValue(const QDateTime& moment)
{
    return moment.isValid() ? QVariant(moment.toMSecsSinceEpoch())
                            : QVariant(QMetaType(QMetaType::LongLong));
}

QDateTime millisOf(const QVariant& value)
{
    return value.isNull() ? QDateTime()
                          : QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
}

HistoryStanding standingOf(const QSqlQuery& row, int first)
{
    HistoryStanding standing;
    standing.checked = millisOf(row.value(first));
    standing.status = StatusCode(row.value(first + 1).toInt());
    standing.known = foundOf(row.value(first + 2));
    standing.since = millisOf(row.value(first + 3));
    standing.latest = row.value(first + 4).toLongLong();
    standing.balance = row.value(first + 5).toString();
    standing.balanceSince = millisOf(row.value(first + 6));
    return standing;
}

// One row of PartnerHistory, selected as kColumns lists its columns.
HistoryEntry entryOf(const QSqlQuery& row)
{
    return {row.value(0).toString(), timeOf(row.value(1)),      StatusCode(row.value(2).toInt()),
            foundOf(row.value(3)),   row.value(4).toString(),   row.value(5).toString().toUtf8(),
            row.value(6).toInt(),    row.value(7).toInt() != 0, row.value(8).toString(),
            row.value(9).toString(), row.value(10).toString(),  row.value(11).toInt() != 0};
}

constexpr int kColumnCount = 12;

// The times of the checks a row counts, as Again keeps them: the milliseconds from the check
// before each. A gap that does not read (a hand-edited file) counts as none.
QList<qint64> gapsOf(const QVariant& value)
{
    QList<qint64> gaps;
    const QString text = value.toString();
    for (const QStringView word : QStringView(text).split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 gap = word.toLongLong(&ok, 36);
        gaps.append(ok && gap > 0 ? gap : 0);
    }
    return gaps;
}

// A row of PartnerHistory: the check it keeps, the later equal checks it counts and its row.
struct StoredCheck {
    HistoryEntry entry;
    QList<qint64> gaps; // one per counted check, see gapsOf
    qint64 row = 0;

    // The check that row keeps, then each check it counts, oldest first.
    template <typename Visit>
    bool expand(Visit&& visit) const
    {
        HistoryEntry each = entry;
        if (!visit(each))
            return false;
        for (const qint64 gap : gaps) {
            each.checked = each.checked.addMSecs(gap);
            if (!visit(each))
                return false;
        }
        return true;
    }
};

// A row selected as kColumns, then the repeat columns (see repeatColumns) and its rowid.
StoredCheck storedOf(const QSqlQuery& row)
{
    return {entryOf(row), gapsOf(row.value(kColumnCount + 1)),
            row.value(kColumnCount + 2).toLongLong()};
}

// Whether a check finds exactly what the kept one did: everything the history shows of a
// check but its time. Such a check is counted on the kept one.
bool sameFindings(const HistoryEntry& kept, const HistoryEntry& check)
{
    return kept.key() == check.key() && kept.status == check.status && kept.found == check.found
            && kept.reason == check.reason && kept.link == check.link
            && kept.confirmed == check.confirmed && kept.myLink == check.myLink
            && kept.balance == check.balance && kept.balanceBefore == check.balanceBefore
            && kept.rendered == check.rendered;
}

void execOrThrow(QSqlQuery& query)
{
    if (!query.exec())
        throw QvError(SqlConnection::errorText(query));
}

bool historyTableExists(SqlConnection& connection)
{
    return connection.hasTable(u"PartnerHistory"_s);
}

bool hasColumn(SqlConnection& connection, const QString& table, const QString& column)
{
    return !connection
                    .column(u"SELECT 1 FROM pragma_table_info(?) WHERE name = ?"_s, {table, column})
                    .isEmpty();
}

const QString kStoreStanding
        = u"INSERT OR REPLACE INTO PartnerStanding (Name, Twin, Checked, Status, Known, Since, "
          u"Latest, Balance, BalanceSince) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;

// A standing's row for kStoreStanding.
QVariantList standingValues(const PartnerKey& key, const HistoryStanding& standing)
{
    return {key.name,
            key.twin,
            millisValue(standing.checked),
            Status::toInt(standing.status),
            foundValue(standing.known),
            millisValue(standing.since),
            standing.latest,
            standing.balance.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                       : QVariant(standing.balance),
            millisValue(standing.balanceSince)};
}

// A history kept before twins were told apart: its checks all belong to the first of their
// name, and its standings, keyed by name alone, are derived again.
void separateTwins(SqlConnection& connection)
{
    if (historyTableExists(connection) && !hasColumn(connection, u"PartnerHistory"_s, u"Twin"_s))
        connection.exec(u"ALTER TABLE PartnerHistory ADD COLUMN Twin INTEGER NOT NULL DEFAULT 0"_s);
    if (connection.hasTable(u"PartnerStanding"_s)
        && !hasColumn(connection, u"PartnerStanding"_s, u"Twin"_s))
        connection.exec(u"DROP TABLE PartnerStanding"_s);
}

// A history kept before a miss was looked at twice: none of its checks was confirmed.
void addConfirmations(SqlConnection& connection)
{
    if (historyTableExists(connection)
        && !hasColumn(connection, u"PartnerHistory"_s, u"Confirmed"_s))
        connection.exec(
                u"ALTER TABLE PartnerHistory ADD COLUMN Confirmed INTEGER NOT NULL DEFAULT 0"_s);
}

// A history kept before the user's side of a trade was looked at: its checks have no balance,
// and its standings know none.
void addBalances(SqlConnection& connection)
{
    if (historyTableExists(connection)) {
        for (const QString& column : {u"MyLink"_s, u"Balance"_s, u"BalanceBefore"_s}) {
            if (!hasColumn(connection, u"PartnerHistory"_s, column))
                connection.exec(u"ALTER TABLE PartnerHistory ADD COLUMN %1 TEXT"_s.arg(column));
        }
    }
    if (connection.hasTable(u"PartnerStanding"_s)
        && !hasColumn(connection, u"PartnerStanding"_s, u"Balance"_s)) {
        connection.exec(u"ALTER TABLE PartnerStanding ADD COLUMN Balance TEXT"_s);
        connection.exec(u"ALTER TABLE PartnerStanding ADD COLUMN BalanceSince INTEGER"_s);
    }
}

// A history kept before pages were rendered: none of its verdicts came from a rendered page.
void addRendered(SqlConnection& connection)
{
    if (historyTableExists(connection)
        && !hasColumn(connection, u"PartnerHistory"_s, u"Rendered"_s))
        connection.exec(
                u"ALTER TABLE PartnerHistory ADD COLUMN Rendered INTEGER NOT NULL DEFAULT 0"_s);
}

// A history kept before equal checks were counted: every check has a row of its own.
void addRepeats(SqlConnection& connection)
{
    if (!historyTableExists(connection))
        return;
    if (!hasColumn(connection, u"PartnerHistory"_s, u"Repeats"_s))
        connection.exec(
                u"ALTER TABLE PartnerHistory ADD COLUMN Repeats INTEGER NOT NULL DEFAULT 0"_s);
    for (const QString& column : {u"LastChecked"_s, u"Again"_s}) {
        if (!hasColumn(connection, u"PartnerHistory"_s, column))
            connection.exec(u"ALTER TABLE PartnerHistory ADD COLUMN %1 TEXT"_s.arg(column));
    }
}

// Each row's link to the same partner's row before it, set right where it is not: after rows
// were pruned, or when the standings are derived again.
void relink(SqlConnection& connection, const QList<std::pair<qint64, qint64>>& links)
{
    for (const auto& [row, previous] : links)
        connection.exec(
                u"UPDATE PartnerHistory SET Previous = ? WHERE rowid = ?"_s,
                {previous ? QVariant(previous) : QVariant(QMetaType(QMetaType::LongLong)), row});
}

// The standings as the history gives them, written anew: when PartnerStanding was dropped or
// emptied by hand while the history was kept.
void deriveStandings(SqlConnection& connection)
{
    QHash<PartnerKey, HistoryStanding> standings;
    QList<std::pair<qint64, qint64>> links; // rows whose link to the check before is not right
    QSqlQuery rows = connection.exec(
            u"SELECT Name, Checked, Status, Found, rowid, Previous, Twin, Balance, Repeats, "
            u"LastChecked FROM PartnerHistory ORDER BY rowid"_s);
    while (rows.next()) {
        HistoryEntry entry{rows.value(0).toString(),
                           timeOf(rows.value(1)),
                           StatusCode(rows.value(2).toInt()),
                           foundOf(rows.value(3)),
                           {},
                           {},
                           rows.value(6).toInt()};
        entry.balance = rows.value(7).toString();
        HistoryStanding& standing = standings[entry.key()];
        const qint64 row = rows.value(4).toLongLong();
        if (rows.value(5).toLongLong() != standing.latest)
            links.append({row, standing.latest});
        standing.follow(entry);
        // The checks the row counts found the same: only the time of the latest is new.
        if (rows.value(8).toInt() > 0 && !rows.value(9).isNull()) {
            entry.checked = timeOf(rows.value(9));
            standing.follow(entry);
        }
        standing.latest = row;
    }
    SqlConnection::requireNoError(rows);
    rows.finish();
    relink(connection, links);
    for (auto it = standings.cbegin(); it != standings.cend(); ++it)
        connection.exec(kStoreStanding, standingValues(it.key(), it.value()));
}
} // namespace

CheckHistory::CheckHistory(const QString& folder, Mode mode)
    : owned_(std::make_unique<SqlConnection>(TableFile::existingPath(folder)))
    , connection_(owned_.get())
    , mode_(mode)
{
    // A file without the partner table (empty, say) is no table with an empty history.
    if (!connection_->hasTable(u"Pellora"_s))
        throw TableFile::missingTable(TableFile::path(folder));
    prepareForWriting();
}

CheckHistory::CheckHistory(SqlConnection& connection, Mode mode)
    : connection_(&connection)
    , mode_(mode)
{
    prepareForWriting();
}

void CheckHistory::prepareForWriting()
{
    if (mode_ != Mode::Write)
        return;
    prepare(*connection_);
    present_ = true;
}

CheckHistory::~CheckHistory()
{
    // The prepared statements go before the connection they belong to.
    insert_.reset();
    upsert_.reset();
    linkOfRow_.reset();
    repeat_.reset();
    entryOfRow_.reset();
}

void CheckHistory::prepare(SqlConnection& connection)
{
    SqlTransaction transaction(connection);
    separateTwins(connection);
    addConfirmations(connection);
    addBalances(connection);
    addRendered(connection);
    addRepeats(connection);
    for (const QString& statement : kSchema)
        connection.exec(statement);
    const bool noStandings
            = connection.column(u"SELECT COUNT(*) FROM PartnerStanding"_s).value(0).toInt() == 0;
    if (noStandings && !connection.column(u"SELECT 1 FROM PartnerHistory LIMIT 1"_s).isEmpty())
        deriveStandings(connection);
    transaction.commit();
}

QString CheckHistory::timeText(const QDateTime& moment)
{
    return moment.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

bool CheckHistory::present()
{
    // Asked again until the tables are there: a run may make them while a reader is open.
    if (!present_.value_or(false))
        present_ = historyTableExists(*connection_);
    return *present_;
}

QHash<PartnerKey, HistoryStanding> CheckHistory::standings()
{
    QHash<PartnerKey, HistoryStanding> standings;
    if (!present())
        return standings;
    QSqlQuery rows = connection_->exec(
            u"SELECT Name, Twin, Checked, Status, Known, Since, Latest, Balance, BalanceSince "
            u"FROM PartnerStanding"_s);
    while (rows.next())
        standings.insert({rows.value(0).toString(), rows.value(1).toInt()}, standingOf(rows, 2));
    SqlConnection::requireNoError(rows);
    return standings;
}

void CheckHistory::loadStandings()
{
    if (standingsLoaded_)
        return;
    standings_ = standings();
    standingsLoaded_ = true;
}

QByteArray CheckHistory::latestLink(const PartnerKey& key)
{
    if (!present())
        return {};
    loadStandings();
    if (!linkOfRow_) {
        linkOfRow_ = std::make_unique<QSqlQuery>(connection_->database());
        connection_->prepare(*linkOfRow_,
                             u"SELECT Link, Previous, %1 FROM PartnerHistory WHERE rowid = ?"_s.arg(
                                     counted() ? u"Repeats"_s : u"0"_s));
    }
    // Checks that could not read the page made no report: the one before them did. A row
    // stands for the checks it counts as well.
    qint64 row = standings_.value(key).latest;
    for (qint64 checks = 0; row != 0 && checks < kLinkLookBack;) {
        linkOfRow_->bindValue(0, row);
        execOrThrow(*linkOfRow_);
        if (!linkOfRow_->next())
            break;
        const QVariant link = linkOfRow_->value(0);
        row = linkOfRow_->value(1).toLongLong();
        checks += 1 + linkOfRow_->value(2).toLongLong();
        linkOfRow_->finish();
        if (!link.isNull())
            return link.toString().toUtf8();
    }
    linkOfRow_->finish();
    return {};
}

QList<CheckHistory::Step> CheckHistory::record(const QList<HistoryEntry>& entries)
{
    loadStandings();
    return record(entries, standings_);
}

QList<CheckHistory::Step> CheckHistory::record(const QList<HistoryEntry>& entries,
                                               QHash<PartnerKey, HistoryStanding>& standings)
{
    if (mode_ != Mode::Write)
        throw QvError(u"The check history was opened for reading only"_s);
    prepareWriting();
    // Followed apart: only what is stored counts for the next checks.
    QHash<PartnerKey, HistoryStanding> changed;
    QHash<PartnerKey, CountedRow> latest;
    QList<Step> steps;
    steps.reserve(entries.size());
    // A run's batch shares one moment: its text is made once.
    QDateTime moment;
    QString momentText;
    SqlTransaction transaction(*connection_);
    for (const HistoryEntry& given : entries) {
        auto it = changed.find(given.key());
        if (it == changed.end())
            it = changed.insert(given.key(), standings.value(given.key()));
        Step step{*it, *it};
        // A clock set back never puts a check before the partner's check before it: the times
        // of a partner's checks, and so since when it stands as it does, never run backwards.
        HistoryEntry entry = given;
        if (step.before.checked.isValid() && entry.checked < step.before.checked)
            entry.checked = step.before.checked;
        entry.balanceBefore = QString();
        step.after.follow(entry);
        if (step.balanceChanged())
            entry.balanceBefore = step.before.balance;
        if (entry.checked != moment) {
            moment = entry.checked;
            momentText = timeText(moment);
        }
        if (countRepeat(entry, step, latest, momentText)) {
            step.after.latest = step.before.latest;
        } else {
            insertEntry(entry, step, momentText);
            step.after.latest = insert_->lastInsertId().toLongLong();
            latest.insert(entry.key(), {entry, 0});
        }
        storeStanding(entry.key(), step.after);
        *it = step.after;
        steps.append(step);
    }
    transaction.commit();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        standings.insert(it.key(), it.value());
    return steps;
}

void CheckHistory::prepareWriting()
{
    if (insert_)
        return;
    insert_ = std::make_unique<QSqlQuery>(connection_->database());
    connection_->prepare(*insert_,
                         u"INSERT INTO PartnerHistory (%1, Previous) "
                         u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(kColumns));
    upsert_ = std::make_unique<QSqlQuery>(connection_->database());
    connection_->prepare(*upsert_, kStoreStanding);
    repeat_ = std::make_unique<QSqlQuery>(connection_->database());
    connection_->prepare(*repeat_,
                         u"UPDATE PartnerHistory SET Repeats = Repeats + 1, LastChecked = ?, "
                         u"Again = COALESCE(Again || ' ', '') || ? WHERE rowid = ?"_s);
}

void CheckHistory::insertEntry(const HistoryEntry& entry, const Step& step,
                               const QString& momentText)
{
    const QVariant noText{QMetaType(QMetaType::QString)};
    const QVariant noRow{QMetaType(QMetaType::LongLong)};
    insert_->bindValue(0, entry.name);
    insert_->bindValue(1, momentText);
    insert_->bindValue(2, Status::toInt(entry.status));
    insert_->bindValue(3, foundValue(entry.found));
    insert_->bindValue(4, entry.reason.isEmpty() ? noText : QVariant(entry.reason));
    insert_->bindValue(5, entry.link.isEmpty() ? noText : QVariant(QString::fromUtf8(entry.link)));
    insert_->bindValue(6, entry.twin);
    insert_->bindValue(7, int(entry.confirmed));
    insert_->bindValue(8, entry.myLink.isEmpty() ? noText : QVariant(entry.myLink));
    insert_->bindValue(9, entry.balance.isEmpty() ? noText : QVariant(entry.balance));
    insert_->bindValue(10, entry.balanceBefore.isEmpty() ? noText : QVariant(entry.balanceBefore));
    insert_->bindValue(11, int(entry.rendered));
    insert_->bindValue(12, step.before.latest ? QVariant(step.before.latest) : noRow);
    execOrThrow(*insert_);
}

bool CheckHistory::countRepeat(const HistoryEntry& entry, const Step& step,
                               QHash<PartnerKey, CountedRow>& latest, const QString& momentText)
{
    if (!counting_ || step.before.latest == 0)
        return false;
    // Read once per partner and batch: another program may have written since the last one.
    auto kept = latest.find(entry.key());
    if (kept == latest.end()) {
        const std::optional<CountedRow> stored = storedEntry(step.before.latest);
        if (!stored)
            return false;
        kept = latest.insert(entry.key(), *stored);
    }
    // A row counts so many checks at most: its times are rewritten with every check it takes,
    // so a partner unchanged for years begins a row anew now and then.
    if (kept->repeats >= kMostRepeats || !sameFindings(kept->entry, entry))
        return false;
    repeat_->bindValue(0, momentText);
    repeat_->bindValue(1, QString::number(step.before.checked.msecsTo(entry.checked), 36));
    repeat_->bindValue(2, step.before.latest);
    execOrThrow(*repeat_);
    if (repeat_->numRowsAffected() != 1)
        return false;
    ++kept->repeats;
    return true;
}

std::optional<CheckHistory::CountedRow> CheckHistory::storedEntry(qint64 row)
{
    if (!entryOfRow_) {
        entryOfRow_ = std::make_unique<QSqlQuery>(connection_->database());
        connection_->prepare(
                *entryOfRow_,
                u"SELECT %1, Repeats FROM PartnerHistory WHERE rowid = ?"_s.arg(kColumns));
    }
    entryOfRow_->bindValue(0, row);
    execOrThrow(*entryOfRow_);
    std::optional<CountedRow> entry;
    if (entryOfRow_->next())
        entry = CountedRow{entryOf(*entryOfRow_), entryOfRow_->value(kColumnCount).toInt()};
    entryOfRow_->finish();
    return entry;
}

void CheckHistory::storeStanding(const PartnerKey& key, const HistoryStanding& standing)
{
    const QVariantList values = standingValues(key, standing);
    for (qsizetype i = 0; i < values.size(); ++i)
        upsert_->bindValue(int(i), values.at(i));
    execOrThrow(*upsert_);
}

QDateTime CheckHistory::latestCheck()
{
    if (!present())
        return {};
    return millisOf(connection_->column(u"SELECT MAX(Checked) FROM PartnerStanding"_s).value(0));
}

HistoryStanding CheckHistory::standing(const QString& name, int twin)
{
    if (!present())
        return {};
    QSqlQuery row = connection_->exec(u"SELECT Checked, Status, Known, Since, Latest, Balance, "
                                      u"BalanceSince FROM PartnerStanding WHERE Name = ? AND "
                                      u"Twin = ?"_s,
                                      {name, twin});
    if (!row.next()) {
        SqlConnection::requireNoError(row);
        return {};
    }
    return standingOf(row, 0);
}

bool CheckHistory::counted()
{
    if (!counted_)
        counted_ = hasColumn(*connection_, u"PartnerHistory"_s, u"Repeats"_s);
    return *counted_;
}

QString CheckHistory::repeatColumns()
{
    // A file from before equal checks were counted, read as it is, counts none.
    return counted() ? u"Repeats, Again, rowid"_s : u"0, NULL, rowid"_s;
}

QList<HistoryEntry> CheckHistory::recent(const QString& name, int count, int twin)
{
    const qint64 latest = standing(name, twin).latest;
    if (latest == 0 || count <= 0)
        return {};
    const QString repeats = counted() ? u"h.Repeats"_s : u"0"_s;
    // Back from the latest row along the links, until the rows hold count checks.
    QSqlQuery found = connection_->exec(
            u"WITH RECURSIVE chain(row, n) AS (SELECT h.rowid, 1 + %2 FROM PartnerHistory h "
            u"WHERE h.rowid = ? UNION ALL "
            u"SELECT h.rowid, chain.n + 1 + %2 FROM chain "
            u"JOIN PartnerHistory c ON c.rowid = chain.row "
            u"JOIN PartnerHistory h ON h.rowid = c.Previous WHERE chain.n < ?) "
            u"SELECT %1, %3 FROM PartnerHistory WHERE rowid IN (SELECT row FROM chain) "
            u"ORDER BY rowid"_s.arg(kColumns, repeats, repeatColumns()),
            {latest, count});
    QList<HistoryEntry> entries;
    while (found.next()) {
        storedOf(found).expand([&](const HistoryEntry& entry) {
            entries.append(entry);
            return true;
        });
    }
    SqlConnection::requireNoError(found);
    if (entries.size() > count)
        entries.remove(0, entries.size() - count);
    return entries;
}

QString CheckHistory::summary(const QString& name, int count, int twin)
{
    const QList<HistoryEntry> checks = recent(name, count, twin);
    if (checks.isEmpty())
        return {};
    QString line = CheckTally::of(checks).words();
    line[0] = line[0].toUpper();
    const HistoryStanding now = standing(name, twin);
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
    QStringList conditions = {u"1 = 1"_s};
    QVariantList values;
    if (!name.isEmpty()) {
        conditions.append(u"Name = ?"_s);
        values.append(name);
    }
    if (since.isValid()) {
        // A row kept earlier may count checks made since.
        conditions.append(counted() ? u"(Checked >= ? OR LastChecked >= ?)"_s : u"Checked >= ?"_s);
        values.append(timeText(since));
        if (counted())
            values.append(timeText(since));
    }
    const QString sql = u"SELECT %1, %2 FROM PartnerHistory WHERE %3"_s.arg(
            kColumns, repeatColumns(), conditions.join(u" AND "_s));
    // Read forward only: a long history is never held in memory at once.
    QSqlQuery rows(connection_->database());
    rows.setForwardOnly(true);
    connection_->prepare(rows, sql + u" ORDER BY rowid"_s);
    for (const QVariant& value : values)
        rows.addBindValue(value);
    execOrThrow(rows);

    // The checks a row counts come between the later rows, as they would have had rows of
    // their own: by time; at one moment (a run's, or the runs a clock set back put at one) each
    // run's checks before the next run's, and in name order as a run makes them; each partner's
    // in its order. One waits per partner at most.
    struct Waiting {
        HistoryEntry entry; // the next counted check
        QList<qint64> gaps;
        qsizetype next = 0; // the gap after entry's
    };
    // Time, the partner's checks at that time before this one, name, twin, row.
    using Place = std::tuple<qint64, int, QString, int, qint64>;
    QHash<PartnerKey, std::pair<qint64, int>> lastMoment; // asked in each partner's order
    const auto placeOf = [&](const HistoryEntry& entry, qint64 row) {
        const qint64 time = entry.checked.toMSecsSinceEpoch();
        auto& [moment, before] = lastMoment[entry.key()];
        before = moment == time ? before + 1 : 0;
        moment = time;
        return Place{time, before, entry.name, entry.twin, row};
    };
    std::multimap<Place, Waiting> waiting;
    const auto wanted
            = [&](const HistoryEntry& entry) { return !since.isValid() || entry.checked >= since; };
    // Sends the waiting checks placed before place (all when none); false when visit said stop.
    const auto sendWaiting = [&](const std::optional<Place>& place) {
        while (!waiting.empty()) {
            auto first = waiting.begin();
            if (place && !(first->first < *place))
                return true;
            const qint64 row = std::get<4>(first->first);
            Waiting next = std::move(first->second);
            waiting.erase(first);
            if (wanted(next.entry) && !visit(next.entry))
                return false;
            if (next.next < next.gaps.size()) {
                next.entry.checked = next.entry.checked.addMSecs(next.gaps.at(next.next++));
                waiting.emplace(placeOf(next.entry, row), std::move(next));
            }
        }
        return true;
    };
    while (rows.next()) {
        StoredCheck stored = storedOf(rows);
        if (!sendWaiting(placeOf(stored.entry, stored.row)))
            return;
        if (wanted(stored.entry) && !visit(stored.entry))
            return;
        if (!stored.gaps.isEmpty()) {
            Waiting next{stored.entry, stored.gaps, 1};
            next.entry.checked = next.entry.checked.addMSecs(stored.gaps.first());
            waiting.emplace(placeOf(next.entry, stored.row), std::move(next));
        }
    }
    SqlConnection::requireNoError(rows);
    sendWaiting(std::nullopt);
}

qint64 CheckHistory::checkCount()
{
    if (!present())
        return 0;
    return connection_
            ->column(counted()
                             ? u"SELECT COUNT(*) + COALESCE(SUM(Repeats), 0) FROM PartnerHistory"_s
                             : u"SELECT COUNT(*) FROM PartnerHistory"_s)
            .value(0)
            .toLongLong();
}

CheckHistory::Pruned CheckHistory::prune(const QDateTime& before)
{
    if (mode_ != Mode::Write)
        throw QvError(u"The check history was opened for reading only"_s);
    Pruned pruned;
    SqlTransaction transaction(*connection_);
    // The rows every partner keeps, whatever their age.
    QSet<qint64> kept;
    const QHash<PartnerKey, HistoryStanding> all = standings();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        kept.insert(it.value().latest);
        const QVariantList key{it.key().name, it.key().twin};
        if (it.value().since.isValid())
            for (const QVariant& row : connection_->column(
                         u"SELECT MIN(rowid) FROM PartnerHistory WHERE Name = ? AND Twin = ? "
                         u"AND Checked = ?"_s,
                         key + QVariantList{timeText(it.value().since)}))
                kept.insert(row.toLongLong());
        for (const QVariant& row : connection_->column(
                     u"SELECT MIN(rowid) FROM PartnerHistory WHERE Name = ? AND Twin = ? "
                     u"AND Found = 1"_s,
                     key))
            kept.insert(row.toLongLong());
    }
    const QString cutoff = timeText(before);
    QList<qint64> doomed;
    {
        QSqlQuery old = connection_->exec(u"SELECT rowid, Repeats FROM PartnerHistory "
                                          u"WHERE COALESCE(LastChecked, Checked) < ?"_s,
                                          {cutoff});
        while (old.next()) {
            const qint64 row = old.value(0).toLongLong();
            if (kept.contains(row))
                continue;
            doomed.append(row);
            pruned.checks += 1 + old.value(1).toLongLong();
        }
        SqlConnection::requireNoError(old);
    }
    for (const qint64 row : std::as_const(doomed))
        connection_->exec(u"DELETE FROM PartnerHistory WHERE rowid = ?"_s, {row});
    pruned.rows = doomed.size();
    if (!doomed.isEmpty()) {
        // Each row left links to the same partner's row before it that is left.
        QHash<PartnerKey, qint64> previous;
        QList<std::pair<qint64, qint64>> links;
        QSqlQuery rows = connection_->exec(
                u"SELECT rowid, Name, Twin, Previous FROM PartnerHistory ORDER BY rowid"_s);
        while (rows.next()) {
            const qint64 row = rows.value(0).toLongLong();
            qint64& earlier = previous[{rows.value(1).toString(), rows.value(2).toInt()}];
            if (rows.value(3).toLongLong() != earlier)
                links.append({row, earlier});
            earlier = row;
        }
        SqlConnection::requireNoError(rows);
        rows.finish();
        relink(*connection_, links);
    }
    transaction.commit();
    return pruned;
}

} // namespace Quorvane
