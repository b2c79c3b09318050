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

// Tells whether a byte is an ASCII letter.
constexpr bool is_letter(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Returns an ASCII capital as its small letter, and any other byte as it is.
constexpr char lower_case(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace qorvalen
