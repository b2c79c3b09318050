/*
 * Expands a double into its exact decimal digits with base 10^9 integer arithmetic, then rounds
 * that digit string as text, so no floating-point rounding enters the result. reference_fixed()
 * takes the string from exact_decimal(), drops the point and rounds twice, keeping the point's
 * place as a count of integer digits. When a rounding carries out of the front digit, the caller
 * of increment() has to put the owed 1 in front and raise that count, or the digits lose their
 * weights.
 */
#include "reference_format.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace test_support {

namespace {

// A big natural number in base 10^9, least significant limb first.
using big = std::vector<std::uint32_t>;
constexpr std::uint32_t limb_base = 1'000'000'000;

void multiply(big& number, std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : number) {
        // Widened before multiplying: a limb below 10^9 times a 32-bit factor stays under 4.3 *
        // 10^18, which leaves room for the carry in 64 bits.
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product % limb_base);
        carry = product / limb_base;
    }
    while (carry > 0) {
        number.push_back(static_cast<std::uint32_t>(carry % limb_base));
        carry /= limb_base;
    }
}

std::string to_digits(const big& number)
{
    std::string digits;
    for (auto limb = number.rbegin(); limb != number.rend(); ++limb) {
        std::string part = std::to_string(*limb);
        // Limbs below the top one are padded to nine digits: {5, 1} is 1000000005, not 15. A zero
        // top limb still prints as 0, so the string may start with zeros.
        if (!digits.empty())
            part.insert(0, 9 - part.size(), '0');
        digits += part;
    }
    return digits;
}

// Adds one unit at the last digit of a digit string; returns true when the
// carry ran out in front (the digits are then all 0 and a 1 is owed).
bool increment(std::string& digits)
{
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return false;
        }
        *digit = '0';
    }
    return true;
}

} // namespace

std::string exact_decimal(double value)
{
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // |value| = mantissa * 2^(exponent - 53), mantissa a 53-bit integer.
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    int power = exponent - 53;
    // Two limbs are enough: the mantissa is below 2^53, about 9.007 * 10^15, so its quotient by
    // 10^9 is about 9 million at most.
    big number{static_cast<std::uint32_t>(mantissa % limb_base), static_cast<std::uint32_t>(mantissa / limb_base)};
    int scale = 0; // decimal places
    for (; power > 0; --power)
        multiply(number, 2);
    // m / 2^k = m * 5^k / 10^k
    for (; power < 0; ++power, ++scale)
        multiply(number, 5);
    std::string digits = to_digits(number);
    // Keeps at least one digit before the point: 0.5 gives 53 digits at scale 53, so one 0 goes in
    // front and the text starts 0.5.
    if (static_cast<int>(digits.size()) <= scale)
        digits.insert(0, static_cast<std::size_t>(scale) - digits.size() + 1, '0');
    digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
    return digits;
}

std::string reference_fixed(double value, int decimals)
{
    const std::string exact = exact_decimal(value);
    const std::size_t point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1);
    // digits[i] weighs 10^(integer_digits - 1 - i)
    int integer_digits = static_cast<int>(point);

    // 17 significant digits, ties to even.
    const std::size_t first = digits.find_first_not_of('0');
    // Leading zeros do not count as significant. Zero has no first digit and skips this rounding.
    if (first != std::string::npos && digits.size() - first > 17) {
        const std::size_t cut = first + 17;
        const char next = digits[cut];
        const bool rest_zero = digits.find_first_not_of('0', cut + 1) == std::string::npos;
        const bool odd = (digits[cut - 1] - '0') % 2 == 1;
        const bool up = next > '5' || (next == '5' && (!rest_zero || odd));
        // The dropped digits become zeros instead of being cut off, so the remaining ones keep
        // their weights.
        digits.replace(cut, std::string::npos, digits.size() - cut, '0');
        std::string head = digits.substr(0, cut);
        if (up && increment(head)) {
            head.insert(0, 1, '1');
            ++integer_digits;
        }
        digits = head + digits.substr(cut);
    }

    // To the decimals, halves away from zero.
    const int wanted = integer_digits + decimals;
    // Makes sure there is a digit just past the last wanted one, as the rounding looks at it. With
    // no decimals, 2.5 has wanted = 1, finds the 5 at index 1 and gives 3.
    if (static_cast<int>(digits.size()) < wanted + 1)
        digits.append(static_cast<std::size_t>(wanted + 1) - digits.size(), '0');
    const bool up = digits[static_cast<std::size_t>(wanted)] >= '5';
    digits.resize(static_cast<std::size_t>(wanted));
    if (up && increment(digits)) {
        digits.insert(0, 1, '1');
        ++integer_digits;
    }

    std::string integer_part = digits.substr(0, static_cast<std::size_t>(integer_digits));
    const std::size_t nonzero = integer_part.find_first_not_of('0');
    integer_part = nonzero == std::string::npos ? "0" : integer_part.substr(nonzero);
    // The sign bit is asked, not value < 0, so negative zero and values that round to zero keep
    // the minus: -0.001 to two decimals is -0.00.
    std::string result = std::signbit(value) ? "-" : "";
    result += integer_part;
    if (decimals > 0)
        {
        result += '.';
        result += digits.substr(static_cast<std::size_t>(integer_digits));
    }
    return result;
}

} // namespace test_support
