// The commands that hints suggest to mend or convert an input, per shell.
// They are written for the shell of this system's users (shell_words.hpp):
// POSIX tools, or PowerShell pipelines run from cmd.
#pragma once

#include "output/formats/writer_parts.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace qorvalen {

// The fixes that hints offer for a table's text.
enum class text_fix {
    separators_to_tabs,        // the separator given turned into tabs
    decimal_commas_to_points,  // "0,5" into "0.5"
    marker_to_number,          // the marker given, as a field of a data row, into -9999
    second_row_by_tabs,        // the second header row parted by tabs, after a date heading of 00s
    end_of_file_bytes_dropped, // every byte 26 taken out
    iso_dates_split,           // an ISO date that begins a data row, as "2003-07-01T12:00", into its four date fields
    wide_text_to_utf8,         // the wide text of the encoding given written as UTF-8 bytes
};

// Returns a command that writes the table at path with the fix made, for a
// hint to pipe into this tool; for "-" one that takes the table from a
// pipe. Text is the separator, the marker or the encoding (as iconv names
// it); the data rows begin after the headrows header rows.
std::string text_fix_command(text_fix fix, std::string_view text, std::int32_t headrows, const std::string& path);

// The start of a command that hands the input's text to a fix ("... | "
// for standard input, and the command that decompresses a compressed input
// with " | " after it), and the path the fix reads: the input's, or "-" for
// what comes through the pipe.
struct text_source {
    std::string command;
    std::string path;
};
text_source text_for_fixing(const std::string& input_path, const std::string& decompressing);

// Returns the converter's words run on the input: on its path and the
// archive's member given, quoted, or on standard input piped in.
std::string converting_input(const std::string& input_path, std::string_view converter, std::string_view member = {});

// Returns this command line with standard input in place of the input,
// quoted: the end of a command that hands this tool the input another
// program wrote.
std::string piped_command(int argc, char** argv);

// Returns this tool's command on the input and the output with the header
// row count given, quoted: the start of a command that gives the count of
// data columns too.
std::string command_with_header_rows(const std::string& input_path, const std::string& output_path,
                                     std::int32_t headrows);

// Returns the command that makes a folder and the folders above it.
std::string folder_making_command(const std::string& folder);

// Returns the command that compresses the plain file into the writer's
// format, under the output's name.
std::string compressing_command(const writer_facts& writer, const std::string& output_path, const std::string& plain);

// The command that turns the carriage returns of classic Macintosh line
// ends into line feeds, as a hint names it.
const char* line_end_converter() noexcept;

} // namespace qorvalen
