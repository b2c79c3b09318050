#include "front_end/open_files.hpp"

#include "front_end/console_text.hpp"
#include "front_end/fix_commands.hpp"
#include "front_end/messages.hpp"
#include "front_end/refusals.hpp"
#include "front_end/shell_words.hpp"
#include "front_end/standard_streams.hpp"

#include <string>

namespace qorvalen {

namespace {

// Names the folder a new output cannot be made in because it does not
// exist, with the command that makes it; any other cause as it is.
platform::failure naming_missing_folder(platform::failure cause)
{
    const std::string folder = platform::folder_of(cause.file);
    if (cause.kind() != platform::failure_kind::missing ||
        platform::status_of(folder).kind != platform::file_kind::missing)
        return cause;
    // A link to a folder that is not there, as to a disk not mounted, is
    // named: mkdir cannot make the folder under the link's name.
    if (const platform::result<std::string> target = platform::follow_links(folder); target && *target != folder) {
        cause.words = "the folder '" + printable(folder) + "' is a symbolic link to '" + printable(*target) +
                      "', which does not exist";
        return cause;
    }
    cause.words = "the folder '" + printable(folder) + "' does not exist; make it first: " +
                  printable(folder_making_command(folder));
    return cause;
}

// Prepares to write the output a path names, as its status tells it.
std::optional<run_failure> open_named_output(run_state& run, const platform::file_status& output_status)
{
    // The file standard output goes to would have the console text written
    // over the table, or the table put in its place under the console text:
    // only a pipe takes both, one after the other.
    const bool output_is_console = output_status.same_file_as(platform::status_of(platform::standard_output()));
    if (output_is_console && output_status.kind != platform::file_kind::pipe)
        return output_open_failure(run, platform::failure{.step = "write",
                                                          .file = run.output_path,
                                                          .words = "it is the file standard output goes to, where the "
                                                                   "console text would write over the table; send "
                                                                   "standard output elsewhere"});
    if (std::optional<platform::failure> cause = run.destination.open(run.output_path))
        return output_open_failure(run, naming_missing_folder(*cause));
    if (output_is_console)
        warn("the inverse runoff table to write, \"" + printable(run.output_path) +
             "\", is standard output; the console text goes there too, among the table's rows");
    return std::nullopt;
}

// Chooses how the output is written from the end of its name: compressed in
// the format it names, at QORVALEN_LEVEL's level, on the run's threads. A
// format this build does not write is refused, never written plain under
// its name, with the commands that write it. The name is read as the file
// will have it, so that `out.gz.`, which Windows makes `out.gz`, is gzip there.
std::optional<run_failure> choose_output_compression(run_state& run)
{
    const std::string stored = platform::name_as_stored(run.output_path);
    const std::optional<compression> format = compression_named_by(stored);
    if (!format)
        return std::nullopt;
    const char* name = compression_name(*format);
    const writer_facts& writer = writer_facts_of(*format);
    if (!can_encode(*format)) {
        const std::string plain = stored.substr(0, stored.size() - writer.suffix.size() - 1);
        const std::string command = compressing_command(writer, run.output_path, plain);
        return output_open_failure(run, platform::failure{.step = "open",
                                                          .file = run.output_path,
                                                          .words = std::string("its name asks for ") + name +
                                                                   ", which this build does not write; write the "
                                                                   "table plain, as " +
                                                                   printable(shell_quoted(plain)) +
                                                                   ", then compress it: " + printable(command)});
    }
    run.compressed = output_compression{.format = *format,
                                        .level = compression_level(run.settings, name, writer.levels),
                                        .threads = run.settings.threads};
    return std::nullopt;
}

// Opens the input and refuses it where it is no table.
std::optional<run_failure> open_input(run_state& run)
{
    if (names_standard_stream(run.input_path)) {
        run.file.open_standard_input();
    } else if (std::optional<platform::failure> failed = run.file.open(run.input_path)) {
        // No blank between "file" and the path, kept on purpose: scripts match it.
        return run_failure{.step = run_step::input,
                           .console_line = "error opening file" + console_text(run, run.input_path) + "\n",
                           .cause = std::move(*failed)};
    }
    run.input.open(run.file.source(), read_block_bytes(run));
    if (std::optional<run_failure> failed = read_compressed_input(run))
        return failed;
    if (std::optional<run_failure> failed = refuse_tar(run))
        return failed;
    return refuse_binary_or_wide_text(run);
}

// Refuses an output that may be the input. Writing the output in place
// would empty the input when it is the input, under any name, and would
// feed the table back into a pipe read from.
std::optional<run_failure> refuse_output_in_place(const run_state& run, const platform::file_status& input_status,
                                                  const platform::file_status& output_status)
{
    if (input_status.same_file_as(output_status)) {
        std::string reason = "it is the input file";
        if (run.output_path != run.input_path)
            reason.append(", ").append(printable(input_name(run))).append(", under another name");
        return run_failure{.step = run_step::output,
                           .console_line = "error: output file " + console_text(run, run.output_path) +
                                           " is the input file; nothing was written\n",
                           .cause = platform::failure{.step = "write", .file = output_name(run), .words = reason}};
    }
    // An input on a disk whose identity the system does not give (as Wine
    // does not for an inherited standard input) may be an existing output:
    // that output is kept.
    if (input_status.kind == platform::file_kind::missing && output_status.kind == platform::file_kind::regular)
        return run_failure{.step = run_step::output,
                           .console_line = "",
                           .cause = platform::failure{.step = "write",
                                                      .file = output_name(run),
                                                      .words = "it may be the input file, " +
                                                               printable(input_name(run)) +
                                                               ", whose identity the system does not give; "
                                                               "nothing was written"}};
    return std::nullopt;
}

// Creates the output, where it may be: not a closed standard output, not
// the input, not in a format this build does not write.
std::optional<run_failure> open_output(run_state& run)
{
    // A closed standard output would take the table into the null device.
    const bool to_standard_output = names_standard_stream(run.output_path);
    if (to_standard_output && run.standard_output_closed)
        return output_open_failure(run, platform::failure{.step = "write",
                                                          .file = output_name(run),
                                                          .words = "it is closed; send it to a file or a pipe, or "
                                                                   "name the output file"});
    const platform::file_status input_status = platform::status_of(run.file.descriptor());
    const platform::file_status output_status = to_standard_output
                                                    ? platform::status_of(platform::standard_output())
                                                    : platform::status_of(run.output_path);
    if (std::optional<run_failure> failed = refuse_output_in_place(run, input_status, output_status))
        return failed;
    if (std::optional<run_failure> failed = choose_output_compression(run))
        return failed;
    // Standard output takes the table alone: the console text goes to
    // standard error.
    if (to_standard_output)
        run.destination.open_standard_output(output_name(run));
    else if (std::optional<run_failure> failed = open_named_output(run, output_status))
        return failed;
    run.output.start(run.destination.descriptor(), run.destination.flushed_at_commit());
    if (run.compressed)
        run.output.compress(*run.compressed);
    return std::nullopt;
}

} // namespace

std::optional<run_failure> open_files(run_state& run)
{
    if (std::optional<run_failure> failed = open_input(run))
        return failed;
    return open_output(run);
}

} // namespace qorvalen
