// numbers/: reading and printing numbers the way the tables hold them.
// The grammar of the "%d" and "%lf" reads, over any source of characters.
#pragma once

#include "numbers/char_classes.hpp"
#include "numbers/leading_integer.hpp"
#include "numbers/real_number.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qorvalen {

// A source of characters as the reads below take them: peek() returns the
// next character as an unsigned char, or a negative number at the end, and
// take() takes it. The reads start after any white space.

// Appends c to taken while taken holds fewer than keep characters.
inline void keep_char(std::string& taken, std::size_t keep, int c)
{
    if (taken.size() < keep)
        taken += static_cast<char>(c);
}

// Reads an optionally signed decimal integer as "%d" does; digits past 32
// bits saturate. Keeps in taken, empty at the start, the first keep
// characters taken. Returns false when no digit was taken; taken then holds
// the sign that was used up, if any.
template <typename source>
bool read_formatted_integer(source& in, std::int32_t& value, std::string& taken, std::size_t keep)
{
    const int sign = in.peek();
    const bool has_sign = sign == '+' || sign == '-';
    if (has_sign) {
        keep_char(taken, keep, sign);
        in.take();
    }
    saturating_integer number(sign == '-');
    bool any_digit = false;
    for (int c = in.peek(); is_digit(c); c = in.peek()) {
        number.add_digit(c - '0');
        keep_char(taken, keep, c);
        any_digit = true;
        in.take();
    }
    if (any_digit)
        value = number.value();
    return any_digit;
}

// Reads a real as "%lf" does: an optional sign, digits with an optional
// full stop, an optional exponent; no inf, nan or hexadecimal forms. The
// result is the correctly rounded double of the whole text, read in bounded
// memory however long it is. Keeps in taken, empty at the start, the first
// keep characters taken: when no digit was, only a sign and a point (a keep
// of 2 holds them), and it returns false.
template <typename source>
bool read_formatted_real(source& in, double& value, std::string& taken, std::size_t keep)
{
    int c = in.peek();
    const bool negative = c == '-';
    if (c == '+' || c == '-') {
        keep_char(taken, keep, c);
        in.take();
        c = in.peek();
    }
    real_number number;
    bool any_digit = false;
    for (; is_digit(c); c = in.peek()) {
        number.add_integer_digit(static_cast<char>(c));
        keep_char(taken, keep, c);
        any_digit = true;
        in.take();
    }
    if (c == '.') {
        keep_char(taken, keep, '.');
        in.take();
        for (c = in.peek(); is_digit(c); c = in.peek()) {
            number.add_fraction_digit(static_cast<char>(c));
            keep_char(taken, keep, c);
            any_digit = true;
            in.take();
        }
    }
    if (!any_digit)
        return false;
    if (c == 'e' || c == 'E') {
        keep_char(taken, keep, c);
        in.take();
        c = in.peek();
        if (c == '+' || c == '-') {
            if (c == '-')
                number.negate_exponent();
            keep_char(taken, keep, c);
            in.take();
            c = in.peek();
        }
        for (; is_digit(c); c = in.peek()) {
            number.add_exponent_digit(static_cast<char>(c));
            keep_char(taken, keep, c);
            in.take();
        }
    }
    value = number.value(negative);
    return true;
}

} // namespace qorvalen
