/*
 * Keeps one process-wide map, behind one mutex, from data folders to the database holding their
 * table. choose() picks an address and records it through useDatabase(), which has to happen
 * before databaseOf() can find the folder. addressShownAs() goes the other way, from shown text
 * back to a recorded address.
 */
#include "store/table/TableLocation.h"

#include "text/QvError.h"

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
    // Spellings of one folder must share a key: with /srv as working directory, "data" and
    // "./data/" both become /srv/data. Symbolic links stay unresolved.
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
    // The copy is made while the lock is still held, so a later insert or remove cannot touch it.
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

DatabaseAddress TableLocation::choose(const QString& folder, const QString& given,
                                      const QString& fromSettings)
{
    const QString environment = qEnvironmentVariable(qPrintable(environmentVariable())).trimmed();
    QString text;
    QString source;
    // A blank value counts as not given and falls through to the next source.
    if (!given.trimmed().isEmpty()) {
        text = given;
        source = u"--database"_s;
    } else if (!environment.isEmpty()) {
        text = environment;
        source = environmentVariable();
    } else if (!fromSettings.trimmed().isEmpty()) {
        text = fromSettings;
        source = u"quorvane.ini [database] url"_s;
    }
    DatabaseAddress address;
    if (!text.isEmpty()) {
        try {
            address = DatabaseAddress::parse(text);
        } catch (const std::exception& error) {
            throw QvError(u"%1 (from %2)"_s.arg(QString::fromUtf8(error.what()), source));
        }
    }
    // Reached with a default address when no source names one, which drops the folder's earlier
    // entry; a parse error throws before this and leaves that entry alone.
    useDatabase(folder, address);
    return address;
}

QString TableLocation::environmentVariable()
{
    return u"QUORVANE_DATABASE"_s;
}

} // namespace Quorvane
