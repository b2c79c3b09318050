#pragma once

#include <cstddef>

namespace qorvalen {

// Most characters format_fixed writes: a sign, 309 integer digits, the point
// and the decimals.
constexpr std::size_t fixed_format_size(int decimals) noexcept
{
    return 311 + static_cast<std::size_t>(decimals);
}

// Writes value (not a NaN) with the given number of decimals (0 to 17) the way the
// tables are printed: the value is first rounded to 17 significant digits
// (ties to even), and that decimal number is then rounded to the decimals
// with halves going away from zero, so 0.0625 at 3 decimals is 0.063. The
// sign of a negative value or of -0 is kept, even when the digits are all
// zero. Infinity is written as inf. Writes at most fixed_format_size(decimals)
// characters and returns the end of what it wrote.
char* format_fixed(double value, int decimals, char* out) noexcept;

} // namespace qorvalen
