#include "numbers/count_text.hpp"

#include "numbers/char_classes.hpp"

#include <cstdint>

namespace qorvalen {

count_text count_text_of(std::string_view text) noexcept
{
    count_text shape;
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_white_space(text[begin]))
        ++begin;
    while (end > begin && is_white_space(text[end - 1]))
        --end;
    shape.blanks = begin > 0 || end < text.size();
    if (begin < end && (text[begin] == '+' || text[begin] == '-'))
        shape.sign = text[begin++];
    const std::string_view digits = text.substr(begin, end - begin);
    shape.whole = !digits.empty();
    // Past 2^31 the value is out of range whatever follows; stop growing.
    constexpr std::int64_t past_range = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (const char c : digits) {
        shape.whole = shape.whole && is_digit(c);
        if (magnitude < past_range)
            magnitude = magnitude * 10 + (c - '0');
    }
    shape.in_range = shape.whole && magnitude <= (shape.sign == '-' ? past_range : past_range - 1);
    return shape;
}

} // namespace qorvalen
