/*
 * Makes the table in the call's folder and then prints the path of its file. The message comes
 * second, so a creation that throws never claims a table was made.
 */
#include "cli/commands/InitCommand.h"

#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "store/history/TableSetup.h"
#include "store/table/TableFile.h"
#include "text/VisibleText.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

InitCommand::InitCommand()
    : Command(u"init"_s, {}, u"create the empty partner table"_s,
              u"Create the empty partner table Pellora.db. An existing table is left alone and is\n"
              u"an error."_s,
              {})
{
}

int InitCommand::execute(const Invocation& call)
{
    TableSetup::create(call.folder());
    call.streams().print(
            (u"Created %1\n"_s.arg(visibleText(TableFile::path(call.folder())))).toUtf8());
    return Success;
}

} // namespace Quorvane
