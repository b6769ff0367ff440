/*
 * Keeps the events of lost links as rows of one table, adding to them and never changing a row
 * already there. Writing goes through record, which makes the table when needed; reading goes
 * through select, to which of and since hand a condition with its bound values, and lastAsked
 * picks from what of returns. Times are kept as UTC text and compared as text, so writer and
 * readers must use the same format.
 */
#include "store/history/PartnerEvents.h"

#include "store/table/SqlConnection.h"

#include <QSqlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

// select turns these words back into kinds, so a word changed here must change there too; rows
// already written keep the old one.
QString kindText(PartnerEvents::Kind kind)
{
    return kind == PartnerEvents::Kind::Moved ? u"moved"_s : u"asked"_s;
}

} // namespace

PartnerEvents::PartnerEvents(SqlConnection& connection)
    : connection_(connection)
{
}

bool PartnerEvents::exists()
{
    return connection_.hasTable(u"PartnerEvent"_s);
}

void PartnerEvents::record(const Event& event)
{
    connection_.exec(u"CREATE TABLE IF NOT EXISTS PartnerEvent (name TEXT NOT NULL, twin "
                     u"INTEGER NOT NULL DEFAULT 0, happened TEXT NOT NULL, kind TEXT NOT NULL, "
                     u"old_value TEXT, new_value TEXT)"_s);
    connection_.exec(u"CREATE INDEX IF NOT EXISTS PartnerEventPartner ON PartnerEvent (name, "
                     u"twin, happened)"_s);
    // Text of one fixed width in UTC sorts in time order, which the ORDER BY and the comparison in
    // since rely on.
    connection_.exec(u"INSERT INTO PartnerEvent (name, twin, happened, kind, old_value, new_value) "
                     u"VALUES (?, ?, ?, ?, ?, ?)"_s,
                     {event.partner.name, event.partner.twin,
                      event.happened.toUTC().toString(Qt::ISODateWithMs), kindText(event.kind),
                      event.before, event.after});
}

QList<PartnerEvents::Event> PartnerEvents::select(const QString& where, const QVariantList& values)
{
    QList<Event> events;
    if (!exists())
        return events;
    // The condition goes into the SQL text as it stands, so callers pass fixed text with ? marks
    // and put the data in values. rowid keeps events of the same millisecond in the order they
    // were recorded.
    QSqlQuery query
            = connection_.exec(u"SELECT name, twin, happened, kind, old_value, new_value "
                               u"FROM PartnerEvent WHERE %1 ORDER BY happened, rowid"_s.arg(where),
                               values);
    while (query.next()) {
        // Written with its "Z", so it reads back as UTC.
        const QDateTime happened
                = QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs);
        events.append({{query.value(0).toString(), query.value(1).toInt()},
                       happened,
                       query.value(3).toString() == u"moved"_s ? Kind::Moved : Kind::Asked,
                       query.value(4).toString(),
                       query.value(5).toString()});
    }
    return events;
}

QList<PartnerEvents::Event> PartnerEvents::of(const PartnerKey& partner)
{
    return select(u"name = ? AND twin = ?"_s, {partner.name, partner.twin});
}

QList<PartnerEvents::Event> PartnerEvents::since(const QString& name, const QDateTime& moment)
{
    QString where = u"happened >= ?"_s;
    // An invalid moment reads as the empty text, before every moment.
    QVariantList values{moment.isValid() ? moment.toUTC().toString(Qt::ISODateWithMs) : u""_s};
    if (!name.isEmpty()) {
        where += u" AND name = ?"_s;
        // The name's mark comes second in the condition, so its value must follow the moment.
        values.append(name);
    }
    return select(where, values);
}

QString PartnerEvents::askedWords(const QDateTime& asked, const HistoryStanding& standing,
                                  const QDate& today)
{
    // The day is the user's local one: at two hours ahead of UTC, a request at 23:30 UTC on 1
    // March counts as 2 March.
    const QDate day = asked.toLocalTime().date();
    if (standing.present())
        return u"asked on %1, link %2 since %3"_s.arg(
                day.toString(Qt::ISODate), standing.since > asked ? u"back"_s : u"found"_s,
                standing.since.toLocalTime().date().toString(Qt::ISODate));
    // Asked on 1 March and read on 5 March gives 4 days; a request dated after today gives 0
    // rather than a negative number.
    return u"asked on %1, no link for %2 days since"_s.arg(day.toString(Qt::ISODate))
            .arg(qMax<qint64>(0, day.daysTo(today)));
}

std::optional<QDateTime> PartnerEvents::lastAsked(const PartnerKey& partner)
{
    std::optional<QDateTime> last;
    // Events come oldest first, so the last assignment is the latest request; without one the
    // result stays empty.
    for (const Event& event : of(partner)) {
        if (event.kind == Kind::Asked)
            last = event.happened;
    }
    return last;
}

} // namespace Quorvane
