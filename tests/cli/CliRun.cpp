#include "CliRun.h"

#include "cli/CliTool.h"
#include "support/TempStream.h"

using namespace Quorvane;

CliRun CliRun::of(const QStringList& arguments)
{
    const TempStream out;
    const TempStream err;
    CliRun run;
    run.exitCode = CliTool(out.get(), err.get())
                           .run(QStringList{QStringLiteral("quorvane-cli")} + arguments);
    run.out = out.contents();
    run.err = err.contents();
    return run;
}
