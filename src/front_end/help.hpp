// The texts of --help and --version, and the usage line.
#pragma once

#include <cstdio>

namespace qorvalen {

// The usage line, with the empty line after it.
extern const char usage_text[];

// Prints what --help shows: the usage, the arguments, the tables and the
// exit statuses.
void print_help(std::FILE* console);

// Prints what --version shows: the name and the version.
void print_version(std::FILE* console);

} // namespace qorvalen
