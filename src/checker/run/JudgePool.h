#pragma once

#include "checker/run/RunSteps.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Quorvane {

// A few threads that judge fetched pages while the run's own thread keeps the transfers going.
// Each judgement is handed in as a function and comes back as a future; the caller keeps the
// futures in table order. When the pool goes, judgements still queued are dropped (their futures
// report a broken promise) and the ones under way are called off and left to end on their own
// threads: a run that is aborted or stopped ends at once instead of waiting for a long parse. A judgement must
// therefore hold copies of what it reads. The program waits for such threads before it exits.
class JudgePool
{
public:
    // As many threads as the machine has cores for this process, at least one.
    static int defaultThreads();
    // Waits until every judging thread of every pool gone has ended; called before the program
    // exits, so no judgement still runs while the program's statics are torn down.
    static void waitForLeftJudgements();

    // A judgement still reading its page after timeLimit is stopped (ReadingLimit), and so is
    // one still under way when the pool goes.
    explicit JudgePool(int threads = defaultThreads(),
                       std::chrono::milliseconds timeLimit = std::chrono::hours(1));
    ~JudgePool();
    JudgePool(const JudgePool&) = delete;
    JudgePool& operator=(const JudgePool&) = delete;

    int threads() const { return int(workers_.size()); }
    std::future<PartnerVerdict> submit(std::function<PartnerVerdict()> judgement);

private:
    // What the threads share with the pool; a thread left behind keeps it alive.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::packaged_task<PartnerVerdict()>> queue;
        std::vector<bool> busy; // by thread
        bool stopping = false;
        std::atomic<bool> calledOff = false; // the pool is gone: readings under way end
        std::chrono::milliseconds timeLimit{0};
    };
    static void work(const std::shared_ptr<Shared>& shared, std::size_t index);

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::vector<std::thread> workers_;
};

} // namespace Quorvane
