#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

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
