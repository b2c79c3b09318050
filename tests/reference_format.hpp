#pragma once

#include <string>

namespace test_support {

// Returns the exact decimal expansion of a finite double's magnitude, as
// digits with a decimal point (no exponent), made with big integers.
std::string exact_decimal(double value);

// Formats a finite double the slow, obvious way the tables are printed: the
// exact expansion rounded to 17 significant digits with ties to even, then
// rounded to the decimals with halves away from zero, the sign kept.
std::string reference_fixed(double value, int decimals);

} // namespace test_support
