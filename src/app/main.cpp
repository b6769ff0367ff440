#include "app/QuorvaneApplication.h"
#include "app/SignalWatcher.h"
#include "app/SingleInstanceGuard.h"
#include "ui/ApplicationShell.h"
#include "ui/QuorvaneUnit.h"

#include <csignal>
#include <cstdlib>

using namespace Quorvane;

int main(int argc, char** argv)
{
    // The guard comes first, before the application object connects to the display, so that a
    // second copy ends silently with 0 even where it could not open a window.
    const SingleInstanceGuard guard;
    if (guard.anotherCopyRuns())
        return EXIT_SUCCESS;
    QuorvaneApplication app(argc, argv);
    // A logout or kill ends the program through its window, so a run stops and the table closes.
    const SignalWatcher watcher({SIGTERM, SIGHUP, SIGINT}, [] {
        if (QuorvaneForm)
            QuorvaneForm->requestQuit();
        else
            QApplication::quit();
    });
    return ApplicationShell::run([] { return new TQuorvaneForm; });
}
