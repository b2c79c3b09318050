// What converting data rows is asked to do and what it finds.
// rows/: the conversion of data rows, below the data pass and the parallel wing.
#pragma once

#include "input/text_input.hpp"
#include "platform/platform.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace qorvalen {

// Rows of one irregular kind: how many, and the first of them.
struct irregular_rows {
    std::int64_t count = 0;
    std::int64_t first_line = 0;
    // The fields of the first that tell its kind: the values on its own
    // line for a row that ran on, the fields left over for a line with more
    // fields than columns, the values of a header row that reads as data.
    std::int64_t first_fields = 0;

    // Counts one more, keeping it when it is the first.
    void note(std::int64_t line, std::int64_t fields) noexcept
    {
        if (count++ == 0) {
            first_line = line;
            first_fields = fields;
        }
    }
    // Adds those of a later part of the input, whose line 1 is the line
    // part_start_line of the whole.
    void append(const irregular_rows& later, std::int64_t part_start_line) noexcept
    {
        if (later.count > 0 && count == 0) {
            first_line = later.first_line + part_start_line - 1;
            first_fields = later.first_fields;
        }
        count += later.count;
    }
};

// The decimals the output writes of a reciprocal in a data row.
constexpr int reciprocal_decimals = 5;

// Where and why the conversion of the data rows stopped before the input's
// end.
struct data_stop {
    enum class reason {
        unreadable_value,      // at a field that is no number: at.text
        input_ends_inside_row, // at.line is the row's line
    };
    reason why = reason::unreadable_value;
    read_stop at;
    // The whole field, when at.text is the rest of one whose start the
    // reads before took as a number, as "x10" is of "0x10".
    std::string field_in_parts;
};

// A field that the reads took in parts, as "2003-07-01" (2003, -07 and
// -01) or "2.5mm" (2.5 and "mm"): a read stopped inside it.
struct field_in_parts {
    std::string text;           // the field as written, one character more than a warning quotes
    std::int32_t date_reads = 0;  // the date fields still to read when its reads began
    std::int32_t value_reads = 0; // and the values
    char separator = 0;           // the "," or ";" right after it, if one is
    std::string word_after;       // else the word after it on its line, if any
};

// What converting the data rows, or a stretch of them, found; lines are
// counted from the stretch's first.
struct data_findings {
    std::int64_t rows = 0; // rows written
    // Rows whose fields ran on past the line they began on, so that the line
    // read ending them dropped part of a later line.
    irregular_rows ran_on;
    // Lines that held fields past the last column.
    irregular_rows left_over;
    // Values followed at once by a comma and digits, as "1,5": a decimal
    // comma, read as the number before it. The first as written.
    irregular_rows decimal_commas;
    std::string first_decimal_comma;
    // Fields a read stopped inside of, at a character that is neither white
    // space nor a "," or ";" after the number; the first of them.
    irregular_rows fields_in_parts;
    field_in_parts first_field_in_parts;
    std::int64_t first_row_line = 0; // where the first data row began
    std::optional<data_stop> stop;
    // The line the input ended on, when the rows were read up to its end,
    // and whether a byte 26 ended it there, as far as their reader saw.
    std::int64_t end_line = 0;
    bool ended_at_end_of_file_byte = false;
    std::optional<platform::failure> read_failure; // why reading the input failed, when it did

    // Adds what a later stretch found, whose line 1 is the line
    // part_start_line of this one's count. The only place that rebases
    // lines, and the one that merges every field: a field it does not name
    // does not compile.
    void append(const data_findings& later, std::int64_t part_start_line);
};

// What the data pass is asked to do.
struct data_columns {
    std::int32_t count = 0;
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

} // namespace qorvalen
