#include "numbers/fixed_format.hpp"
#include "numbers/plain_number.hpp"
#include "numbers/reciprocal_units.hpp"
#include "sweep_size.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qorvalen;

__extension__ typedef unsigned __int128 uint128;

// The reciprocal of the decimal's double printed the exact way.
std::string exact_text(const plain_decimal& decimal)
{
    char text[fixed_format_size(5)];
    return {text, format_fixed_exactly(1.0 / plain_decimal_value(decimal), 5, text, text + sizeof text)};
}

// The units as the rows print them.
std::string units_text(std::uint64_t units)
{
    char text[fixed_detail::fast_format_room];
    return {text, format_units<5>(units, text)};
}

// The decimal the plain read makes of the text, if it takes it.
std::optional<plain_decimal> plain_read(const std::string& text)
{
    const std::string padded = text + std::string(plain_decimal_window, ' ');
    plain_decimal decimal;
    if (parse_plain_decimal_digits(padded.data(), padded.data() + padded.size(), decimal) == nullptr)
        return std::nullopt;
    return decimal;
}

std::string described(const plain_decimal& decimal)
{
    std::string text = decimal.negative ? "-" : "";
    return text.append(std::to_string(decimal.digits)).append("e").append(std::to_string(decimal.power));
}

// 10^(5 - power) as an integer, for the powers the division takes.
uint128 units_numerator(int power)
{
    uint128 numerator = 1;
    for (int step = 0; step < 5 - power; ++step)
        numerator *= 10;
    return numerator;
}

// Whether the decimal's exact reciprocal is a tie of the fifth decimal:
// 10^(5 - p) / D is an odd number of halves.
bool is_exact_tie(const plain_decimal& decimal)
{
    const uint128 numerator = units_numerator(decimal.power);
    return 2 * numerator % decimal.digits == 0 && numerator % decimal.digits != 0;
}

// What a sweep found: the decimals the division decided and left, and the
// first it decided otherwise than the exact way, or left where it must
// decide (a decimal of at most 10 decimals that is no exact tie).
struct sweep_tally {
    long decided = 0;
    long left = 0;
    long wrong = 0;
    std::string first_wrong;

    void add(const plain_decimal& decimal)
    {
        const reciprocal_units divided = divided_reciprocal_units(decimal);
        std::string fault;
        if (divided.decided && units_text(divided.units) != exact_text(decimal))
            fault = "decided " + units_text(divided.units) + ", the exact way " + exact_text(decimal);
        else if (!divided.decided && must_decide(decimal))
            fault = "left, though no tie and of at most 10 decimals";
        ++(divided.decided ? decided : left);
        if (!fault.empty() && wrong++ == 0)
            first_wrong = described(decimal) + ": " + fault;
    }

    static bool must_decide(const plain_decimal& decimal)
    {
        return !decimal.negative && decimal.digits != 0 && decimal.power >= -10 && decimal.power <= 5 &&
               !is_exact_tie(decimal);
    }
};

// Hard and edge cases by name: each decided as the exact way prints it,
// or left.
TEST(ReciprocalUnits, HardCasesAreDecidedAsTheExactWayOrLeft)
{
    struct hard_case {
        const char* text;
        bool decided;
        const char* why;
    };
    const std::vector<hard_case> cases = {
        // text                   decided  why
        {"64",                    false,   "an exact tie: 1562.5 units (0.015625)"},
        {"40000",                 false,   "an exact tie: 2.5 units"},
        {"0.00064",               true,    "a whole number of units, 156250000"},
        {"5714.285714285715",     false,   "one ulp below 17.5 units, the exact way 0.00018 above it"},
        {"5714.285714285714",     false,   "its neighbour: the division rounds to 17.5 itself"},
        {"5714.285714285716",     false,   "one ulp below 17.5, the exact way below too"},
        {"5405.405405405406",     false,   "one ulp below 18.5 units, the exact way 0.00019"},
        {"716.8458781362008",     false,   "one ulp below 139.5 units, the exact way 0.00140"},
        {"5.308278259946387",     false,   "one ulp below 18838.5 units, the exact way 0.18839"},
        {"0.65937616421104",      false,   "one ulp below 151658.5 units, the exact way 1.51659"},
        {"976833895745449e-16",   false,   "two ulps below 1023715.5, the exact way above"},
        {"59788608e-16",          false,   "t = 16725594280435.496, two ulps below, the exact way above"},
        {"0",                     false,   "zero divides to infinity"},
        {"0.0000000",             false,   "zero with decimals"},
        {"-0.5",                  false,   "negative: written as 0"},
        {"1e5",                   true,    "the largest power, one unit"},
        {"2e5",                   false,   "half a unit: a tie at the bottom"},
        {"3e5",                   true,    "a third of a unit: 0.00000"},
        {"1e6",                   false,   "a power past the table"},
        {"1e-17",                 false,   "10^22 units: the bound is past a half"},
        {"1.1e-17",               false,   "a power of 10^-18, past the table"},
        {"0.0000000001",          true,    "10^15 units, the most at 10 decimals"},
        {"0.00000000001",         false,   "10^16 units"},
        {"3e-5",                  true,    "33333.33333"},
        {"0.1250000",             true,    "a seven-decimal value"},
        {"900719925474099.1",     true,    "the largest digits"},
    };
    for (const hard_case& c : cases) {
        const std::optional<plain_decimal> decimal = plain_read(c.text);
        ASSERT_TRUE(decimal.has_value()) << c.text;
        const reciprocal_units divided = divided_reciprocal_units(*decimal);
        EXPECT_EQ(divided.decided, c.decided) << c.text << ": " << c.why;
        if (divided.decided) {
            EXPECT_EQ(units_text(divided.units), exact_text(*decimal)) << c.text << ": " << c.why;
        }
    }
}

// Every tie of the fifth decimal, n + 1/2 units, of the reciprocals the
// tables hold (of values from 0.00001 to 10^6 and more): the ties of the
// first 200,000 units, and 20,000 from each power of ten up to 10^10 units
// and at random places. For each, the doubles nearest 10^5 / (n + 1/2) and
// three either side, as their shortest texts (most of them are left: their
// reciprocals lie within the bound of the tie), and the decimals of 3, 7
// and 10 decimals nearest it and one either side (all decided).
TEST(ReciprocalUnits, EveryTieOfTheFifthDecimalAndItsNeighboursAreDecidedAsTheExactWay)
{
    std::vector<double> halves;
    for (long unit = 0; unit < test_support::sweep_size(200'000); ++unit)
        halves.push_back(static_cast<double>(unit) + 0.5);
    std::uint64_t start = 1;
    for (int power = 0; power <= 10; ++power, start *= 10)
        for (std::uint64_t unit = start; unit < start + 20'000; ++unit)
            halves.push_back(static_cast<double>(unit) + 0.5);
    std::mt19937_64 random(31);
    for (long tie = 0; tie < test_support::sweep_size(20'000); ++tie)
        halves.push_back(static_cast<double>(random() % 10'000'000'000ULL) + 0.5);

    sweep_tally doubles;
    sweep_tally decimals;
    for (const double half : halves) {
        double value = 1e5 / half;
        for (int step = 0; step < 3; ++step)
            value = std::nextafter(value, 0.0);
        for (int step = -3; step <= 3; ++step, value = std::nextafter(value, 1e300)) {
            char text[32];
            const char* const end = std::to_chars(text, text + sizeof text, value).ptr;
            if (const std::optional<plain_decimal> decimal = plain_read(std::string(text, static_cast<std::size_t>(end - text))))
                doubles.add(*decimal);
        }
        for (const int places : {3, 7, 10}) {
            const auto nearest = static_cast<std::uint64_t>(std::llround(std::pow(10.0, places + 5) / half));
            for (std::uint64_t digits = nearest - 1; digits <= nearest + 1; ++digits)
                if (digits != 0)
                    decimals.add({digits, -places, false});
        }
    }
    EXPECT_EQ(doubles.wrong, 0) << doubles.first_wrong;
    EXPECT_EQ(decimals.wrong, 0) << decimals.first_wrong;
    EXPECT_GT(doubles.decided, 100'000);
    EXPECT_GT(doubles.left, 300'000);
    EXPECT_GT(decimals.decided, static_cast<long>(halves.size()) * 8);
}

// The decimals that are exact ties of the fifth decimal at every power the
// division takes, 10^(5 - p) / D an odd number of halves (D = 2^(6 - p) *
// 5^j), and the digits one to three either side: the ties are left, their
// neighbours decided (always, to 10 decimals).
TEST(ReciprocalUnits, ExactTiesAreLeftAndTheirNeighboursDecided)
{
    constexpr std::uint64_t max_digits = std::uint64_t{1} << 53;
    sweep_tally tally;
    long ties = 0;
    for (int power = -17; power <= 5; ++power) {
        for (uint128 tie = uint128{1} << (6 - power); tie <= 2 * units_numerator(power); tie *= 5) {
            if (tie >= max_digits)
                break;
            const auto digits = static_cast<std::uint64_t>(tie);
            const plain_decimal exact_tie{digits, power, false};
            ASSERT_TRUE(is_exact_tie(exact_tie)) << described(exact_tie);
            EXPECT_FALSE(divided_reciprocal_units(exact_tie).decided) << described(exact_tie);
            ++ties;
            for (std::uint64_t near = digits - 3; near <= digits + 3; ++near)
                if (near != digits && near != 0 && near < max_digits)
                    tally.add({near, power, false});
        }
    }
    EXPECT_GT(ties, 150);
    EXPECT_EQ(tally.wrong, 0) << tally.first_wrong;
}

// Decimals next to a tie at every power, the hard ones with more than 10
// decimals: for a random odd m, the digits D on either side of 2 * 10^(5 - p)
// / m put 10^(5 - p) / D within a few units in the last place of m / 2, where
// the roundings decide, and where a bound even one unit in the last place
// looser decides some the other way.
TEST(ReciprocalUnits, DecimalsNextToATieAreDecidedAsTheExactWayOrLeft)
{
    constexpr std::uint64_t max_digits = std::uint64_t{1} << 53;
    std::mt19937_64 random(53);
    std::uniform_real_distribution<double> log_halves(std::log(3.0), std::log(1e15));
    sweep_tally tally;
    for (long sample = 0; sample < test_support::sweep_size(400'000); ++sample) {
        const int power = 5 - static_cast<int>(random() % 23);
        const uint128 twice = 2 * units_numerator(power);
        const std::uint64_t halves = static_cast<std::uint64_t>(std::exp(log_halves(random))) | 1;
        const auto below = static_cast<std::uint64_t>(twice / halves);
        for (const std::uint64_t digits : {below, below + 1})
            if (digits != 0 && digits < max_digits)
                tally.add({digits, power, false});
    }
    EXPECT_EQ(tally.wrong, 0) << tally.first_wrong;
    EXPECT_GT(tally.decided, tally.left * 4);
}

// Random decimals of every form the plain read gives: 1 to 17 digits, every
// power from -22 to 22, either sign.
TEST(ReciprocalUnits, RandomDecimalsAreDecidedAsTheExactWayOrLeft)
{
    constexpr std::uint64_t max_digits = std::uint64_t{1} << 53;
    std::mt19937_64 random(57);
    sweep_tally tally;
    for (long sample = 0; sample < test_support::sweep_size(200'000); ++sample) {
        std::uint64_t digits = random() % max_digits;
        for (auto cut = random() % 17; cut > 0; --cut)
            digits /= 10;
        tally.add({digits, static_cast<int>(random() % 45) - 22, random() % 8 == 0});
    }
    EXPECT_EQ(tally.wrong, 0) << tally.first_wrong;
    EXPECT_GT(tally.decided, tally.left / 2);
}

} // namespace
