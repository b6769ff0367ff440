#pragma once

#include <QTest>
#include <gtest/gtest.h>

// Waits, handling events meanwhile, until a condition holds or the time (in milliseconds) is
// up, and fails the test when it does not hold. Qt's own QTRY_ macros record their failure in
// Qt Test's results, which a GoogleTest run never reads: they would let a test that timed out
// pass. Like ASSERT_, these end the function they are used in.
#define QV_TRY_VERIFY(condition, timeout)                                  \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, timeout)) \
            << "waited " << (timeout) << " ms for: " #condition

#define QV_TRY_COMPARE(actual, expected, timeout)                               \
    do {                                                                        \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, timeout); \
        ASSERT_EQ(actual, expected) << "waited " << (timeout) << " ms";         \
    } while (false)
