#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QSqlDriver;

namespace Quorvane {

// Tells that other people changed the partner table, whatever told this program: a poll of the
// embedded file (DataVersionPoll), or a database server's notification carrying the changed
// record's id. A burst of notes (a thousand stamps committed at once, say) comes out as one
// signal once the event loop is back, naming the records when every note named one. A change
// this program made through its own connection is never noted, so listeners only ever hear of
// others' changes.
class TableChangeWatch : public QObject
{
    Q_OBJECT

public:
    explicit TableChangeWatch(QObject* parent = nullptr);

    // The channel a database server notifies on, with the changed record's row id as text.
    static constexpr QLatin1StringView kChannel{"quorvane_partners"};
    // Takes the server's notifications on kChannel through the connection's driver; those of the
    // connection's own writes are not others' changes and are passed over. False, and nothing
    // changed, where the driver has no notifications or refuses to listen. (SQLite's driver
    // listens, but tells only of its own connection's writes to a table of the channel's name,
    // which there is none of: on SQLite, DataVersionPoll tells of others' changes.)
    bool listenTo(QSqlDriver* driver);

public Q_SLOTS:
    // A record was inserted, updated or deleted; id is its row id as text (a server's
    // notification payload). Text that is no row id counts as a change of unknown records.
    void noteRecordChanged(const QString& id);
    // Something in the table changed, which records is not known.
    void noteTableChanged();

Q_SIGNALS:
    // Others changed the table: the row ids of the records changed, in no particular order, or
    // an empty list when which records is not known.
    void tableChanged(const QList<qint64>& records);

private:
    void announceSoon();
    void announce();

    QSet<qint64> records_;
    bool unknown_ = false; // a note named no record: the whole table may have changed
    bool due_ = false;     // an announcement is queued
};

} // namespace Quorvane
