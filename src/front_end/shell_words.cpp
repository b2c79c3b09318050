#include "front_end/shell_words.hpp"

#include "front_end/standard_streams.hpp"
#include "platform/platform.hpp"

namespace qorvalen {

namespace {

// A word in a POSIX shell's single quotes, where no character but the quote
// itself is special: it is closed, written escaped and opened again.
std::string posix_quoted(std::string_view word)
{
    bool plain = !word.empty();
    for (const char c : word)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string_view("_-./+=:,@%^").find(c) != std::string_view::npos);
    if (plain)
        return std::string(word);
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// A word in cmd's double quotes, in which only a double quote is special;
// it cannot stand in a file name.
std::string cmd_quoted(std::string_view word)
{
    bool plain = !word.empty();
    for (const char c : word)
        plain = plain && std::string_view(" \t&|<>^()%!\"").find(c) == std::string_view::npos;
    if (plain)
        return std::string(word);
    std::string quoted(1, '"');
    quoted.append(word).append(1, '"');
    return quoted;
}

} // namespace

command_shell users_shell() noexcept
{
    return platform::suggests_windows_commands() ? command_shell::cmd : command_shell::posix;
}

const char* tool_command_name() noexcept
{
    return users_shell() == command_shell::cmd ? "qorvalen.exe" : "qorvalen";
}

std::string shell_quoted(std::string_view word)
{
    return users_shell() == command_shell::cmd ? cmd_quoted(word) : posix_quoted(word);
}

std::string shell_quoted_path(std::string_view path)
{
    return shell_quoted(as_operand(path));
}

} // namespace qorvalen
