#pragma once

#include "checker/fetch/FetchResult.h"
#include "checker/run/CheckRun.h"
#include "checker/run/RunSteps.h"

#include <QThread>
#include <memory>

namespace Quorvane {

// The worker thread of one check run ("Check All" or "Chk Selected"). It runs CheckLinks once
// and deletes itself when done.
class QVThread : public QThread
{
    Q_OBJECT

public:
    // The run fetches its pages with the given limits and client settings.
    QVThread(bool createSuspended, bool selectedPartnerOnly, std::unique_ptr<RunSteps> runSteps,
             const FetchLimits& fetchLimits = FetchLimits());

    void setRunPriority(QThread::Priority priority) { runPriority = priority; }
    void Resume();

    void CheckLinks(bool onlySelected);

    // Tests judge pages their own way (a judgement that takes as long as they like); an empty
    // judge restores the usual one. Applies to the runs started afterwards.
    static void setJudgeForTests(CheckRun::Judge judge);

protected:
    void run() override;

private:
    bool selectedOnly; // check only the partner selected in the list
    std::unique_ptr<RunSteps> steps;
    FetchLimits limits;
    QThread::Priority runPriority = QThread::NormalPriority;
};

} // namespace Quorvane
