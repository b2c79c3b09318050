// Counts of the ways the values went through a run, for the benchmark build
// (-DQORVALEN_COUNT_PATHS=ON). In every other build the counting compiles
// to nothing.
#pragma once

#include <cstdint>
#include <cstdio>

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

// Prints the counts on standard error, in a build that keeps them.
inline void print_path_counts() noexcept
{
#if defined(QORVALEN_COUNT_PATHS)
    const auto count = [](value_path path) {
        return static_cast<long long>(path_detail::counts[static_cast<int>(path)].load(std::memory_order_relaxed));
    };
    std::fprintf(stderr,
                 "qorvalen: paths: %lld by the cache, %lld by the plain read, %lld by the general read; "
                 "%lld printed by the integer division, %lld the fast way, %lld the exact way, %lld written as 0\n",
                 count(value_path::cache), count(value_path::plain_read), count(value_path::general_read),
                 count(value_path::printed_by_division), count(value_path::printed_fast),
                 count(value_path::printed_exactly),
                 count(value_path::written_as_zero));
#endif
}

} // namespace qorvalen
