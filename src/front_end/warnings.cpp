#include "front_end/warnings.hpp"

#include "front_end/console_text.hpp"
#include "front_end/fix_commands.hpp"
#include "front_end/messages.hpp"
#include "front_end/standard_streams.hpp"
#include "input/text_input.hpp"
#include "numbers/char_classes.hpp"
#include "rows/row_shape.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace qorvalen {

namespace {

// Prints one warning on the input: "NAME[:LINE]: TEXT".
void warn_at(const run_findings& found, std::int64_t line, const std::string& text)
{
    std::string where = printable(found.input_name);
    if (line > 0)
        where.append(":").append(std::to_string(line));
    warn(where.append(": ").append(text));
}

// The count with its noun, which takes an "s" unless the count is 1.
std::string counted(std::int64_t count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The text in double quotes with its tabs as \t, as a table's heading is
// written, and its other control bytes as \xHH.
std::string quoted_with_tabs(std::string_view text)
{
    std::string shown(1, '"');
    for (const char c : text)
        shown += c == '\t' ? std::string("\\t") : printable(std::string_view(&c, 1));
    return shown + '"';
}

// A fix to a table's text, with the separator or marker it is about.
struct fix_step {
    text_fix fix;
    std::string_view text;
};

// The command that makes the fixes to the input, one after the other, and
// converts the result with this run's arguments.
std::string fixing_command(const run_findings& found, std::initializer_list<fix_step> steps)
{
    text_source source = text_for_fixing(found.input_path, found.decompressing);
    for (const fix_step& step : steps) {
        source.command.append(text_fix_command(step.fix, step.text, found.headrows, source.path));
        source.command.append(" | ");
        source.path = std::string(standard_stream_path); // the later steps read the earlier ones' text
    }
    return printable(source.command.append(found.piped_command));
}

// Counts the fields, runs of characters other than white space, in text.
std::int64_t field_starts(std::string_view text)
{
    std::int64_t starts = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
        starts += !is_white_space(text[at]) && (at == 0 || is_white_space(text[at - 1]));
    return starts;
}

// The command that writes the second header row's date heading as 00s and
// parts its fields by tabs, after ": ". It writes the 00s over the row's
// first four fields and keeps the rest: a row of four or fewer, such as one
// parted by ';', would lose its catchments to it, and gets none.
std::string second_row_fix(const run_findings& found)
{
    if (field_starts(found.second_row) <= 4)
        return {};
    return ": " + fixing_command(found, {{text_fix::second_row_by_tabs, {}}});
}

// How the second header row's date heading is written so that the columns
// are counted past it and it reads as four numbers.
constexpr const char* date_heading_as_written = "00\\t00\\t00\\t00\\t";

// The text in double quotes, shortened.
std::string quoted(std::string_view text)
{
    std::string result(1, '"');
    result.append(shortened(text)).append(1, '"');
    return result;
}

// A field of blanks alone in the second header row, which made the column
// count take the word after it once more.
void warn_about_blank_column_field(const run_findings& found)
{
    const column_scan& scan = found.scan;
    if (!found.columns_counted || scan.blank_field == 0)
        return;
    const std::int32_t words = found.column_count - scan.recounted;
    warn_at(found, 2,
         "field " + std::to_string(scan.blank_field) + " of the second header row, " + quoted(scan.blank_text) +
             ", holds blanks alone, so the column count counted the word after it again: " +
             counted(found.column_count, "column") + ", where " + std::to_string(words) +
             (words == 1 ? " field holds a word" : " fields hold words") + "; give the number of data columns as the fourth argument (" + found.command + " " +
             std::to_string(words) + ") or take the blanks out of the second header row");
}

// The header rows: a second row that is no numbers, too few rows, no data.
void warn_about_header(const run_findings& found)
{
    const header_findings& header = found.header;
    if (header.second_row_read && !header.date_fields_read && found.column_count > 0)
        warn_at(found, header.second_row_line,
             "the second header row does not begin with four numbers (" + quoted(header.date_stop.text) +
                 " is no number), so its " + counted(found.column_count, "column value") +
                 (found.column_count == 1 ? " was" : " were") + " written as 0.000; begin it with " +
                 date_heading_as_written + ", then the catchments' numbers, separated by tabs" +
                 second_row_fix(found));
    if (header.rows_found < found.headrows) {
        warn_at(found, 0,
             "the input ends after " + std::to_string(header.rows_found) + " of the " +
                 counted(found.headrows, "header row") + "; no data row was converted");
        return;
    }
    if (found.data.rows == 0 && !found.data.stop)
        warn_at(found, 0, "there are no data rows after the " + counted(header.rows_found, "header row"));
}

// The first row that ran onto a later line, the second header row or a data row.
void warn_about_run_on_rows(const run_findings& found)
{
    const irregular_rows& header = found.header.ran_on;
    const irregular_rows& first = header.count > 0 ? header : found.data.ran_on;
    if (first.count == 0)
        return;
    // Some rows short of values most likely hold an empty field; every row
    // short of them, or a second header row short of them with the count
    // given, a column count larger than the rows hold.
    const bool every_row = header.count > 0 ? !found.columns_counted : found.data.ran_on.count == found.data.rows;
    const std::string hint = !every_row
                                 ? " (an empty field, such as two tabs in a row, does this: missing values must be "
                                   "numbers here, such as -9999, which is written as 0)"
                                 : " (every row does: the number of data columns, " + std::to_string(found.column_count) +
                                       ", may be more than the rows hold)";
    warn_at(found, first.first_line,
         std::string(header.count > 0 ? "the second header row" : "the row") + " holds only " +
             std::to_string(first.first_fields) + " of its " + counted(found.column_count, "value") +
             " on its line, so it runs onto the next line, the rest of which is dropped" + hint);
}

// Tells whether blanks rather than tabs part fields of text.
bool parted_by_blanks(std::string_view text)
{
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (text[at] != ' ' || is_white_space(text[at - 1]))
            continue;
        const std::size_t next = text.find_first_not_of(' ', at);
        if (next != std::string_view::npos && !is_white_space(text[next]))
            return true;
    }
    return false;
}

// How many of a row's values were converted, as the warning on values left
// over says it: "none were converted", "only the first 2 were converted".
std::string converted_part(std::int64_t count)
{
    if (count <= 0)
        return "none were converted";
    return "only the first " + std::to_string(count) + (count == 1 ? " was" : " were") + " converted";
}

// Values left out: what the row holds and what was converted; for a column
// count given as argument 4, that it asked so, and for one that stopped
// early in the second header row, where it stopped and what to do.
void warn_about_left_over_fields(const run_findings& found)
{
    const irregular_rows& left_over = found.data.left_over;
    if (left_over.count == 0)
        return;
    // A count below 0, given, converts no values, as 0 does.
    const std::int64_t converted = std::max(found.column_count, 0);
    const std::int64_t values = converted + left_over.first_fields;
    const std::string holds = "the row holds " + counted(values, "value") + ", of which " + converted_part(converted);
    if (!found.columns_counted) {
        warn_at(found, left_over.first_line, holds + ", as argument 4, the number of data columns, asks");
        return;
    }
    const column_scan& scan = found.scan;
    std::string where = scan.word.empty()
                            ? "the second header row holds only " +
                                  counted(found.column_count, "tab-separated column field") + " past its date heading"
                            : "the column count stopped at field " + std::to_string(scan.field) +
                                  " of the second header row, " + quoted(scan.word) +
                                  ", which does not begin with a nonzero number";
    std::string fix = "put the catchments' numbers in the second header row";
    const std::string_view heading = std::string_view(found.second_row).substr(0, date_heading_chars);
    const std::string_view columns = std::string_view(found.second_row).substr(heading.size());
    const bool heading_misplaced = field_starts(heading) != 4 || !is_white_space(heading.back());
    const bool blanks = parted_by_blanks(heading_misplaced ? found.second_row : columns);
    // Where the count ran out of tab-separated fields, the row's date
    // heading or its blanks are the likely cause; a word ends it otherwise.
    if (scan.word.empty() && (heading_misplaced || blanks)) {
        where += ": ";
        if (heading_misplaced)
            where += "the first " + std::to_string(date_heading_chars) + " characters, " + quoted_with_tabs(heading) +
                     ", were taken as the date heading" + (blanks ? ", and " : "");
        if (blanks)
            where += "the fields past it are counted by tabs, not blanks";
        fix = std::string("begin the row with ") + date_heading_as_written +
              " and part the catchments' numbers by tabs" + second_row_fix(found);
    }
    warn_at(found, left_over.first_line,
         holds + ": " + where +
             "; give the number of data columns as the fourth argument (" + found.command + " " + std::to_string(values) +
             ") or " + fix);
}

// Tells whether text holds the separator between two digits, as "1,5"
// holds a comma.
bool parted_by(std::string_view text, char separator)
{
    for (std::size_t at = 1; at + 1 < text.size(); ++at)
        if (text[at] == separator && is_digit(text[at - 1]) && is_digit(text[at + 1]))
            return true;
    return false;
}

// The hint a stop on a field gives: fields parted by other characters than
// white space, a missing-value marker, or a header row taken for data, with
// the command that fixes the table where there is one.
std::string stop_hint(const run_findings& found, const data_stop& stop)
{
    const std::string& text = stop.at.text;
    for (const char separator : {';', ','}) {
        if ((separator == ';' && text.find(';') != std::string::npos) || parted_by(text, separator)) {
            const std::string_view separator_text(&separator, 1);
            const std::string command =
                separator == ';' && parted_by(text, ',')
                    ? fixing_command(found, {{text_fix::separators_to_tabs, separator_text},
                                             {text_fix::decimal_commas_to_points, {}}})
                    : fixing_command(found, {{text_fix::separators_to_tabs, separator_text}});
            return std::string(" (fields here are separated by white space, tabs or blanks, not \"") + separator +
                   "\"; to separate them by tabs: " + command + ")";
        }
    }
    std::string lower;
    for (const char c : text)
        lower += lower_case(c);
    bool marker = false;
    for (const char* name : {"na", "n/a", "nan", "-", "--", "null", "none", "missing", "?"})
        marker = marker || lower == name;
    // A stop where the first data row should begin: a header row, most
    // likely, when it is the row's first field, or a word other than a
    // missing-value marker in that row.
    const bool word = !text.empty() && is_letter(text[0]);
    const bool in_first_row = stop.at.line == found.data.first_row_line;
    const bool first_field = in_first_row && found.data.rows == 0;
    // A count below 0 takes no header rows, as 0 does.
    const std::string header_hint =
        first_field || (word && !marker && in_first_row && found.data.rows <= 1)
            ? "if line " + std::to_string(stop.at.line) + " is a header row, the header row count, argument 3, is larger than " +
                  std::to_string(std::max(found.headrows, 0))
            : "";
    if (marker)
        return " (" +
               (header_hint.empty() ? "missing values must be numbers here, such as -9999, which is written as 0: " +
                                          fixing_command(found, {{text_fix::marker_to_number, text}})
                                    : header_hint + "; missing values must be numbers here, such as -9999, "
                                                    "which is written as 0") +
               ")";
    return header_hint.empty() ? "" : " (" + header_hint + ")";
}

void warn_about_stop(const run_findings& found)
{
    if (!found.data.stop)
        return;
    const data_stop& stop = *found.data.stop;
    if (stop.why == data_stop::reason::input_ends_inside_row)
        warn_at(found, stop.at.line, "the input ends inside this row; the conversion stopped there");
    else if (!stop.field_in_parts.empty()) // the field is known: no guess
        warn_at(found, stop.at.line,
             "cannot read " + quoted(stop.at.text) + ", the rest of the field " + quoted(stop.field_in_parts) +
                 ", as a number; the conversion stopped there");
    else
        warn_at(found, stop.at.line,
             "cannot read " + quoted(stop.at.text) + " as a number; the conversion stopped there" +
                 stop_hint(found, stop));
}

// Tells whether a field begins as an ISO date does, "2003-07-01", and then
// ends or goes on with a time after a "T".
bool is_iso_date(std::string_view field)
{
    std::size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        const std::size_t digits = at;
        while (at < field.size() && is_digit(field[at]))
            ++at;
        if (at == digits || (part < 2 && (at == field.size() || field[at++] != '-')))
            return false;
    }
    return at == field.size() || field[at] == 'T';
}

// The "," or ";" that parts the fields of a row that begins with a date
// read in parts: the one right after it, or after the time in the word
// after it, as pandas writes "2003-07-01 12:00:00,1.25"; 0 for none.
char separator_after_date(const field_in_parts& date)
{
    const std::string_view time = date.word_after;
    const std::size_t end = time.find_first_not_of("0123456789:.");
    if (date.separator != 0 || end == std::string_view::npos || time.find(':') >= end || !is_digit(time[0]))
        return date.separator;
    return time[end] == ',' || time[end] == ';' ? time[end] : 0;
}

// The texts listed as "a", "a and b" or "a, b and c".
std::string listed(const std::vector<std::string_view>& texts)
{
    std::string list;
    for (std::size_t at = 0; at < texts.size(); ++at)
        list.append(at == 0 ? "" : at + 1 == texts.size() ? " and " : ", ").append(shortened(texts[at]));
    return list;
}

// The first field that the reads took in parts: what they took it as, and
// how to mend it: for an ISO date the command that writes it as the four
// date fields.
void warn_about_fields_in_parts(const run_findings& found)
{
    const data_findings& data = found.data;
    if (data.fields_in_parts.count == 0)
        return;
    const field_in_parts& field = data.first_field_in_parts;
    const field_reads reads = reads_of_field(field.text, field.date_reads, field.value_reads);
    std::string text = quoted(field.text) + " was read in parts, as " + listed(reads.parts);
    if (!reads.rest.empty())
        text += ", the rest, " + quoted(reads.rest) +
                (reads.rest_unreadable ? ", being no number" : ", dropped with the rest of its line");
    text += ": a number ends at the first character that cannot go on with it; ";
    if (field.date_reads == 4 && is_iso_date(field.text)) {
        // Fields parted by a "," or ";" are parted by tabs first, for the
        // split to find the date as the line's first field.
        const char separator_char = separator_after_date(field);
        const std::string_view separator(&separator_char, 1);
        text += "the date fields are four numbers, year, month, day and hour, apart by white space; to write the "
                "dates so, with the hour of their time, or 1 for a date alone: " +
                (separator_char == 0
                     ? fixing_command(found, {{text_fix::iso_dates_split, {}}})
                     : fixing_command(found, {{text_fix::separators_to_tabs, separator},
                                              {text_fix::iso_dates_split, {}}}));
    } else
        text += "mend that field: a field of a data row holds one number, such as 2.5, 16 or -9999, apart from "
                "the next by white space";
    warn_at(found, data.fields_in_parts.first_line, text);
}

void warn_about_decimal_commas(const run_findings& found)
{
    const data_findings& data = found.data;
    if (data.decimal_commas.count == 0)
        return;
    // The number and what follows it are shortened each on its own, so that
    // the comma is still shown.
    const std::string_view text = data.first_decimal_comma;
    const std::string_view number = text.substr(0, text.find(','));
    const std::string read_as = shortened(number);
    std::string quote(1, '"');
    quote.append(read_as).append(shortened(text.substr(number.size()))).append(1, '"');
    warn_at(found, data.decimal_commas.first_line,
         quote + " was read as " + read_as + ": numbers here take a full stop as the decimal point; to write them so: " +
             fixing_command(found, {{text_fix::decimal_commas_to_points, {}}}));
}

void warn_about_data_like_header_row(const run_findings& found)
{
    const header_findings& header = found.header;
    if (header.data_like.count > 0)
        warn_at(found, header.data_like.first_line,
             "header row " + std::to_string(header.data_like_row) + " reads as a data row (4 date fields and " +
                 counted(header.data_like.first_fields, "value") + "); if it is one, the header row count (argument 3) is " +
                 std::to_string(header.data_like_row - 1));
}

// A byte 26 that ended the table where more than white space followed it:
// a table joined to another file, or a stray byte.
void warn_about_end_of_file_byte(const run_findings& found)
{
    if (!found.past_end)
        return;
    const std::int64_t bytes = found.past_end->bytes;
    warn_at(found, found.data.end_line,
         "a byte 26 (Ctrl-Z) ends the table here, as it ends a text file of old, and " +
             (bytes >= 0 ? "the " + counted(bytes, "byte") + " after it " + (bytes == 1 ? "was" : "were")
                         : std::string("what follows it was")) +
             " not read; to read the rest as well, take the byte out: " +
             fixing_command(found, {{text_fix::end_of_file_bytes_dropped, {}}}));
}

// The rows that ran onto a later line, the second header row among them.
std::int64_t rows_run_on(const run_findings& found) noexcept
{
    return found.header.ran_on.count + found.data.ran_on.count;
}

// The bytes after the last compressed stream that were passed over, in
// words.
std::string passed_over_words(const passed_over_bytes& passed)
{
    const bool one = passed.count == 1;
    return std::string(passed.to_the_end ? "" : "at least ") + std::to_string(passed.count) +
           (one ? " byte" : " bytes") + " after the last " + passed.after + (one ? " was" : " were") +
           " not read (" + passed.format + " ignores such bytes too, as trailing garbage)";
}

void print_total(const run_findings& found, const char* what, std::int64_t count)
{
    if (count > 0)
        warn_at(found, 0, std::string(what) + ": " + std::to_string(count));
}

} // namespace

void print_warnings(const run_findings& found)
{
    warn_about_blank_column_field(found);
    warn_about_header(found);
    warn_about_data_like_header_row(found);
    warn_about_fields_in_parts(found);
    warn_about_run_on_rows(found);
    warn_about_left_over_fields(found);
    warn_about_decimal_commas(found);
    warn_about_stop(found);
    if (found.trailing_bytes)
        warn_at(found, 0, passed_over_words(*found.trailing_bytes));
    warn_about_end_of_file_byte(found);
    print_total(found, "rows that ran onto a later line", rows_run_on(found));
    print_total(found, "lines with fields that were not converted", found.data.left_over.count);
    print_total(found, "values with a decimal comma", found.data.decimal_commas.count);
    print_total(found, "fields read in parts", found.data.fields_in_parts.count);
}

bool converted_row_for_row(const run_findings& found)
{
    // Not so: the input ended inside the header rows, a row ran on to a
    // later line, a value was not read as written (a decimal comma, a field
    // read in parts), the conversion stopped before the end, bytes after the
    // last compressed stream were not read, or a byte 26 ended the table
    // before more of it.
    return found.header.rows_found >= found.headrows && rows_run_on(found) == 0 &&
           found.data.decimal_commas.count == 0 && found.data.fields_in_parts.count == 0 && !found.data.stop &&
           !found.trailing_bytes && !found.past_end;
}

} // namespace qorvalen
