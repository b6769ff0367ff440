#pragma once

#include "store/table/DatabaseAddress.h"

#include <QString>
#include <optional>

namespace Quorvane {

// Where the partner table of a data folder lives: Pellora.db in the folder (the default), or a
// PostgreSQL database that the folder's settings, QUORVANE_DATABASE or the tool's --database
// name. The program says so once, at start, for the folder it works in; from then on every
// part of the store that opens "the table of a folder" opens the database instead, through the
// same code (TableFile::path gives its shown address).
//
// The full address, password and all, stays here; what leaves is the shown one, which
// SqlConnection turns back into the full address with addressShownAs().
class TableLocation
{
public:
    // The folder's table is in that database from now on (an invalid address: in the folder's
    // Pellora.db again).
    static void useDatabase(const QString& folder, const DatabaseAddress& address);
    static std::optional<DatabaseAddress> databaseOf(const QString& folder);
    // The address given to useDatabase whose shown form is this text; otherwise the text read
    // as an address itself.
    static DatabaseAddress addressShownAs(const QString& shown);

    // Decides where the folder's table lives and says so (useDatabase): in the database given
    // (the tool's --database), else in the one QUORVANE_DATABASE names, else in the one of the
    // folder's settings ([database] url), else in Pellora.db. Raises QvError for an address
    // that cannot be read, naming where it came from. Returns the database chosen (invalid for
    // Pellora.db).
    static DatabaseAddress choose(const QString& folder, const QString& given,
                                  const QString& fromSettings);

    // The environment variable that names a database for every folder.
    static QString environmentVariable();
};

} // namespace Quorvane
