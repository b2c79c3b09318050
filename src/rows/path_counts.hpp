// Counts of the ways the values went through a run, for the benchmark build
// (-DQORVALEN_COUNT_PATHS=ON). In every other build the counting compiles
// to nothing.
#pragma once

#include <cstdint>

#if defined(QORVALEN_COUNT_PATHS)
#include <atomic>
#endif

namespace qorvalen {

// The ways a value is read, and the ways its reciprocal is printed.
enum class value_path {
    cache,
    plain_read,
    general_read,
    printed_by_division,
    printed_fast,
    printed_exactly,
    written_as_zero,
    count
};

// Tells whether this build counts the values' ways.
#if defined(QORVALEN_COUNT_PATHS)
constexpr bool paths_counted = true;
#else
constexpr bool paths_counted = false;
#endif

#if defined(QORVALEN_COUNT_PATHS)
namespace path_detail {
// Added to by every thread, a whole run of fields at a time, and read once
// at the end.
inline std::atomic<std::int64_t> counts[static_cast<int>(value_path::count)];
} // namespace path_detail
#endif

// Counts values that went the given way.
inline void count_path([[maybe_unused]] value_path path, [[maybe_unused]] std::int64_t values = 1) noexcept
{
#if defined(QORVALEN_COUNT_PATHS)
    path_detail::counts[static_cast<int>(path)].fetch_add(values, std::memory_order_relaxed);
#endif
}

// Returns how many values went the given way; 0 in a build that does not
// count them. Read once, at the end of a run.
inline std::int64_t values_counted([[maybe_unused]] value_path path) noexcept
{
#if defined(QORVALEN_COUNT_PATHS)
    return path_detail::counts[static_cast<int>(path)].load(std::memory_order_relaxed);
#else
    return 0;
#endif
}

} // namespace qorvalen
