#include "tables/date_fields.hpp"
#include "tables/tables.hpp"

namespace qorvalen {

namespace {

// Reads the second header row as numbers and writes it as the heading with
// those numbers. The reads pass over line ends like the data reads, so a row
// short of numbers takes them from the next lines; the line on which they
// stop is then dropped to its end.
void rewrite_second_row(text_input& in, text_output& out, std::int32_t column_count, header_end& end)
{
    end.second_row_read = true;
    end.second_row_line = in.line_number();
    date_fields date;
    end.date_fields_read = read_date_fields(in, date);
    if (!end.date_fields_read)
        end.date_stop = in.last_stop();
    bool on_its_line = in.line_number() == end.second_row_line;
    std::int64_t values_on_its_line = 0;
    out.write_text("YY\tMM\tDD\tHH");
    for (std::int32_t column = 0; column < column_count; ++column) {
        double value = 0.0; // kept when the number cannot be read
        const bool read = in.read_real(value);
        on_its_line = on_its_line && in.line_number() == end.second_row_line;
        values_on_its_line += read && on_its_line;
        out.write_char('\t');
        out.write_fixed(value, second_row_decimals);
    }
    out.write_line_end();
    if (!on_its_line)
        end.ran_on.note(end.second_row_line, values_on_its_line);
    in.skip_line();
}

} // namespace

header_end copy_header_rows(text_input& in, text_output& out, std::int32_t headrows, std::int32_t column_count)
{
    header_end end;
    // 64 bits: one row at least is read for each count, so the count stays
    // far below any limit.
    for (std::int64_t row = 1; row <= headrows; ++row) {
        if (row == 2) {
            rewrite_second_row(in, out, column_count, end);
        } else {
            if (!in.copy_line(out))
                break;
        }
        end.rows_found = row;
    }
    return end;
}

} // namespace qorvalen
