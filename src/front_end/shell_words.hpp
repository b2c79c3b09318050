// The shell that suggested commands are written for, and its quoting.
// A POSIX shell, or cmd on Windows, as the platform tells.
#pragma once

#include <string>
#include <string_view>

namespace qorvalen {

// The shells the suggested commands are written for.
enum class command_shell {
    posix, // sh and its tools: zcat, tr, awk, iconv
    cmd,   // cmd, with PowerShell, tar and 7-Zip in place of those tools
};

// The shell of this system's users, as the platform tells it.
command_shell users_shell() noexcept;

// How a suggested command names this tool.
const char* tool_command_name() noexcept;

// Returns a word as the users' shell reads it back: as it is when no
// character in it is special, else quoted (single quotes for a POSIX shell,
// double quotes for cmd).
std::string shell_quoted(std::string_view word);

// Returns a path as a command's operand, quoted as above (as_operand()).
std::string shell_quoted_path(std::string_view path);

} // namespace qorvalen
