// One data row's conversion, which can stop at a cut and go on, and the loop over rows.
#pragma once

#include "input/text_input.hpp"
#include "output/text_output.hpp"
#include "rows/date_fields.hpp"
#include "rows/field_cache.hpp"
#include "rows/findings.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace qorvalen {

// What the data pass's ways of going through the input share: one row's
// conversion, which can stop at a cut of the input and go on where the
// input goes on, and the loop over rows.

// A data row whose reads came to the cut of the input before it was whole.
// Its fields never straddle the cut, which lies after a line feed.
struct row_in_progress {
    std::int64_t line = 0; // where it began
    date_fields date;
    int dates_read = 0;
    std::int32_t column = 0; // the next value column
    bool on_its_line = true;
    std::int64_t values_on_its_line = 0;
    std::optional<data_stop> first_failure; // the first value that could not be read
    bool last_value_decimal_comma = false;  // the value read last was followed by ",5"
    // The read taken last stopped inside its field, whose whole text, as far
    // as a warning quotes it, is field_text.
    bool inside_field = false;
    std::string field_text;
    std::int64_t reads_inside_fields = 0; // reads that began inside a field

    // Counts its lines from part_start_line on, as data_findings::append does.
    void rebase(std::int64_t part_start_line) noexcept;
};

// Everything converting rows works with.
struct row_converter {
    text_input& in;
    text_output& out;
    const data_columns& columns;
    const progress_console& console;
    field_cache& cache;
    data_findings& found;
    std::chrono::steady_clock::time_point last_flush{};
};

// How converting rows came to an end.
enum class rows_end {
    row_done,    // the row in progress was finished
    input_ended, // nothing but white space was left
    stopped,     // the data ends here: found.stop says why, or a write failed
    at_cut,      // the input came to its cut; a row cut there is in progress
    full,        // the output in memory reached its limit before a row
};

// Goes on with the row in progress until it is whole, the conversion stops
// or the input comes to its cut, when the row stays in progress.
rows_end finish_row(row_converter& converter, std::optional<row_in_progress>& row);

// Converts rows, the row in progress first, until the input ends, the
// conversion stops or the input comes to its cut; or, before a row, once the
// output in memory holds more than max_output bytes.
rows_end convert_rows(row_converter& converter, std::optional<row_in_progress>& row,
                      std::size_t max_output = std::numeric_limits<std::size_t>::max());

// Flushes live marks when the last flush, at last_flush, is long enough
// ago: at most ten times a second while the rows come.
void flush_live_marks(const progress_console& console, std::chrono::steady_clock::time_point& last_flush);
// Flushes the live marks held back by that limit, before the thread that
// writes them waits: every mark shows while the input pauses.
void flush_held_marks(const progress_console& console);
// Lets in's reads do that before they wait for the input, for the thread
// that writes the marks.
void flush_marks_before_waiting(text_input& in, const progress_console& console);

} // namespace qorvalen
