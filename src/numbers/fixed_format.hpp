// Printing a double with a fixed number of decimals, the table way.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qorvalen {

// Most characters format_fixed writes: a sign, 309 integer digits, the point
// and the decimals.
constexpr std::size_t fixed_format_size(int decimals) noexcept
{
    return 311 + static_cast<std::size_t>(decimals);
}

// Writes value (not a NaN) with the given number of decimals (0 to 17) into
// [first, last) the way the tables are printed: the value is first rounded to
// 17 significant digits (ties to even), and that decimal number is then
// rounded to the decimals with halves going away from zero, so 0.0625 at 3
// decimals is 0.063. The sign of a negative value or of -0 is kept, even when
// the digits are all zero. Infinity is written as inf. Returns the end of
// what it wrote, or nullptr, having written nothing that counts, when the
// text does not fit; fixed_format_size(decimals) bytes always suffice. Bytes
// between the returned end and last may be overwritten.
inline char* format_fixed(double value, int decimals, char* first, char* last) noexcept;

// format_fixed the long way, for every value; the same contract.
char* format_fixed_exactly(double value, int decimals, char* first, char* last) noexcept;

namespace fixed_detail {

__extension__ typedef unsigned __int128 uint128;

constexpr std::uint64_t power_of_ten(int exponent) noexcept
{
    return exponent == 0 ? 1 : 10 * power_of_ten(exponent - 1);
}

// "00" to "99", for writing two digits at a time.
inline constexpr char digit_pairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// The byte tricks below store a word's lowest byte first.
static_assert(std::endian::native == std::endian::little, "qorvalen's number code needs a little-endian machine");

// Writes the digits of a number below 10,000 without a branch on its length:
// all four digits are put together in a register, the leading zeros shifted
// out, and four bytes stored (those past the digits are written over next).
// Needs 4 bytes of room.
inline char* write_small_integer(std::uint32_t value, char* out) noexcept
{
    const int length = 1 + (value >= 10) + (value >= 100) + (value >= 1000);
    std::uint16_t high;
    std::uint16_t low;
    std::memcpy(&high, digit_pairs + 2 * (value / 100), 2);
    std::memcpy(&low, digit_pairs + 2 * (value % 100), 2);
    const std::uint32_t digits = (high | std::uint32_t{low} << 16) >> (8 * (4 - length));
    std::memcpy(out, &digits, 4);
    return out + length;
}

// Returns the eight decimal digits of a number below 10^8 as characters,
// the first in the lowest byte, worked out in the lanes of one word: the
// number splits into two halves of four digits, each into two pairs, each
// pair into two digits, by multiplying with scaled reciprocals. Each split of
// x into q = x / d and x - q * d a lane higher is one multiply-add,
// (x << lane) + q * (1 - (d << lane)), as the lanes do not overlap. The form
// for processors without SSE2.
inline std::uint64_t eight_digit_characters_in_word(std::uint32_t value) noexcept
{
    const std::uint64_t thousands = value / 10000;
    std::uint64_t lanes = (std::uint64_t{value} << 32) + thousands * (1 - (std::uint64_t{10000} << 32));
    const std::uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000007F0000007FULL; // x / 100 for x < 10^4
    lanes = (lanes << 16) + hundreds * (1 - (std::uint64_t{100} << 16));
    const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000FULL; // x / 10 for x < 100
    lanes = (lanes << 8) + tens * (1 - (std::uint64_t{10} << 8));
    return lanes + 0x3030303030303030ULL;
}

// eight_digit_characters_in_word, with SSE2 (every x86-64) in fewer steps:
// the two halves of four digits are each copied into four 16-bit lanes,
// each lane divided by its power of ten (10^3, 10^2, 10 and 1) with a scaled
// reciprocal, and ten times the lane before taken off.
inline std::uint64_t eight_digit_characters(std::uint32_t value) noexcept
{
#if defined(__SSE2__)
    const __m128i number = _mm_cvtsi32_si128(static_cast<int>(value));
    // x / 10^4 as x * ceil(2^45 / 10^4) >> 45, and x - 10^4 * that.
    const __m128i high = _mm_srli_epi64(_mm_mul_epu32(number, _mm_set1_epi32(static_cast<int>(0xD1B71759U))), 45);
    const __m128i low = _mm_sub_epi32(number, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
    // Each half, times 4, in four lanes, then x / 10^k as two high products:
    // 8389 / 2^23 ~ 1/1000, 5243 / 2^19 ~ 1/100, 13108 / 2^17 ~ 1/10, 2^15 / 2^15.
    const __m128i halves = _mm_slli_epi64(_mm_unpacklo_epi16(high, low), 2);
    const __m128i pairs = _mm_unpacklo_epi16(halves, halves);
    const __m128i lanes = _mm_unpacklo_epi32(pairs, pairs);
    const __m128i scaled = _mm_mulhi_epu16(lanes, _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768));
    const __m128i quotients =
        _mm_mulhi_epu16(scaled, _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768));
    const __m128i digits = _mm_sub_epi16(quotients, _mm_slli_epi64(_mm_mullo_epi16(quotients, _mm_set1_epi16(10)), 16));
    const __m128i characters = _mm_add_epi8(_mm_packus_epi16(digits, digits), _mm_set1_epi8('0'));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(characters));
#else
    return eight_digit_characters_in_word(value);
#endif
}

// Room that write_units and so format_fixed_fast need: 20 integer digits,
// the point and 5 decimals, and the whole words the short forms store.
constexpr std::size_t fast_format_room = 26;

// Writes the integer part and the decimals of units / 10^decimals; needs
// fast_format_room bytes of room.
template <int decimals>
[[gnu::always_inline]] inline char* write_units(std::uint64_t units, char* out) noexcept
{
    constexpr std::uint64_t scale = power_of_ten(decimals);
    if constexpr (decimals == 5) {
        // Below 1000 the whole number is eight digits: three for the integer
        // part, leading zeros shifted out, and five decimals.
        if (units < 100'000'000) {
            const std::uint64_t characters = eight_digit_characters(static_cast<std::uint32_t>(units));
            const std::uint64_t integer = units / scale;
            const int length = 1 + (integer >= 10) + (integer >= 100);
            const std::uint64_t integer_characters = (characters & 0xFFFFFF) >> (8 * (3 - length));
            std::memcpy(out, &integer_characters, 8);
            out[length] = '.';
            const std::uint64_t decimal_characters = characters >> 24;
            std::memcpy(out + length + 1, &decimal_characters, 8);
            return out + length + 1 + decimals;
        }
        // Below 100,000 (the reciprocals of values down to 0.00001): one or
        // two digits in front of the same eight.
        if (units < 10'000'000'000) {
            const auto high = static_cast<std::uint32_t>(units / 100'000'000);
            const std::uint64_t characters =
                eight_digit_characters(static_cast<std::uint32_t>(units % 100'000'000));
            const int length = 1 + (high >= 10);
            std::memcpy(out, digit_pairs + 2 * high + 2 - length, 2);
            const std::uint64_t integer_characters = characters & 0xFFFFFF;
            std::memcpy(out + length, &integer_characters, 8);
            out[length + 3] = '.';
            const std::uint64_t decimal_characters = characters >> 24;
            std::memcpy(out + length + 4, &decimal_characters, 8);
            return out + length + 4 + decimals;
        }
    }
    const std::uint64_t integer = units / scale;
    if (integer < 10000)
        out = write_small_integer(static_cast<std::uint32_t>(integer), out);
    else
        out = std::to_chars(out, out + 20, integer).ptr;
    *out++ = '.';
    auto fraction = static_cast<std::uint32_t>(units % scale);
    char* digit = out + decimals;
    for (int left = decimals; left >= 2; left -= 2) {
        digit -= 2;
        std::memcpy(digit, digit_pairs + 2 * (fraction % 100), 2);
        fraction /= 100;
    }
    if constexpr (decimals % 2 == 1)
        out[0] = static_cast<char>('0' + fraction);
    return out + decimals;
}

} // namespace fixed_detail

// The fast form of format_fixed for 1 to 5 decimals: writes a positive
// normal value directly from its binary form when that is certain to give
// the digits of the 17-digit form, and returns nullptr for every other
// value (negative, zero, tiny, huge, or close to a rounding boundary).
//
// value is m * 2^-s; value * 10^decimals has the integer part
// m * 10^decimals >> s and a fraction F / 2^s. Rounding to 17 digits moves
// the value by at most half a unit of its 17th digit, which at up to 5
// decimals is less than 0.5 * 2^53 * 10^(5-16) < 2^17 units of 2^-s. Only when
// the fraction lies that close to one half may the 17-digit form round the
// other way. Writes at most 26 characters. Always inlined, with write_units,
// into the loops that print a row's values: without the call, the printing
// of one value overlaps that of the next (4% fewer instructions on
// seven-decimal tables).
template <int decimals>
[[gnu::always_inline]] inline char* format_fixed_fast(double value, char* out) noexcept
{
    static_assert(decimals >= 1 && decimals <= 5);
    using fixed_detail::uint128;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased_exponent = static_cast<int>(bits >> 52); // with the sign bit: negatives fail below
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 1075 - biased_exponent;
    // Below 19 the integer part may not fit, and the test below would take
    // every fraction (at 18 its bound is one half).
    constexpr int min_shift = 19;
    constexpr int max_shift = 127;
    const uint128 scaled = uint128{mantissa} * fixed_detail::power_of_ten(decimals);
    if (shift >= min_shift && shift < 64) [[likely]] {
        // The common case (values from 2^-11 to 2^34), with one test of the
        // exponent, in 64-bit halves: the fraction is moved to the top of a
        // word, where one half is 2^63 and 2^17 units are 2^(81 - s).
        const auto low = static_cast<std::uint64_t>(scaled);
        const auto high = static_cast<std::uint64_t>(scaled >> 64);
        const std::uint64_t fraction = low << (64 - shift);
        constexpr std::uint64_t half = std::uint64_t{1} << 63;
        const std::uint64_t bound = std::uint64_t{1} << (81 - shift);
        if (fraction - (half - bound) <= 2 * bound) // within the bound of one half
            return nullptr;
        // Away from the half, the fraction is above it when its top bit is set.
        const std::uint64_t units = (high << (64 - shift) | low >> shift) + (fraction >> 63);
        return fixed_detail::write_units<decimals>(units, out);
    }
    if (biased_exponent == 0 || shift < min_shift)
        return nullptr;
    if (shift > max_shift) // value * 10^decimals is below 2^(53 + 17 - 128): it rounds to 0
        return fixed_detail::write_units<decimals>(0, out);
    const uint128 fraction = scaled & ((uint128{1} << shift) - 1);
    const uint128 half = uint128{1} << (shift - 1);
    const uint128 distance = fraction > half ? fraction - half : half - fraction;
    if (distance <= uint128{1} << 17)
        return nullptr;
    const std::uint64_t units = static_cast<std::uint64_t>(scaled >> shift) + (fraction > half ? 1 : 0);
    return fixed_detail::write_units<decimals>(units, out);
}

// Writes units / 10^decimals (1 to 5 decimals) as format_fixed_fast writes a
// value whose 17-digit form rounds to those units: format_fixed's text for
// it, for units below 2^34 * 10^decimals, the values the fast form prints.
// For callers that know the units without the double. Needs
// fast_format_room bytes of room.
template <int decimals>
[[gnu::always_inline]] inline char* format_units(std::uint64_t units, char* out) noexcept
{
    static_assert(decimals >= 1 && decimals <= 5);
    return fixed_detail::write_units<decimals>(units, out);
}

inline char* format_fixed(double value, int decimals, char* first, char* last) noexcept
{
    char* end = nullptr;
    if (last - first >= static_cast<std::ptrdiff_t>(fixed_detail::fast_format_room)) {
        if (decimals == 5)
            end = format_fixed_fast<5>(value, first);
        else if (decimals == 3)
            end = format_fixed_fast<3>(value, first);
    }
    return end != nullptr ? end : format_fixed_exactly(value, decimals, first, last);
}

} // namespace qorvalen
