// The shape of a count's text, as the command line and the environment give
// it: what keeps it from being a plain whole number.
#pragma once

#include <string_view>

namespace qorvalen {

struct count_text {
    bool blanks = false;   // white space before or after the rest
    char sign = 0;         // '+' or '-' before the digits, or 0 for none
    bool whole = false;    // the rest is one or more digits and nothing else
    bool in_range = false; // whole, and its value within 32 bits
};

// Returns the shape of a count's text: white space around it, a sign, then
// whether digits alone follow and their value fits in 32 bits (leading
// zeros taken as a number takes them).
count_text count_text_of(std::string_view text) noexcept;

} // namespace qorvalen
