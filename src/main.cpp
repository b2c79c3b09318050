// qorvalen: turns a runoff table (mm per time step) into the inverse runoff
// table (time steps per mm). This file is the entry point and the front end:
// it reads the command line, owns the run's buffers and files, drives the
// phases in order and gives every console message and exit status.

#include "help.hpp"
#include "tables/tables.hpp"
#include "numbers/leading_integer.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

using namespace qorvalen;

// Exit statuses.
constexpr int status_usage = 1;
constexpr int status_input = 2;
constexpr int status_output = 3;
constexpr int status_incomplete = 4;
constexpr int status_write = 5;

constexpr std::int32_t default_headrows = 5;
// More columns than any table holds: a larger count is a mistake on the
// command line, refused before any file is touched.
constexpr std::int32_t max_column_count = 1'000'000;

// Everything the run holds, created at its start and released at its end.
struct run_state {
    std::int32_t headrows = default_headrows;
    std::int32_t column_count = 0;
    std::string input_path;
    std::string output_path;
    text_input input;
    text_output output;
};

void print_text(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// The input path that names standard input.
constexpr const char* standard_input_path = "-";

// Returns how the input is named in messages.
std::string input_name(const std::string& path)
{
    return path == standard_input_path ? "(standard input)" : path;
}

// Returns text with its control characters written as \xHH, so that a
// warning shows every byte it names.
std::string printable(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// Tells whether a stream is a terminal, where progress is worth seeing live.
bool is_terminal(std::FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}

// Tells whether both paths name one existing file, through any links.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// Opens the input, then creates the output. Returns 0 or the failure status.
int open_files(run_state& run)
{
    const bool from_standard_input = run.input_path == standard_input_path;
    if (from_standard_input) {
        run.input.open_standard_input();
    } else if (!run.input.open(run.input_path)) {
        std::printf("error opening file%s\n", run.input_path.c_str());
        return status_input;
    }
    // Opening the output empties it; when it is the input, that would lose it.
    // Standard input is checked through the name the system gives it.
    if (same_file(from_standard_input ? "/dev/stdin" : run.input_path, run.output_path)) {
        std::printf("error: output file %s is the input file; nothing was written\n", run.output_path.c_str());
        return status_output;
    }
    if (!run.output.open(run.output_path)) {
        std::printf("error opeinng file %s\n", run.output_path.c_str());
        return status_output;
    }
    return 0;
}

// Closes both files and says how the run ended. Returns the exit status.
int finish(run_state& run, const data_end& end)
{
    const bool read_ok = run.input.close();
    const bool write_ok = run.output.close();
    if (!read_ok) {
        std::printf("error reading input file\n");
        return status_input;
    }
    if (!write_ok) {
        std::printf("error writing file %s\n", run.output_path.c_str());
        return status_write;
    }
    std::printf("ready..\n");
    if (end.clean)
        return 0;
    // The output holds what was converted up to here; say where it stopped.
    std::fflush(stdout);
    if (end.stop.text.empty())
        std::fprintf(stderr, "qorvalen: warning: %s:%lld: the input ends inside this row; the conversion stopped there\n",
                     input_name(run.input_path).c_str(), static_cast<long long>(end.stop.line));
    else
        std::fprintf(stderr, "qorvalen: warning: %s:%lld: cannot read \"%s\" as a number; the conversion stopped there\n",
                     input_name(run.input_path).c_str(), static_cast<long long>(end.stop.line),
                     printable(end.stop.text).c_str());
    return status_incomplete;
}

} // namespace

// Runs the tool on a command line and returns its exit status. The fuzz
// target calls it directly, so it returns instead of exiting.
int qorvalen_main(int argc, char** argv)
{
    const int argument_count = argc - 1;
    if (argument_count == 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        print_help(stdout);
        return 0;
    }
    if (argument_count == 1 && std::strcmp(argv[1], "--version") == 0) {
        print_version(stdout);
        return 0;
    }
    std::printf("inverting specific runoffs from mm/timesteo into timesteps/mm \n");
    if (argument_count < 2) {
        std::fputs(usage_text, stdout);
        return status_usage;
    }

    run_state run;
    if (argument_count >= 3)
        run.headrows = leading_integer(argv[3]);
    if (run.headrows == 0)
        std::printf("%d header rows..\n\n", run.headrows);
    // The column count comes from the command line only with exactly four
    // arguments; otherwise it is counted in the second header row.
    const bool columns_given = argument_count == 4;
    if (columns_given) {
        run.column_count = leading_integer(argv[4]);
        if (run.column_count > max_column_count) {
            std::printf("error: %d data columns are more than the %d this tool takes\n", run.column_count,
                        max_column_count);
            return status_usage;
        }
    }

    run.input_path = argv[1];
    run.output_path = argv[2];
    if (const int status = open_files(run); status != 0)
        return status;
    const opening_lines lines = read_opening_lines(run.input);
    if (!holds_columns(lines)) {
        std::printf("error reading input file\n");
        return status_input;
    }
    // The report shows the word that ended the count, or with a given count
    // the whole scan text, line end and all.
    std::string_view report_text = scan_text(lines);
    column_scan scan;
    if (!columns_given) {
        scan = count_columns(scan_text(lines));
        run.column_count = scan.count;
        report_text = scan.word;
    }
    std::printf("%d columns ", run.column_count);
    print_text(report_text);
    std::printf("\n");

    run.input.restart();
    copy_header_rows(run.input, run.output, run.headrows, run.column_count);
    const data_end end =
        convert_data_rows(run.input, run.output, run.column_count, progress_console{stdout, is_terminal(stdout)});
    return finish(run, end);
}

#ifndef QORVALEN_NO_MAIN
int main(int argc, char** argv)
{
    return qorvalen_main(argc, argv);
}
#endif
