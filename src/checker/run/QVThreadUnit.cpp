/*
 * Runs one CheckRun on a thread of its own, started by the constructor or by Resume(), and deletes
 * itself afterwards. It must therefore be created with new, and setRunPriority() counts only for a
 * thread created suspended, before Resume().
 */
#include "checker/run/QVThreadUnit.h"

#include "checker/run/CheckRun.h"

namespace Quorvane {

namespace {
CheckRun::Judge& judgeForTests()
{
    static CheckRun::Judge judge;
    return judge;
}
} // namespace

void QVThread::setJudgeForTests(CheckRun::Judge judge)
{
    // An empty judge makes the test in CheckLinks() false, so the run keeps its own.
    judgeForTests() = std::move(judge);
}

QVThread::QVThread(bool createSuspended, bool selectedPartnerOnly,
                   std::unique_ptr<RunSteps> runSteps, const FetchLimits& fetchLimits)
    : selectedOnly(selectedPartnerOnly)
    , steps(std::move(runSteps))
    , limits(fetchLimits)
{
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
    CheckRun run(*steps, onlySelected, CheckRun::kDefaultJobs, limits);
    if (judgeForTests())
        run.setJudge(judgeForTests());
    run.execute();
}

} // namespace Quorvane
