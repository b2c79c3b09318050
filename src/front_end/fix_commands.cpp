#include "front_end/fix_commands.hpp"

#include "front_end/shell_words.hpp"
#include "front_end/standard_streams.hpp"

#include <algorithm>

namespace qorvalen {

namespace {

// The fix as a POSIX tool's command: tr, sed, awk or iconv.
std::string posix_fix_command(text_fix fix, std::string_view text, std::int32_t headrows, const std::string& path)
{
    const std::string rows = std::to_string(headrows);
    std::string command;
    bool reads_standard_input = false; // tr does, and no path follows it
    switch (fix) {
    case text_fix::separators_to_tabs:
        command = "tr '" + std::string(text) + "' '\\t'";
        reads_standard_input = true;
        break;
    case text_fix::decimal_commas_to_points:
        command = "sed 's/\\([0-9]\\),\\([0-9]\\)/\\1.\\2/g'";
        break;
    case text_fix::marker_to_number:
        // The carriage return of a CR LF line end goes first: it would stay in
        // the last field, which then never equals the marker.
        command = "awk 'NR > " + rows + " { sub(/\\r$/, \"\"); for (i = 1; i <= NF; i++) if ($i == \"" +
                  std::string(text) + "\") $i = -9999 } 1'";
        break;
    case text_fix::second_row_by_tabs:
        command = "awk -v OFS='\\t' 'NR == 2 { $1 = $2 = $3 = $4 = \"00\" } 1'";
        break;
    case text_fix::iso_dates_split:
        // The hour is that of a time joined by "T" or in the next field, and
        // 1 for a date alone.
        command = "awk -v OFS='\\t' 'NR > " + rows +
                  " && $1 ~ /^[0-9]+-[0-9]+-[0-9]+/ { sub(/\\r$/, \"\"); n = split($1, d, /[-T:]/); "
                  "$1 = d[1] OFS d[2] OFS d[3]; if (n > 3) $1 = $1 OFS d[4]; "
                  "else if ($2 ~ /^[0-9]+:/) $2 = substr($2, 1, index($2, \":\") - 1); else $1 = $1 OFS 1 } 1'";
        break;
    case text_fix::end_of_file_bytes_dropped:
        command = "tr -d '\\032'";
        reads_standard_input = true;
        break;
    case text_fix::wide_text_to_utf8:
        command = "iconv -f " + std::string(text) + " -t UTF-8";
        break;
    }
    if (names_standard_stream(path))
        return command;
    return command + (reads_standard_input ? " < " : " ") + shell_quoted_path(path);
}

// A word in PowerShell's single quotes, in which only a single quote is
// special: it is doubled.
std::string powershell_quoted(std::string_view word)
{
    std::string quoted(1, '\'');
    for (const char c : word)
        quoted.append(c == '\'' ? 2 : 1, c);
    return quoted + "'";
}

// A regular expression that matches text as it is.
std::string regex_escaped(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        const bool word_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!word_char)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The PowerShell command, for cmd, that writes the wide text of the encoding
// given (as iconv names it) as UTF-8: as bytes, which the console's code
// page would change as text.
std::string wide_text_command(std::string_view encoding, const std::string& path)
{
    const std::string source =
        names_standard_stream(path) ? "[Console]::OpenStandardInput()" : powershell_quoted(path);
    const std::string_view dotnet_encoding = encoding == "UTF-16BE"   ? "[Text.Encoding]::BigEndianUnicode"
                                             : encoding == "UTF-32LE" ? "[Text.Encoding]::UTF32"
                                             : encoding == "UTF-32BE" ? "[Text.Encoding]::GetEncoding('utf-32BE')"
                                                                      : "[Text.Encoding]::Unicode";
    std::string command = "powershell -c \"$b = [Text.Encoding]::UTF8.GetBytes((New-Object IO.StreamReader(";
    command.append(source).append(", ").append(dotnet_encoding).append(")).ReadToEnd()); ");
    return command.append("[Console]::OpenStandardOutput().Write($b, 0, $b.Length)\"");
}

// The fix as a step of a PowerShell pipeline, line by line, run from cmd as
// "powershell -c": its text, in double quotes, holds none of its own (a tab
// is [char]9). The steps that change one kind of row count the lines.
std::string powershell_fix_command(text_fix fix, std::string_view text, std::int32_t headrows,
                                   const std::string& path)
{
    const std::string rows = std::to_string(headrows);
    std::string step;
    switch (fix) {
    case text_fix::separators_to_tabs:
        step = "ForEach-Object { $_ -replace " + powershell_quoted(regex_escaped(text)) + ", [char]9 }";
        break;
    case text_fix::decimal_commas_to_points:
        step = "ForEach-Object { $_ -replace '(\\d),(\\d)', '$1.$2' }";
        break;
    case text_fix::marker_to_number:
        step = "ForEach-Object -Begin { $n = 0 } -Process { $n++; if ($n -gt " + rows + ") { $_ -replace " +
               powershell_quoted("(?<=^|\\s)" + regex_escaped(text) + "(?=\\s|$)") +
               ", '-9999' } else { $_ } }";
        break;
    case text_fix::second_row_by_tabs:
        step = "ForEach-Object -Begin { $n = 0 } -Process { $n++; if ($n -eq 2) { (@('00') * 4 + "
               "(-split $_ | Select-Object -Skip 4)) -join [char]9 } else { $_ } }";
        break;
    case text_fix::iso_dates_split:
        // The hour is that of a time joined by "T" or a blank, and 1 for a
        // date alone.
        step = "ForEach-Object -Begin { $n = 0 } -Process { $n++; if ($n -gt " + rows +
               " -and $_ -match '^\\s*(\\d+)-(\\d+)-(\\d+)(?:[T ](\\d+):[\\d:.]*)?(?=\\s|$)') { $h = 1; "
               "if ($Matches[4]) { $h = $Matches[4] }; "
               "(($Matches[1], $Matches[2], $Matches[3], $h) -join [char]9) + $_.Substring($Matches[0].Length) } "
               "else { $_ } }";
        break;
    case text_fix::end_of_file_bytes_dropped:
        step = "ForEach-Object { $_ -replace [char]26, '' }";
        break;
    case text_fix::wide_text_to_utf8:
        return wide_text_command(text, path);
    }
    // A pipe into powershell -c comes to its command as $input.
    const std::string source = names_standard_stream(path) ? "$input" : "Get-Content " + powershell_quoted(path);
    return "powershell -c \"" + source + " | " + step + "\"";
}

} // namespace

std::string text_fix_command(text_fix fix, std::string_view text, std::int32_t headrows, const std::string& path)
{
    return users_shell() == command_shell::cmd ? powershell_fix_command(fix, text, headrows, path)
                                               : posix_fix_command(fix, text, headrows, path);
}

text_source text_for_fixing(const std::string& input_path, const std::string& decompressing)
{
    const bool piped = names_standard_stream(input_path);
    text_source source{.command = piped ? "... | " : "", .path = input_path};
    if (!decompressing.empty()) {
        source.command.append(decompressing);
        if (!piped)
            source.command.append(" ").append(shell_quoted_path(input_path));
        source.command.append(" | ");
        source.path = std::string(standard_stream_path);
    }
    return source;
}

std::string converting_input(const std::string& input_path, std::string_view converter, std::string_view member)
{
    std::string command(converter);
    if (names_standard_stream(input_path))
        command.insert(0, "... | ");
    else
        command.append(" ").append(shell_quoted_path(input_path));
    // A member that begins with '-' follows "--", which ends tar's and
    // unzip's options.
    if (member.starts_with('-'))
        command.append(" --");
    if (!member.empty())
        command.append(" ").append(shell_quoted(member));
    return command;
}

std::string piped_command(int argc, char** argv)
{
    std::string command = tool_command_name();
    command.append(" ").append(standard_stream_path);
    for (int argument = 2; argument < argc; ++argument)
        command.append(" ").append(shell_quoted(argv[argument]));
    return command;
}

std::string command_with_header_rows(const std::string& input_path, const std::string& output_path,
                                     std::int32_t headrows)
{
    std::string command = tool_command_name();
    command.append(" ").append(shell_quoted(input_path));
    command.append(" ").append(shell_quoted(output_path));
    return command.append(" ").append(std::to_string(headrows));
}

std::string folder_making_command(const std::string& folder)
{
    // cmd's mkdir makes the folders above too, and takes a slash for an option.
    if (users_shell() == command_shell::posix)
        return "mkdir -p " + shell_quoted_path(folder);
    std::string made = folder;
    std::replace(made.begin(), made.end(), '/', '\\');
    return "mkdir " + shell_quoted(made);
}

std::string compressing_command(const writer_facts& writer, const std::string& output_path, const std::string& plain)
{
    if (users_shell() == command_shell::cmd && writer.compress_on_windows != nullptr)
        return std::string(writer.compress_on_windows) + " " + shell_quoted(output_path) + " " + shell_quoted(plain);
    return std::string(writer.compress) + " " + shell_quoted(plain);
}

const char* line_end_converter() noexcept
{
    return users_shell() == command_shell::cmd ? "PowerShell's .Replace([char]13, [char]10)" : "tr '\\r' '\\n'";
}

} // namespace qorvalen
