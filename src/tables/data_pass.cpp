#include "tables/date_fields.hpp"
#include "tables/field_cache.hpp"
#include "tables/tables.hpp"
#include "textio/fixed_format.hpp"

#include <chrono>
#include <cstring>

namespace qorvalen {

namespace {

// Room for what converted_value writes.
constexpr std::size_t converted_room = 1 + fixed_format_size(5);

// Writes what a value read becomes: a tab, then its reciprocal with 5
// decimals when it is above 0 and 0 otherwise. Returns the length.
std::size_t converted_value(double value, char* text) noexcept
{
    text[0] = '\t';
    if (!(value > 0.0)) {
        text[1] = '0';
        return 2;
    }
    return static_cast<std::size_t>(format_fixed(1.0 / value, 5, text + 1) - text);
}

// Where the conversion stopped: the failed read's place, or, when the input
// ended inside the row, the row's own line.
data_end stopped_at(const text_input& in, std::int64_t row_line)
{
    data_end end{false, in.last_stop()};
    if (end.stop.text.empty())
        end.stop.line = row_line;
    return end;
}

// Writes the next fields as long as the cache knows them, for at most count
// columns, and returns how many it wrote. Works on local cursors, so that
// one field need not wait for the last one's positions to be stored.
std::int32_t write_known_fields(text_input& in, text_output& out, const field_cache& cache, std::int32_t count)
{
    constexpr std::int32_t max_batch = 256;
    const std::int32_t batch = count < max_batch ? count : max_batch;
    const char* next = in.next_chars();
    const char* const end = in.chars_end();
    char* written = out.room(static_cast<std::size_t>(batch) * (1 + field_cache::max_text));
    std::int32_t done = 0;
    for (; done < batch; ++done) {
        const short_field field = short_field_at(next, end);
        const field_cache::entry* known = field.bytes != 0 ? cache.find(field.bytes) : nullptr;
        if (known == nullptr)
            break;
        *written = '\t';
        std::memcpy(written + 1, known->text, field_cache::max_text);
        written += 1 + known->length();
        next = field.end;
    }
    in.skip_to(next);
    out.wrote(written);
    return done;
}

// How often live progress marks are flushed at most.
constexpr std::chrono::milliseconds live_flush_interval{100};

// Prints a line headed with the month at hour 1 of day 1, and a dot at hour 1
// of every day. Live marks are flushed when the last flush is long enough ago.
void print_progress(const date_fields& date, const progress_console& console,
                    std::chrono::steady_clock::time_point& last_flush)
{
    if (date.HH != 1)
        return;
    if (date.DD == 1)
        std::fprintf(console.stream, "\nmonth %d/%d ", date.MM, date.YY);
    std::fputc('.', console.stream);
    if (console.live) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_flush >= live_flush_interval) {
            std::fflush(console.stream);
            last_flush = now;
        }
    }
}

} // namespace

data_end convert_data_rows(text_input& in, text_output& out, std::int32_t column_count,
                           const progress_console& console)
{
    data_end end;
    std::chrono::steady_clock::time_point last_flush{};
    bool data_ended = false;
    field_cache cache;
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
        print_progress(date, console, last_flush);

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
            column += write_known_fields(in, out, cache, column_count - column + 1);
            if (column > column_count)
                break;
            const short_field field = short_field_at(in.next_chars(), in.chars_end());
            double value = 0.0;
            if (!in.read_real(value)) {
                if (!data_ended) {
                    data_ended = true;
                    end = stopped_at(in, row_line);
                }
                continue;
            }
            char text[converted_room];
            const std::size_t length = converted_value(value, text);
            out.write_text(std::string_view(text, length));
            if (field.bytes != 0 && in.next_chars() == field.end)
                cache.store(field.bytes, text + 1, length - 1);
        }
        out.write_line_end();
        in.skip_line();
    }
    return end;
}

} // namespace qorvalen
