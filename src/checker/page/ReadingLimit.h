#pragma once

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace Quorvane {

// How long the reading of a page on this thread may go on. A judgement sets one for its scope;
// the long loops of the page's reading (the pre-check's pieces, the pre-pass) call check(),
// which throws PageTooCostly once the time is up, the judgement was called off (its run is
// gone) or the program is ending. Every step of the reading costs in proportion to the page, so
// this is a backstop, not the bound itself: it stops a reading that a page made too costly all
// the same, and lets a program that is closed end at once. Without a limit set, check() only
// stops for the program's end.
class ReadingLimit
{
public:
    using Clock = std::chrono::steady_clock;

    // The reason a judgement stopped by its limit gives.
    static constexpr const char* kReason = "page too costly to read";

    // For the object's life, reading on this thread ends by deadline, or when *calledOff
    // (which must outlive the object; may be null) is set.
    ReadingLimit(Clock::time_point deadline, const std::atomic<bool>* calledOff);
    ~ReadingLimit();
    ReadingLimit(const ReadingLimit&) = delete;
    ReadingLimit& operator=(const ReadingLimit&) = delete;

    // Throws PageTooCostly when this thread's reading must end.
    static void check();
    // While the program ends (on), every reading of every thread ends at its next check.
    static void setProgramEnding(bool on);

private:
    Clock::time_point deadline_;
    const std::atomic<bool>* calledOff_;
    ReadingLimit* outer_;
};

// Thrown by ReadingLimit::check.
class PageTooCostly : public std::runtime_error
{
public:
    PageTooCostly()
        : std::runtime_error(ReadingLimit::kReason)
    {
    }
};

} // namespace Quorvane
