/*
 * Links the limits of a thread from innermost to outermost scope, and a check walks them all, so a
 * nested limit can shorten an enclosing one but not extend it.
 */
#include "checker/page/ReadingLimit.h"

namespace Quorvane {

namespace {
std::atomic<bool> programEnding = false;
thread_local ReadingLimit* current = nullptr;
} // namespace

ReadingLimit::ReadingLimit(Clock::time_point deadline, const std::atomic<bool>* calledOff)
    : deadline_(deadline)
    , calledOff_(calledOff)
    , outer_(current)
{
    current = this;
}

ReadingLimit::~ReadingLimit()
{
    // Right only if limits die in reverse order of creation, on the thread that made them.
    current = outer_;
}

void ReadingLimit::check()
{
    // Relaxed is enough: the flag publishes no other data.
    if (programEnding.load(std::memory_order_relaxed))
        throw PageTooCostly();
    for (const ReadingLimit* limit = current; limit; limit = limit->outer_) {
        if ((limit->calledOff_ && limit->calledOff_->load(std::memory_order_relaxed))
            || Clock::now() >= limit->deadline_)
            throw PageTooCostly();
    }
}

void ReadingLimit::setProgramEnding(bool on)
{
    programEnding = on;
}

} // namespace Quorvane
