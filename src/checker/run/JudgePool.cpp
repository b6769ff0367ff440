#include "checker/run/JudgePool.h"

#include "checker/page/ReadingLimit.h"

#include <QThread>

namespace Quorvane {

namespace {
// The judging threads alive in the process, those of pools gone included.
struct LiveThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

// Never destroyed: a thread left behind may end after the program's statics are gone.
LiveThreads& liveThreads()
{
    static auto* threads = new LiveThreads;
    return *threads;
}
} // namespace

int JudgePool::defaultThreads()
{
    return qMax(1, QThread::idealThreadCount());
}

void JudgePool::waitForLeftJudgements()
{
    // Judgements left behind serve nobody once the program ends: they stop reading at once.
    ReadingLimit::setProgramEnding(true);
    LiveThreads& live = liveThreads();
    std::unique_lock lock(live.mutex);
    live.ended.wait(lock, [&] { return live.count == 0; });
    ReadingLimit::setProgramEnding(false);
}

JudgePool::JudgePool(int threads, std::chrono::milliseconds timeLimit)
{
    shared_->timeLimit = timeLimit;
    const std::size_t count = std::size_t(qMax(1, threads));
    shared_->busy.assign(count, false);
    {
        const std::lock_guard lock(liveThreads().mutex);
        liveThreads().count += int(count);
    }
    for (std::size_t index = 0; index < count; ++index)
        workers_.emplace_back(&JudgePool::work, shared_, index);
}

JudgePool::~JudgePool()
{
    std::vector<bool> busy;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->calledOff = true;
        shared_->queue.clear();
        busy = shared_->busy;
    }
    shared_->wake.notify_all();
    // An idle thread sees the stop at once and is joined; a busy one cannot take up anything
    // more (the queue is empty) and ends when its judgement does.
    for (std::size_t index = 0; index < workers_.size(); ++index) {
        if (busy[index])
            workers_[index].detach();
        else
            workers_[index].join();
    }
}

std::future<PartnerVerdict> JudgePool::submit(std::function<PartnerVerdict()> judgement)
{
    std::packaged_task<PartnerVerdict()> task(std::move(judgement));
    std::future<PartnerVerdict> verdict = task.get_future();
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(std::move(task));
    }
    shared_->wake.notify_one();
    return verdict;
}

void JudgePool::work(const std::shared_ptr<Shared>& shared, std::size_t index)
{
    for (;;) {
        std::packaged_task<PartnerVerdict()> task;
        {
            std::unique_lock lock(shared->mutex);
            shared->busy[index] = false;
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
            if (shared->queue.empty())
                break;
            task = std::move(shared->queue.front());
            shared->queue.pop_front();
            shared->busy[index] = true;
        }
        // What the judgement raises reaches the caller through the future.
        const ReadingLimit limit(ReadingLimit::Clock::now() + shared->timeLimit,
                                 &shared->calledOff);
        task();
    }
    LiveThreads& live = liveThreads();
    {
        const std::lock_guard lock(live.mutex);
        --live.count;
    }
    live.ended.notify_all();
}

} // namespace Quorvane
