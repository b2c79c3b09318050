#pragma once

#include "textio/text_input.hpp"
#include "textio/text_output.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qorvalen {

// Returns the position, from 0, of the first place where pattern occurs in
// text, and 0 when it does not occur at all: a match at the start and no
// match give the same answer, which the column count relies on.
std::size_t find_position(std::string_view text, std::string_view pattern) noexcept;

// Removes the first count characters of text in place (all of them when it
// is shorter); the rest moves to the front.
void cut_front(std::string& text, std::size_t count) noexcept;

// Counts the data columns in the scan text: the second header row from its
// 13th character on, with a tab appended. Consumes text from the front and
// leaves in scratch the word that ended the count, or the empty text when the
// fields ran out. Returns 0 or more.
std::int32_t count_columns(std::string& text, std::string& scratch);

// Copies the first headrows rows from in to out, rewriting the second as the
// "YY\tMM\tDD\tHH" heading with the numbers read from it, which are stored in
// second_row_values[1..column_count] (a number that cannot be read leaves its
// zero). Stops early at the end of the input. line is the line buffer.
void copy_header_rows(text_input& in, text_output& out, std::string& line, std::int32_t headrows,
                      std::int32_t column_count, std::vector<double>& second_row_values);

// How the data rows ended.
struct data_end {
    // True when the input held nothing but white space where the next row
    // would have begun; false when a row was cut short or could not be read.
    bool clean = true;
    // Where the conversion stopped when it was not clean. The text is empty
    // when the end of the input cut a row short; the line is then the row's.
    read_stop stop;
};

// Where the data rows' progress marks go.
struct progress_console {
    std::FILE* stream = stdout;
    // Flush the marks now and then, so that they show as the rows are
    // converted (on a terminal); otherwise the stream buffers them.
    bool live = false;
};

// Converts data rows from in to out until the input ends, a value cannot be
// read or a write fails: the four date fields, then for each of the
// column_count values its reciprocal with 5 decimals when it is above 0, and
// 0 otherwise. Prints a month line and a dot per day on console as it goes.
data_end convert_data_rows(text_input& in, text_output& out, std::int32_t column_count,
                           const progress_console& console);

} // namespace qorvalen
