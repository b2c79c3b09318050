#include "tables/date_fields.hpp"
#include "tables/tables.hpp"

namespace qorvalen {

namespace {

// Reads the second header row as numbers and writes it as the heading with
// those numbers. The reads pass over line ends like the data reads, so a row
// short of numbers takes them from the next lines; the line on which they
// stop is then dropped to its end.
void rewrite_second_row(text_input& in, text_output& out, std::int32_t column_count)
{
    date_fields date;
    read_date_fields(in, date);
    out.write_text("YY\tMM\tDD\tHH");
    for (std::int32_t column = 0; column < column_count; ++column) {
        double value = 0.0; // kept when the number cannot be read
        in.read_real(value);
        out.write_char('\t');
        out.write_fixed(value, 3);
    }
    out.write_line_end();
    in.skip_line();
}

} // namespace

void copy_header_rows(text_input& in, text_output& out, std::int32_t headrows, std::int32_t column_count)
{
    std::string line;
    for (std::int32_t row = 1; row <= headrows; ++row) {
        if (row == 2) {
            rewrite_second_row(in, out, column_count);
            continue;
        }
        if (!in.read_line(line))
            return;
        out.write_text(line);
    }
}

} // namespace qorvalen
