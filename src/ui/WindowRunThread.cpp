/*
 * Starts a run's worker and tracks it until its thread has finished.
 */
#include "ui/WindowRunThread.h"

#include "checker/run/QVThreadUnit.h"

namespace Quorvane {

WindowRunThread::WindowRunThread(QObject* parent)
    : QObject(parent)
{
}

void WindowRunThread::start(bool selectedOnly, std::unique_ptr<RunSteps> steps,
                            const FetchLimits& limits)
{
    pending_ = true;
    worker_ = new QVThread(!selectedOnly, selectedOnly, std::move(steps), limits);
    // The flag is cleared before the signal goes out, so a slot connected to ended() already finds
    // isPending() false.
    connect(worker_, &QThread::finished, this, [this] {
        pending_ = false;
        Q_EMIT ended();
    });
    if (!selectedOnly) {
        worker_->setRunPriority(QThread::LowPriority);
        worker_->Resume();
    }
}

void WindowRunThread::interrupt()
{
    if (worker_)
        worker_->requestInterruption();
}

} // namespace Quorvane
