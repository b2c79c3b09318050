#include "rows/data_rows.hpp"

#include "numbers/fixed_format.hpp"
#include "rows/date_fields.hpp"
#include "rows/field_cache.hpp"
#include "rows/path_counts.hpp"
#include "rows/plain_fields.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

namespace qorvalen {

namespace {

// Room for what write_converted_value writes.
constexpr std::size_t converted_room = 1 + fixed_format_size(reciprocal_decimals);

// Writes what a value read becomes, straight into the output: a tab, then
// its reciprocal with reciprocal_decimals when it is above 0 and 0 otherwise.
// Returns the text after the tab, for the cache.
std::string_view write_converted_value(double value, text_output& out)
{
    char* const text = out.room(converted_room);
    text[0] = '\t';
    char* end = text + 2;
    if (!(value > 0.0)) {
        text[1] = '0';
        count_path(value_path::written_as_zero);
    } else if (char* const fast_end = format_fixed_fast<reciprocal_decimals>(1.0 / value, text + 1)) {
        end = fast_end;
        count_path(value_path::printed_fast);
    } else {
        end = format_fixed_exactly(1.0 / value, reciprocal_decimals, text + 1, text + converted_room);
        count_path(value_path::printed_exactly);
    }
    out.wrote(end);
    return {text + 1, static_cast<std::size_t>(end - text - 1)};
}

// Where the conversion stopped: the failed read's place, or, when the input
// ended inside the row, the row's own line.
data_stop stopped_at(const text_input& in, std::int64_t row_line)
{
    data_stop stop{.why = data_stop::reason::unreadable_value, .at = in.last_stop(), .field_in_parts = {}};
    if (stop.at.text.empty()) {
        stop.why = data_stop::reason::input_ends_inside_row;
        stop.at.line = row_line;
    }
    return stop;
}

// Reads one value and writes what it becomes. Returns false, writing
// nothing, when it cannot be read.
bool convert_value(text_input& in, text_output& out, field_cache& cache)
{
    // A short field lies whole in the buffer with the byte that ends it, so
    // reading it needs no refill and field.end still points into the same
    // buffer afterwards: the read took exactly the field when it stops there.
    const text_window ahead = in.chars().ahead();
    const short_field field = short_field_at(ahead.next, ahead.end);
    double value = 0.0;
    if (!in.read_real(value))
        return false;
    count_path(value_path::general_read);
    const std::string_view text = write_converted_value(value, out);
    // Only a field the read took whole, up to the white space after it.
    if (field.bytes != 0 && in.chars().ahead().next == field.end && is_white_space(*field.end))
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
// of every day. Live marks are flushed when the last
// flush is long enough ago.
void print_progress(const date_fields& date, const progress_console& console,
                    std::chrono::steady_clock::time_point& last_flush)
{
    if (date.HH != 1)
        return;
    char marks[48];
    int length = 0;
    if (date.DD == 1)
        length = std::snprintf(marks, sizeof marks, "\nmonth %d/%d ", date.MM, date.YY);
    marks[length++] = '.';
    if (console.kept != nullptr) {
        console.kept->append(marks, static_cast<std::size_t>(length));
        return;
    }
    std::fwrite(marks, 1, static_cast<std::size_t>(length), console.stream);
    flush_live_marks(console, last_flush);
}

// Tells whether the number just read is followed at once by a comma and a
// digit, as "1,5" is: a decimal comma, which the reads take as the end of
// the number. Notes it in found, the first with its text.
bool note_decimal_comma(text_input& in, data_findings& found)
{
    const text_window after = in.chars().ahead();
    if (after.next == after.end || *after.next != ',')
        return false;
    // The first one's number is kept before the peek on, which may move the
    // buffer's characters.
    std::string text = found.decimal_commas.count == 0 ? in.last_number_text() : std::string();
    // The character after the comma decides; the rest of the field is
    // quoted as far as it has come, one character more than a warning
    // shows telling that it goes on.
    const std::string_view decider = in.chars().peek_chars(2);
    if (decider.size() < 2 || !is_digit(decider[1]))
        return false;
    if (found.decimal_commas.count == 0) {
        const std::string_view ahead = in.chars().peek_ready_chars(max_quoted_field + 1);
        for (std::size_t at = 0; at < ahead.size() && !is_white_space(ahead[at]); ++at)
            text += ahead[at];
        found.first_decimal_comma = std::move(text);
    }
    found.decimal_commas.note(in.line_number(), 0);
    return true;
}

// Tells whether the read just taken stopped inside its field: the next
// character is neither white space nor the end of the input (a byte 26
// ends it), nor a "," or ";" after the number, which stay separators.
bool stopped_inside_field(text_input& in)
{
    const int next = in.chars().peek();
    return next != text_buffer::end_of_input && !is_white_space(static_cast<char>(next)) && next != ',' &&
           next != ';';
}

// The field whose start the read just taken took, as far as a warning
// quotes it: the number, then the rest up to white space or a "," or ";",
// which part the fields of a CSV file, and that separator when one ends it;
// else the word after it on its line, as far as quoted.
field_in_parts field_from_last_number(text_input& in)
{
    field_in_parts field;
    field.text = in.last_number_text();
    const std::string_view rest = in.chars().peek_ready_chars(2 * (max_quoted_field + 1));
    std::size_t at = 0;
    for (; at < rest.size() && !is_white_space(rest[at]) && rest[at] != ',' && rest[at] != ';' &&
           field.text.size() <= max_quoted_field;
         ++at)
        field.text += rest[at];
    field.text.resize(std::min(field.text.size(), max_quoted_field + 1));
    if (at < rest.size() && (rest[at] == ',' || rest[at] == ';'))
        field.separator = rest[at];
    while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\t'))
        ++at;
    for (; at < rest.size() && !is_white_space(rest[at]) && field.word_after.size() <= max_quoted_field; ++at)
        field.word_after += rest[at];
    return field;
}

// Notes, after reads that took numbers one after the other, the first of
// them whether it began inside a field and the last whether it stopped
// inside its field. The first read that stops inside a field, one that did
// not begin inside it, notes the field, with the date fields and values the
// row still had to read when it began; the reads of its later parts go on
// inside it.
void note_field_in_parts(text_input& in, row_in_progress& row, data_findings& found, std::int32_t reads,
                         std::int32_t date_reads, std::int32_t value_reads)
{
    row.reads_inside_fields += row.inside_field;
    const bool last_began_inside = row.inside_field && reads == 1;
    row.inside_field = stopped_inside_field(in);
    if (!row.inside_field || last_began_inside)
        return;
    field_in_parts field = field_from_last_number(in);
    row.field_text = field.text;
    if (found.fields_in_parts.count == 0) {
        field.date_reads = date_reads;
        field.value_reads = value_reads;
        found.first_field_in_parts = std::move(field);
    }
    found.fields_in_parts.note(in.line_number(), 0);
}

// Notes where a read failed, and the field it failed in when the reads
// before it took that field's start.
data_stop failed_at(const text_input& in, const row_in_progress& row)
{
    data_stop stop = stopped_at(in, row.line);
    if (row.inside_field && stop.why == data_stop::reason::unreadable_value)
        stop.field_in_parts = row.field_text;
    return stop;
}

// Notes the line on which the rows came to the input's end.
void note_input_end(const text_input& in, data_findings& found) noexcept
{
    found.end_line = in.line_number();
    found.ended_at_end_of_file_byte = in.chars().ended_at_end_of_file_byte();
}

enum class row_step { done, at_cut, stopped };

// Goes on with a row's date fields, writing them once all four are read.
// Returns done when they are.
row_step continue_dates(row_converter& c, row_in_progress& row)
{
    text_input& in = c.in;
    for (; row.dates_read < 4; ++row.dates_read) {
        if (!read_date_field(in, row.date, row.dates_read)) {
            if (in.chars().at_cut())
                return row_step::at_cut;
            c.found.stop = failed_at(in, row); // nothing is written for this row
            return row_step::stopped;
        }
        note_field_in_parts(in, row, c.found, 1, 4 - row.dates_read, std::max(c.columns.count, 0));
        if (row.dates_read == 3) {
            print_progress(row.date, c.console, c.last_flush);
            write_date_fields(c.out, row.date);
            ++c.found.rows;
            row.on_its_line = in.line_number() == row.line;
        }
    }
    return row_step::done;
}

// Ends a row whose values are written: its line end, then the rest of the
// line it ends on is dropped, noting a row that ran on past its line and
// fields left over on it.
row_step end_row(row_converter& c, row_in_progress& row)
{
    text_input& in = c.in;
    c.out.write_line_end();
    if (row.first_failure) {
        in.skip_line();
        c.found.stop = row.first_failure;
        return row_step::stopped;
    }
    if (!row.on_its_line) {
        c.found.ran_on.note(row.line, row.values_on_its_line);
        in.skip_line();
    } else {
        // The digits after a decimal comma, and the rest of a field read in
        // part, are not a field of their own; each read of a later part of
        // a field took the place of a field.
        const bool in_field = row.last_value_decimal_comma || row.inside_field;
        const std::int64_t left_over = in.skip_line_counting_fields() - (in_field ? 1 : 0) - row.reads_inside_fields;
        if (left_over > 0)
            c.found.left_over.note(row.line, left_over);
    }
    return row_step::done;
}

// Goes on with a row: its date fields, then its columns.count values, then
// drops the rest of the line it ends on (end_row). A value that cannot be
// read ends the data after this row, but the columns after it are still
// tried and written when they can be read. A read that meets the cut of the
// input leaves the row where it stands, to go on once the input does.
row_step continue_row(row_converter& c, row_in_progress& row)
{
    if (const row_step dates = continue_dates(c, row); dates != row_step::done)
        return dates;
    text_input& in = c.in;
    const std::int32_t count = c.columns.count;
    while (row.column < count) {
        // The fast ways never pass a line end: short fields, then a run of
        // longer ones; a field neither takes is read the general way.
        // Of a run they take, only the last field can end inside itself.
        const std::int32_t fast = convert_fast_fields(in, c.out, c.cache, count - row.column);
        row.column += fast;
        row.values_on_its_line += row.on_its_line ? fast : 0;
        if (fast > 0)
            note_field_in_parts(in, row, c.found, fast, 0, count - row.column + 1);
        if (row.column == count)
            break;
        const std::int32_t plain = convert_plain_fields(in, c.out, c.cache, count - row.column);
        row.column += plain;
        row.values_on_its_line += row.on_its_line ? plain : 0;
        if (plain > 0) {
            note_field_in_parts(in, row, c.found, plain, 0, count - row.column + 1);
            row.last_value_decimal_comma = note_decimal_comma(in, c.found);
            continue;
        }
        const std::int32_t value_reads = count - row.column;
        const bool read = convert_value(in, c.out, c.cache);
        // The line ends passed on the way to the value count also when the
        // row waits at a cut for the rest of the input.
        row.on_its_line = row.on_its_line && in.line_number() == row.line;
        if (!read && in.chars().at_cut())
            return row_step::at_cut;
        if (read)
            note_field_in_parts(in, row, c.found, 1, 0, value_reads);
        row.last_value_decimal_comma = read && note_decimal_comma(in, c.found);
        if (!read && !row.first_failure)
            row.first_failure = failed_at(in, row);
        row.values_on_its_line += read && row.on_its_line;
        ++row.column;
    }
    return end_row(c, row);
}

} // namespace

void row_in_progress::rebase(std::int64_t part_start_line) noexcept
{
    line += part_start_line - 1;
    if (first_failure)
        first_failure->at.line += part_start_line - 1;
}

void data_findings::append(const data_findings& later, std::int64_t part_start_line)
{
    // Every field is named here, so that one added to data_findings and not
    // merged below does not compile.
    const auto& [later_rows, later_ran_on, later_left_over, later_decimal_commas, later_first_decimal_comma,
                 later_fields_in_parts, later_first_field_in_parts, later_first_row_line, later_stop, later_end_line,
                 later_ended_at_end_of_file_byte, later_read_failure] = later;
    rows += later_rows;
    ran_on.append(later_ran_on, part_start_line);
    left_over.append(later_left_over, part_start_line);
    if (decimal_commas.count == 0 && later_decimal_commas.count > 0)
        first_decimal_comma = later_first_decimal_comma;
    decimal_commas.append(later_decimal_commas, part_start_line);
    if (fields_in_parts.count == 0 && later_fields_in_parts.count > 0)
        first_field_in_parts = later_first_field_in_parts;
    fields_in_parts.append(later_fields_in_parts, part_start_line);
    if (first_row_line == 0 && later_first_row_line != 0)
        first_row_line = later_first_row_line + part_start_line - 1;
    if (later_stop && !stop) {
        stop = later_stop;
        stop->at.line += part_start_line - 1;
    }
    if (later_end_line != 0) {
        end_line = later_end_line + part_start_line - 1;
        ended_at_end_of_file_byte = later_ended_at_end_of_file_byte;
    }
    if (!read_failure)
        read_failure = later_read_failure;
}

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

void flush_held_marks(const progress_console& console)
{
    if (console.live)
        std::fflush(console.stream);
}

void flush_marks_before_waiting(text_input& in, const progress_console& console)
{
    if (console.live)
        in.chars().flush_before_waiting(console.stream);
}

rows_end finish_row(row_converter& converter, std::optional<row_in_progress>& row)
{
    switch (continue_row(converter, *row)) {
    case row_step::at_cut:
        return rows_end::at_cut;
    case row_step::stopped:
        if (converter.found.stop->why == data_stop::reason::input_ends_inside_row)
            note_input_end(converter.in, converter.found);
        row.reset();
        return rows_end::stopped;
    case row_step::done:
        break;
    }
    row.reset();
    return rows_end::row_done;
}

rows_end convert_rows(row_converter& converter, std::optional<row_in_progress>& row, std::size_t max_output)
{
    if (row) {
        if (const rows_end end = finish_row(converter, row); end != rows_end::row_done)
            return end;
    }
    text_input& in = converter.in;
    while (!converter.out.failed()) {
        if (converter.out.text().size() > max_output)
            return rows_end::full;
        in.skip_white_space();
        if (in.at_end()) { // nothing but white space left: the clean end
            if (in.chars().at_cut())
                return rows_end::at_cut;
            note_input_end(in, converter.found);
            return rows_end::input_ended;
        }
        row.emplace();
        row->line = in.line_number();
        if (converter.found.first_row_line == 0)
            converter.found.first_row_line = row->line;
        if (const rows_end end = finish_row(converter, row); end != rows_end::row_done)
            return end;
    }
    return rows_end::stopped;
}

} // namespace qorvalen
