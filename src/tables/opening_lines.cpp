#include "tables/tables.hpp"

namespace qorvalen {

opening_lines read_opening_lines(text_input& in)
{
    opening_lines lines;
    if (!in.read_line(lines.first))
        return lines;
    lines.count = in.read_line(lines.second) ? 2 : 1;
    return lines;
}

} // namespace qorvalen
