// The paths that name the standard streams, "-", in one place.
// "-" alone names standard input as the input and standard output as the
// output, as the table format's programs take it; any other path that
// begins with '-' is written ./PATH in a command, the same file, which no
// command takes for an option.
#pragma once

#include <string>
#include <string_view>

namespace qorvalen {

// The path that names standard input, or standard output.
constexpr std::string_view standard_stream_path = "-";

// Tells whether a path names a standard stream rather than a file.
inline bool names_standard_stream(std::string_view path) noexcept
{
    return path == standard_stream_path;
}

// Returns a path as a command's operand names it: ./PATH for one that
// begins with '-', else as it is.
inline std::string as_operand(std::string_view path)
{
    return path.starts_with('-') ? "./" + std::string(path) : std::string(path);
}

} // namespace qorvalen
