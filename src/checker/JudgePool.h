#pragma once

#include "checker/RunSteps.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace Quorvane {

// A few threads that judge fetched pages while the run's own thread keeps the transfers going.
// Each judgement is handed in as a function and comes back as a future; the caller keeps the
// futures in table order. Judgements still queued when the pool goes are dropped (their futures
// report a broken promise); the ones under way are finished first.
class JudgePool
{
public:
    // As many threads as the machine has cores for this process, at least one.
    static int defaultThreads();

    explicit JudgePool(int threads = defaultThreads());
    ~JudgePool();
    JudgePool(const JudgePool&) = delete;
    JudgePool& operator=(const JudgePool&) = delete;

    int threads() const { return int(workers_.size()); }
    std::future<PartnerVerdict> submit(std::function<PartnerVerdict()> judgement);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<PartnerVerdict()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace Quorvane
