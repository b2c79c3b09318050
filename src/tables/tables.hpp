// tables/: the runoff table and its inverse. The phases of a run, in the
// order the front end calls them: the opening lines, the column count, the
// header pass and the data pass. None keeps state between calls.
#pragma once

#include "input/input_file.hpp"
#include "input/text_input.hpp"
#include "output/text_output.hpp"
#include "parallel/parallel.hpp"
#include "rows/findings.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qorvalen {

// The decimals the output writes of a number of the second header row.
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
    // The first field of blanks alone that let the word after it count once
    // more: its field, from 1 (0 for none), and its text; and how many counts
    // such fields added.
    std::int64_t blank_field = 0;
    std::string blank_text;
    std::int32_t recounted = 0;
};

// Counts the tab-separated fields of the scan text up to and including the
// first whose first word does not begin with a nonzero integer. Empty
// fields are passed over; a field of blanks lets the next word count twice.
column_scan count_columns(std::string_view scan_text);

// 3. The header pass.

// What the header pass found.
struct header_findings {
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
header_findings copy_header_rows(text_input& in, text_output& out, std::int32_t headrows, std::int32_t column_count);

// 4. The data pass.

// Converts data rows from in to out until the input ends, a value cannot be
// read or a write fails: the four date fields, then for each of the
// columns.count values its reciprocal with 5 decimals when it is above 0,
// and 0 otherwise. Prints a month line and a dot per day on console as it
// goes. A large regular file, a pipe or a decompressed file is cut into
// chunks of lines that pool.threads threads convert at once, with the
// output, marks and findings of one conversion front to back.
data_findings convert_data_rows(text_input& in, const input_file& file, text_output& out, const data_columns& columns,
                                const progress_console& console, const worker_pool& pool);

} // namespace qorvalen
