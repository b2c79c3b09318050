#include "numbers/leading_integer.hpp"

namespace qorvalen {

bool is_whole_number(std::string_view field) noexcept
{
    if (!field.empty() && (field.front() == '+' || field.front() == '-'))
        field.remove_prefix(1);
    if (field.empty())
        return false;
    for (const char c : field)
        if (!is_digit(c))
            return false;
    return true;
}


std::int32_t leading_integer(std::string_view text) noexcept
{
    std::size_t at = 0;
    while (at < text.size() && is_white_space(text[at]))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    // Steps over one sign at most, so "+-5" stops at the '-' and gives 0.
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    saturating_integer number(negative);
    for (; at < text.size() && is_digit(text[at]); ++at)
        number.add_digit(text[at] - '0');
    return number.value();
}

} // namespace qorvalen
