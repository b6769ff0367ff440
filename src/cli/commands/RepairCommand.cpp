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
    try {
        TableFile::repair(folder);
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what()).trimmed();
        if (!TableFile::isDamage(message))
            throw;
        return call.streams().fail(
                u"%1 is damaged beyond its indexes (%2); nothing was changed: "
                u"restore it from a backup"_s.arg(TableFile::path(folder), message));
    }
    call.streams().print(
            (u"Repaired %1: every index rebuilt\n"_s.arg(TableFile::path(folder))).toUtf8());
    return Success;
}

} // namespace Quorvane
