#include "front_end/command_line.hpp"

#include "front_end/console_text.hpp"
#include "front_end/fix_commands.hpp"
#include "front_end/help.hpp"
#include "front_end/messages.hpp"
#include "front_end/standard_streams.hpp"
#include "numbers/count_text.hpp"
#include "numbers/leading_integer.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qorvalen {

namespace {

// More columns than any table holds: a larger count is a mistake on the
// command line, refused before any file is touched.
constexpr std::int32_t max_column_count = 1'000'000;

// Warns when a count argument is not a plain whole number, as "5x", "5.5",
// " 6" or "99999999999" are: it is still read the way the table format
// reads it, as a leading integer.
void warn_unless_whole_number(int position, const char* what, std::string_view text, std::int32_t value)
{
    const count_text shape = count_text_of(text);
    const char* flaw = !shape.whole      ? "is not a whole number"
                       : !shape.in_range ? "is out of range"
                       : shape.blanks    ? "has blanks"
                                         : nullptr;
    if (flaw != nullptr)
        warn("argument " + std::to_string(position) + ", " + what + ", is \"" + shortened(text) + "\", which " + flaw +
             "; it was read as " + std::to_string(value));
}

// A command line that cannot be run: what standard output and standard
// error show for it.
run_failure command_line_failure(std::string console_line, std::string words)
{
    return {.step = run_step::command_line,
            .console_line = std::move(console_line),
            .cause = platform::failure{.step = "", .file = "", .words = std::move(words)}};
}

} // namespace

bool answered_help_or_version(int argc, char** argv)
{
    if (argc != 2)
        return false;
    const std::string_view argument = argv[1];
    if (argument == "--help" || argument == "-h")
        print_help(stdout);
    else if (argument == "--version")
        print_version(stdout);
    else
        return false;
    return true;
}

std::FILE* console_of(int argc, char** argv)
{
    return argc > 2 && names_standard_stream(argv[2]) ? stderr : stdout;
}

std::optional<run_failure> read_command_line(run_state& run, int argc, char** argv)
{
    const int argument_count = argc - 1;
    if (argument_count < 2) {
        const char* missing = argument_count == 0
                                  ? "the runoff table to read and the inverse runoff table to write are"
                                  : "the inverse runoff table to write is";
        return command_line_failure(usage_text, std::string(missing) + " missing; qorvalen --help says more");
    }
    if (argv[2][0] == '-' && !names_standard_stream(argv[2]))
        warn("the inverse runoff table to write, \"" + printable(argv[2]) +
             "\", begins with '-'; it is taken as the name of a file, as no options follow the input");
    if (argument_count >= 3) {
        run.headrows = leading_integer(argv[3]);
        warn_unless_whole_number(3, "the header row count", argv[3], run.headrows);
    }
    if (run.headrows == 0)
        std::fprintf(run.console, "%d header rows..\n\n", run.headrows);
    // The column count comes from the command line only with exactly four
    // arguments; otherwise it is counted in the second header row.
    run.columns_given = argument_count == 4;
    if (run.columns_given) {
        run.column_count = leading_integer(argv[4]);
        warn_unless_whole_number(4, "the number of data columns", argv[4], run.column_count);
        if (run.column_count > max_column_count) {
            const std::string count = std::to_string(run.column_count);
            const std::string most = std::to_string(max_column_count);
            return command_line_failure("error: " + count + " data columns are more than the " + most +
                                            " this tool takes\n",
                                        "argument 4 asks for " + count + " data columns; a table holds at most " +
                                            most);
        }
    }
    run.input_path = argv[1];
    run.output_path = argv[2];
    run.piped_command = piped_command(argc, argv);
    return std::nullopt;
}

} // namespace qorvalen
