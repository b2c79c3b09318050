#include "vector/decimal_lanes.hpp"

#include "vector/vector_path.hpp"

#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qorvalen {

namespace decimal_lanes_detail {

void read_plain_decimals_scalar(const char* const* fields, int count, const char* end, plain_decimal* decimals,
                                const char** stops) noexcept
{
    for (int at = 0; at < count; ++at)
        stops[at] = parse_plain_decimal_digits(fields[at], end, decimals[at]);
}

} // namespace decimal_lanes_detail

#if defined(__x86_64__)

namespace {

constexpr int lane_bytes = 16;

// Shuffle controls that move a field of length bytes, loaded at a lane's
// start, to the lane's end, with zero bytes in front: row length of the
// table, for the lengths 0 to 15; and for 16, a lane that shows no end of
// its field, all zero bytes.
struct lane_controls {
    alignas(lane_bytes) std::int8_t rows[lane_bytes + 1][lane_bytes];
};

constexpr lane_controls make_right_aligned() noexcept
{
    lane_controls controls{};
    for (int length = 0; length <= lane_bytes; ++length)
        for (int at = 0; at < lane_bytes; ++at) {
            const int from = at - (lane_bytes - length);
            controls.rows[length][at] = static_cast<std::int8_t>(from < 0 || length == lane_bytes ? -128 : from);
        }
    return controls;
}

constexpr lane_controls right_aligned = make_right_aligned();

const __m128i* control_for(int length) noexcept
{
    return reinterpret_cast<const __m128i*>(right_aligned.rows[length]);
}

const __m128i* lane_at(const char* field) noexcept
{
    return reinterpret_cast<const __m128i*>(field);
}

// What the lanes of a batch show, a bit a byte with lane i in bits 16 i to
// 16 i + 15, each field's last byte in the lane's top bit.
struct lane_masks {
    std::uint64_t ends;   // the bytes up to 0x20 as loaded, before the fields were moved
    std::uint64_t bad;    // bytes of the field that are no digit, a lone point or a leading sign
    std::uint64_t points; // the points
    std::uint64_t digits; // the digits
    std::uint64_t minus;  // a leading '-'
};

// The length of the lane's field: its bytes before the first up to 0x20, 16
// where the lane holds none.
int lane_length(std::uint64_t ends, int lane) noexcept
{
    return std::countr_zero(static_cast<unsigned>(ends >> (lane_bytes * lane)) | (1u << lane_bytes));
}

unsigned lane_bits(std::uint64_t mask, int lane) noexcept
{
    return static_cast<unsigned>(mask >> (lane_bytes * lane)) & 0xFFFFu;
}

// The lane's decimal, when its field is of the simple form, else the scalar
// read's. value is the lane's digits combined, the point squeezed out. A
// field of 16 bytes or more shows no digits in its lane (see right_aligned),
// and two points show as bad bytes.
[[gnu::target("avx2"), gnu::always_inline]] inline const char* finish_lane(const char* field, const char* end,
                                                                          const lane_masks& masks, int lane,
                                                                          std::uint64_t value,
                                                                          plain_decimal& decimal) noexcept
{
    const int length = lane_length(masks.ends, lane);
    const unsigned points = lane_bits(masks.points, lane);
    decimal = {value, std::countr_zero(points | 0x8000u) - (lane_bytes - 1), lane_bits(masks.minus, lane) != 0};
    if (lane_bits(masks.bad, lane) == 0 && lane_bits(masks.digits, lane) != 0 && end - field > length)
        return field + length;
    return parse_plain_decimal_digits(field, end, decimal);
}

// The top bits of the register's 32 bytes, the first byte's lowest.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t bits(__m256i bytes) noexcept
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// What read_two_avx2 gives: the masks in their low 32 bits, the values in
// 64-bit elements 0 and 2.
struct two_lanes {
    lane_masks masks;
    __m256i values;
};

// Two fields, one in each lane of a register: each moved to its lane's end;
// its bytes checked as masks (digits, one point, a sign as the first byte
// only); the bytes up to the point moved up one over it; the digits combined
// two, four and eight at a time by multiply-add steps, then the two halves.
[[gnu::target("avx2"), gnu::always_inline]] inline two_lanes read_two_avx2(const char* low, const char* high) noexcept
{
    const __m256i raw = _mm256_loadu2_m128i(lane_at(high), lane_at(low));
    const __m256i space = _mm256_set1_epi8(' ');
    const std::uint64_t ends = bits(_mm256_cmpeq_epi8(_mm256_min_epu8(raw, space), raw));
    const __m256i control =
        _mm256_loadu2_m128i(control_for(lane_length(ends, 1)), control_for(lane_length(ends, 0)));
    const __m256i text = _mm256_shuffle_epi8(raw, control);

    const __m256i in_field = _mm256_cmpgt_epi8(control, _mm256_set1_epi8(-1));
    const __m256i first = _mm256_andnot_si256(_mm256_slli_si256(in_field, 1), in_field);
    const __m256i values = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values);
    const __m256i point = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('.'));
    const __m256i minus = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('-'));
    const __m256i sign = _mm256_or_si256(minus, _mm256_cmpeq_epi8(text, _mm256_set1_epi8('+')));

    // The bytes at or before a point: those with a point at or after them.
    __m256i up_to_point = point;
    up_to_point = _mm256_or_si256(up_to_point, _mm256_srli_si256(up_to_point, 1));
    up_to_point = _mm256_or_si256(up_to_point, _mm256_srli_si256(up_to_point, 2));
    up_to_point = _mm256_or_si256(up_to_point, _mm256_srli_si256(up_to_point, 4));
    up_to_point = _mm256_or_si256(up_to_point, _mm256_srli_si256(up_to_point, 8));
    const __m256i second_point = _mm256_and_si256(point, _mm256_srli_si256(up_to_point, 1));
    const __m256i allowed = _mm256_or_si256(_mm256_or_si256(digit, _mm256_andnot_si256(second_point, point)),
                                            _mm256_and_si256(sign, first));
    const __m256i digits = _mm256_and_si256(values, digit);
    const __m256i squeezed = _mm256_blendv_epi8(digits, _mm256_slli_si256(digits, 1), up_to_point);

    const __m256i pairs = _mm256_maddubs_epi16(squeezed, _mm256_set1_epi16(0x010A)); // 10, 1
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));   // 100, 1
    const __m256i packed = _mm256_packus_epi32(fours, fours);
    const __m256i eights = _mm256_madd_epi16(packed, _mm256_set1_epi32(0x00012710)); // 10000, 1
    const __m256i whole =
        _mm256_add_epi64(_mm256_mul_epu32(eights, _mm256_set1_epi64x(100000000)), _mm256_srli_epi64(eights, 32));

    return {{.ends = ends,
             .bad = bits(_mm256_andnot_si256(allowed, in_field)),
             .points = bits(point),
             .digits = bits(digit),
             .minus = bits(minus)},
            whole};
}

} // namespace

namespace decimal_lanes_detail {

// Four fields in two registers; a batch of fewer fills the lanes left with
// its first field.
[[gnu::target("avx2")]] void read_plain_decimals_avx2(const char* const* fields, int count, const char* end,
                                                      plain_decimal* decimals, const char** stops) noexcept
{
    const char* const lanes[decimal_lanes] = {fields[0], fields[count > 1 ? 1 : 0], fields[count > 2 ? 2 : 0],
                                              fields[count > 3 ? 3 : 0]};
    const two_lanes low = read_two_avx2(lanes[0], lanes[1]);
    const two_lanes high = read_two_avx2(lanes[2], lanes[3]);
    const lane_masks masks = {.ends = low.masks.ends | high.masks.ends << 32,
                              .bad = low.masks.bad | high.masks.bad << 32,
                              .points = low.masks.points | high.masks.points << 32,
                              .digits = low.masks.digits | high.masks.digits << 32,
                              .minus = low.masks.minus | high.masks.minus << 32};
    stops[0] = finish_lane(lanes[0], end, masks, 0, static_cast<std::uint64_t>(_mm256_extract_epi64(low.values, 0)),
                           decimals[0]);
    stops[1] = finish_lane(lanes[1], end, masks, 1, static_cast<std::uint64_t>(_mm256_extract_epi64(low.values, 2)),
                           decimals[1]);
    stops[2] = finish_lane(lanes[2], end, masks, 2, static_cast<std::uint64_t>(_mm256_extract_epi64(high.values, 0)),
                           decimals[2]);
    stops[3] = finish_lane(lanes[3], end, masks, 3, static_cast<std::uint64_t>(_mm256_extract_epi64(high.values, 2)),
                           decimals[3]);
}

} // namespace decimal_lanes_detail

#endif

void read_plain_decimals(const char* const* fields, int count, const char* end, plain_decimal* decimals,
                         const char** stops) noexcept
{
    switch (current_vector_path()) {
#if defined(__x86_64__)
    case vector_path::avx512:
    case vector_path::avx2:
        return decimal_lanes_detail::read_plain_decimals_avx2(fields, count, end, decimals, stops);
#endif
    default:
        return decimal_lanes_detail::read_plain_decimals_scalar(fields, count, end, decimals, stops);
    }
}

} // namespace qorvalen
