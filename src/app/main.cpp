#include "app/QuorvaneApplication.h"
#include "app/SingleInstanceGuard.h"
#include "ui/ApplicationShell.h"
#include "ui/QuorvaneUnit.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    QuorvaneApplication app(argc, argv);
    const SingleInstanceGuard guard;
    if (guard.anotherCopyRuns())
        return EXIT_SUCCESS; // a copy already runs: end at once, silently
    return ApplicationShell::run([] { return new TQuorvaneForm; });
}
