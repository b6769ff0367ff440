#pragma once

#include "checker/run/RunSteps.h"

#include <QPointer>
#include <memory>

class QObject;

namespace Quorvane {

// Carries each step of a run to the thread of a context object (the window's) and runs it there
// while the run's thread waits; an error raised there is handed back to the run's thread. A
// step asked for on the context's own thread runs at once.
class SynchronizedRunSteps : public RunSteps
{
public:
    SynchronizedRunSteps(QObject* context, std::unique_ptr<RunSteps> steps);
    ~SynchronizedRunSteps() override;

    void begin(bool selectedOnly) override;
    std::optional<PartnerToCheck> nextPartner(bool selectedOnly, bool first) override;
    QStringList upcomingUrls(int skip, int count) override;
    // Known once begin() has run; read as it is, without the table's thread.
    bool urlsAheadClaimed() const override;
    void settle(QList<PartnerVerdict>& verdicts) override;
    void end(bool selectedOnly) override;
    void reportError(const QString& message) override;
    // Asked on the run's own thread, which the context interrupts when the program is ending.
    bool stopRequested() const override;
    // Asked of the wrapped steps on the run's own thread: their answer is safe to read there.
    bool abortRequested() const override;

private:
    template <typename Step>
    auto synchronized(Step&& step) -> decltype(step());

    QPointer<QObject> context_;
    std::unique_ptr<RunSteps> steps_;
};

} // namespace Quorvane
