#include "numbers/fixed_format.hpp"
#include "tables/date_fields.hpp"
#include "tables/field_cache.hpp"
#include "tables/plain_fields.hpp"
#include "tables/tables.hpp"

#include <chrono>
#include <cstring>
#include <optional>

namespace qorvalen {

namespace {

// Room for what write_converted_value writes.
constexpr std::size_t converted_room = 1 + fixed_format_size(5);

// Writes what a value read becomes, straight into the output: a tab, then
// its reciprocal with 5 decimals when it is above 0 and 0 otherwise.
// Returns the text after the tab, for the cache.
std::string_view write_converted_value(double value, text_output& out)
{
    char* const text = out.room(converted_room);
    text[0] = '\t';
    char* end = text + 2;
    if (value > 0.0)
        end = format_fixed(1.0 / value, 5, text + 1, text + converted_room);
    else
        text[1] = '0';
    out.wrote(end);
    return {text + 1, static_cast<std::size_t>(end - text - 1)};
}

// Where the conversion stopped: the failed read's place, or, when the input
// ended inside the row, the row's own line.
read_stop stopped_at(const text_input& in, std::int64_t row_line)
{
    read_stop stop = in.last_stop();
    if (stop.text.empty())
        stop.line = row_line;
    return stop;
}

// Reads one value and writes what it becomes. Returns false, writing
// nothing, when it cannot be read.
bool convert_value(text_input& in, text_output& out, field_cache& cache)
{
    // A short field lies whole in the buffer with the byte that ends it, so
    // reading it needs no refill and field.end still points into the same
    // buffer afterwards: the read took exactly the field when it stops there.
    const short_field field = short_field_at(in.next_chars(), in.chars_end());
    double value = 0.0;
    if (!in.read_real(value))
        return false;
    const std::string_view text = write_converted_value(value, out);
    if (field.bytes != 0 && in.next_chars() == field.end)
        cache.store(field.bytes, text.data(), text.size());
    return true;
}

void write_date_fields(text_output& out, const date_fields& date)
{
    out.write_integer(date.YY);
    out.write_char('\t');
    out.write_integer(date.MM);
    out.write_char('\t');
    out.write_integer(date.DD);
    out.write_char('\t');
    out.write_integer(date.HH);
}

// Prints a line headed with the month at hour 1 of day 1, and a dot at hour 1
// of every day, counting the bytes. Live marks are flushed when the last
// flush is long enough ago.
void print_progress(const date_fields& date, const progress_console& console,
                    std::chrono::steady_clock::time_point& last_flush, std::size_t& printed)
{
    if (date.HH != 1)
        return;
    char marks[48];
    int length = 0;
    if (date.DD == 1)
        length = std::snprintf(marks, sizeof marks, "\nmonth %d/%d ", date.MM, date.YY);
    marks[length++] = '.';
    printed += static_cast<std::size_t>(length);
    if (console.kept != nullptr) {
        console.kept->append(marks, static_cast<std::size_t>(length));
        return;
    }
    std::fwrite(marks, 1, static_cast<std::size_t>(length), console.stream);
    flush_live_marks(console, last_flush);
}

// Converts the row that begins at the next character, which is no white
// space: its date fields, then its columns.count values, then drops the rest
// of the line it ends on, noting in end a row that ran on past its line and
// fields left over on it. A value that cannot be read ends the data after
// this row, but the columns after it are still tried and written when they
// can be read. Returns where the first failed read stopped, or nothing when
// every field was read.
std::optional<read_stop> convert_row(text_input& in, text_output& out, field_cache& cache,
                                     const data_columns& columns, const progress_console& console,
                                     std::chrono::steady_clock::time_point& last_flush, data_end& end)
{
    const std::int64_t row_line = in.line_number();
    date_fields date;
    if (!read_date_fields(in, date))
        return stopped_at(in, row_line); // nothing is written for this row
    print_progress(date, console, last_flush, end.marks_bytes);
    write_date_fields(out, date);
    ++end.rows;

    std::optional<read_stop> first_failure;
    bool on_its_line = in.line_number() == row_line;
    std::int64_t values_on_its_line = 0;
    std::int32_t column = 0;
    while (column < columns.count) {
        // Known and plain fields never pass a line end. Where the cache knew
        // the fields before, the field it stopped at is most likely alone,
        // with known ones after it: it is read the general way.
        const std::int32_t known = write_known_fields(in, out, cache, columns.count - column);
        column += known;
        values_on_its_line += on_its_line ? known : 0;
        if (column == columns.count)
            break;
        if (known == 0) {
            const std::int32_t plain = convert_plain_fields(in, out, cache, columns.count - column);
            column += plain;
            values_on_its_line += on_its_line ? plain : 0;
            if (plain > 0)
                continue;
        }
        const bool read = convert_value(in, out, cache);
        if (!read && !first_failure)
            first_failure = stopped_at(in, row_line);
        on_its_line = on_its_line && in.line_number() == row_line;
        values_on_its_line += read && on_its_line;
        ++column;
    }
    out.write_line_end();
    if (first_failure) {
        in.skip_line();
        return first_failure;
    }
    if (!on_its_line) {
        end.ran_on.note(row_line, values_on_its_line);
        in.skip_line();
    } else if (columns.count_left_over) {
        if (const std::int64_t left_over = in.skip_line_counting_fields(); left_over > 0)
            end.left_over.note(row_line, left_over);
    } else {
        in.skip_line();
    }
    return {};
}

} // namespace

void flush_live_marks(const progress_console& console, std::chrono::steady_clock::time_point& last_flush)
{
    constexpr std::chrono::milliseconds interval{100};
    if (!console.live)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_flush >= interval) {
        std::fflush(console.stream);
        last_flush = now;
    }
}

data_end convert_data_rows(text_input& in, text_output& out, const data_columns& columns,
                           const progress_console& console, field_cache& cache)
{
    std::chrono::steady_clock::time_point last_flush{};
    data_end end;
    while (!out.failed()) {
        in.skip_white_space();
        if (in.at_end())
            break; // nothing but white space left: the clean end
        if (console.kept != nullptr)
            end.last_row = {in.text_offset(), out.text().size(), end.marks_bytes, in.line_number(),
                            end.rows, end.ran_on, end.left_over, in.cuts()};
        if (std::optional<read_stop> stop = convert_row(in, out, cache, columns, console, last_flush, end)) {
            end.clean = false;
            end.stop = std::move(*stop);
            break;
        }
    }
    return end;
}

} // namespace qorvalen
