#include "rows/date_fields.hpp"
#include "rows/row_shape.hpp"
#include "tables/tables.hpp"

namespace qorvalen {

namespace {

// Reads the second header row as numbers and writes it as the heading with
// those numbers. The reads pass over line ends like the data reads, so a row
// short of numbers takes them from the next lines; the line on which they
// stop is then dropped to its end.
void rewrite_second_row(text_input& in, text_output& out, std::int32_t column_count, header_findings& end)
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

// The characters of a copied header row that are checked for the look of a
// data row: past them the row is copied without a look.
constexpr std::size_t checked_header_chars = 1024 * 1024;

// Copies a header row after the second, noting the first that reads as a
// data row: four date fields, then at least column_count numbers, all on its
// line. Returns false at the end of the input.
bool copy_later_row(text_input& in, text_output& out, std::int64_t row, std::int32_t column_count,
                    std::string& line, header_findings& end)
{
    const std::int64_t line_number = in.line_number();
    if (!in.read_line(line, checked_header_chars))
        return false;
    out.write_text(line);
    if (line.size() > checked_header_chars) {
        in.copy_line(out);
        return true;
    }
    if (end.data_like.count == 0 && column_count > 0) {
        const std::int64_t values = values_after_date_fields(line, line.size());
        if (values >= column_count) {
            end.data_like_row = row;
            end.data_like.note(line_number, values);
        }
    }
    return true;
}

} // namespace

header_findings copy_header_rows(text_input& in, text_output& out, std::int32_t headrows, std::int32_t column_count)
{
    header_findings end;
    std::string line;
    // 64 bits: one row at least is read for each count, so the count stays
    // far below any limit.
    for (std::int64_t row = 1; row <= headrows; ++row) {
        if (row == 2) {
            rewrite_second_row(in, out, column_count, end);
        } else if (row == 1 ? !in.copy_line(out) : !copy_later_row(in, out, row, column_count, line, end)) {
            break;
        }
        end.rows_found = row;
    }
    return end;
}

} // namespace qorvalen
