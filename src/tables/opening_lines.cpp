/*
 * Reads at most two lines and records how many there were and which one passed the limit.
 */
#include "tables/tables.hpp"

namespace qorvalen {

opening_lines read_opening_lines(text_input& in)
{
    opening_lines lines;
    if (!in.read_line(lines.first, max_opening_line_chars))
        return lines;
    lines.count = 1;
    // The rest of an overlong line is still unread, and a second read would take it for line two.
    if (lines.first.size() > max_opening_line_chars) {
        lines.too_long = overlong_line::first;
        return lines;
    }
    if (!in.read_line(lines.second, max_opening_line_chars))
        return lines;
    lines.count = 2;
    lines.too_long = lines.second.size() > max_opening_line_chars ? overlong_line::second : overlong_line::none;
    return lines;
}

} // namespace qorvalen
