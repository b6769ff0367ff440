/*
 * Judges a check history by recomputing it: the checks are replayed name by name, and what the
 * replay gives is compared with the stored standings, the stored links and the verdicts a run
 * printed. checkOf turns rows into Check values, follow replays them into a Followed, and the
 * compare functions report into one shared problem list. The replay goes by moment, while a run's
 * own checks are matched by row order against the walk and the verdicts. Everything works on
 * snapshots already taken; no table is written.
 */
#include "HistoryExpectations.h"

#include <QDateTime>
#include <QJsonValue>
#include <algorithm>
#include <set>
#include <sqlite3.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace HistoryExpectations {
namespace {
// Counts the real problems; add puts one closing note after them, so a list filled through it ends
// at six entries.
constexpr int kMaxProblems = 5;

// Takes the cap from the list's size alone: the sixth call finds size 5 and appends the note, the
// seventh finds size 6 and does nothing. Functions sharing a list share the cap, so an early one
// can crowd out the messages of a later one, but the list stays non-empty.
void add(QStringList& problems, const QString& problem)
{
    if (problems.size() < kMaxProblems)
        problems.append(problem);
    else if (problems.size() == kMaxProblems)
        problems.append(u"(further problems left out)"_s);
}

QString nameOf(const QByteArray& name)
{
    return u'\'' + QString::fromUtf8(name) + u'\'';
}

// Values compared by what they say, not by their storage class.
bool same(const StoredValue& a, const StoredValue& b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a.bytes == b.bytes);
}

// Expected numbers are built as text too, such as "6" for a status: same ignores the storage
// class, so only the digits count.
StoredValue text(const QByteArray& bytes)
{
    return {SQLITE_TEXT, bytes};
}

StoredValue null()
{
    return {};
}

// A stored moment as milliseconds since 1970, the form of the standings' moments.
StoredValue millisOf(const QByteArray& moment)
{
    // No moment stays NULL: a name whose checks never gave an outcome has an empty since.
    if (moment.isEmpty())
        return null();
    // The trailing Z makes Qt read the text as UTC: 2024-05-01T12:00:00.000Z becomes 1714564800000
    // in any time zone.
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(moment), Qt::ISODateWithMs);
    return text(QByteArray::number(time.toMSecsSinceEpoch()));
}

// One kept check, read from its row.
struct Check {
    qint64 row = 0;
    QByteArray name;
    QByteArray moment;
    StoredValue status;
    StoredValue found;
    StoredValue reason;
    // Expected to hold the row of the same name's check before this one, and NULL for its first.
    StoredValue previous;
};

// Name and moment are reduced to bytes because they serve as map key and sort key; the other
// values stay StoredValue, so that NULL and an empty text remain apart.
Check checkOf(const TableSnapshot& snapshot, qint64 row, const StoredRow& values)
{
    return {row,
            snapshot.checkValue(values, u"Name"_s).bytes,
            snapshot.checkValue(values, u"Checked"_s).bytes,
            snapshot.checkValue(values, u"Status"_s),
            snapshot.checkValue(values, u"Found"_s),
            snapshot.checkValue(values, u"Reason"_s),
            snapshot.checkValue(values, u"Previous"_s)};
}

// Where a name stands after one of its checks, followed from its checks alone.
struct Standing {
    QByteArray moment; // the latest check's
    StoredValue status;
    StoredValue known;        // the latest outcome of a check that could be made: NULL, 0 or 1
    QByteArray since;         // the moment of the first check of the run of checks giving `known`
    // 0 stands for no check followed yet, so the replay counts on real rows not being 0.
    qint64 latest = 0;        // the latest check's row
    StoredValue statusBefore; // the status of the check before the latest one
};

// afterCheck keeps copies of the standing as it was right after each check, since a printed
// verdict speaks of that point and not of the name's latest state.
struct Followed {
    std::map<qint64, Standing> afterCheck;    // by the check's row
    std::map<QByteArray, Standing> standings; // by name, after its latest check
    QStringList links;                        // checks not linked to their name's check before
};

// Takes the checks in the order they were made (moment, then row) and follows each name's
// standing through them: a check that could not be made changes only the latest moment and
// status.
Followed follow(const TableSnapshot& snapshot)
{
    std::vector<Check> checks;
    for (const auto& [row, values] : snapshot.checks)
        checks.push_back(checkOf(snapshot, row, values));
    // The map hands the checks over by row, and a stable sort keeps that order among equal
    // moments, which the checks of one batch share. An unstable one could swap two such checks of
    // one name and report sound links as broken.
    std::stable_sort(checks.begin(), checks.end(),
                     [](const Check& a, const Check& b) { return a.moment < b.moment; });
    Followed followed;
    for (const Check& check : checks) {
        Standing& standing = followed.standings[check.name];
        // Worked out before the standing moves on, for latest must still be the earlier check's
        // row.
        const StoredValue expectedPrevious
                = standing.latest ? text(QByteArray::number(standing.latest)) : null();
        if (!same(check.previous, expectedPrevious))
            add(followed.links,
                u"check %1 of %2 links to %3, but its check before is %4"_s.arg(check.row).arg(
                        nameOf(check.name), check.previous.shown(), expectedPrevious.shown()));
        // Saved before status is overwritten below; afterwards the earlier status would be lost.
        standing.statusBefore = standing.latest ? standing.status : null();
        standing.moment = check.moment;
        standing.status = check.status;
        // Example: Found 1 at t1, NULL at t2, 0 at t3 and 0 at t4 end with known 0 and since t3,
        // while latest is the row of t4. A name's first outcome differs from the unset known, so
        // it sets since as well.
        if (!check.found.isNull()) {
            if (!same(standing.known, check.found))
                standing.since = check.moment;
            standing.known = check.found;
        }
        standing.latest = check.row;
        // A copy, because standing goes on changing with the name's later checks.
        followed.afterCheck[check.row] = standing;
    }
    return followed;
}

// The outcome a printed verdict is kept with: none when the page could not be read or judged
// (a failure, or a page too short), else whether a text was found.
StoredValue outcomeOf(const QJsonObject& verdict)
{
    // A verdict without an error key counts as not judged as well: a missing key gives Undefined,
    // which is not Null. To have an outcome, a printed verdict must carry an explicit null.
    const int status = verdict.value(u"status"_s).toInt(-1);
    if (!verdict.value(u"error"_s).isNull() || status == 0 || status == 5)
        return null();
    const bool found
            = verdict.value(u"min_found"_s).toBool() || verdict.value(u"pref_found"_s).toBool();
    return text(found ? "1" : "0");
}

// What the history keeps as the check's reason: why the page could not be checked, or why it
// is gone ("the page is gone: 404").
StoredValue reasonOf(const QJsonObject& verdict)
{
    const QJsonValue error = verdict.value(u"error"_s);
    const QJsonValue gone = verdict.value(u"gone"_s);
    return error.isString()   ? text(error.toString().toUtf8())
            : gone.isString() ? text(gone.toString().toUtf8())
                              : null();
}

// Brings a JSON value into the form same compares: 6 becomes the text "6", a string its UTF-8
// bytes, and null, a missing key or a boolean becomes NULL.
StoredValue jsonValue(const QJsonValue& value)
{
    if (value.isDouble())
        return text(QByteArray::number(value.toInteger()));
    if (value.isString())
        return text(value.toString().toUtf8());
    return null();
}

// The checks after the earlier ones, in row order.
std::vector<Check> addedChecksOf(const TableSnapshot& before, const TableSnapshot& after)
{
    // Told apart by row number alone. The row order comes from the map, and compareWalk and
    // comparePrinted index into it.
    std::vector<Check> added;
    for (const auto& [row, values] : after.checks) {
        if (!before.checks.contains(row))
            added.push_back(checkOf(after, row, values));
    }
    return added;
}

void compareEarlier(const TableSnapshot& before, const TableSnapshot& after,
                    const std::vector<Check>& added, QStringList& problems)
{
    for (const auto& [row, values] : before.checks) {
        const auto kept = after.checks.find(row);
        const QByteArray name = before.checkValue(values, u"Name"_s).bytes;
        if (kept == after.checks.end())
            add(problems, u"the earlier check %1 of %2 is gone"_s.arg(row).arg(nameOf(name)));
        else if (!(kept->second == values))
            add(problems, u"the earlier check %1 of %2 was changed"_s.arg(row).arg(nameOf(name)));
    }
    // Both sides are sorted by row, so the first added one against the last earlier one decides
    // for all: with earlier rows 1, 2 and 4, an added row 3 is reported. Without earlier checks
    // the bound is 0.
    const qint64 lastEarlier = before.checks.empty() ? 0 : before.checks.rbegin()->first;
    if (!added.empty() && added.front().row < lastEarlier)
        add(problems,
            u"the run's check %1 of %2 lies among the earlier checks"_s.arg(added.front().row)
                    .arg(nameOf(added.front().name)));
}

// Expects the run's checks to be a prefix of the partners in name order. Fewer checks than
// partners are fine, since a kill may come at any point; a check past the walk's end is reported
// against "none".
void compareWalk(const TableSnapshot& before, const std::vector<Check>& added, const QString& began,
                 const QString& ended, QStringList& problems)
{
    const QList<QByteArray> walk = before.names();
    for (std::size_t i = 0; i < added.size(); ++i) {
        const Check& check = added[i];
        if (i >= std::size_t(walk.size()) || check.name != walk.at(qsizetype(i)))
            add(problems,
                u"the run's check number %1 is of %2, but the walk's partner number %1 "
                u"is %3"_s.arg(i + 1)
                        .arg(nameOf(check.name),
                             i < std::size_t(walk.size()) ? nameOf(walk.at(qsizetype(i)))
                                                          : u"none"_s));
        const QString moment = QString::fromLatin1(check.moment);
        // Comparing the texts works because both sides have the same fixed-width UTC form; the two
        // bounds themselves are allowed.
        if (moment < began || moment > ended)
            add(problems,
                u"the run's check of %1 was made at %2, not between %3 and %4"_s.arg(
                        nameOf(check.name), moment, began, ended));
    }
}

// Pairs verdict i with added check i, so one check missing from the middle shows up as wrong names
// in the pairs after it.
void comparePrinted(const QList<QJsonObject>& printed, const std::vector<Check>& added,
                    const Followed& followed, QStringList& problems)
{
    for (qsizetype i = 0; i < printed.size(); ++i) {
        const QJsonObject& verdict = printed.at(i);
        const QByteArray name = verdict.value(u"name"_s).toString().toUtf8();
        if (std::size_t(i) >= added.size()) {
            add(problems,
                u"%1 verdicts printed, %2 checks kept: the verdict on %3 has none"_s
                        .arg(printed.size())
                        .arg(added.size())
                        .arg(nameOf(name)));
            // One message is enough: the verdicts after this one would have no check either, and
            // nothing is left over for the batch test below.
            return;
        }
        const Check& check = added[std::size_t(i)];
        const QString which = u"the check kept for the verdict on %1"_s.arg(nameOf(name));
        if (check.name != name)
            add(problems, u"%1 names %2"_s.arg(which, nameOf(check.name)));
        if (!same(check.status, jsonValue(verdict.value(u"status"_s))))
            add(problems,
                u"%1 has status %2, the verdict %3"_s.arg(
                        which, check.status.shown(),
                        QString::number(verdict.value(u"status"_s).toInt())));
        if (!same(check.found, outcomeOf(verdict)))
            add(problems,
                u"%1 has Found %2, the verdict says %3"_s.arg(which, check.found.shown(),
                                                              outcomeOf(verdict).shown()));
        if (!same(check.reason, reasonOf(verdict)))
            add(problems,
                u"%1 has the reason %2, the verdict %3"_s.arg(which, check.reason.shown(),
                                                              reasonOf(verdict).shown()));
        const Standing& standing = followed.afterCheck.at(check.row);
        if (!same(jsonValue(verdict.value(u"previous_status"_s)), standing.statusBefore))
            add(problems,
                u"the verdict on %1 has the previous status %2, the history %3"_s.arg(
                        nameOf(name), jsonValue(verdict.value(u"previous_status"_s)).shown(),
                        standing.statusBefore.shown()));
        // A name counts as lost while its last known outcome is 0, also when the present check
        // could not be made. The moment is text here, as the verdicts print it, not milliseconds
        // as in the standings.
        const StoredValue lostSince
                = same(standing.known, text("0")) ? text(standing.since) : null();
        if (!same(jsonValue(verdict.value(u"lost_since"_s)), lostSince))
            add(problems,
                u"the verdict on %1 says lost since %2, the history %3"_s.arg(
                        nameOf(name), jsonValue(verdict.value(u"lost_since"_s)).shown(),
                        lostSince.shown()));
    }
    // Beyond the printed verdicts: the rest of the one batch that was kept when the kill came.
    std::set<QByteArray> moments;
    // With 8 verdicts and 12 checks, checks 9 to 12 must share one moment. With nothing beyond the
    // verdicts the set stays empty.
    for (std::size_t i = std::size_t(printed.size()); i < added.size(); ++i)
        moments.insert(added[i].moment);
    if (moments.size() > 1)
        add(problems,
            u"%1 checks kept beyond the printed verdicts, made at %2 moments: more than "
            u"one batch"_s.arg(added.size() - std::size_t(printed.size()))
                    .arg(moments.size()));
}

void compareStamps(const TableSnapshot& before, const TableSnapshot& after,
                   const std::vector<Check>& added, const QList<QByteArray>& todays,
                   QStringList& problems)
{
    std::set<QByteArray> keptFound;
    for (const Check& check : added) {
        if (same(check.found, text("1")))
            keptFound.insert(check.name);
    }
    const int was = before.column(u"LastFound"_s);
    const int is = after.column(u"LastFound"_s);
    for (const auto& [name, old] : before.partners) {
        const auto now = after.partners.find(name);
        if (now == after.partners.end())
            continue; // the table's own checks report it
        const StoredValue& stamp = now->second.value(is);
        // Stamped means changed by the run and set to one of the given days. A partner that
        // already held such a day would look unstamped, so the starting table must not contain
        // one.
        const bool stamped = !(stamp == old.value(was)) && todays.contains(stamp.bytes);
        if (stamped && !keptFound.contains(name))
            add(problems,
                u"%1 was stamped, but the run kept no check of it as found"_s.arg(nameOf(name)));
        else if (!stamped && keptFound.contains(name))
            add(problems,
                u"the run kept a check of %1 as found, but did not stamp it"_s.arg(nameOf(name)));
    }
}
} // namespace

// Goes both ways, for lost or changed rows and then for new ones, since neither pass sees what the
// other finds.
QStringList differences(const TableSnapshot& expected, const TableSnapshot& actual)
{
    QStringList problems;
    for (const auto& [row, values] : expected.checks) {
        const auto kept = actual.checks.find(row);
        const QString name = nameOf(expected.checkValue(values, u"Name"_s).bytes);
        if (kept == actual.checks.end())
            add(problems, u"check %1 of %2 is gone"_s.arg(row).arg(name));
        else if (!(kept->second == values))
            add(problems, u"check %1 of %2 was changed"_s.arg(row).arg(name));
    }
    for (const auto& [row, values] : actual.checks) {
        if (!expected.checks.contains(row))
            add(problems,
                u"check %1 of %2 was not there before"_s.arg(row).arg(
                        nameOf(actual.checkValue(values, u"Name"_s).bytes)));
    }
    if (actual.standings != expected.standings)
        add(problems,
            u"the standings changed (%1 names, %2 before)"_s.arg(actual.standings.size())
                    .arg(expected.standings.size()));
    return problems;
}

QStringList tornStandings(const TableSnapshot& snapshot)
{
    const Followed followed = follow(snapshot);
    QStringList problems = followed.links;
    for (const auto& [name, standing] : followed.standings) {
        const auto stored = snapshot.standings.find(name);
        if (stored == snapshot.standings.end()) {
            add(problems, u"%1 has checks but no standing"_s.arg(nameOf(name)));
            continue;
        }
        const auto value = [&](const QString& column) {
            return snapshot.standingValue(stored->second, column);
        };
        // The checks keep moments as text, the standings as milliseconds, hence millisOf; an empty
        // since turns into NULL.
        const QList<std::pair<QString, StoredValue>> expected = {
                {u"Checked"_s, millisOf(standing.moment)},
                {u"Status"_s, standing.status},
                {u"Known"_s, standing.known},
                {u"Since"_s, millisOf(standing.since)},
                {u"Latest"_s, text(QByteArray::number(standing.latest))},
        };
        for (const auto& [column, want] : expected) {
            if (!same(value(column), want))
                add(problems,
                    u"the standing of %1 has %2 %3, its checks give %4"_s.arg(
                            nameOf(name), column, value(column).shown(), want.shown()));
        }
    }
    for (const auto& [name, row] : snapshot.standings) {
        if (!followed.standings.contains(name))
            add(problems, u"%1 has a standing but no checks"_s.arg(nameOf(name)));
    }
    return problems;
}

QStringList afterCheckRun(const TableSnapshot& before, const TableSnapshot& after,
                          const QList<QJsonObject>& printed, const QString& began,
                          const QString& ended, const QList<QByteArray>& todays)
{
    QStringList problems;
    if (after.checkColumns.isEmpty() || after.standingColumns.isEmpty()) {
        add(problems, u"the table has no check history"_s);
        return problems;
    }
    const std::vector<Check> added = addedChecksOf(before, after);
    compareEarlier(before, after, added, problems);
    compareWalk(before, added, began, ended, problems);
    // The whole table is replayed, not just the added checks: the previous status and the lost
    // moment of a new check can come from earlier runs.
    comparePrinted(printed, added, follow(after), problems);
    compareStamps(before, after, added, todays, problems);
    return problems;
}

int addedChecks(const TableSnapshot& before, const TableSnapshot& after)
{
    return int(addedChecksOf(before, after).size());
}

} // namespace HistoryExpectations
