// The warnings about irregular tables that a run prints at its end.
// Also which of them keep its output from being the input converted row
// for row.
#pragma once

#include "tables/tables.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace qorvalen {

// What a run found about its table, for the warnings at its end.
struct run_findings {
    std::string input_name; // as messages name the input
    std::int32_t headrows = 0;
    std::int32_t column_count = 0;
    bool columns_counted = false; // counted in the second header row, not given
    column_scan scan;             // how they were counted
    std::string command;          // the run's command line up to its header row count, for hints
    std::string input_path;       // as given, "-" for standard input
    std::string decompressing;    // the command that decompresses it (by name or from the pipe), when it was
    std::string piped_command;    // the run's command line reading standard input, for hints
    std::string second_row;       // the input's second line, as the column count read it
    header_findings header;
    data_findings data;
    std::optional<passed_over_bytes> trailing_bytes; // the bytes after the last compressed stream that were not read
    std::optional<unread_tail> past_end; // what a byte 26 left unread, when it was more than white space
};

// Prints on standard error one line for the first place of each kind of
// irregular table found, then one total per kind.
void print_warnings(const run_findings& found);

// Tells whether the output is the input converted row for row: none of the
// irregular kinds found drops or changes part of the table.
bool converted_row_for_row(const run_findings& found);

} // namespace qorvalen
