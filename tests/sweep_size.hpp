#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

namespace test_support {

// Returns how many random cases a sweep runs: the default, or that many
// times QORVALEN_SWEEP_FACTOR when it is set, for long runs by hand. A
// factor that is not a positive number fails the test rather than letting
// the sweep pass empty.
inline long sweep_size(long default_count)
{
    const char* factor = std::getenv("QORVALEN_SWEEP_FACTOR");
    if (factor == nullptr)
        return default_count;
    const long times = std::atol(factor);
    EXPECT_GT(times, 0) << "QORVALEN_SWEEP_FACTOR=" << factor << " runs no case";
    return default_count * times;
}

} // namespace test_support
