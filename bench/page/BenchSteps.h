#pragma once

#include "checker/run/RunSteps.h"

#include <vector>

namespace Quorvane {

// The steps of a check run over a list of partners held in memory: no table, no window, the
// verdicts only counted, so that a run measures the fetches and the judgement alone.
class BenchSteps : public RunSteps
{
public:
    explicit BenchSteps(std::vector<PartnerToCheck> partners);

    void begin(bool) override { }
    std::optional<PartnerToCheck> nextPartner(bool, bool first) override;
    QStringList upcomingUrls(int skip, int count) override;
    void settle(QList<PartnerVerdict>& verdicts) override;
    void end(bool) override { }
    void reportError(const QString& message) override;

    int found() const { return found_; }
    int linked() const { return linked_; }
    int judged() const { return judged_; }

private:
    std::vector<PartnerToCheck> partners_;
    size_t next_ = 0;
    int judged_ = 0;
    int found_ = 0;
    int linked_ = 0;
};

} // namespace Quorvane
