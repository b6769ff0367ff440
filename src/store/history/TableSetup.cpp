#include "store/history/TableSetup.h"

#include "store/history/CheckHistory.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"

#include <QFile>

namespace Quorvane {

using namespace Qt::StringLiterals;

void TableSetup::create(const QString& folder)
{
    TableFile::create(folder);
    const QString file = TableFile::path(folder);
    try {
        SqlConnection connection(file, SqlConnection::Mode::OpenExisting);
        CheckHistory::prepare(connection);
    } catch (...) {
        QFile::remove(file);
        throw;
    }
}

QString TableSetup::maintain(const QString& folder)
{
    QString failure;
    // The history grows with every check for years: a large file's start leaves it to the
    // repair, which checks the whole file.
    if (!TableFile::maintain(folder, &failure, {u"PartnerHistory"_s}))
        return failure;
    try {
        SqlConnection connection(TableFile::existingPath(folder));
        CheckHistory::prepare(connection);
    } catch (const std::exception& error) {
        TableFile::logMaintenanceFailure(folder, error);
    }
    return {};
}

} // namespace Quorvane
