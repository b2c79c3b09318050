// Decimal text to the correctly rounded double, for numbers of any length.
#pragma once

#include <cstdint>

namespace qorvalen {

// Collects the parts of a decimal real number as a reader takes them, then
// converts them to the nearest double. Only the first 800 significant digits
// are kept; any nonzero digit after them is remembered, which is enough for
// correct rounding. Exponents of any length are taken; a value beyond the
// double range becomes infinity, one too small for it becomes zero.
class real_number {
public:
    // Takes one digit in front of the decimal point.
    void add_integer_digit(char digit) noexcept;
    // Takes one digit after the decimal point.
    void add_fraction_digit(char digit) noexcept;
    // Takes one digit of the exponent.
    void add_exponent_digit(char digit) noexcept;
    // Marks the exponent as negative.
    void negate_exponent() noexcept { exponent_negative_ = true; }

    // Returns the correctly rounded double, with the sign given.
    double value(bool negative) const noexcept;

private:
    static constexpr int max_digits = 800;

    void add_significant(char digit) noexcept;

    char digits_[max_digits];
    int count_ = 0;
    bool dropped_nonzero_ = false;      // a nonzero digit past max_digits
    std::int64_t scale_ = 0;            // power of ten the kept digits are shifted by
    std::int64_t exponent_ = 0;         // written exponent, saturating far beyond any digit count
    bool exponent_negative_ = false;
};

} // namespace qorvalen
