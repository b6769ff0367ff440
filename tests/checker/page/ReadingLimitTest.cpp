// A page's reading ends at its limit, when it is called off, and when the program ends.
#include "checker/page/ReadingLimit.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace Quorvane;
using namespace std::chrono_literals;

namespace {

// Looks at the limit until it ends the reading (or ten minutes pass); whether it did.
bool readUntilStopped()
{
    try {
        // The limit is looked at before each sleep, so one that has already passed ends the
        // reading on the first pass.
        for (int look = 0; look < 600000; ++look) {
            ReadingLimit::check();
            std::this_thread::sleep_for(1ms);
        }
    } catch (const PageTooCostly& stopped) {
        // The message is compared too: an exception of the right type with another text counts as
        // not stopped.
        return std::string(stopped.what()) == "page too costly to read";
    }
    return false;
}

} // namespace

TEST(ReadingLimit, AReadingEndsAtItsDeadlineOrWhenCalledOff)
{
    {
        // This limit has its own block because its deadline passes within 20 ms; still in force
        // further down, it would make the check that must not throw fail.
        const ReadingLimit limit(ReadingLimit::Clock::now() + 20ms, nullptr);
        EXPECT_TRUE(readUntilStopped());
    }
    std::atomic<bool> calledOff = false;
    // With the deadline an hour away, only the flag can end the reading inside the ten minutes
    // that readUntilStopped() waits.
    const ReadingLimit limit(ReadingLimit::Clock::now() + 1h, &calledOff);
    EXPECT_NO_THROW(ReadingLimit::check());
    std::thread caller([&] {
        std::this_thread::sleep_for(20ms);
        calledOff = true;
    });
    EXPECT_TRUE(readUntilStopped());
    caller.join();
}

TEST(ReadingLimit, AnInnerLimitKeepsTheOuterOne)
{
    const ReadingLimit outer(ReadingLimit::Clock::now() - 1ms, nullptr);
    const ReadingLimit inner(ReadingLimit::Clock::now() + 1h, nullptr);
    EXPECT_THROW(ReadingLimit::check(), PageTooCostly);
}

TEST(ReadingLimit, TheProgramsEndStopsEveryReadingAndOnlyWhileItLasts)
{
    std::atomic<bool> started = false;
    std::atomic<bool> stopped = false;
    std::thread reader([&] {
        const ReadingLimit limit(ReadingLimit::Clock::now() + 1h, nullptr);
        started = true;
        stopped = readUntilStopped();
    });
    // The ending is announced only once the reader has its limit in place, so it meets a reading
    // under way.
    while (!started)
        std::this_thread::sleep_for(1ms);
    ReadingLimit::setProgramEnding(true);
    reader.join();
    // The reset waits for the join: cleared earlier, the flag could be missed by a reader asleep
    // between two looks.
    ReadingLimit::setProgramEnding(false);
    EXPECT_TRUE(stopped);
    EXPECT_NO_THROW(ReadingLimit::check());
}
