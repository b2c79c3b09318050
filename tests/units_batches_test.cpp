#include "numbers/fixed_format.hpp"
#include "vector/units_batches.hpp"
#include "vector/vector_path.hpp"
#include "vector_paths.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qorvalen;
using test_support::path_taken;
using test_support::runnable_paths;

// The paths this processor runs that print in batches.
std::vector<vector_path> batch_paths()
{
    std::vector<vector_path> paths;
    for (const vector_path path : runnable_paths()) {
        const path_taken taken(path);
        if (units_batch_lanes() != 0)
            paths.push_back(path);
    }
    return paths;
}

// What printing the lanes one at a time writes: a tab and format_units<5>'s
// text, or a tab and 0.
std::string one_at_a_time(const std::uint64_t* units, std::uint32_t zeros, int count)
{
    std::string text;
    for (int lane = 0; lane < count; ++lane) {
        char digits[fixed_detail::fast_format_room];
        text += '\t';
        text += (zeros >> lane & 1) != 0 ? std::string("0") : std::string(digits, format_units<5>(units[lane], digits));
    }
    return text;
}

// Prints a batch into a buffer of marks and checks its text, the lanes'
// ends, and that nothing was stored past 16 bytes from the last tab.
void expect_batch(const std::uint64_t* units, std::uint32_t zeros, int count)
{
    char buffer[units_batch_size * 16 + 32];
    std::memset(buffer, '#', sizeof buffer);
    char* ends[units_batch_size] = {};
    write_units_batch(units, zeros, count, buffer, ends);
    const std::string expected = one_at_a_time(units, zeros, count);
    const char* const start = buffer;
    const char* const end = count == 0 ? start : ends[count - 1];
    ASSERT_EQ(std::string(start, end), expected) << vector_path_name(current_vector_path()) << " lanes " << count;
    std::size_t lane_end = 0;
    for (int lane = 0; lane < count; ++lane) {
        lane_end = expected.find('\t', lane_end + 1);
        ASSERT_EQ(ends[lane] - buffer, static_cast<std::ptrdiff_t>(std::min(lane_end, expected.size()))) << lane;
    }
    const char* const last_tab = count <= 1 ? start : ends[count - 2];
    for (const char* after = count == 0 ? start : last_tab + 16; after < start + sizeof buffer; ++after)
        ASSERT_EQ(*after, '#') << "stored " << after - last_tab << " bytes past the last tab";
}

// Units at every edge of the digit counts: the first and last of each count
// of integer digits, the decimals' edges, and the largest a batch takes.
const std::uint64_t edge_units[] = {
    0,          1,          9,          10,         99,         100,        9'999,      10'000,
    99'999,     100'000,    100'001,    999'999,    1'000'000,  1'000'001,  9'999'999,  10'000'000,
    10'000'001, 12'345'678, 50'000'000, 99'999'998, batch_units_limit - 1};

// Every edge value in every lane of batches of 1 to 8, beside lanes of
// other lengths, with and without zeros at each lane.
TEST(UnitsBatches, EdgesInEveryLaneAreTheOneAtATimeText)
{
    const std::vector<vector_path> paths = batch_paths();
    if (paths.empty())
        GTEST_SKIP() << "this processor has no path that prints in batches";
    for (const vector_path path : paths) {
        const path_taken taken(path);
        for (const std::uint64_t edge : edge_units)
            for (int count = 1; count <= units_batch_size; ++count)
                for (int lane = 0; lane < count; ++lane) {
                    std::uint64_t units[units_batch_size];
                    for (int other = 0; other < units_batch_size; ++other)
                        units[other] = edge_units[(static_cast<std::size_t>(other) * 7 + 3) % std::size(edge_units)];
                    units[lane] = edge;
                    expect_batch(units, 0, count);
                    expect_batch(units, 1U << lane, count);
                    expect_batch(units, ~(1U << lane) & 0xFF, count);
                }
    }
}

// Random batches: units of every length of digits, zeros among them.
TEST(UnitsBatches, RandomBatchesAreTheOneAtATimeText)
{
    const std::vector<vector_path> paths = batch_paths();
    if (paths.empty())
        GTEST_SKIP() << "this processor has no path that prints in batches";
    std::mt19937_64 random(31);
    for (const vector_path path : paths) {
        const path_taken taken(path);
        for (int batch = 0; batch < 100'000; ++batch) {
            std::uint64_t units[units_batch_size];
            for (std::uint64_t& lane : units) {
                lane = random() % batch_units_limit;
                for (auto cut = random() % 9; cut > 0; --cut)
                    lane /= 10;
            }
            const auto zeros = static_cast<std::uint32_t>(random() % 4 == 0 ? random() & 0xFF : 0);
            expect_batch(units, zeros, 1 + static_cast<int>(random() % units_batch_size));
        }
    }
}

} // namespace
