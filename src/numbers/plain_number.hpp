// Fast reads of the plain numbers tables are made of.
#pragma once

#include "numbers/char_classes.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qorvalen {

// Fast paths for the fields and numbers tables are made of. A number parser
// starts at p and returns where the number stopped, or nullptr when the text
// is not of the plain form it handles or the number may go on past end; the
// caller then takes the general path, which gives the same result for every
// text. What lies at or past end may be read but never decides anything.

// An optionally signed integer of at most 9 digits.
inline const char* parse_plain_integer(const char* p, const char* end, std::int32_t& value) noexcept
{
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    const char* digits = p;
    std::int32_t magnitude = 0;
    while (p < end && is_digit(*p) && p - digits < 9)
        magnitude = magnitude * 10 + (*p++ - '0');
    if (p == digits || p == end || is_digit(*p))
        return nullptr;
    value = negative ? -magnitude : magnitude;
    return p;
}

// Bytes that parse_plain_decimal_padded may read from where it starts, however
// short the number: callers keep that much readable. A sign, two words of
// digits, the point, two more words, and an exponent of a letter, a sign and
// three digits.
constexpr std::size_t plain_decimal_window = 40;

// The byte tricks below read a word's first byte from its lowest place.
static_assert(std::endian::native == std::endian::little, "qorvalen's number code needs a little-endian machine");

namespace plain_detail {

// Returns eight bytes with the first in the lowest place, as the tests on
// words below expect.
inline std::uint64_t load_eight(const char* p) noexcept
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Returns how many of the eight bytes, from the first, are digits before the
// first byte that is not (8 when all are). Borrows and carries only run from
// a non-digit byte upwards, so the first flagged byte is the first non-digit.
inline int leading_digits(std::uint64_t word) noexcept
{
    const std::uint64_t flags =
        ((word + 0x4646464646464646ULL) | (word - 0x3030303030303030ULL)) & 0x8080808080808080ULL;
    return flags == 0 ? 8 : std::countr_zero(flags) / 8;
}

// Returns the value of the first count (0 to 8) digit bytes of the word.
inline std::uint64_t digits_value(std::uint64_t word, int count) noexcept
{
    // Move the digits to the top, zeros in front of them, then add all eight.
    const int shift = 8 * (8 - count);
    word = ((word - 0x3030303030303030ULL) << (shift / 2)) << (shift - shift / 2);
    word = word * 10 + (word >> 8);
    constexpr std::uint64_t mask = 0x000000FF000000FFULL;
    constexpr std::uint64_t mul1 = 0x000F424000000064ULL; // 100 + (1000000 << 32)
    constexpr std::uint64_t mul2 = 0x0000271000000001ULL; // 1 + (10000 << 32)
    return (((word & mask) * mul1) + (((word >> 16) & mask) * mul2)) >> 32;
}

// Powers of ten as integers, up to 10^15.
inline constexpr std::uint64_t integer_powers_of_ten[] = {1,
                                                          10,
                                                          100,
                                                          1000,
                                                          10000,
                                                          100000,
                                                          1000000,
                                                          10000000,
                                                          100000000,
                                                          1000000000,
                                                          10000000000,
                                                          100000000000,
                                                          1000000000000,
                                                          10000000000000,
                                                          100000000000000,
                                                          1000000000000000};

// Returns the value of the run of digits at p, read eight bytes at a time,
// and sets count to its length; a count of 16 says the run is longer than
// fifteen digits (the value is then meaningless).
inline std::uint64_t read_digit_run(const char* p, int& count) noexcept
{
    const std::uint64_t first = load_eight(p);
    count = leading_digits(first);
    const std::uint64_t value = digits_value(first, count);
    if (count < 8)
        return value;
    const std::uint64_t second = load_eight(p + 8);
    const int more = leading_digits(second);
    count += more;
    return value * integer_powers_of_ten[more] + digits_value(second, more);
}

} // namespace plain_detail

// A plain decimal as written: value = (negative ? -1 : 1) * digits * 10^power.
// Without initial values, so that a run's array of them is not cleared
// before the reads fill it.
struct plain_decimal {
    std::uint64_t digits;
    int power;
    bool negative;
};

// An optionally signed decimal of at most 17 digits, at most 15 of them in
// front of the point and 15 after it, that make an integer below 2^53, and
// perhaps an exponent of one to three digits, so that the power of ten that
// scales the digits is at most 10^22 either way.
// Reads plain_decimal_window bytes from p, whatever end: the text must be
// padded with that many readable bytes. Always inlined: called from three
// loops, the compiler kept it apart, and a call costs a short field a good
// share of its reading.
[[gnu::always_inline]] inline const char* parse_plain_decimal_digits(const char* p, const char* end,
                                                                    plain_decimal& decimal) noexcept
{
    constexpr int max_power = 22;
    constexpr int max_run = 15;
    constexpr int max_digits = 17;
    constexpr std::uint64_t max_exact = std::uint64_t{1} << 53;
    const bool negative = *p == '-';
    p += negative || *p == '+';
    int integer_count = 0;
    std::uint64_t digits = plain_detail::read_digit_run(p, integer_count);
    int decimals = 0;
    p += integer_count;
    if (integer_count <= max_run && *p == '.') {
        const std::uint64_t fraction = plain_detail::read_digit_run(p + 1, decimals);
        if (decimals > max_run || integer_count + decimals > max_digits)
            return nullptr;
        // At most 17 digits: no overflow, the power is at most 10^15.
        digits = digits * plain_detail::integer_powers_of_ten[decimals] + fraction;
        p += 1 + decimals;
    }
    if (integer_count + decimals == 0 || integer_count > max_run || digits >= max_exact || p >= end)
        return nullptr;
    int power = -decimals;
    if (*p == 'e' || *p == 'E') {
        // An exponent without digits, or one that may go on past three of
        // them or past end, is left to the general read.
        const char* exponent = p + 1;
        const bool negative_exponent = exponent < end && *exponent == '-';
        exponent += exponent < end && (*exponent == '-' || *exponent == '+');
        const char* const exponent_digits = exponent;
        int written = 0;
        while (exponent < end && is_digit(*exponent) && exponent - exponent_digits < 3)
            written = written * 10 + (*exponent++ - '0');
        if (exponent == exponent_digits || exponent >= end || is_digit(*exponent))
            return nullptr;
        power += negative_exponent ? -written : written;
        p = exponent;
    }
    if (power < -max_power || power > max_power)
        return nullptr;
    decimal = {digits, power, negative};
    return p;
}

// The double nearest the decimal that parse_plain_decimal_digits read: the
// digits and the power of ten are both exact in a double, so one
// multiplication or division rounds the value correctly.
[[gnu::always_inline]] inline double plain_decimal_value(const plain_decimal& decimal) noexcept
{
    static constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Below 2^53, so the signed conversion, one instruction, is exact.
    const auto exact = static_cast<double>(static_cast<std::int64_t>(decimal.digits));
    const double magnitude =
        decimal.power < 0 ? exact / powers_of_ten[-decimal.power] : exact * powers_of_ten[decimal.power];
    return decimal.negative ? -magnitude : magnitude;
}

// parse_plain_decimal_digits, giving the value as the nearest double.
[[gnu::always_inline]] inline const char* parse_plain_decimal_padded(const char* p, const char* end, double& value) noexcept
{
    plain_decimal decimal;
    const char* const stop = parse_plain_decimal_digits(p, end, decimal);
    if (stop != nullptr)
        value = plain_decimal_value(decimal);
    return stop;
}

} // namespace qorvalen
