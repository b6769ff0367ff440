/*
 * Runs the repair and turns its outcome into one message and an exit status. Errors take two ways:
 * damage that the repair could not mend becomes a failure message here, while other errors go on
 * to the caller. On success the message lists the changes and, if there is one, the backup.
 */
#include "cli/commands/RepairCommand.h"

#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "store/table/TableFile.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

RepairCommand::RepairCommand()
    : Command(
            u"repair"_s, {}, u"rebuild the indexes of a damaged partner table"_s,
            u"Check the whole table file and rebuild every index from the records, as the window\n"
            u"does at every start. Damage in the records themselves cannot be rebuilt: the\n"
            u"command then says so and changes nothing."_s,
            {})
{
}

int RepairCommand::execute(const Invocation& call)
{
    const QString& folder = call.folder();
    TableFile::RepairResult result;
    try {
        result = TableFile::repair(folder);
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what()).trimmed();
        // The bare throw passes on the original exception with its own type; throwing error by
        // name would cut it down to a std::exception.
        if (!TableFile::isDamage(message))
            throw;
        return call.streams().fail(
                u"%1 is damaged beyond its indexes (%2); nothing was changed: "
                u"restore it from a backup"_s.arg(TableFile::path(folder), message));
    }
    // What was changed, and where the file as it was is kept: the damaged original is never
    // lost to the repair.
    const QString changes
            = result.changes.isEmpty() ? u"every index rebuilt"_s : result.changes.join(u"; "_s);
    QString said = u"Repaired %1: %2"_s.arg(TableFile::path(folder), changes);
    // An empty backup path means there is no copy to name, so the message ends after the changes.
    if (!result.backup.isEmpty())
        said += u"; the file as it was before the repair is kept at %1"_s.arg(result.backup);
    call.streams().print((said + u'\n').toUtf8());
    return Success;
}

} // namespace Quorvane
