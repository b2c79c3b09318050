#include "numbers/fixed_format.hpp"
#include "reference_format.hpp"
#include "sweep_size.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string formatted(double value, int decimals)
{
    char text[qorvalen::fixed_format_size(17)];
    return std::string(text, qorvalen::format_fixed(value, decimals, text, text + sizeof text));
}

struct format_case {
    double value;
    int decimals;
    const char* expected;
};

TEST(FixedFormat, KnownCases)
{
    // value                     decimals  expected
    const format_case cases[] = {
        {0.015625,                5, "0.01563"},   // exact half: away from zero
        {0.390625,                5, "0.39063"},
        {0.0625,                  3, "0.063"},
        {2.0,                     5, "2.00000"},
        {1.0 / 3.0,               5, "0.33333"},
        {0.0,                     3, "0.000"},
        {-0.0,                    3, "-0.000"},    // the sign stays
        {-0.0004,                 3, "-0.000"},
        {-12.5,                   3, "-12.500"},
        {0.0005,                  3, "0.001"},
        {0.0000049,               5, "0.00000"},
        {0.000005,                5, "0.00001"},
        {9.999995,                5, "10.00000"},  // carry into a new digit
        {999999.9999999,          3, "1000000.000"},
        {1e-300,                  5, "0.00000"},
        {123456789012345678.0,    3, "123456789012345680.000"}, // 17 digits, then zeros
        // Exact ties at the 17th digit go to the even digit, then stay put.
        {1125899906842624.25,     3, "1125899906842624.200"},
        {1125899906842624.75,     3, "1125899906842624.800"},
        {std::numeric_limits<double>::infinity(),  5, "inf"},
        {-std::numeric_limits<double>::infinity(), 3, "-inf"},
    };
    for (const format_case& c : cases)
        EXPECT_EQ(formatted(c.value, c.decimals), c.expected) << c.value;

    // 1e300 is 1000000000000000052504...: 17 digits, rounded, then zeros.
    EXPECT_EQ(formatted(1e300, 3), "10000000000000001" + std::string(284, '0') + ".000");
}

// Rounds an exact decimal expansion to the decimals, halves up: what printing
// the exact binary value gives.
std::string exact_rounding(const std::string& exact, int decimals)
{
    std::string digits = exact.substr(0, exact.find('.') + 1 + static_cast<std::size_t>(decimals) + 1);
    const bool up = digits.back() >= '5';
    digits.pop_back();
    for (std::size_t at = digits.size(); up && at-- > 0;) {
        if (digits[at] == '.')
            continue;
        if (digits[at] != '9') {
            ++digits[at];
            break;
        }
        digits[at] = '0';
        if (at == 0)
            digits.insert(0, 1, '1');
    }
    return digits;
}

TEST(FixedFormat, WritesOnlyInsideItsRoom)
{
    // value       decimals  expected
    const format_case cases[] = {
        {0.25,         5, "0.25000"},  // the fast form
        {0.015625,     5, "0.01563"},  // the exact form
        {-12.5,        3, "-12.500"},
        {1e20,         5, "100000000000000000000.00000"},
    };
    for (const format_case& c : cases) {
        const std::size_t length = std::string(c.expected).size();
        for (const std::size_t room : {length - 1, length, length + 1, std::size_t{40}}) {
            // Guard bytes past the room must stay as they were.
            std::string text(room + 8, '#');
            char* const first = text.data();
            char* const end = qorvalen::format_fixed(c.value, c.decimals, first, first + room);
            EXPECT_EQ(text.substr(room), "########") << c.expected << " in " << room;
            if (room < length)
                EXPECT_EQ(end, nullptr) << c.expected << " in " << room;
            else
                EXPECT_EQ(std::string(first, end), c.expected) << c.expected << " in " << room;
        }
    }
}

TEST(FixedFormat, SeventeenDigitRoundingDecidesNearHalves)
{
    // Doubles read from "n.ddddd5" lie just above or below the half. Where the
    // 17-digit form is the half again, it rounds up although the exact value
    // lies below; elsewhere both agree.
    std::mt19937_64 random(42);
    int differs = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t digits = random() % 100'000'000;
        const std::string text = std::to_string(digits / 100000) + "." +
                                 std::to_string(100000 + digits % 100000).substr(1) + "5";
        const double value = std::strtod(text.c_str(), nullptr);
        const std::string result = formatted(value, 5);
        ASSERT_EQ(result, test_support::reference_fixed(value, 5)) << text;
        differs += result != exact_rounding(test_support::exact_decimal(value), 5);
    }
    EXPECT_GT(differs, 1000);
}

TEST(FixedFormat, AgreesWithTheExactReference)
{
    std::mt19937_64 random(7);
    auto check = [](double value) {
        for (int decimals : {3, 5})
            ASSERT_EQ(formatted(value, decimals), test_support::reference_fixed(value, decimals))
                << std::hexfloat << value << " at " << decimals;
    };
    for (long i = 0; i < test_support::sweep_size(3000); ++i) {
        double value = std::bit_cast<double>(random());
        if (std::isfinite(value))
            check(value);
    }
    // Reciprocals of table-like values: the numbers actually printed.
    for (long i = 0; i < test_support::sweep_size(20000); ++i)
        check(1.0 / (static_cast<double>(random() % 100000 + 1) / 1000.0));
    for (int power = -1074; power <= 1023; ++power)
        check(std::ldexp(1.0, power));
    for (int power = -323; power <= 308; ++power)
        check(std::strtod(("1e" + std::to_string(power)).c_str(), nullptr));
}

TEST(FixedFormat, ExactHalvesRoundAwayFromZero)
{
    // Halfway cases at d decimals are the odd multiples of 2^-(d+1); their
    // few digits are exact, so each rounds up in magnitude.
    for (int decimals : {3, 5}) {
        const double unit = std::ldexp(1.0, -(decimals + 1));
        for (long odd = 1; odd < 200001; odd += 2) {
            const double value = static_cast<double>(odd) * unit;
            const std::string exact = test_support::exact_decimal(value);
            ASSERT_EQ(formatted(value, decimals), exact_rounding(exact, decimals)) << exact;
            ASSERT_EQ(formatted(-value, decimals), std::string(1, '-').append(exact_rounding(exact, decimals))) << exact;
        }
    }
}

TEST(FixedFormat, FastFormAgreesWithTheExactPath)
{
    // Millions of values where the fast form applies or just fails to, each
    // compared with the long way that the reference checks above.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> exponent(-8.0, 12.0);
    char fast[qorvalen::fixed_format_size(17)];
    char exact[qorvalen::fixed_format_size(17)];
    long fast_taken = 0;
    const long count = test_support::sweep_size(2'000'000);
    for (long i = 0; i < count; ++i) {
        const double value = i % 2 == 0 ? 1.0 / (static_cast<double>(random() % 10'000'000 + 1) / 1000.0)
                                        : std::pow(10.0, exponent(random));
        for (int decimals : {3, 5}) {
            const std::string expected(exact, qorvalen::format_fixed_exactly(value, decimals, exact, std::end(exact)));
            const std::string got(fast, qorvalen::format_fixed(value, decimals, fast, std::end(fast)));
            ASSERT_EQ(got, expected) << std::hexfloat << value << " at " << decimals;
        }
        fast_taken += qorvalen::format_fixed_fast<5>(value, fast) != nullptr;
    }
    EXPECT_GT(fast_taken, count / 2); // the fast form was the one tested
}

TEST(FixedFormat, EightDigitsAreTheSameInEveryForm)
{
    // The form this processor prints with, the one for processors without
    // SSE2, and the digits as "%08u" writes them: every number below 10^5,
    // each side of each power of ten, and random ones.
    std::mt19937_64 random(17);
    auto check = [](std::uint32_t value) {
        char text[9];
        std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(value));
        std::uint64_t expected;
        std::memcpy(&expected, text, 8);
        ASSERT_EQ(qorvalen::fixed_detail::eight_digit_characters(value), expected) << value;
        ASSERT_EQ(qorvalen::fixed_detail::eight_digit_characters_in_word(value), expected) << value;
    };
    for (std::uint32_t value = 0; value < 100'000; ++value)
        check(value);
    for (std::uint32_t power = 10; power <= 100'000'000; power *= 10)
        for (std::uint32_t value : {power - 1, power, power + 1})
            if (value < 100'000'000)
                check(value);
    for (long i = 0; i < test_support::sweep_size(200'000); ++i)
        check(static_cast<std::uint32_t>(random() % 100'000'000));
}

// The text of the long way, for comparison.
std::string exactly(double value, int decimals)
{
    char text[qorvalen::fixed_format_size(17)];
    return std::string(text, qorvalen::format_fixed_exactly(value, decimals, text, std::end(text)));
}

// Tells whether the fast form takes the value at the decimals, and checks
// what it writes then against the long way.
bool fast_form_agrees(double value, int decimals)
{
    char text[qorvalen::fixed_format_size(17)];
    char* const end = decimals == 5 ? qorvalen::format_fixed_fast<5>(value, text)
                                    : qorvalen::format_fixed_fast<3>(value, text);
    if (end != nullptr) {
        EXPECT_EQ(std::string(text, end), exactly(value, decimals)) << std::hexfloat << value << " at " << decimals;
    }
    EXPECT_EQ(formatted(value, decimals), exactly(value, decimals)) << std::hexfloat << value << " at " << decimals;
    return end != nullptr;
}

// Units printed as they are, against the long way on the double they stand
// for: every branch of the digit writing, each side of each power of ten up
// to 10^15 units (the largest reciprocal of a plain decimal of ten decimals),
// and random units of 1 to 15 digits, whose double keeps them as its
// 17-digit form.
TEST(FixedFormat, UnitsAreWrittenAsTheValueTheyStandFor)
{
    std::mt19937_64 random(23);
    auto check = [](std::uint64_t units) {
        char text[qorvalen::fixed_detail::fast_format_room];
        const std::string value = std::to_string(units / 100'000) + "." + std::to_string(units % 100'000 + 100'000).substr(1);
        ASSERT_EQ(std::string(text, qorvalen::format_units<5>(units, text)), exactly(std::strtod(value.c_str(), nullptr), 5))
            << units;
    };
    for (std::uint64_t units = 0; units < 200'000; ++units)
        check(units);
    for (std::uint64_t power = 10; power <= 1'000'000'000'000'000; power *= 10)
        for (const std::uint64_t units : {power - 1, power, power + 1})
            check(units);
    for (long i = 0; i < test_support::sweep_size(100'000); ++i) {
        std::uint64_t units = random() % 1'000'000'000'000'000;
        for (auto cut = random() % 16; cut > 0; --cut)
            units /= 10;
        check(units);
    }
}

TEST(FixedFormat, FastFormTakesWhatItCanDecide)
{
    const double subnormal = std::numeric_limits<double>::denorm_min();
    const double two_to_34 = std::ldexp(1.0, 34);
    struct range_case {
        double value;
        bool fast; // at 3 and at 5 decimals
    };
    // value                                        fast
    const range_case cases[] = {
        // With 19 bits of fraction the bound check leaves a quarter of a
        // unit either side of a whole one; with 18 none, so from 2^34 on
        // everything goes the exact way.
        {two_to_34 - 1.0,                              true},
        {two_to_34 - std::ldexp(1.0, -19),             true},  // 0.81 of a unit at 5 decimals
        {two_to_34,                                    false},
        {1e20,                                         false},
        {std::ldexp(1.0, -11),                         true},  // the last whose fraction fits a word
        {std::nextafter(std::ldexp(1.0, -11), 0.0),    true},  // the first that needs two
        {std::ldexp(1.0, -75),                         true},  // the last shift the product holds
        {std::ldexp(1.0, -76),                         true},  // rounds to nothing at once
        {std::numeric_limits<double>::min(),           true},  // the smallest normal
        {subnormal,                                    false}, // subnormals, zeros, negatives, inf
        {std::numeric_limits<double>::min() - subnormal, false},
        {0.0,                                          false},
        {-0.0,                                         false},
        {-0.25,                                        false},
        {std::numeric_limits<double>::infinity(),      false},
        {0.25,                                         true},
    };
    for (const range_case& c : cases)
        for (int decimals : {3, 5})
            EXPECT_EQ(fast_form_agrees(c.value, decimals), c.fast) << std::hexfloat << c.value << " at " << decimals;

    struct decimals_case {
        double value;
        int decimals;
        bool fast;
    };
    // value                                  decimals  fast
    const decimals_case at_decimals[] = {
        {two_to_34 - std::ldexp(1.0, -18),       5,     false}, // 0.62 of a unit
        {two_to_34 - std::ldexp(1.0, -18),       3,     true},  // 0.996
        {0.0625,                                 3,     false}, // an exact half
        {0.0625,                                 5,     true},
        {0.015625,                               5,     false},
        {0.015625,                               3,     true},
    };
    for (const decimals_case& c : at_decimals)
        EXPECT_EQ(fast_form_agrees(c.value, c.decimals), c.fast) << std::hexfloat << c.value << " at " << c.decimals;
}

TEST(FixedFormat, FastFormAgreesOnItsHardestValues)
{
    std::mt19937_64 random(13);
    long taken = 0;
    long checked = 0;
    auto check = [&](double value) {
        for (int decimals : {3, 5}) {
            taken += fast_form_agrees(value, decimals);
            ++checked;
        }
    };
    // The number written, read as the nearest double, and the doubles
    // beside it.
    auto check_tie = [&](const std::string& text) {
        const double tie = std::strtod(text.c_str(), nullptr);
        check(tie);
        check(std::nextafter(tie, 0.0));
        check(std::nextafter(tie, std::numeric_limits<double>::infinity()));
    };
    auto random_digits = [&](std::size_t count) {
        std::string digits;
        while (digits.size() < count)
            digits += static_cast<char>('0' + random() % 10);
        return digits;
    };
    for (int length = 1; length <= 20; ++length) {
        const double power = std::pow(10.0, length - 1);
        // Every integer part length, and each side of each power of ten.
        for (double value : {power, power * 10.0})
            for (double side : {0.0, std::numeric_limits<double>::infinity()})
                for (double near = value, step = 0; step < 4; ++step, near = std::nextafter(near, side))
                    check(near);
        // Ties at the decimals as written, "I.ddd5" and "I.ddddd5" with the
        // integer part of this length; the units that carry into a new
        // digit, "9.9995" and "9.999995" to "99999999999.999995", among them.
        for (long i = 0; i < test_support::sweep_size(2000); ++i) {
            const std::size_t decimals = i % 2 == 0 ? 3 : 5;
            const auto integer_length = static_cast<std::size_t>(length);
            if (i < 2)
                check_tie(std::string(integer_length, '9').append(".").append(decimals, '9').append("5"));
            else
                check_tie(std::string(1, static_cast<char>('1' + random() % 9))
                              .append(random_digits(integer_length - 1))
                              .append(".")
                              .append(random_digits(decimals))
                              .append("5"));
            check(power * (1.0 + std::uniform_real_distribution<double>(0.0, 9.0)(random)));
        }
    }
    // Ties below 1, "0.0005" to "0.999995", where the fraction takes two
    // words below 2^-11.
    for (long i = 0; i < test_support::sweep_size(2000); ++i) {
        const std::size_t decimals = i % 2 == 0 ? 3 : 5;
        const std::size_t zeros = static_cast<std::size_t>(i / 2) % decimals;
        check_tie(std::string("0.").append(zeros, '0').append(random_digits(decimals - zeros)).append("5"));
    }
    // Ties at the 17th significant digit: odd multiples of 2^-(18 - L) with
    // an integer part of L digits have exactly 18 significant digits, the
    // last a 5, so the 17-digit form rounds them to even.
    for (int length = 1; length <= 11; ++length) {
        const int exponent = 18 - length;
        const double low = std::pow(10.0, length - 1);
        for (long i = 0; i < test_support::sweep_size(2000); ++i) {
            const double whole = low * (1.0 + std::uniform_real_distribution<double>(0.0, 8.9)(random));
            const double odd = std::floor(std::ldexp(whole, exponent) / 2) * 2 + 1;
            check(std::ldexp(odd, -exponent));
        }
    }
    // Subnormals: all the exact way.
    for (long i = 0; i < test_support::sweep_size(2000); ++i)
        check(std::bit_cast<double>(random() % (std::uint64_t{1} << 52)));
    EXPECT_GT(taken, checked / 3); // the fast form was the one tested where it can be
}

} // namespace
