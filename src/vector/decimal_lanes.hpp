// Plain decimals read several at once, a field in each 16-byte lane of a register.
#pragma once

#include "numbers/plain_number.hpp"

namespace qorvalen {

// Fields read in one go at most.
constexpr int decimal_lanes = 4;

// Reads the plain decimals of count (at most decimal_lanes) fields, each
// starting at fields[i] and padded as parse_plain_decimal_digits asks, with
// the instructions of the run's vector path: stops[i] and decimals[i] are
// what parse_plain_decimal_digits(fields[i], end, decimals[i]) gives (both
// hold decimal_lanes entries, those from count on left meaningless). A
// field of up to 15 bytes of digits, at most one point and a leading sign,
// ended by a byte up to 0x20, is read in its lane; any other goes the scalar
// way alone, the others staying in their lanes.
void read_plain_decimals(const char* const* fields, int count, const char* end, plain_decimal* decimals,
                         const char** stops) noexcept;

namespace decimal_lanes_detail {

// The ways of read_plain_decimals, for the tests to call each where the
// processor runs it: the scalar read of each field (on SSE2 and other
// processors) and AVX2's four in two registers (on AVX2 and AVX-512).
void read_plain_decimals_scalar(const char* const* fields, int count, const char* end, plain_decimal* decimals,
                                const char** stops) noexcept;
#if defined(__x86_64__)
void read_plain_decimals_avx2(const char* const* fields, int count, const char* end, plain_decimal* decimals,
                              const char** stops) noexcept;
#endif

} // namespace decimal_lanes_detail

} // namespace qorvalen
