#pragma once

#include "store/history/HistoryEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace Quorvane {

class SqlConnection;

// What the user did about a partner's lost link, kept beside the check history in the table's
// file (table PartnerEvent, made when the first event is kept; a file without it has no
// events): the partner's page moved to an address found on its site, or the partner was asked
// for the link back. Keyed by name and twin like the history. Errors raise QvError.
class PartnerEvents
{
public:
    enum class Kind {
        Moved, // the URL field changed from before to after
        Asked  // the partner was asked for the link back; after is the address written to
    };
    struct Event {
        PartnerKey partner;
        QDateTime happened; // UTC
        Kind kind = Kind::Moved;
        QString before;
        QString after;

        bool operator==(const Event&) const = default;
    };

    explicit PartnerEvents(SqlConnection& connection);

    void record(const Event& event);
    // The partner's events, oldest first.
    QList<Event> of(const PartnerKey& partner);
    // The events of every partner of the name (of all when it is empty) since the moment (all
    // when invalid), oldest first.
    QList<Event> since(const QString& name, const QDateTime& moment);
    // When the partner was last asked for the link back.
    std::optional<QDateTime> lastAsked(const PartnerKey& partner);

    // "asked on DATE, no link for N days since" (the days up to today), or "asked on DATE,
    // link back since DATE" once a check after the request found the link ("link found since"
    // when it was found before).
    static QString askedWords(const QDateTime& asked, const HistoryStanding& standing,
                              const QDate& today);

private:
    bool exists();
    QList<Event> select(const QString& where, const QVariantList& values);

    SqlConnection& connection_;
};

} // namespace Quorvane
