/*
 * Copies the partner table between the tool's folder and a PostgreSQL database. The store
 * addresses tables by folder, so the database is bound to a made-up folder name for as long as a
 * DatabasePlace lives, and TableCopy is then handed two folders. execute() picks the direction,
 * notes both paths while the binding stands, and reports after the place is gone.
 */
#include "cli/commands/CopyCommand.h"

#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "store/history/TableCopy.h"
#include "store/table/DatabaseAddress.h"
#include "store/table/TableFile.h"
#include "store/table/TableLocation.h"
#include "text/VisibleText.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const CommandOption kTo{.name = u"to"_s,
                        .valueName = u"ADDRESS"_s,
                        .text = u"copy the table into the PostgreSQL database at ADDRESS"_s};
const CommandOption kFrom{
        .name = u"from"_s,
        .valueName = u"ADDRESS"_s,
        .text = u"copy the table in the PostgreSQL database at ADDRESS into Pellora.db"_s};

// Gives the places of one process different names: process 4711 gets .quorvane-copy-4711-0 first,
// then -1. The process id keeps apart two copies that run at the same time.
QAtomicInt placeCounter;

// A place for the other side of the copy, which the store reaches as it reaches a folder's
// table: a name no folder has, bound to the database while the copy runs.
class DatabasePlace
{
public:
    explicit DatabasePlace(const QString& address)
        : folder_(QDir::temp().filePath(
                u".quorvane-copy-%1-%2"_s.arg(QCoreApplication::applicationPid())
                        .arg(placeCounter.fetchAndAddRelaxed(1))))
    {
        TableLocation::useDatabase(folder_, DatabaseAddress::parse(address));
    }
    // Takes the binding away again, also when the copy ends with an exception.
    ~DatabasePlace() { TableLocation::useDatabase(folder_, {}); }
    // Not copyable: the destructor of one copy would unbind the name while the other still used
    // it.
    DatabasePlace(const DatabasePlace&) = delete;
    DatabasePlace& operator=(const DatabasePlace&) = delete;

    const QString& folder() const { return folder_; }

private:
    QString folder_;
};
} // namespace

CopyCommand::CopyCommand()
    : Command(u"copy"_s, {}, u"copy the table to or from a PostgreSQL database"_s,
              u"Copy the partner table whole, with the check history, the standings and each\n"
              u"partner's page of mine, render mode, agreement and events, in one transaction:\n"
              u"with --to, from the table the tool uses into the PostgreSQL database at ADDRESS;\n"
              u"with --from, from that database into Pellora.db in the folder. The copy goes\n"
              u"only into an empty table (one it makes, or one with no partners and no history)\n"
              u"and says what it copied; the source is only read. A password belongs in\n"
              u"~/.pgpass or PGPASSWORD, not in ADDRESS."_s,
              {kTo, kFrom})
{
}

int CopyCommand::execute(const Invocation& call)
{
    const std::optional<QString> to = call.given(kTo);
    const std::optional<QString> from = call.given(kFrom);
    // Equal means both options or neither; a copy needs exactly one side named.
    if (to.has_value() == from.has_value())
        return usageError(call, u"give either --to ADDRESS or --from ADDRESS"_s);
    // Declared out here because the place ends with its branch, while the message is printed after
    // it.
    TableCopy::Counts counts;
    QString source;
    QString target;
    if (to) {
        const DatabasePlace place(*to);
        source = TableFile::path(call.folder());
        target = TableFile::path(place.folder());
        counts = TableCopy::copy(call.folder(), place.folder());
    } else {
        const DatabasePlace place(*from);
        // Back into the folder's own file, whatever database the tool was told of.
        TableLocation::useDatabase(call.folder(), {});
        source = TableFile::path(place.folder());
        // Asked for after the folder was unbound above, so that the message names the same target
        // as the copy uses.
        target = TableFile::path(call.folder());
        counts = TableCopy::copy(place.folder(), call.folder());
    }
    // The three texts go into one arg() call, which fills them in a single pass: a "%1" inside a
    // path stays as it is.
    call.streams().print(u"Copied %1 from %2 to %3\n"_s
                                 .arg(counts.words(), visibleText(source), visibleText(target))
                                 .toUtf8());
    return Success;
}

} // namespace Quorvane
