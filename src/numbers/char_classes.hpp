// numbers/: reading and printing numbers the way the tables hold them.
// The character classes that formatted input uses in the C locale.
#pragma once

namespace qorvalen {

// Tells whether a byte is white space to formatted input: blank, tab, line
// feed, vertical tab, form feed or carriage return.
constexpr bool is_white_space(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Tells whether a character (or a character code, or -1 for the end of the
// input) is a decimal digit.
constexpr bool is_digit(int c) noexcept
{
    return c >= '0' && c <= '9';
}

} // namespace qorvalen
