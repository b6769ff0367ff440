/*
 * Runs judgements on a fixed set of threads fed from one queue. submit() appends a task and wakes
 * one worker; work() takes from the front and runs the task outside the lock, so a long judgement
 * holds up neither submit() nor the other workers. mutex_ guards both queue_ and stopping_.
 */
#include "checker/JudgePool.h"

#include <QThread>

namespace Quorvane {

int JudgePool::defaultThreads()
{
    return qMax(1, QThread::idealThreadCount());
}

JudgePool::JudgePool(int threads)
{
    // The threads use the mutex, condition and queue at once; these exist already because workers_
    // is declared last.
    for (int i = 0; i < qMax(1, threads); ++i)
        workers_.emplace_back([this] { work(); });
}

JudgePool::~JudgePool()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

std::future<PartnerVerdict> JudgePool::submit(std::function<PartnerVerdict()> judgement)
{
    std::packaged_task<PartnerVerdict()> task(std::move(judgement));
    std::future<PartnerVerdict> verdict = task.get_future();
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return verdict;
}

void JudgePool::work()
{
    for (;;) {
        std::packaged_task<PartnerVerdict()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Awake with an empty queue means the pool is stopping.
            if (queue_.empty())
                return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // What the judgement raises reaches the caller through the future.
        task();
    }
}

} // namespace Quorvane
