#include "vector/units_batches.hpp"

#include "vector/vector_path.hpp"

#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qorvalen {

namespace {

#if defined(__x86_64__)

// How a lane's eight digits (its units below 10^8, the first digit in the
// lowest byte of its half of a 16-byte register) become its text: a shuffle
// that puts the integer digits after a zero byte for the tab, a zero byte
// for the point and the five decimals, then an addend that makes the tab,
// the point and the digits' characters. A shape is chosen by the count of
// leading zeros among the three integer digits (at most 2: one is always
// written), and 3 by a lane that prints 0.
struct text_shape {
    std::uint8_t control[16];
    std::uint8_t addend[16];
};

constexpr int zero_shape = 3;
constexpr std::uint8_t cleared = 0x80; // a shuffle's control byte that gives 0

struct text_shapes {
    alignas(32) text_shape shapes[2][zero_shape + 1]; // for the digits in the low half, then the high
    std::uint8_t lengths[zero_shape + 1];
};

constexpr text_shapes make_text_shapes() noexcept
{
    text_shapes table{};
    for (int half = 0; half < 2; ++half) {
        for (text_shape& shape : table.shapes[half])
            for (std::uint8_t& control : shape.control)
                control = cleared;
        table.shapes[half][zero_shape].addend[0] = '\t';
        table.shapes[half][zero_shape].addend[1] = '0';
        for (int leading = 0; leading < zero_shape; ++leading) {
            text_shape& shape = table.shapes[half][leading];
            const int integer = 3 - leading;
            shape.addend[0] = '\t';
            for (int digit = 0; digit < 8 - leading; ++digit) {
                const int at = 1 + digit + (digit >= integer); // the point after the integer digits
                shape.control[at] = static_cast<std::uint8_t>(8 * half + leading + digit);
                shape.addend[at] = '0';
            }
            shape.addend[1 + integer] = '.';
        }
    }
    table.lengths[zero_shape] = 2;
    for (int leading = 0; leading < zero_shape; ++leading)
        table.lengths[leading] = static_cast<std::uint8_t>(3 - leading + 7);
    return table;
}

constexpr text_shapes shapes = make_text_shapes();

// The four digits of each group of four 16-bit lanes that hold four times
// a number below 10^4, as eight_digit_characters takes them apart: x / 10^k
// as two high products (8389 / 2^23 ~ 1/1000, 5243 / 2^19 ~ 1/100,
// 13108 / 2^17 ~ 1/10, 2^15 / 2^15, of 4x), less ten times the lane before.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i four_digits(__m256i lanes) noexcept
{
    const __m256i reciprocals = _mm256_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768, //
                                                  8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768);
    const __m256i scales = _mm256_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768, //
                                             1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768);
    const __m256i quotients = _mm256_mulhi_epu16(_mm256_mulhi_epu16(lanes, reciprocals), scales);
    return _mm256_sub_epi16(quotients, _mm256_slli_epi64(_mm256_mullo_epi16(quotients, _mm256_set1_epi16(10)), 16));
}

// The eight digits of four lanes' units (below 10^8), each in 8 bytes of the
// result in the lanes' order, the first digit in the lowest byte: each
// number split by 10^4 with a scaled reciprocal, then each half into digits.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i eight_digits(__m256i units) noexcept
{
    // x / 10^4 as x * ceil(2^45 / 10^4) >> 45, and four times each half.
    const __m256i high = _mm256_srli_epi64(_mm256_mul_epu32(units, _mm256_set1_epi64x(0xD1B71759)), 45);
    const __m256i low = _mm256_sub_epi32(units, _mm256_mul_epu32(high, _mm256_set1_epi64x(10000)));
    const __m256i halves = _mm256_slli_epi64(_mm256_or_si256(high, _mm256_slli_epi64(low, 32)), 2);
    // Each half in four 16-bit lanes: those of the first lane of each
    // 128-bit half, then those of the second, packed back in order.
    const __m256i first_lane = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, //
                                                0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m256i second_lane = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, //
                                                 8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    return _mm256_packus_epi16(four_digits(_mm256_shuffle_epi8(halves, first_lane)),
                               four_digits(_mm256_shuffle_epi8(halves, second_lane)));
}

// Writes one lane's text from the 16-byte register that holds its digits,
// in its low or high half, the mask of that register's zero digits, and
// whether the lane prints 0 (a choice of its shape: with the batch's mask,
// the compiler's branch costs fewer instructions and no time).
[[gnu::target("avx2"), gnu::always_inline]] inline char* write_lane(__m128i digits, std::uint32_t zero_digits,
                                                                   int half, bool zero, char* out) noexcept
{
    const int leading = std::countr_zero(~zero_digits >> (8 * half) | 1U << 2);
    const int shape = zero ? zero_shape : leading;
    const auto* const entry = reinterpret_cast<const __m128i*>(&shapes.shapes[half][shape]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_add_epi8(_mm_shuffle_epi8(digits, _mm_load_si128(entry)), _mm_load_si128(entry + 1)));
    return out + shapes.lengths[shape];
}

// The batch in the lanes of AVX2 registers, four lanes' digits at a time.
[[gnu::target("avx2"), gnu::always_inline]] inline void write_units_batch_vector(const std::uint64_t* units,
                                                                                std::uint32_t zeros, int count,
                                                                                char* out, char** ends) noexcept
{
    const __m256i digits[2] = {eight_digits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(units))),
                               eight_digits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + 4)))};
    const std::uint32_t zero_digits[2] = {
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(digits[0], _mm256_setzero_si256()))),
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(digits[1], _mm256_setzero_si256())))};
    // Unrolled, so that each lane's register and half are known.
#pragma GCC unroll 8
    for (int lane = 0; lane < units_batch_size; ++lane) {
        if (lane == count)
            break;
        const __m256i four = digits[lane / 4];
        const bool upper = (lane & 2) != 0;
        const __m128i pair = upper ? _mm256_extracti128_si256(four, 1) : _mm256_castsi256_si128(four);
        out = write_lane(pair, zero_digits[lane / 4] >> (upper ? 16 : 0), lane & 1, (zeros >> lane & 1) != 0, out);
        ends[lane] = out;
    }
}

[[gnu::target("avx2")]] void write_units_batch_avx2(const std::uint64_t* units, std::uint32_t zeros, int count,
                                                       char* out, char** ends) noexcept
{
    write_units_batch_vector(units, zeros, count, out, ends);
}

[[gnu::target("avx512bw")]] void write_units_batch_avx512(const std::uint64_t* units, std::uint32_t zeros,
                                                              int count, char* out, char** ends) noexcept
{
    write_units_batch_vector(units, zeros, count, out, ends);
}

#endif

} // namespace

int units_batch_lanes() noexcept
{
    const vector_path path = current_vector_path();
    return path == vector_path::avx2 || path == vector_path::avx512 ? units_batch_size : 0;
}

void write_units_batch(const std::uint64_t* units, std::uint32_t zeros, int count, char* out, char** ends) noexcept
{
    switch (current_vector_path()) {
#if defined(__x86_64__)
    case vector_path::avx512:
        return write_units_batch_avx512(units, zeros, count, out, ends);
    case vector_path::avx2:
        return write_units_batch_avx2(units, zeros, count, out, ends);
#endif
    default: // no lanes here
        return;
    }
}

} // namespace qorvalen
