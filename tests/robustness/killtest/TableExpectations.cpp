/*
 * Compares two snapshots of the partner table and words what differs. differences() checks the
 * schema, doubled names, fields, and missing or additional partners; afterCheckRun() builds on it
 * with LastFound left out and then judges that column by its own rules. Both collect findings
 * through add(), which caps the list, so a flood of early problems can crowd out later ones.
 */
#include "TableExpectations.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace TableExpectations {
namespace {
constexpr int kMaxProblems = 5;

QString nameOf(const QByteArray& name)
{
    return u'\'' + QString::fromUtf8(name) + u'\'';
}

// Keeps the first 5 problems, puts one closing line in the sixth place and drops whatever comes
// after, since the size is then 6.
void add(QStringList& problems, const QString& problem)
{
    if (problems.size() < kMaxProblems)
        problems.append(problem);
    else if (problems.size() == kMaxProblems)
        problems.append(u"(further problems left out)"_s);
}

// Looks up the actual column by name, so a changed column order alone yields no field problem
// here. A column that is gone reads as NULL, which differs from any expected value but NULL.
void compareRows(const TableSnapshot& expected, const TableSnapshot& actual, const QByteArray& name,
                 const StoredRow& want, const StoredRow& have, const QString& ignoredColumn,
                 QStringList& problems)
{
    for (int c = 0; c < expected.columns.size(); ++c) {
        const QString& column = expected.columns.at(c);
        if (column == ignoredColumn)
            continue;
        const int at = actual.column(column);
        const StoredValue found = at >= 0 ? have.value(at) : StoredValue();
        if (!(found == want.at(c)))
            add(problems,
                u"partner %1: %2 is %3, was %4"_s.arg(nameOf(name), column, found.shown(),
                                                      want.at(c).shown()));
    }
}
} // namespace

QStringList differences(const TableSnapshot& expected, const TableSnapshot& actual,
                        const QString& ignoredColumn)
{
    QStringList problems;
    if (actual.schema != expected.schema)
        add(problems,
            u"schema is [%1], was [%2]"_s.arg(actual.schema.join(u"; "_s),
                                              expected.schema.join(u"; "_s)));
    // The map holds one row per name, so 301 rows for 300 names mean that a name repeats.
    if (actual.rowCount != int(actual.partners.size()))
        add(problems,
            u"%1 rows for %2 names: a partner is doubled"_s.arg(actual.rowCount)
                    .arg(actual.partners.size()));
    int missing = 0;
    for (const auto& [name, want] : expected.partners) {
        const auto have = actual.partners.find(name);
        if (have == actual.partners.end()) {
            ++missing;
            add(problems, u"partner %1 is missing"_s.arg(nameOf(name)));
            continue;
        }
        compareRows(expected, actual, name, want, have->second, ignoredColumn, problems);
    }
    int extra = 0;
    for (const auto& [name, row] : actual.partners) {
        if (!expected.partners.contains(name)) {
            ++extra;
            add(problems, u"partner %1 was not there before"_s.arg(nameOf(name)));
        }
    }
    // The counts go to the front, past the cap: with 40 partners missing the list names only a few
    // of them, but this line still says 40.
    if (missing > 0 || extra > 0)
        problems.prepend(
                u"%1 partners missing, %2 not expected (%3 rows, expected %4)"_s.arg(missing)
                        .arg(extra)
                        .arg(actual.rowCount)
                        .arg(expected.rowCount));
    return problems;
}

QStringList afterCheckRun(const TableSnapshot& before, const TableSnapshot& after,
                          const QSet<QByteArray>& carried, const QSet<QByteArray>& reportedFound,
                          const QList<QByteArray>& todays)
{
    QStringList problems = differences(before, after, u"LastFound"_s);
    const int was = before.column(u"LastFound"_s);
    const int is = after.column(u"LastFound"_s);
    if (was < 0 || is < 0) {
        add(problems, u"the column LastFound is missing"_s);
        return problems;
    }
    for (const auto& [name, old] : before.partners) {
        const auto found = after.partners.find(name);
        if (found == after.partners.end())
            continue; // reported above
        const StoredValue& stamp = found->second.at(is);
        const bool stampedToday = stamp.type == SQLITE_TEXT && todays.contains(stamp.bytes);
        // Tested before the shortcut for unchanged stamps, because an unchanged old stamp is just
        // what a reported find that was not kept looks like.
        if (reportedFound.contains(name) && !stampedToday)
            add(problems,
                u"partner %1 was reported found but its LastFound is %2"_s.arg(nameOf(name),
                                                                               stamp.shown()));
        // An unchanged stamp is allowed: the kill may have come before this partner's turn, or its
        // page lacks the text.
        if (stamp == old.at(was))
            continue;
        if (!stampedToday)
            add(problems,
                u"partner %1: LastFound is %2, was %3"_s.arg(nameOf(name), stamp.shown(),
                                                             old.at(was).shown()));
        else if (!carried.contains(name))
            add(problems,
                u"partner %1 was stamped, yet its page lacks its text"_s.arg(nameOf(name)));
    }
    return problems;
}

// Partners missing from the second table are not counted, and the result is 0 when either table
// lacks the column.
int changedLastFound(const TableSnapshot& before, const TableSnapshot& after)
{
    const int was = before.column(u"LastFound"_s);
    const int is = after.column(u"LastFound"_s);
    int changed = 0;
    for (const auto& [name, old] : before.partners) {
        const auto found = after.partners.find(name);
        if (found != after.partners.end() && was >= 0 && is >= 0
            && !(found->second.at(is) == old.at(was)))
            ++changed;
    }
    return changed;
}

} // namespace TableExpectations
