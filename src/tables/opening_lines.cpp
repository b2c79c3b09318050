#include "tables/tables.hpp"

namespace qorvalen {

opening_lines read_opening_lines(text_input& in)
{
    opening_lines lines;
    line_cuts cuts; // counted when the header pass reads these lines again
    if (!in.read_line(lines.first, cuts))
        return lines;
    lines.count = in.read_line(lines.second, cuts) ? 2 : 1;
    return lines;
}

} // namespace qorvalen
