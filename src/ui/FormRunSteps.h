#pragma once

#include "checker/RunSteps.h"

#include <QPointer>

namespace Quorvane {

class TQuorvaneForm;

// The main window's side of a check run: each step is carried to the window's thread and run
// there by the window while the run's thread waits; an error raised there is handed back to the
// run's thread.
class FormRunSteps : public RunSteps
{
public:
    explicit FormRunSteps(TQuorvaneForm* form);

    void begin(bool selectedOnly) override;
    std::optional<PartnerToCheck> nextPartner(bool selectedOnly, bool first) override;
    QStringList upcomingUrls(int skip, int count) override;
    void settle(QList<PartnerVerdict>& verdicts) override;
    void end(bool selectedOnly) override;
    void reportError(const QString& message) override;
    bool stopRequested() const override;

private:
    template <typename Step>
    auto synchronized(Step&& step) -> decltype(step());

    QPointer<TQuorvaneForm> form_;
};

} // namespace Quorvane
