// Leading integers, as atoi and "%d" read them, saturating at 32 bits.
#pragma once

#include "numbers/char_classes.hpp"

#include <cstdint>
#include <string_view>

namespace qorvalen {

// Tells whether a field is an optionally signed run of decimal digits.
bool is_whole_number(std::string_view field) noexcept;

// Accumulates decimal digits into a signed 32-bit value that saturates at
// INT32_MIN or INT32_MAX, the way strtol clamps, however many digits follow.
class saturating_integer {
public:
    explicit saturating_integer(bool negative) noexcept : negative_(negative) {}

    // Appends one digit (0 to 9) after those already taken.
    void add_digit(int digit) noexcept
    {
        if (magnitude_ <= limit)
            magnitude_ = magnitude_ * 10 + digit;
    }

    // Returns the value of the digits taken, with its sign, clamped to 32 bits.
    std::int32_t value() const noexcept
    {
        const std::int64_t signed_value = negative_ ? -magnitude_ : magnitude_;
        if (signed_value > INT32_MAX)
            return INT32_MAX;
        if (signed_value < INT32_MIN)
            return INT32_MIN;
        return static_cast<std::int32_t>(signed_value);
    }

private:
    // Past this the value is out of range whatever follows; stop growing.
    static constexpr std::int64_t limit = std::int64_t{1} << 40;

    bool negative_;
    std::int64_t magnitude_ = 0;
};

// Returns the leading integer of a text, as atoi reads it: white space at the
// front is skipped, an optional sign and the digits after it are taken, and
// anything else ends the number. A text without digits gives 0; a value
// beyond 32 bits saturates.
std::int32_t leading_integer(std::string_view text) noexcept;

} // namespace qorvalen
