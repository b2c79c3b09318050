// qorvalen: turns a runoff table (mm per time step) into the inverse runoff
// table (time steps per mm). This file is the entry point and the front end:
// it reads the command line, owns the run's files, drives the phases in
// order and gives every console message and exit status.

#include "console_text.hpp"
#include "help.hpp"
#include "numbers/count_text.hpp"
#include "numbers/leading_integer.hpp"
#include "outcome.hpp"
#include "platform/platform.hpp"
#include "rows/path_counts.hpp"
#include "settings.hpp"
#include "input/archive_members.hpp"
#include "input/compressed_formats.hpp"
#include "output/compressed_output.hpp"
#include "input/input_file.hpp"
#include "output/output_file.hpp"
#include "tables/tables.hpp"
#include "warnings.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace qorvalen;

constexpr std::int32_t default_headrows = 5;
// More columns than any table holds: a larger count is a mistake on the
// command line, refused before any file is touched.
constexpr std::int32_t max_column_count = 1'000'000;

// The input path that names standard input, and the output path that
// names standard output.
constexpr std::string_view standard_input_path = "-";
constexpr std::string_view standard_output_path = "-";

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

// Returns where the console text goes: standard error when the table goes
// to standard output, so that nothing but the table's bytes reaches it;
// else standard output.
std::FILE* console_of(int argc, char** argv)
{
    return argc > 2 && argv[2] == standard_output_path ? stderr : stdout;
}

// Returns text as the console shows it: on a terminal with its control
// bytes but tabs and line ends as \xHH, so that a table or a file name
// cannot send the terminal commands; into a file or a pipe as it is.
std::string console_text(const run_state& run, std::string_view text)
{
    return run.console_is_terminal ? printable(text, "\t\n") : std::string(text);
}

// Returns how the input is named in messages.
std::string input_name(const run_state& run)
{
    return run.input_path == standard_input_path ? "(standard input)" : run.input_path;
}

// Returns how the output is named in messages.
std::string output_name(const run_state& run)
{
    return run.output_path == standard_output_path ? "(standard output)" : run.output_path;
}

// A failure of the input, with the line standard output shows for it.
run_failure input_failure(const run_state& run, std::string console_line, std::string reason)
{
    return {run_step::input, std::move(console_line), platform::failure{"read", input_name(run), 0, std::move(reason)}};
}

// A failure to open the output, with the table format's line for it.
run_failure output_open_failure(const run_state& run, platform::failure cause)
{
    // The misspelling is kept on purpose: scripts match the message.
    return {run_step::output, "error opeinng file " + console_text(run, run.output_path) + "\n", std::move(cause)};
}

// Names the folder a new output cannot be made in because it does not
// exist, with the command that makes it; any other cause as it is.
platform::failure naming_missing_folder(platform::failure cause)
{
    const std::string folder = platform::folder_of(cause.file);
    if (cause.error != ENOENT || platform::status_of(folder).kind != platform::file_kind::missing)
        return cause;
    // A link to a folder that is not there, as to a disk not mounted, is
    // named: mkdir cannot make the folder under the link's name.
    if (std::string target; platform::follow_links(folder, target) && target != folder) {
        cause.words = "the folder '" + printable(folder) + "' is a symbolic link to '" + printable(target) +
                      "', which does not exist";
        return cause;
    }
    // cmd's mkdir makes the folders above too, and takes a slash for an option.
    const bool windows = platform::suggests_windows_commands();
    std::string made = folder;
    if (windows)
        std::replace(made.begin(), made.end(), '/', '\\');
    cause.words = "the folder '" + printable(folder) + "' does not exist; make it first: " +
                  printable(windows ? "mkdir " + platform::shell_quoted(made)
                                    : "mkdir -p " + platform::shell_quoted_path(made));
    return cause;
}

// Returns this command line with standard input in place of the input,
// quoted for the system's shell: the end of a command that hands this tool
// the input another program wrote.
std::string piped_command(int argc, char** argv)
{
    std::string command = platform::tool_command_name();
    command.append(" -");
    for (int argument = 2; argument < argc; ++argument)
        command.append(" ").append(platform::shell_quoted(argv[argument]));
    return command;
}

// Returns the converter's words run on the input: on its path and the
// archive's member given, quoted for the system's shell, or on standard
// input piped in.
std::string converting_input(const run_state& run, std::string_view converter, std::string_view member = {})
{
    std::string command(converter);
    if (run.input_path == standard_input_path)
        command.insert(0, "... | ");
    else
        command.append(" ").append(platform::shell_quoted_path(run.input_path));
    // A member that begins with '-' follows "--", which ends tar's and
    // unzip's options.
    if (member.starts_with('-'))
        command.append(" --");
    if (!member.empty())
        command.append(" ").append(platform::shell_quoted(member));
    return command;
}

// Returns the command that gives what the converting command writes to this
// tool with the same arguments.
std::string suggested_command(const run_state& run, const std::string& converting)
{
    return converting + " | " + run.piped_command;
}

// Returns the files an archive given by name holds, as the hint that
// refuses it names them: a count, then their names; empty when they cannot
// be told.
std::string members_text(const member_names& members)
{
    const std::vector<std::string>& names = members.names;
    if (names.empty())
        return "";
    std::string text = members.all ? std::to_string(names.size()) : "at least " + std::to_string(names.size());
    text.append(names.size() == 1 ? " file: " : " files: ");
    for (std::size_t at = 0; at < names.size(); ++at)
        text.append(at > 0 ? ", " : "").append(printable(names[at]));
    return text;
}

// Refuses an input in a format this build does not read, or an archive
// (named so: "a zip archive"), naming the command that makes a table of it.
// An archive's files, where they could be told, are named, and the command
// takes out the first: one table at a time; where they could not, the
// command names the placeholder given for one, if any.
run_failure refuse_format(const run_state& run, const compressed_format& format, const member_names& members,
                          const std::string& archive, std::string_view member_placeholder = {})
{
    const decompressing_commands& commands =
        platform::suggests_windows_commands() ? format.decompress_on_windows : format.decompress;
    const char* decompress = run.input_path == standard_input_path ? commands.from_pipe : commands.by_name;
    std::string what;
    std::string step;
    if (!format.archive) {
        what = std::string("compressed with ") + format.name + ", which this build does not read";
        step = "decompress it first";
    } else {
        what = archive + ", which holds " +
               (members.names.empty() ? std::string("files rather than a table") : members_text(members));
        step = !members.names.empty()     ? "take one table out of it at a time"
               : member_placeholder.empty() ? "take the table out of it first"
                                            : "take one table out of it at a time, named in place of " +
                                                  std::string(member_placeholder);
    }
    const std::string_view member =
        members.names.empty() ? member_placeholder : std::string_view(members.names.front());
    const std::string command = decompress != nullptr
                                    ? suggested_command(run, converting_input(run, decompress, member))
                                    : std::string(commands.by_name) + " FILE | " + run.piped_command;
    if (decompress == nullptr)
        step = "it cannot be read from a pipe: save it to a file, FILE, and " + step;
    return input_failure(run, "", "it is " + what + "; " + step + ": " + printable(command));
}

// Reads a compressed input decompressed, as its decompressing command
// would write it; refuses an archive, or a format this build does not read,
// naming the command that reads it.
std::optional<run_failure> read_compressed_input(run_state& run)
{
    const compressed_format* format = compressed_format_of(run.file.first_bytes(compressed_magic_bytes));
    if (format == nullptr)
        return std::nullopt;
    if (const std::optional<compression> kind = compression_of(*format); kind && can_decode(*kind)) {
        run.file.decompress(*kind, run.settings.block_bytes);
        const bool windows = platform::suggests_windows_commands();
        const decompressing_commands& commands = windows ? format->decompress_on_windows : format->decompress;
        const char* decompressing = run.input_path == standard_input_path ? commands.from_pipe : commands.by_name;
        run.decompressing = decompressing != nullptr ? decompressing : "";
        run.decompressed_from = format;
        return std::nullopt;
    }
    // The files of a zip archive given by name are named from its directory.
    const std::int64_t size = run.file.regular_file_size();
    const member_names members =
        format == zip_format() && size >= 0 ? zip_member_names(run.file.descriptor(), size) : member_names{};
    return refuse_format(run, *format, members, std::string("a ") + format->name + " archive");
}

// Returns up to count of the input's first characters, or fewer where its
// first line ends before them: the first line of a table that comes slowly
// is not waited on past its end.
std::string_view first_characters(text_input& in, std::size_t count)
{
    std::string_view first = in.chars().peek_chars(1);
    while (first.size() < count && first.find('\n') == std::string_view::npos) {
        const std::string_view more = in.chars().peek_chars(first.size() + 1);
        if (more.size() == first.size())
            break;
        first = more;
    }
    return first;
}

// Refuses a tar archive, as it is or decompressed (as tar czf writes it),
// naming the files of one given by name and the tar command that takes one
// of them out: tar -xO of them all would join them.
std::optional<run_failure> refuse_tar(run_state& run)
{
    if (!is_tar_header(first_characters(run.input, tar_mark_end)))
        return std::nullopt;
    compressed_format tar = *tar_format();
    std::string archive = "a tar archive";
    std::optional<compression> compressed;
    if (run.decompressed_from != nullptr) {
        tar.decompress = tar.decompress_on_windows = run.decompressed_from->tar_extract;
        archive.append(" compressed with ").append(run.decompressed_from->name);
        compressed = compression_of(*run.decompressed_from);
    }
    const bool named_file = run.input_path != standard_input_path &&
                            platform::status_of(run.file.descriptor()).kind == platform::file_kind::regular;
    const member_names members = named_file ? tar_member_names(run.file.descriptor(), compressed) : member_names{};
    return refuse_format(run, tar, members, archive, "MEMBER");
}

// Refuses binary data (a file that begins with NUL bytes) and wide text
// (UTF-16 or UTF-32, as some editors save), naming the command that
// converts the text. Bytes 0 that a failed read left (of a file cut shorter
// under the run) are neither: the read failure is told later.
std::optional<run_failure> refuse_binary_or_wide_text(run_state& run)
{
    const std::string_view first = run.input.chars().peek_chars(4);
    if (run.file.read_failure())
        return std::nullopt;
    if (is_binary_data(first))
        return input_failure(run, "", "it begins with NUL bytes: it is binary data (such as a disk image), not the "
                                      "text of a table");
    const char* encoding = wide_text_encoding_of(first);
    if (encoding == nullptr)
        return std::nullopt;
    const text_source source = text_for_fixing(run.input_path, run.decompressing);
    const std::string converting =
        source.command +
        platform::text_fix_command(platform::text_fix::wide_text_to_utf8, encoding, run.headrows, source.path);
    std::string reason = "it is ";
    reason.append(encoding).append(" text, not the bytes of a table; convert it first: ");
    reason.append(printable(suggested_command(run, converting)));
    return input_failure(run, "", reason);
}

// Prepares to write the output a path names, as its status tells it.
std::optional<run_failure> open_named_output(run_state& run, const platform::file_status& output_status)
{
    // The file standard output goes to would have the console text written
    // over the table, or the table put in its place under the console text:
    // only a pipe takes both, one after the other.
    const bool output_is_console = output_status.same_file_as(platform::status_of(platform::standard_output()));
    if (output_is_console && output_status.kind != platform::file_kind::pipe)
        return output_open_failure(run, platform::failure{"write", run.output_path, 0,
                                                          "it is the file standard output goes to, where the console "
                                                          "text would write over the table; send standard output "
                                                          "elsewhere"});
    if (std::optional<platform::failure> cause = run.destination.open(run.output_path))
        return output_open_failure(run, naming_missing_folder(*cause));
    if (output_is_console)
        std::fprintf(stderr, "qorvalen: warning: the inverse runoff table to write, \"%s\", is standard output; the "
                             "console text goes there too, among the table's rows\n",
                     printable(run.output_path).c_str());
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
        const bool windows = platform::suggests_windows_commands() && writer.compress_on_windows != nullptr;
        const std::string command =
            windows ? std::string(writer.compress_on_windows) + " " + platform::shell_quoted(run.output_path) + " " +
                          platform::shell_quoted(plain)
                    : std::string(writer.compress) + " " + platform::shell_quoted(plain);
        return output_open_failure(run, platform::failure{"open", run.output_path, 0,
                                                          std::string("its name asks for ") + name +
                                                              ", which this build does not write; write the table "
                                                              "plain, as " +
                                                              printable(platform::shell_quoted(plain)) +
                                                              ", then compress it: " + printable(command)});
    }
    run.compressed = output_compression{*format, compression_level(name, writer.levels), run.settings.pool.threads};
    return std::nullopt;
}

// Opens the input, then creates the output.
std::optional<run_failure> open_files(run_state& run)
{
    const bool from_standard_input = run.input_path == standard_input_path;
    if (from_standard_input) {
        run.file.open_standard_input();
    } else if (std::optional<platform::failure> failed = run.file.open(run.input_path)) {
        // No blank between "file" and the path, kept on purpose: scripts match it.
        return run_failure{run_step::input, "error opening file" + console_text(run, run.input_path) + "\n",
                           std::move(*failed)};
    }
    run.input.open(run.file.source(), run.settings.block_bytes);
    if (std::optional<run_failure> failed = read_compressed_input(run))
        return failed;
    if (std::optional<run_failure> failed = refuse_tar(run))
        return failed;
    if (std::optional<run_failure> failed = refuse_binary_or_wide_text(run))
        return failed;
    // A closed standard output would take the table into the null device.
    const bool to_standard_output = run.output_path == standard_output_path;
    if (to_standard_output && run.standard_output_closed)
        return output_open_failure(run, platform::failure{"write", output_name(run), 0,
                                                          "it is closed; send it to a file or a pipe, or name the "
                                                          "output file"});
    // Writing the output in place would empty the input when it is the input,
    // under any name, and would feed the table back into a pipe read from.
    const platform::file_status input_status = platform::status_of(run.file.descriptor());
    const platform::file_status output_status = to_standard_output
                                                    ? platform::status_of(platform::standard_output())
                                                    : platform::status_of(run.output_path);
    if (input_status.same_file_as(output_status)) {
        std::string reason = "it is the input file";
        if (run.output_path != run.input_path)
            reason.append(", ").append(printable(input_name(run))).append(", under another name");
        return run_failure{run_step::output,
                           "error: output file " + console_text(run, run.output_path) +
                               " is the input file; nothing was written\n",
                           platform::failure{"write", output_name(run), 0, reason}};
    }
    // An input on a disk whose identity the system does not give (as Wine
    // does not for an inherited standard input) may be an existing output:
    // that output is kept.
    if (input_status.kind == platform::file_kind::missing && output_status.kind == platform::file_kind::regular)
        return run_failure{run_step::output, "",
                           platform::failure{"write", output_name(run), 0,
                                             "it may be the input file, " + printable(input_name(run)) +
                                                 ", whose identity the system does not give; nothing was written"}};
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

// Why reading the input failed, when it did: it changed while it was read
// (whatever the reads made of it then), or a read failed.
std::optional<platform::failure> input_read_failure(const run_state& run)
{
    if (run.file.changed())
        return platform::failure{"read", input_name(run), 0, "the input changed while it was read"};
    if (std::optional<platform::failure> failed = run.file.read_failure()) {
        failed->file = input_name(run);
        return failed;
    }
    return std::nullopt;
}

// Says why the opening lines hold no columns to count: they could not be
// read, or they are short.
run_failure short_input_failure(const run_state& run, const opening_lines& lines)
{
    const std::string console_line = "error reading input file\n";
    if (std::optional<platform::failure> cause = input_read_failure(run))
        return run_failure{run_step::input, console_line, std::move(cause)};
    const bool too_long = lines.too_long != overlong_line::none;
    std::string reason;
    if (too_long)
        reason = std::string(lines.too_long == overlong_line::first ? "its first" : "its second") +
                 " line is longer than the 64 MiB a header row may hold";
    else if (lines.count == 0)
        reason = "the input is empty";
    else if (lines.count == 1)
        reason = "the input has only one line";
    else
        reason = "its second line has " + std::to_string(lines.second.size()) +
                 (lines.second.size() == 1 ? " character" : " characters") +
                 ", and the columns begin after the first 12";
    const std::string& last = lines.too_long == overlong_line::second ? lines.second : lines.first;
    if ((lines.count == 1 || too_long) && last.find('\r') != std::string::npos)
        reason += std::string(too_long ? " and holds" : ", which holds") +
                  " carriage returns: classic Macintosh line ends, which " +
                  (platform::suggests_windows_commands() ? "PowerShell's .Replace([char]13, [char]10)"
                                                         : "tr '\\r' '\\n'") +
                  " converts";
    return input_failure(run, console_line, reason);
}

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
        std::fprintf(stderr, "qorvalen: warning: argument %d, %s, is \"%s\", which %s; it was read as %d\n", position,
                     what, shortened(text).c_str(), flaw, value);
}

// A command line that cannot be run: what standard output and standard
// error show for it.
run_failure command_line_failure(std::string console_line, std::string words)
{
    return {run_step::command_line, std::move(console_line), platform::failure{"", "", 0, std::move(words)}};
}

// Reads the command line into the run's settings.
std::optional<run_failure> read_command_line(run_state& run, int argc, char** argv)
{
    const int argument_count = argc - 1;
    if (argument_count < 2) {
        const char* missing = argument_count == 0
                                  ? "the runoff table to read and the inverse runoff table to write are"
                                  : "the inverse runoff table to write is";
        return command_line_failure(usage_text, std::string(missing) + " missing; qorvalen --help says more");
    }
    if (argv[2][0] == '-' && argv[2] != standard_output_path)
        std::fprintf(stderr, "qorvalen: warning: the inverse runoff table to write, \"%s\", begins with '-'; it is "
                             "taken as the name of a file, as no options follow the input\n",
                     printable(argv[2]).c_str());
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

// Settles the column count from the second line and reports it: the count,
// then the word that ended the count, or with a given count the whole scan
// text, line end and all.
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
        if (const unread_tail tail = run.input.chars().past_end_of_file_byte(run.file.descriptor(), run.file.regular_file_size()); tail.text)
            past_end = tail;
    std::optional<platform::failure> failed = input_read_failure(run);
    if (!failed && data.read_error != 0)
        failed = platform::failure{"read", input_name(run), data.read_error, {}};
    std::string command = platform::tool_command_name();
    command.append(" ").append(platform::shell_quoted(run.input_path));
    command.append(" ").append(platform::shell_quoted(run.output_path));
    command.append(" ").append(std::to_string(run.headrows));
    found = {input_name(run), run.headrows, run.column_count, !run.columns_given, run.scan, command, run.input_path,
             run.decompressing, run.piped_command, run.second_row, header, data,
             // Bytes after the last stream are not told of past a byte 26,
             // which ended the table before them.
             ended_at_byte_26 ? std::nullopt : run.file.bytes_passed_over(), past_end};
    run.file.close();
    return failed;
}

// Closes both files and reports the run: the output takes its name unless
// the run failed. Returns why it failed, when it did; what it found goes to
// found.
std::optional<run_failure> finish(run_state& run, const header_findings& header, const data_findings& data,
                                  run_findings& found)
{
    if (std::optional<platform::failure> cause = close_input(run, header, data, found))
        return run_failure{run_step::input, "error reading input file\n", std::move(cause)};
    // The progress marks go out first: a broken console pipe ends the run
    // here, by SIGPIPE, before the output takes its name.
    std::fflush(run.console);
    platform::end_if_console_pipe_broken(run.console, outcome_of(run_failure{run_step::console_closed, "", {}}, {}));
    const std::optional<platform::failure> cause =
        run.output.finish() ? run.destination.commit()
                            : platform::failure{"write", output_name(run), run.output.error(), {}};
    // Standard output's reader that went away ends the run as the console's
    // does: SIGPIPE has ended it already where there is one; on Windows the
    // write failed.
    if (cause && cause->error == EPIPE && run.output_path == standard_output_path)
        return run_failure{run_step::console_closed, "", {}};
    if (cause)
        return run_failure{run_step::writing, "error writing file " + console_text(run, run.output_path) + "\n",
                           cause};
    std::fputs("ready..\n", run.console);
    std::optional<platform::failure> console_failure;
    if (std::fflush(run.console) != 0 || std::ferror(run.console) != 0)
        console_failure = platform::failure_of("write", run.console == stdout ? "standard output" : "standard error");
    print_warnings(found);
    if (console_failure)
        return run_failure{run_step::console, "", console_failure};
    return std::nullopt;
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
        return output_open_failure(run, *cause);
    run.input.restart();
    const header_findings header = copy_header_rows(run.input, run.output, run.headrows, run.column_count);
    const data_columns columns{run.column_count};
    const progress_console console{run.console, run.console_is_terminal};
    const data_findings data = convert_data_rows(run.input, run.file, run.output, columns, console, run.settings.pool);
    return finish(run, header, data, found);
}

} // namespace

// Runs the tool on a command line and returns its exit status. The fuzz
// target calls it directly, so it returns instead of exiting.
int qorvalen_main(int argc, char** argv)
{
    const bool standard_output_closed = platform::open_closed_standard_descriptors();
    platform::prepare_console();
    const int argument_count = argc - 1;
    if (argument_count == 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        print_help(stdout);
        return 0;
    }
    if (argument_count == 1 && std::strcmp(argv[1], "--version") == 0) {
        print_version(stdout);
        return 0;
    }
    run_state run;
    run.standard_output_closed = standard_output_closed;
    run.console = console_of(argc, argv);
    // The banner as users know it, "timesteo" and the trailing blank kept on purpose.
    std::fputs("inverting specific runoffs from mm/timesteo into timesteps/mm \n", run.console);
    platform::remove_file_on_ending_signals(outcome_of(run_failure{run_step::interrupted, "", {}}, {}), run.console);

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
    std::vector<std::string> words = qorvalen::platform::command_line(argc, argv);
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    return qorvalen_main(static_cast<int>(words.size()), arguments.data());
}
#endif
