/*
 * Two small string helpers that take a missing pattern or an oversized count without throwing.
 */
#include "tables/tables.hpp"

#include <algorithm>

namespace qorvalen {

std::size_t find_position(std::string_view text, std::string_view pattern) noexcept
{
    const std::size_t position = text.find(pattern);
    // 0 stands for no match as well as for a match at the front.
    return position == std::string_view::npos ? 0 : position;
}

void cut_front(std::string& text, std::size_t count) noexcept
{
    text.erase(0, std::min(count, text.size()));
}

} // namespace qorvalen
