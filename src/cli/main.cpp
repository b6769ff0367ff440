#include "checker/fetch/LargeBufferMemory.h"
#include "checker/run/JudgePool.h"
#include "cli/CliTool.h"
#include "text/CommandLineSecrets.h"

#include <QCoreApplication>
#include <csignal>

using namespace Quorvane;

int main(int argc, char** argv)
{
    // A reader that went away (a closed pipe) makes a write fail like a full disk does, and the
    // tool says so and ends with status 2, instead of being ended silently by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    useOwnPagesForLargeBuffers();
    // Before anything copies the arguments: a proxy's password is no one else's to read in ps.
    const CommandLineSecrets secrets = CommandLineSecrets::hide(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-cli"));
    CliTool tool(stdout, stderr);
    const int code = tool.run(secrets.restored(QCoreApplication::arguments()));
    // A run that ended on an error may have left a judgement under way on its own thread.
    JudgePool::waitForLeftJudgements();
    return tool.closeStreams(code);
}
