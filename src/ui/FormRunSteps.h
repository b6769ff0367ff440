#pragma once

#include "checker/RunSteps.h"

#include <QPointer>
#include <QThread>
#include <exception>

class TQuorvaneForm;

// The main window's side of a check run: each step runs on the window's thread while the
// worker waits for it, and an error raised there is handed back to the worker.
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

    void settlePendingEdit();
    void lockWindow(bool locked);

    QPointer<TQuorvaneForm> form_;
};
