// numbers/: reading and printing numbers the way the tables hold them.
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
// digits and point, and an exponent of a letter, a sign and three digits.
constexpr std::size_t plain_decimal_window = 24;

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

} // namespace plain_detail

// An optionally signed decimal with at most 7 digits in front of the point
// and 7 after it, and perhaps an exponent of one to three digits, so that
// the power of ten that scales the digits is at most 10^22 either way. The
// digits make an integer below 2^53 and every such power is exact in a
// double, so one multiplication or division rounds the value correctly.
// Reads plain_decimal_window bytes from p, whatever end: the text must be
// padded with that many readable bytes.
inline const char* parse_plain_decimal_padded(const char* p, const char* end, double& value) noexcept
{
    static constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // The same up to 10^8 as integers, to put the digits together.
    static constexpr std::uint64_t integer_powers_of_ten[] = {1,      10,      100,      1000,     10000,
                                                              100000, 1000000, 10000000, 100000000};
    constexpr int max_power = 22;
    const bool negative = *p == '-';
    p += negative || *p == '+';
    std::uint64_t word = plain_detail::load_eight(p);
    const int integer_count = plain_detail::leading_digits(word);
    std::uint64_t digits = plain_detail::digits_value(word, integer_count);
    int decimals = 0;
    int length = integer_count;
    if (integer_count < 8 && ((word >> (8 * integer_count)) & 0xFF) == '.') {
        // The fraction is read from the same eight bytes when it ends in
        // them, which it does for the short numbers of tables.
        const int after_point = integer_count + 1;
        if (after_point < 8) {
            word >>= 8 * after_point;
            decimals = plain_detail::leading_digits(word);
        }
        if (after_point + decimals >= 8) {
            word = plain_detail::load_eight(p + after_point);
            decimals = plain_detail::leading_digits(word);
        }
        digits = digits * integer_powers_of_ten[decimals] + plain_detail::digits_value(word, decimals);
        length = after_point + decimals;
    }
    p += length;
    if (integer_count + decimals == 0 || integer_count == 8 || decimals == 8 || p >= end)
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
    // Below 2^53, so the signed conversion, one instruction, is exact.
    const auto exact = static_cast<double>(static_cast<std::int64_t>(digits));
    const double magnitude = power < 0 ? exact / powers_of_ten[-power] : exact * powers_of_ten[power];
    value = negative ? -magnitude : magnitude;
    return p;
}

} // namespace qorvalen
