/*
 * Runs leading_integer over a table of texts, from plain numbers to texts without one and values
 * outside 32 bits.
 */
#include "numbers/leading_integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(LeadingInteger, ReadsLikeAtoiAndSaturates)
{
    // One past the top, 2147483648, stays at 2147483647. The lowest value is written as a
    // subtraction because 2147483648 alone does not fit an int.
    struct {
        const char* text;
        std::int32_t expected;
    } const cases[] = {
        // text                   value
        {"5",                     5},
        {"  \t-12abc",            -12},
        {"+7",                    7},
        {"x5",                    0},
        {"",                      0},
        {"-",                     0},
        {"0.5",                   0},
        {"- 5",                   0},
        {"2147483647",            2147483647},
        {"2147483648",            2147483647},
        {"-2147483649",           -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qorvalen::leading_integer(c.text), c.expected) << '"' << c.text << '"';
}

} // namespace
