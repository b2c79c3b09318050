// The command line: --help, --version and the arguments read into the run.
// Also where the console text goes, and the warnings on arguments that are
// not as the tool takes them.
#pragma once

#include "front_end/outcome.hpp"
#include "front_end/run_state.hpp"

#include <cstdio>
#include <optional>

namespace qorvalen {

// Prints what --help or --version shows when the command line asks for it
// alone; tells whether it did.
bool answered_help_or_version(int argc, char** argv);

// Returns where the console text goes: standard error when the table goes
// to standard output, so that nothing but the table's bytes reaches it;
// else standard output.
std::FILE* console_of(int argc, char** argv);

// Reads the arguments into the run: the input and output paths, the header
// row count and, with exactly four, the column count. Returns why the
// command line cannot be run, when it cannot.
std::optional<run_failure> read_command_line(run_state& run, int argc, char** argv);

} // namespace qorvalen
