// tables/: the runoff table and its inverse. The phases of a run, in the
// order the front end calls them: the opening lines, the column count, the
// header pass and the data pass. None keeps state between calls.
#pragma once

#include "streams/text_input.hpp"
#include "streams/text_output.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qorvalen {

// Rows of one irregular kind: how many, and the first of them.
struct irregular_rows {
    std::int64_t count = 0;
    std::int64_t first_line = 0;
    // What the first held: the values on its own line for a row that ran
    // on, the fields left over for a line with more fields than columns.
    std::int64_t first_detail = 0;

    // Counts one more, keeping it when it is the first.
    void note(std::int64_t line, std::int64_t detail) noexcept
    {
        if (count++ == 0) {
            first_line = line;
            first_detail = detail;
        }
    }
    // Adds those of a later part of the input, whose line 1 is the line
    // part_start_line of the whole.
    void append(const irregular_rows& later, std::int64_t part_start_line) noexcept
    {
        if (later.count > 0 && count == 0) {
            first_line = later.first_line + part_start_line - 1;
            first_detail = later.first_detail;
        }
        count += later.count;
    }
};

// The decimals the output writes: of a reciprocal in a data row, and of a
// number of the second header row.
constexpr int reciprocal_decimals = 5;
constexpr int second_row_decimals = 3;

// 1. The opening lines.

// The characters at the front of the second line that the column count
// passes over: room for the "YY\tMM\tDD\tHH\t" of the date fields.
constexpr std::size_t date_heading_chars = 12;

// Which of the first two lines holds more than max_opening_line_chars.
enum class overlong_line { none, first, second };

// The first two lines of the input, read as the column count needs them.
struct opening_lines {
    int count = 0;      // how many were there: 0, 1 or 2
    std::string first;  // each as read, line end included
    std::string second;
    overlong_line too_long = overlong_line::none;
};

// The most characters of each of the first two lines, which the run holds
// whole: the column count, the report and the replay of a pipe need them.
constexpr std::size_t max_opening_line_chars = 64 * 1024 * 1024;

// Reads the first two lines, whole; one longer than max_opening_line_chars
// only to past that limit, and no more lines after it.
opening_lines read_opening_lines(text_input& in);

// Tells whether the second line is long enough to hold column fields:
// more than date_heading_chars characters, its line end counted.
inline bool holds_columns(const opening_lines& lines) noexcept
{
    return lines.count == 2 && lines.too_long == overlong_line::none && lines.second.size() > date_heading_chars;
}

// Returns the text the columns are counted in: the second line past its
// first date_heading_chars characters. Needs holds_columns(lines).
inline std::string_view scan_text(const opening_lines& lines) noexcept
{
    return std::string_view(lines.second).substr(date_heading_chars);
}

// 2. The column count.

struct column_scan {
    std::int32_t count = 0;
    // The word that ended the count, itself counted; empty when the fields
    // ran out. Its tab-separated field of the scan text, from 1; 0 for none.
    std::string word;
    std::int64_t field = 0;
};

// Counts the tab-separated fields of the scan text up to and including the
// first whose first word does not begin with a nonzero integer. Empty
// fields are passed over; a field of blanks lets the next word count twice.
column_scan count_columns(std::string_view scan_text);

// 3. The header pass.

// What the header pass found.
struct header_end {
    std::int64_t rows_found = 0; // header rows there were, at most those asked for
    // The second header row, when it was read as numbers: where it began,
    // whether its four date fields were numbers (else where they stopped),
    // and whether its reads ran on past its line.
    bool second_row_read = false;
    std::int64_t second_row_line = 0;
    bool date_fields_read = true;
    read_stop date_stop;
    irregular_rows ran_on;
    // The first header row after the second that reads as a data row: its
    // row number, and in the rows' record its line and values.
    std::int64_t data_like_row = 0;
    irregular_rows data_like;
};

// Copies the first headrows rows from in to out, rewriting the second as the
// "YY\tMM\tDD\tHH" heading followed by the column_count numbers read from it
// with 3 decimals (a number that cannot be read is 0.000). Stops early at
// the end of the input.
header_end copy_header_rows(text_input& in, text_output& out, std::int32_t headrows, std::int32_t column_count);

// 4. The data pass.

// Where and why the conversion of the data rows stopped before the input's
// end.
struct data_stop {
    enum class reason {
        unreadable_value,      // at a field that is no number: at.text
        input_ends_inside_row, // at.line is the row's line
    };
    reason why = reason::unreadable_value;
    read_stop at;
};

// What converting the data rows, or a stretch of them, found; lines are
// counted from the stretch's first.
struct findings {
    std::int64_t rows = 0; // rows written
    // Rows whose fields ran on past the line they began on, so that the line
    // read ending them dropped part of a later line.
    irregular_rows ran_on;
    // Lines that held fields past the last column, when they were counted.
    irregular_rows left_over;
    // Values followed at once by a comma and digits, as "1,5": a decimal
    // comma, read as the number before it. The first as written.
    irregular_rows decimal_commas;
    std::string first_decimal_comma;
    std::int64_t first_row_line = 0; // where the first data row began
    std::optional<data_stop> stop;
    // The line the input ended on, when the rows were read up to its end,
    // and whether a byte 26 ended it there, as far as their reader saw.
    std::int64_t end_line = 0;
    bool ended_at_end_of_file_byte = false;
    int read_error = 0; // the system's error number when reading the input failed

    // Adds what a later stretch found, whose line 1 is the line
    // part_start_line of this one's count. The only place that rebases
    // lines, and the one that merges every field: a field it does not name
    // does not compile.
    void append(const findings& later, std::int64_t part_start_line);
};

// What the data pass is asked to do.
struct data_columns {
    std::int32_t count = 0;
    // Count the fields left over at the end of each row's line.
    bool count_left_over = false;
};

// Where the data rows' progress marks go.
struct progress_console {
    std::FILE* stream = stdout;
    // Flush the marks now and then, so that they show as the rows are
    // converted (on a terminal); otherwise the stream buffers them.
    bool live = false;
    // When set, the marks are kept here instead.
    std::string* kept = nullptr;
};

// How the data pass shares its work.
struct worker_pool {
    int threads = 1;                      // converting threads, besides the one joining their work
    std::size_t chunk_bytes = 512 * 1024; // the bytes of the input whose lines make a chunk
    bool chunk_bytes_set = false;         // shares tables of any size (a setting for tests)
};

// Converts data rows from in to out until the input ends, a value cannot be
// read or a write fails: the four date fields, then for each of the
// columns.count values its reciprocal with 5 decimals when it is above 0,
// and 0 otherwise. Prints a month line and a dot per day on console as it
// goes. A large regular file, a pipe or a decompressed file is cut into
// chunks of lines that pool.threads threads convert at once, with the
// output, marks and findings of one conversion front to back.
findings convert_data_rows(text_input& in, text_output& out, const data_columns& columns,
                           const progress_console& console, const worker_pool& pool);

} // namespace qorvalen
