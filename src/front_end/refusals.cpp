#include "front_end/refusals.hpp"

#include "front_end/console_text.hpp"
#include "front_end/fix_commands.hpp"
#include "front_end/shell_words.hpp"
#include "front_end/standard_streams.hpp"
#include "input/archive_members.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorvalen {

namespace {

// The commands that decompress a format, for the shell of this system's users.
const decompressing_commands& commands_for_users(const compressed_format& format) noexcept
{
    return users_shell() == command_shell::cmd ? format.decompress_on_windows : format.decompress;
}

// The command that decompresses the input in its format, by its name or
// from a pipe as the input comes; null when there is none.
const char* decompressing_command(const run_state& run, const compressed_format& format) noexcept
{
    const decompressing_commands& commands = commands_for_users(format);
    return names_standard_stream(run.input_path) ? commands.from_pipe : commands.by_name;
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
    const decompressing_commands& commands = commands_for_users(format);
    const char* decompress = decompressing_command(run, format);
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
                                    ? suggested_command(run, converting_input(run.input_path, decompress, member))
                                    : std::string(commands.by_name) + " FILE | " + run.piped_command;
    if (decompress == nullptr)
        step = "it cannot be read from a pipe: save it to a file, FILE, and " + step;
    return input_failure(run, "", "it is " + what + "; " + step + ": " + printable(command));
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

} // namespace

std::optional<run_failure> read_compressed_input(run_state& run)
{
    const compressed_format* format = compressed_format_of(run.file.first_bytes(compressed_magic_bytes));
    if (format == nullptr)
        return std::nullopt;
    if (const std::optional<compression> kind = compression_of(*format); kind && can_decode(*kind)) {
        run.file.decompress(*kind, read_block_bytes(run));
        const char* decompressing = decompressing_command(run, *format);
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
    const bool named_file = !names_standard_stream(run.input_path) &&
                            platform::status_of(run.file.descriptor()).kind == platform::file_kind::regular;
    const member_names members = named_file ? tar_member_names(run.file.descriptor(), compressed) : member_names{};
    return refuse_format(run, tar, members, archive, "MEMBER");
}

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
        text_fix_command(text_fix::wide_text_to_utf8, encoding, run.headrows, source.path);
    std::string reason = "it is ";
    reason.append(encoding).append(" text, not the bytes of a table; convert it first: ");
    reason.append(printable(suggested_command(run, converting)));
    return input_failure(run, "", reason);
}

run_failure short_input_failure(const run_state& run, const opening_lines& lines)
{
    const std::string console_line = "error reading input file\n";
    if (std::optional<platform::failure> cause = input_read_failure(run))
        return run_failure{.step = run_step::input, .console_line = console_line, .cause = std::move(cause)};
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
                  line_end_converter() +
                  " converts";
    return input_failure(run, console_line, reason);
}

} // namespace qorvalen
