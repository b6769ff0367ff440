#include "text/Today.h"

#include <QMutex>

namespace Quorvane {

namespace {
// Asked from the run's worker and the judging pool alike.
QMutex fixedLock;
QDateTime fixedMoment;
} // namespace

QDateTime Today::now()
{
    const QMutexLocker locker(&fixedLock);
    return fixedMoment.isValid() ? fixedMoment : QDateTime::currentDateTimeUtc();
}

QDate Today::date()
{
    return now().toLocalTime().date();
}

void Today::fixAt(const QDateTime& moment)
{
    const QMutexLocker locker(&fixedLock);
    fixedMoment = moment.toUTC();
}

} // namespace Quorvane
