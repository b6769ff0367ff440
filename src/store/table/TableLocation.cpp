#include "store/table/TableLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// The window's run thread asks too, so the map is guarded.
struct Places {
    QMutex mutex;
    QHash<QString, DatabaseAddress> byFolder;
};

Places& places()
{
    static Places instance;
    return instance;
}

QString keyOf(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder.isEmpty() ? u"."_s : folder).absoluteFilePath());
}
} // namespace

void TableLocation::useDatabase(const QString& folder, const DatabaseAddress& address)
{
    QMutexLocker lock(&places().mutex);
    if (address.isValid())
        places().byFolder.insert(keyOf(folder), address);
    else
        places().byFolder.remove(keyOf(folder));
}

std::optional<DatabaseAddress> TableLocation::databaseOf(const QString& folder)
{
    QMutexLocker lock(&places().mutex);
    const auto found = places().byFolder.constFind(keyOf(folder));
    if (found == places().byFolder.cend())
        return std::nullopt;
    return *found;
}

DatabaseAddress TableLocation::addressShownAs(const QString& shown)
{
    {
        QMutexLocker lock(&places().mutex);
        for (const DatabaseAddress& address : std::as_const(places().byFolder)) {
            if (address.shown() == shown)
                return address;
        }
    }
    return DatabaseAddress::parse(shown);
}

QString TableLocation::environmentVariable()
{
    return u"QUORVANE_DATABASE"_s;
}

} // namespace Quorvane
