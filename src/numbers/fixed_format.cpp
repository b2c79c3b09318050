#include "numbers/fixed_format.hpp"

#include <cstddef>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qorvalen {

namespace {

constexpr int significant_digits = 17;

// A decimal number as digits[0..count) where digits[0] weighs 10^exponent.
struct decimal {
    char digits[significant_digits + 1];
    int count;
    int exponent;
};

// Returns the nonzero finite value rounded to 17 significant digits.
decimal to_significant_digits(double value) noexcept
{
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                                    significant_digits - 1).ptr;
    decimal number{};
    number.count = significant_digits;
    number.digits[0] = text[0];
    std::memcpy(number.digits + 1, text + 2, significant_digits - 1);
    const char* exponent = text + significant_digits + 2; // past "d.dddddddddddddddde"
    std::from_chars(*exponent == '+' ? exponent + 1 : exponent, end, number.exponent);
    return number;
}

// Rounds the number to the digits that weigh at least 10^-decimals, halves away
// from zero. A number that rounds to nothing gets a count of 0.
void round_to_decimals(decimal& number, int decimals) noexcept
{
    const int kept = number.exponent + decimals + 1;
    if (kept >= number.count)
        return;
    if (kept < 0) {
        number.count = 0;
        return;
    }
    const bool round_up = number.digits[kept] >= '5';
    number.count = kept;
    if (!round_up)
        return;
    int at = kept - 1;
    while (at >= 0 && number.digits[at] == '9')
        number.digits[at--] = '0';
    if (at >= 0) {
        ++number.digits[at];
        return;
    }
    // Carried past the first digit (or there was none): a 1 in front.
    std::memmove(number.digits + 1, number.digits, static_cast<std::size_t>(number.count));
    number.digits[0] = '1';
    ++number.count;
    ++number.exponent;
}

char digit_at(const decimal& number, int weight) noexcept
{
    const int index = number.exponent - weight;
    return index >= 0 && index < number.count ? number.digits[index] : '0';
}

// Writes the whole text into out, which holds fixed_format_size(decimals).
char* write_exactly(double value, int decimals, char* out) noexcept
{
    if (std::signbit(value)) {
        *out++ = '-';
        value = -value;
    }
    if (std::isinf(value)) {
        std::memcpy(out, "inf", 3);
        return out + 3;
    }

    decimal number{};
    if (value != 0.0) {
        number = to_significant_digits(value);
        round_to_decimals(number, decimals);
    }
    if (number.count == 0)
        number.exponent = 0;

    for (int weight = number.exponent > 0 ? number.exponent : 0; weight >= 0; --weight)
        *out++ = digit_at(number, weight);
    if (decimals > 0) {
        *out++ = '.';
        for (int weight = -1; weight >= -decimals; --weight)
            *out++ = digit_at(number, weight);
    }
    return out;
}

} // namespace

char* format_fixed_exactly(double value, int decimals, char* first, char* last) noexcept
{
    if (last - first >= static_cast<std::ptrdiff_t>(fixed_format_size(decimals)))
        return write_exactly(value, decimals, first);
    char text[fixed_format_size(17)];
    const char* const end = write_exactly(value, decimals, text);
    const auto length = end - text;
    if (length > last - first)
        return nullptr;
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return first + length;
}

} // namespace qorvalen
