#pragma once

#include <cstdlib>

namespace test_support {

// Returns how many random cases a sweep runs: the default, or that many
// times QORVALEN_SWEEP_FACTOR when it is set, for long runs by hand.
inline long sweep_size(long default_count)
{
    const char* factor = std::getenv("QORVALEN_SWEEP_FACTOR");
    return factor == nullptr ? default_count : default_count * std::atol(factor);
}

} // namespace test_support
