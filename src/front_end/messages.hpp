// The one room that writes every line of standard error that is the tool's.
// Those lines begin with the tool's name and a colon: the warnings, the
// words that close a failed run, and the counts of a build that counts the
// values' paths.
#pragma once

#include <string>
#include <string_view>

namespace qorvalen {

// Prints a warning, TEXT after the tool's name and "warning: ", and a line
// end on standard error.
void warn(std::string_view text);

// Returns the line standard error closes a failed run with: TEXT after the
// tool's name, and a line end. The platform writes it, for the Windows console
// handler writes it too.
std::string error_line(std::string_view text);

// Prints on standard error, in a build that counts them
// (-DQORVALEN_COUNT_PATHS=ON), how many values went each way; in any other
// build nothing.
void print_path_counts();

} // namespace qorvalen
