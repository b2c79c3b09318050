// What a run holds from its start to its end, and how messages name it.
// What the command line asks, its files, its settings, what the input told
// on the way, and the names and failures that messages give its files.
#pragma once

#include "front_end/outcome.hpp"
#include "front_end/settings.hpp"
#include "input/compressed_formats.hpp"
#include "input/input_file.hpp"
#include "input/text_input.hpp"
#include "output/compressed_output.hpp"
#include "output/output_file.hpp"
#include "output/text_output.hpp"
#include "tables/tables.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qorvalen {

// The header row count when the command line gives none.
constexpr std::int32_t default_headrows = 5;

// Everything the run holds, created at its start and released at its end.
struct run_state {
    std::int32_t headrows = default_headrows;
    std::int32_t column_count = 0;
    bool columns_given = false;
    std::string input_path;
    std::string output_path;
    input_file file;
    text_input input; // reads file
    output_file destination; // where the output is written until it takes its name
    text_output output;
    std::FILE* console = stdout; // where the console text goes
    std::optional<output_compression> compressed; // how the output is compressed, when its name asks for it
    bool console_is_terminal = false;
    bool standard_output_closed = false; // by the caller, the null device then in its place
    run_settings settings;
    column_scan scan; // how the columns were counted, when they were
    std::string second_row;    // the input's second line, for the warnings
    std::string decompressing; // the command that decompresses the input, when it is read so
    const compressed_format* decompressed_from = nullptr; // the input's format, when it is read so
    std::string piped_command; // the command line, reading standard input, for the hints
};

// Returns the bytes of one read of the input, as the settings give them.
std::size_t read_block_bytes(const run_state& run) noexcept;

// Returns text as the console shows it: on a terminal with its control
// bytes but tabs and line ends as \xHH, so that a table or a file name
// cannot send the terminal commands; into a file or a pipe as it is.
std::string console_text(const run_state& run, std::string_view text);

// Returns how the input is named in messages.
std::string input_name(const run_state& run);

// Returns how the output is named in messages.
std::string output_name(const run_state& run);

// A failure of the input, with the line standard output shows for it.
run_failure input_failure(const run_state& run, std::string console_line, std::string reason);

// A failure to open the output, with the table format's line for it.
run_failure output_open_failure(const run_state& run, platform::failure cause);

// Why reading the input failed, when it did: it changed while it was read
// (whatever the reads made of it then), or a read failed.
std::optional<platform::failure> input_read_failure(const run_state& run);

} // namespace qorvalen
