/*
 * Lets a run on a worker thread drive steps whose objects belong to the context's thread. Calls
 * that do the run's work pass through synchronized(), which blocks the caller until the wrapped
 * step returns or throws. The const queries bypass it and are answered on the calling thread.
 */
#include "checker/run/SynchronizedRunSteps.h"

#include "text/QvError.h"

#include <QThread>
#include <exception>
#include <optional>

namespace Quorvane {

using namespace Qt::StringLiterals;

SynchronizedRunSteps::SynchronizedRunSteps(QObject* context, std::unique_ptr<RunSteps> steps)
    : context_(context)
    , steps_(std::move(steps))
{
}

SynchronizedRunSteps::~SynchronizedRunSteps() = default;

template <typename Step>
auto SynchronizedRunSteps::synchronized(Step&& step) -> decltype(step())
{
    using Result = decltype(step());
    if (!context_)
        throw QvError(u"The main window has gone"_s);
    // A blocking queued call to the current thread would deadlock, waiting for an event loop it
    // holds up itself.
    if (QThread::currentThread() == context_->thread())
        return step();
    // Exceptions must not escape into Qt's event loop, so the error crosses threads as a pointer.
    std::exception_ptr error;
    // A void step has no value to hold, so an int takes its place.
    std::conditional_t<std::is_void_v<Result>, int, std::optional<Result>> result{};
    QMetaObject::invokeMethod(
            context_.data(),
            [&] {
                try {
                    if constexpr (std::is_void_v<Result>)
                        step();
                    else
                        result = step();
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}

void SynchronizedRunSteps::begin(bool selectedOnly)
{
    synchronized([&] { steps_->begin(selectedOnly); });
}

std::optional<PartnerToCheck> SynchronizedRunSteps::nextPartner(bool selectedOnly, bool first)
{
    return synchronized([&] { return steps_->nextPartner(selectedOnly, first); });
}

QStringList SynchronizedRunSteps::upcomingUrls(int skip, int count)
{
    return synchronized([&] { return steps_->upcomingUrls(skip, count); });
}

bool SynchronizedRunSteps::urlsAheadClaimed() const
{
    return steps_->urlsAheadClaimed();
}

void SynchronizedRunSteps::settle(QList<PartnerVerdict>& verdicts)
{
    // The wrapped steps may change or drop verdicts in the caller's own list; TableRun does when
    // stamping fails.
    synchronized([&] { steps_->settle(verdicts); });
}

void SynchronizedRunSteps::end(bool selectedOnly)
{
    synchronized([&] { steps_->end(selectedOnly); });
}

void SynchronizedRunSteps::reportError(const QString& message)
{
    synchronized([&] { steps_->reportError(message); });
}

bool SynchronizedRunSteps::stopRequested() const
{
    // Inside synchronized() this would read the context thread's interruption flag instead.
    return QThread::currentThread()->isInterruptionRequested();
}

bool SynchronizedRunSteps::abortRequested() const
{
    return steps_->abortRequested();
}

} // namespace Quorvane
