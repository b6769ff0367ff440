#include "app/QuorvaneApplication.h"
#include "app/SignalWatcher.h"
#include "app/SingleInstanceGuard.h"
#include "checker/fetch/LargeBufferMemory.h"
#include "checker/run/JudgePool.h"
#include "text/Version.h"
#include "text/VisibleText.h"
#include "ui/ApplicationShell.h"
#include "ui/QuorvaneUnit.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Quorvane;

namespace {
const char kHelp[]
        = "Usage: quorvane [--help | --version]\n"
          "Keep the table of link partners in the current folder (Pellora.db) and check, on\n"
          "request, whether each partner's page still carries your link. Only one copy runs\n"
          "at a time; starting another while one runs does nothing. Press F1 in the window\n"
          "for help, and see quorvane-cli(1) for the same work without a display.\n\n"
          "Options:\n"
          "  -h, --help  show this help and exit\n"
          "  --version   show the version and exit\n";

// --help and --version answer on standard output and end the program. They are looked at
// before anything else, so they work while another copy runs and without a display. Any
// other argument is left to Qt (-platform and the like).
bool answeredInformationOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quorvane %s\n", version().toUtf8().constData());
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return true;
        }
    }
    return false;
}

bool isSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// Whether the window has somewhere to open. Without a display Qt's platform plugin ends the
// process with an abort; this says why in words instead. The platform is Qt's: the one
// QT_QPA_PLATFORM or -platform names, else X11 or Wayland, whichever has a display.
bool displayAvailable(int argc, char** argv)
{
    std::string platform = isSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platform = argv[i + 1];
    }
    if (platform.empty())
        return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
    if (platform.starts_with("xcb"))
        return isSet("DISPLAY");
    if (platform.starts_with("wayland"))
        return isSet("WAYLAND_DISPLAY");
    return true; // offscreen, vnc and the like need none
}
} // namespace

int main(int argc, char** argv)
{
    if (answeredInformationOption(argc, argv))
        return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    // The guard comes first, before the application object connects to the display, so that a
    // second copy ends with 0, showing nothing, even where it could not open a window. Its line
    // on standard error says which copy holds the lock, for whoever started it from a terminal.
    const SingleInstanceGuard guard;
    if (!guard.message().isEmpty())
        std::fprintf(stderr, "quorvane: %s\n", qPrintable(visibleText(guard.message())));
    if (guard.anotherCopyRuns())
        return EXIT_SUCCESS;
    if (!displayAvailable(argc, argv)) {
        std::fputs("quorvane: no display to open the window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set); quorvane-cli works without one\n",
                   stderr);
        return 2;
    }
    useOwnPagesForLargeBuffers();
    QuorvaneApplication app(argc, argv);
    // A logout or kill ends the program through its window, so a run stops and the table closes.
    // A signal that leaves work undone (a check under way, a box or dialog left unanswered) ends
    // the program with 128 + the signal's number, as a shell reports a process the signal
    // ended (143 for SIGTERM); an idle window closes as the user closing it would, with 0.
    int stoppedBy = 0;
    const SignalWatcher watcher({SIGTERM, SIGHUP, SIGINT}, [&stoppedBy](int signal) {
        if (QApplication::activeModalWidget()
            || (QuorvaneForm && (QuorvaneForm->isRunActive() || QuorvaneForm->isRunPending())))
            stoppedBy = signal;
        if (!QuorvaneForm) {
            QApplication::quit();
            return;
        }
        QuorvaneForm->requestQuit();
    });
    const int code = ApplicationShell::run([] { return new TQuorvaneForm; });
    // A run aborted or stopped mid-judgement left its judgement to end on its own thread: the
    // window is gone already, and the program ends once that judgement has.
    JudgePool::waitForLeftJudgements();
    return stoppedBy != 0 ? 128 + stoppedBy : code;
}
