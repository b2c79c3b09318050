// The entry point of qorvalen, which turns a runoff table (mm per time step)
// into the inverse runoff table (time steps per mm): it wires the front end
// (src/front_end/) to the phases and runs them in order.

#include "front_end/command_line.hpp"
#include "front_end/messages.hpp"
#include "front_end/open_files.hpp"
#include "front_end/outcome.hpp"
#include "front_end/refusals.hpp"
#include "front_end/report.hpp"
#include "front_end/run_state.hpp"
#include "front_end/settings.hpp"
#include "platform/platform.hpp"
#include "tables/tables.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qorvalen;

// How the data pass shares its work, as the settings ask.
worker_pool pool_of(const run_settings& settings)
{
    return {.threads = settings.threads, .chunk_bytes = settings.chunk_bytes};
}

// Runs the tool on a command line, the table converted when nothing fails,
// the console text on the run's console. Returns why it failed, when it
// did; what it found goes to found.
std::optional<run_failure> run_tool(run_state& run, int argc, char** argv, run_findings& found)
{
    run.console_is_terminal = platform::is_terminal(run.console);
    run.settings = read_settings();
    if (std::optional<run_failure> failed = read_command_line(run, argc, argv))
        return failed;
    if (std::optional<run_failure> failed = open_files(run))
        return failed;
    const opening_lines lines = read_opening_lines(run.input);
    if (!holds_columns(lines))
        return short_input_failure(run, lines);
    settle_column_count(run, lines);
    if (std::optional<platform::failure> cause = run.destination.begin())
        return output_open_failure(run, std::move(*cause));
    run.input.restart();
    const header_findings header = copy_header_rows(run.input, run.output, run.headrows, run.column_count);
    const data_columns columns{.count = run.column_count};
    const progress_console console{.stream = run.console, .live = run.console_is_terminal};
    const data_findings data =
        convert_data_rows(run.input, run.file, run.output, columns, console, pool_of(run.settings));
    return finish(run, header, data, found);
}

} // namespace

// Runs the tool on a command line and returns its exit status. The fuzz
// target calls it directly, so it returns instead of exiting.
int qorvalen_main(int argc, char** argv)
{
    const bool standard_output_closed = platform::open_closed_standard_descriptors();
    platform::prepare_console();
    if (answered_help_or_version(argc, argv))
        return 0;
    run_state run;
    run.standard_output_closed = standard_output_closed;
    run.console = console_of(argc, argv);
    // The banner as users know it, "timesteo" and the trailing blank kept on purpose.
    std::fputs("inverting specific runoffs from mm/timesteo into timesteps/mm \n", run.console);
    platform::remove_file_on_ending_signals(outcome_of(ended_at(run_step::interrupted), {}), run.console);

    run_findings found;
    const std::optional<run_failure> failed = run_tool(run, argc, argv, found);
    print_path_counts();
    const platform::run_ending ending = outcome_of(failed, found);
    platform::say_closing_words(ending, run.console);
    return ending.status;
}

#ifndef QORVALEN_NO_MAIN
int main(int argc, char** argv)
{
    std::vector<std::string> words = platform::command_line(argc, argv);
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    return qorvalen_main(static_cast<int>(words.size()), arguments.data());
}
#endif
