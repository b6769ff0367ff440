/*
 * Carries out one check run on its own thread, started at once or, when created suspended, by
 * Resume().
 */
#include "checker/QVThreadUnit.h"

#include "checker/CheckRun.h"

namespace Quorvane {

QVThread::QVThread(bool createSuspended, bool selectedPartnerOnly,
                   std::unique_ptr<RunSteps> runSteps)
    : selectedOnly(selectedPartnerOnly)
    , steps(std::move(runSteps))
{
    // Deletion is queued to the thread this object belongs to; pointers to it dangle after the
    // run.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (!createSuspended)
        start(runPriority);
}

void QVThread::Resume()
{
    start(runPriority);
}

void QVThread::run()
{
    CheckLinks(selectedOnly);
}

void QVThread::CheckLinks(bool onlySelected)
{
    CheckRun(*steps, onlySelected).execute();
}

} // namespace Quorvane
