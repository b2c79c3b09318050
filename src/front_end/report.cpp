#include "front_end/report.hpp"

#include "front_end/fix_commands.hpp"
#include "front_end/standard_streams.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace qorvalen {

namespace {

// Reads the input to its end where the rows did not, and closes it. Returns
// why reading it failed, when it did; what the run found goes to found.
std::optional<platform::failure> close_input(run_state& run, const header_findings& header, const data_findings& data,
                                             run_findings& found)
{
    // A compressed input is read to its end, also where the conversion
    // stopped before it or a byte 26 ended the table, so that a damaged file
    // is always found out.
    run.input.read_to_end();
    // A byte 26 that ended the rows before more of the table: the readers of
    // the rows, or the one that read the whole input, met it.
    const bool ended_at_byte_26 = data.ended_at_end_of_file_byte || run.input.chars().ended_at_end_of_file_byte();
    std::optional<unread_tail> past_end;
    if (data.end_line > 0 && ended_at_byte_26)
        if (const unread_tail tail =
                run.input.chars().past_end_of_file_byte(run.file.descriptor(), run.file.regular_file_size());
            tail.text)
            past_end = tail;
    std::optional<platform::failure> failed = input_read_failure(run);
    if (!failed && data.read_failure) {
        failed = data.read_failure;
        failed->file = input_name(run);
    }
    found = {.input_name = input_name(run),
             .headrows = run.headrows,
             .column_count = run.column_count,
             .columns_counted = !run.columns_given,
             .scan = run.scan,
             .command = command_with_header_rows(run.input_path, run.output_path, run.headrows),
             .input_path = run.input_path,
             .decompressing = run.decompressing,
             .piped_command = run.piped_command,
             .second_row = run.second_row,
             .header = header,
             .data = data,
             // Bytes after the last stream are not told of past a byte 26,
             // which ended the table before them.
             .trailing_bytes = ended_at_byte_26 ? std::nullopt : run.file.bytes_passed_over(),
             .past_end = past_end};
    run.file.close();
    return failed;
}

} // namespace

void settle_column_count(run_state& run, const opening_lines& lines)
{
    run.second_row = lines.second;
    std::string_view report_text = scan_text(lines);
    if (!run.columns_given) {
        run.scan = count_columns(scan_text(lines));
        run.column_count = run.scan.count;
        report_text = run.scan.word;
    }
    const std::string report = console_text(run, report_text);
    std::fprintf(run.console, "%d columns ", run.column_count);
    std::fwrite(report.data(), 1, report.size(), run.console);
    std::fputc('\n', run.console);
}

std::optional<run_failure> finish(run_state& run, const header_findings& header, const data_findings& data,
                                  run_findings& found)
{
    if (std::optional<platform::failure> cause = close_input(run, header, data, found))
        return run_failure{.step = run_step::input,
                           .console_line = "error reading input file\n",
                           .cause = std::move(cause)};
    // The progress marks go out first: a broken console pipe ends the run
    // here, by SIGPIPE, before the output takes its name.
    std::fflush(run.console);
    platform::end_if_console_pipe_broken(run.console, outcome_of(ended_at(run_step::console_closed), {}));
    std::optional<platform::failure> cause = run.output.finish();
    if (cause)
        cause->file = output_name(run);
    else
        cause = run.destination.commit();
    // Standard output's reader that went away ends the run as the console's
    // does: SIGPIPE has ended it already where there is one; on Windows the
    // write failed.
    if (cause && cause->kind() == platform::failure_kind::pipe_closed && names_standard_stream(run.output_path))
        return ended_at(run_step::console_closed);
    if (cause)
        return run_failure{.step = run_step::writing,
                           .console_line = "error writing file " + console_text(run, run.output_path) + "\n",
                           .cause = std::move(cause)};
    std::fputs("ready..\n", run.console);
    std::optional<platform::failure> console_failure;
    if (std::fflush(run.console) != 0 || std::ferror(run.console) != 0)
        console_failure = platform::failure_of("write", run.console == stdout ? "standard output" : "standard error");
    print_warnings(found);
    if (console_failure)
        return run_failure{.step = run_step::console, .console_line = {}, .cause = std::move(console_failure)};
    return std::nullopt;
}

} // namespace qorvalen
