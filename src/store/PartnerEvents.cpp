/*
 * Keeps a log of partner events in the PartnerEvent table, which record() creates when it is not
 * there yet. Reading looks for the table first, so a database without one gives an empty list.
 * Times are stored as UTC ISO text with milliseconds, whose text order is the time order that of()
 * and lastAsked() rely on.
 */
#include "store/PartnerEvents.h"

#include "store/SqlConnection.h"

#include <QSqlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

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
    return !connection_
                    .column(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = "
                            u"'PartnerEvent'"_s)
                    .isEmpty();
}

void PartnerEvents::record(const Event& event)
{
    connection_.exec(u"CREATE TABLE IF NOT EXISTS PartnerEvent (name TEXT NOT NULL, twin "
                     u"INTEGER NOT NULL DEFAULT 0, happened TEXT NOT NULL, kind TEXT NOT NULL, "
                     u"old_value TEXT, new_value TEXT)"_s);
    connection_.exec(u"CREATE INDEX IF NOT EXISTS PartnerEventPartner ON PartnerEvent (name, "
                     u"twin, happened)"_s);
    // The time is converted to UTC before it is stored, so events recorded in different time zones
    // still sort correctly as text.
    connection_.exec(u"INSERT INTO PartnerEvent (name, twin, happened, kind, old_value, new_value) "
                     u"VALUES (?, ?, ?, ?, ?, ?)"_s,
                     {event.partner.name, event.partner.twin,
                      event.happened.toUTC().toString(Qt::ISODateWithMs), kindText(event.kind),
                      event.before, event.after});
}

QList<PartnerEvents::Event> PartnerEvents::of(const PartnerKey& partner)
{
    QList<Event> events;
    if (!exists())
        return events;
    // Two events of the same millisecond come out by row id.
    QSqlQuery query = connection_.exec(u"SELECT happened, kind, old_value, new_value FROM "
                                       u"PartnerEvent WHERE name = ? AND twin = ? "
                                       u"ORDER BY happened, rowid"_s,
                                       {partner.name, partner.twin});
    while (query.next()) {
        // Written with its "Z", so it reads back as UTC.
        const QDateTime happened
                = QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs);
        // Any kind text other than "moved" reads as Asked, the same two-way split kindText makes
        // when writing.
        events.append({partner, happened,
                       query.value(1).toString() == u"moved"_s ? Kind::Moved : Kind::Asked,
                       query.value(2).toString(), query.value(3).toString()});
    }
    return events;
}

std::optional<QDateTime> PartnerEvents::lastAsked(const PartnerKey& partner)
{
    // Events arrive oldest first, so the last assignment in the loop is the latest request.
    // Without one the result stays empty.
    std::optional<QDateTime> last;
    for (const Event& event : of(partner)) {
        if (event.kind == Kind::Asked)
            last = event.happened;
    }
    return last;
}

} // namespace Quorvane
