// The printed reciprocal of a plain decimal in units of 10^-5, decided from one division of doubles.
#pragma once

#include "numbers/plain_number.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace qorvalen {

// Units of the printed reciprocal, and whether the division decided them.
struct reciprocal_units {
    std::uint64_t units; // meaningful only when decided
    bool decided;
};

namespace reciprocal_detail {

static_assert(std::numeric_limits<double>::is_iec559, "the decision below needs IEEE doubles, rounding to nearest");

// The relative error bound: 3 * 2^-53 + 5 * 10^-17 = 3.83067e-16, rounded up.
constexpr double error_bound = 3.8308e-16;

// Adding 2^52 rounds a double from 0 to 2^52 to an integer, ties to even,
// which the low bits of the sum then hold; from 2^52 on the distance found
// from it is wrong, but the bound there exceeds a half unit.
constexpr double rounding_bias = 4503599627370496.0; // 2^52

// 10^(5 - p) for each power p the plain read gives, -22 to 22; infinity
// where that is no exact double (p below -17) or below 1 (p above 5), so
// that the quotient is infinite, and so never decided.
constexpr double no_power = std::numeric_limits<double>::infinity();
inline constexpr double numerators[] = {
    no_power, no_power, no_power, no_power, no_power, 1e22, 1e21, 1e20, 1e19, 1e18, 1e17, 1e16, 1e15, 1e14, 1e13,
    1e12,     1e11,     1e10,     1e9,      1e8,      1e7,  1e6,  1e5,  1e4,  1e3,  1e2,  1e1,  1e0,  no_power,
    no_power, no_power, no_power, no_power, no_power, no_power, no_power, no_power, no_power, no_power, no_power,
    no_power, no_power, no_power, no_power, no_power};
constexpr int min_power = -22;
static_assert(std::size(numerators) == 45 && numerators[5 - min_power] == 1.0 && numerators[-17 - min_power] == 1e22);
// The numerators indexed by the power itself.
inline constexpr const double* numerator_of_power = numerators - min_power;

} // namespace reciprocal_detail

// Returns the units that format_fixed prints at 5 decimals for the
// reciprocal of the double nearest the decimal (plain_decimal_value's), with
// decided set, when one division shows them; otherwise decided is false and
// the caller takes the double's way: ties and the values near them, 0,
// negative values, powers outside -17 to 5, quotients of 1.3 * 10^15 and
// more. Written without branches (the tests are flags combined with &, the
// rounding an addition), so that the lanes of one register can later take
// several decimals at once.
//
// The bound. The decimal is x = D * 10^p, and the exact quotient in units is
// X = 10^5 / x = 10^(5 - p) / D: both terms are exact doubles for D < 2^53
// and -17 <= p <= 5, so the one division gives t = X (1 + e4). The table
// prints the 17-digit form R of r = fl(1 / fl(x)), times 10^5 and rounded
// half away from zero. With u = 2^-53, the parse gives fl(x) = x (1 + e1)
// and the reciprocal r = (1 / fl(x)) (1 + e2), each |e| <= u (one correctly
// rounded operation on exact terms); the 17-digit form moves r by at most
// half a unit of its 17th digit, R = r (1 + e3), |e3| <= 5 * 10^-17. So
// 10^5 R = X (1 + e2) (1 + e3) / (1 + e1), and |10^5 R - t| is at most
// X (3u + 5 * 10^-17 + 3u^2) < 3.8308 * 10^-16 * t (X <= t / (1 - u)).
// When t's distance from its nearest integer n and that bound together stay
// under a half, 10^5 R lies within a half unit of n, and the units are n.
// For t from 1/2 to 2^52 the distance is exact (n and t are on t's grid),
// and below 1/2 it is t; the product of the bound and t rounds by at most a
// relative u, which the rounded-up bound covers, and the sum rounds up to a
// half at most where it was below, leaving the value undecided. So a
// decided quotient is below 1.3 * 10^15, where format_units prints. A
// decimal of at most 10 decimals (p >= -10) is left only at an exact tie:
// there 2 * 10^(5 - p) <= 2 * 10^15, so a quotient that is no tie lies at
// least 5 * 10^-16 X from a half unit, and t more than the bound from it.
[[gnu::always_inline]] inline reciprocal_units divided_reciprocal_units(const plain_decimal& decimal) noexcept
{
    using namespace reciprocal_detail;
    // Below 2^53, so the signed conversion, one instruction, is exact. An
    // infinite quotient (0 digits, or a power out of range) makes the
    // distance not a number, and the test false.
    const auto digits = static_cast<double>(static_cast<std::int64_t>(decimal.digits));
    const double quotient = numerator_of_power[decimal.power] / digits;
    const double biased = quotient + rounding_bias;
    const double from_nearest = quotient - (biased - rounding_bias);
    const bool clear = std::fabs(from_nearest) + error_bound * quotient < 0.5;
    return {.units = std::bit_cast<std::uint64_t>(biased) - std::bit_cast<std::uint64_t>(rounding_bias),
            .decided = static_cast<bool>(clear & !decimal.negative)};
}

} // namespace qorvalen
