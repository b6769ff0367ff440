#pragma once

#include "checker/fetch/FetchResult.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace Quorvane {

class QVThread;
class RunSteps;

// The thread of the main window's check run, from the click that starts it until it has ended
// (it deletes itself then). Check All starts it suspended and resumes it a step below normal
// priority; Chk Selected starts it at once, at normal priority. Either way the run's first step
// waits for the window's thread, so the thread cannot end before it is watched here.
class WindowRunThread : public QObject
{
    Q_OBJECT

public:
    explicit WindowRunThread(QObject* parent);

    // A run was started and its thread has not ended yet.
    bool isPending() const { return pending_; }
    void start(bool selectedOnly, std::unique_ptr<RunSteps> steps, const FetchLimits& limits);
    // The run's thread asks for this while it waits for a page, and stops at once.
    void interrupt();

Q_SIGNALS:
    // The run's thread has ended, on the window's thread.
    void ended();

private:
    QPointer<QVThread> worker_; // the last run's thread, until it has deleted itself
    bool pending_ = false;
};

} // namespace Quorvane
