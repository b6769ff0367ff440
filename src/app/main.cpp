#include "app/QuorvaneApplication.h"
#include "app/SignalWatcher.h"
#include "app/SingleInstanceGuard.h"
#include "ui/ApplicationShell.h"
#include "ui/QuorvaneUnit.h"

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv)
{
    QuorvaneApplication app(argc, argv);
    const SingleInstanceGuard guard;
    if (guard.anotherCopyRuns())
        return EXIT_SUCCESS; // a copy already runs: end at once, silently
    // A logout or kill ends the program through its window, so a run stops and the table closes.
    const SignalWatcher watcher({SIGTERM, SIGHUP, SIGINT}, [] {
        if (QuorvaneForm)
            QuorvaneForm->requestQuit();
        else
            QApplication::quit();
    });
    return ApplicationShell::run([] { return new TQuorvaneForm; });
}
