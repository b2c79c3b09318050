/*
 * Builds a word for a shell command line, leaving it bare only if every character is on a short
 * list.
 */
#include "shell_words.hpp"

namespace qorvalen {

namespace {

bool is_plain(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./+=:,@%^").find(c) != std::string_view::npos;
}

} // namespace

std::string shell_quoted(std::string_view word)
{
    // An empty word counts as not plain and becomes '', else it would vanish.
    bool plain = !word.empty();
    for (const char c : word)
        plain = plain && is_plain(c);
    if (plain)
        return std::string(word);
    std::string quoted = "'";
    for (const char c : word) {
        // it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace qorvalen
