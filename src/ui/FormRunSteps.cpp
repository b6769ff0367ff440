/*
 * Lets a check on its own thread drive the window: a step passes a lambda to synchronized, which
 * runs it on the form's thread and blocks until it is done, so references to the caller's locals
 * stay valid. Results and exceptions come back the same way. Only stopRequested skips this trip
 * and reads the calling thread's own interruption flag.
 */
#include "ui/FormRunSteps.h"

#include "text/QvError.h"
#include "ui/QuorvaneUnit.h"

#include <QThread>
#include <exception>
#include <optional>

namespace Quorvane {

using namespace Qt::StringLiterals;

FormRunSteps::FormRunSteps(TQuorvaneForm* form)
    : form_(form)
{
}

template <typename Step>
auto FormRunSteps::synchronized(Step&& step) -> decltype(step())
{
    using Result = decltype(step());
    if (!form_)
        throw QvError(u"The main window has gone"_s);
    // A blocking queued call from a thread to itself would deadlock, so the step runs directly
    // here.
    if (QThread::currentThread() == form_->thread())
        return step();
    std::exception_ptr error;
    // A void step gets an unused int, because std::optional cannot hold void.
    std::conditional_t<std::is_void_v<Result>, int, std::optional<Result>> result{};
    QMetaObject::invokeMethod(
            form_.data(),
            [&] {
                // An exception must not escape into Qt's event loop, so it is kept and rethrown on
                // the calling thread.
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

void FormRunSteps::begin(bool selectedOnly)
{
    synchronized([&] { form_->beginRun(selectedOnly); });
}

std::optional<PartnerToCheck> FormRunSteps::nextPartner(bool selectedOnly, bool first)
{
    return synchronized([&] { return form_->takeUpPartner(selectedOnly, first); });
}

QStringList FormRunSteps::upcomingUrls(int skip, int count)
{
    return synchronized([&] { return form_->urlsAhead(skip, count); });
}

void FormRunSteps::settle(QList<PartnerVerdict>& verdicts)
{
    synchronized([&] { form_->showVerdicts(verdicts); });
}

void FormRunSteps::end(bool selectedOnly)
{
    synchronized([&] { form_->endRun(selectedOnly); });
}

void FormRunSteps::reportError(const QString& message)
{
    synchronized([&] { form_->showRunError(message); });
}

bool FormRunSteps::stopRequested() const
{
    // Asked on the run's own thread, which the window interrupts when the program is ending.
    return QThread::currentThread()->isInterruptionRequested();
}

} // namespace Quorvane
