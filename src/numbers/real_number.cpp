#include "numbers/real_number.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace qorvalen {

namespace {

// The written exponent stops growing once past this, below 10^18: far
// beyond the count of digits any text can hold, so that it and the digits'
// own scale (one step a digit) still cancel exactly, and small enough that
// their sum cannot overflow.
constexpr std::int64_t exponent_limit = 100'000'000'000'000'000;
// A power of ten past this gives infinity or zero for the at most 801 digits
// kept, so larger ones need not be told apart.
constexpr std::int64_t power_limit = 1'000'000;

} // namespace

void real_number::add_significant(char digit) noexcept
{
    if (count_ < max_digits)
        digits_[count_++] = digit;
    else if (digit != '0')
        dropped_nonzero_ = true;
}

void real_number::add_integer_digit(char digit) noexcept
{
    if (count_ == 0 && digit == '0')
        return;
    if (count_ == max_digits)
        ++scale_;
    add_significant(digit);
}

void real_number::add_fraction_digit(char digit) noexcept
{
    if (count_ == max_digits) {
        add_significant(digit);
        return;
    }
    --scale_;
    if (count_ > 0 || digit != '0')
        add_significant(digit);
}

void real_number::add_exponent_digit(char digit) noexcept
{
    if (exponent_ < exponent_limit)
        exponent_ = exponent_ * 10 + (digit - '0');
}

double real_number::value(bool negative) const noexcept
{
    const double sign = negative ? -1.0 : 1.0;
    if (count_ == 0)
        return sign * 0.0;

    // digits, a 1 standing for the dropped ones, 'e' and the power of ten.
    char text[max_digits + 32];
    char* end = text;
    for (int i = 0; i < count_; ++i)
        *end++ = digits_[i];
    std::int64_t power = (exponent_negative_ ? -exponent_ : exponent_) + scale_;
    if (dropped_nonzero_) {
        *end++ = '1';
        --power;
    }
    const std::int64_t digit_count = end - text;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, std::clamp(power, -power_limit, power_limit)).ptr;

    double magnitude = 0.0;
    const auto result = std::from_chars(text, end, magnitude);
    if (result.ec == std::errc::result_out_of_range)
        magnitude = power + digit_count > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return sign * magnitude;
}

} // namespace qorvalen
