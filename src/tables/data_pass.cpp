#include "tables/date_fields.hpp"
#include "tables/tables.hpp"

namespace qorvalen {

namespace {

// Where the conversion stopped: the failed read's place, or, when the input
// ended inside the row, the row's own line.
data_end stopped_at(const text_input& in, std::int64_t row_line)
{
    data_end end{false, in.last_stop()};
    if (end.stop.text.empty())
        end.stop.line = row_line;
    return end;
}

// Prints a line headed with the month at hour 1 of day 1, and a dot at hour 1
// of every day.
void print_progress(const date_fields& date, std::FILE* console)
{
    if (date.DD == 1 && date.HH == 1)
        std::fprintf(console, "\nmonth %d/%d ", date.MM, date.YY);
    if (date.HH == 1)
        std::fputc('.', console);
}

} // namespace

data_end convert_data_rows(text_input& in, text_output& out, std::int32_t column_count, std::FILE* console)
{
    data_end end;
    bool data_ended = false;
    while (!data_ended && !out.failed()) {
        in.skip_white_space();
        if (in.at_end())
            break; // nothing but white space left: the clean end
        const std::int64_t row_line = in.line_number();
        date_fields date;
        if (!read_date_fields(in, date)) {
            end = stopped_at(in, row_line);
            break;
        }
        print_progress(date, console);

        out.write_integer(date.YY);
        out.write_char('\t');
        out.write_integer(date.MM);
        out.write_char('\t');
        out.write_integer(date.DD);
        out.write_char('\t');
        out.write_integer(date.HH);
        // A value that cannot be read ends the data after this row; the
        // columns after it are still tried and written when they can be read.
        for (std::int32_t column = 1; column <= column_count; ++column) {
            double value = 0.0;
            if (in.read_real(value)) {
                if (value > 0.0) {
                    out.write_char('\t');
                    out.write_fixed(1.0 / value, 5);
                } else {
                    out.write_text("\t0");
                }
            } else if (!data_ended) {
                data_ended = true;
                end = stopped_at(in, row_line);
            }
        }
        out.write_line_end();
        in.skip_line();
    }
    return end;
}

} // namespace qorvalen
