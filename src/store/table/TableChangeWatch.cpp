/*
 * Gathers change notes and emits them as one tableChanged signal. Each note adds a row id or sets
 * unknown_, then announceSoon() queues a single zero-delay timer, whose announce() empties the
 * state for the next burst.
 */
#include "store/table/TableChangeWatch.h"

#include <QSqlDriver>
#include <QTimer>
#include <QVariant>

namespace Quorvane {

TableChangeWatch::TableChangeWatch(QObject* parent)
    : QObject(parent)
{
}

bool TableChangeWatch::listenTo(QSqlDriver* driver)
{
    if (!driver || !driver->hasFeature(QSqlDriver::EventNotifications)
        || !driver->subscribeToNotification(kChannel))
        return false;
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString& name, QSqlDriver::NotificationSource source,
                   const QVariant& payload) {
                if (name == kChannel && source != QSqlDriver::SelfSource)
                    noteRecordChanged(payload.toString());
            });
    return true;
}

void TableChangeWatch::noteRecordChanged(const QString& id)
{
    bool isRowid = false;
    // "12" names record 12; "-1" or "abc" makes the whole announcement one of unknown records,
    // even beside notes that named theirs.
    const qint64 rowid = id.trimmed().toLongLong(&isRowid);
    if (isRowid && rowid >= 0)
        records_.insert(rowid);
    else
        unknown_ = true;
    announceSoon();
}

void TableChangeWatch::noteTableChanged()
{
    unknown_ = true;
    announceSoon();
}

void TableChangeWatch::announceSoon()
{
    if (due_)
        return;
    due_ = true;
    QTimer::singleShot(0, this, [this] { announce(); });
}

void TableChangeWatch::announce()
{
    // The state is reset before the signal, so a note made by a listener starts a new announcement
    // instead of being lost.
    due_ = false;
    QList<qint64> records;
    if (!unknown_)
        records = records_.values();
    records_.clear();
    unknown_ = false;
    Q_EMIT tableChanged(records);
}

} // namespace Quorvane
