#include "front_end/messages.hpp"

#include "rows/path_counts.hpp"

#include <cstdio>

namespace qorvalen {

namespace {

// What every line of this tool on standard error begins with.
constexpr std::string_view tool_prefix = "qorvalen: ";

} // namespace

void warn(std::string_view text)
{
    std::string line(tool_prefix);
    line.append("warning: ").append(text).append(1, '\n');
    std::fputs(line.c_str(), stderr);
}

std::string error_line(std::string_view text)
{
    std::string line(tool_prefix);
    return line.append(text).append(1, '\n');
}

void print_path_counts()
{
    if (!paths_counted)
        return;
    const auto count = [](value_path path) { return static_cast<long long>(values_counted(path)); };
    std::fprintf(stderr,
                 "%.*spaths: %lld by the cache, %lld by the plain read, %lld by the general read; "
                 "%lld printed by the division, %lld the fast way, %lld the exact way, %lld written as 0\n",
                 static_cast<int>(tool_prefix.size()), tool_prefix.data(), count(value_path::cache),
                 count(value_path::plain_read), count(value_path::general_read), count(value_path::printed_by_division),
                 count(value_path::printed_fast), count(value_path::printed_exactly),
                 count(value_path::written_as_zero));
}

} // namespace qorvalen
