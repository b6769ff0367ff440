// scale_measure: runs one program and writes how long it took and how much memory it held at
// its peak (wait4's rusage), so that a script can time the tool and curl the same way.
//
//   scale_measure [--timeout SECONDS] [--stdout FILE] REPORT -- PROGRAM [ARGUMENTS...]
//
// The program's standard output goes to FILE when given, its standard error stays as it is.
// REPORT receives key=value lines: wall_seconds, user_seconds, system_seconds, max_rss_kib,
// exit (the exit code, or -1 after a signal), signal (0 or the signal that ended it) and
// timed_out (1 when the timeout stopped it). A SIGINT or SIGTERM to this process is passed on to
// the program, which is then given five seconds before it is killed.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t alarmed = 0;
volatile sig_atomic_t stopSignal = 0;

void onAlarm(int)
{
    alarmed = 1;
}
void onStop(int signal)
{
    stopSignal = signal;
}

void installHandler(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: wait4 must return so the loop can act
    sigaction(signal, &action, nullptr);
}

double seconds(const timeval& value)
{
    return double(value.tv_sec) + double(value.tv_usec) / 1e6;
}

double now()
{
    timespec ts = {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: scale_measure [--timeout SECONDS] [--stdout FILE] REPORT -- PROGRAM "
                 "[ARGUMENTS...]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    long timeout = 0;
    const char* stdoutFile = nullptr;
    const char* report = nullptr;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--timeout" && first + 1 < argc) {
            char* end = nullptr;
            timeout = std::strtol(argv[++first], &end, 10);
            if (*end != '\0' || timeout < 0)
                usage();
        } else if (arg == "--stdout" && first + 1 < argc) {
            stdoutFile = argv[++first];
        } else if (arg == "--") {
            ++first;
            break;
        } else if (!report && arg.rfind("--", 0) != 0) {
            report = argv[first];
        } else {
            usage();
        }
    }
    if (!report || first >= argc)
        usage();

    installHandler(SIGALRM, onAlarm);
    installHandler(SIGINT, onStop);
    installHandler(SIGTERM, onStop);
    installHandler(SIGHUP, onStop);

    const double started = now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("scale_measure: fork");
        return 2;
    }
    if (child == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        if (stdoutFile) {
            const int fd = open(stdoutFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
                std::perror("scale_measure: output file");
                _exit(127);
            }
        }
        execvp(argv[first], argv + first);
        std::perror("scale_measure: exec");
        _exit(127);
    }

    if (timeout > 0)
        alarm(unsigned(timeout));
    bool timedOut = false;
    bool signalled = false; // the program was asked to stop and gets a grace period
    int status = 0;
    rusage usage = {};
    for (;;) {
        const pid_t ended = wait4(child, &status, 0, &usage);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR) {
            std::perror("scale_measure: wait4");
            return 2;
        }
        if (alarmed && signalled) {
            kill(child, SIGKILL);
            alarmed = 0;
        } else if (alarmed || stopSignal) {
            timedOut = timedOut || (alarmed && !stopSignal);
            kill(child, SIGTERM);
            alarmed = 0;
            stopSignal = 0;
            signalled = true;
            alarm(5);
        }
    }
    const double wall = now() - started;

    FILE* out = std::fopen(report, "w");
    if (!out) {
        std::perror("scale_measure: report");
        return 2;
    }
    std::fprintf(out, "wall_seconds=%.6f\n", wall);
    std::fprintf(out, "user_seconds=%.6f\n", seconds(usage.ru_utime));
    std::fprintf(out, "system_seconds=%.6f\n", seconds(usage.ru_stime));
    std::fprintf(out, "max_rss_kib=%ld\n", usage.ru_maxrss);
    std::fprintf(out, "exit=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::fprintf(out, "signal=%d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    std::fprintf(out, "timed_out=%d\n", timedOut ? 1 : 0);
    std::fclose(out);
    return 0;
}
