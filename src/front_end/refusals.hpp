// The inputs a run refuses, each with the command that makes a table of it.
// Refused are: compressed in a format this build does not read, an archive,
// binary data, wide text, or opening lines that hold no columns.
#pragma once

#include "front_end/outcome.hpp"
#include "front_end/run_state.hpp"
#include "tables/tables.hpp"

#include <optional>

namespace qorvalen {

// Reads a compressed input decompressed, as its decompressing command
// would write it; refuses an archive, or a format this build does not read,
// naming the command that reads it.
std::optional<run_failure> read_compressed_input(run_state& run);

// Refuses a tar archive, as it is or decompressed (as tar czf writes it),
// naming the files of one given by name and the tar command that takes one
// of them out: tar -xO of them all would join them.
std::optional<run_failure> refuse_tar(run_state& run);

// Refuses binary data (a file that begins with NUL bytes) and wide text
// (UTF-16 or UTF-32, as some editors save), naming the command that
// converts the text. Bytes 0 that a failed read left (of a file cut shorter
// under the run) are neither: the read failure is told later.
std::optional<run_failure> refuse_binary_or_wide_text(run_state& run);

// Says why the opening lines hold no columns to count: they could not be
// read, or they are short.
run_failure short_input_failure(const run_state& run, const opening_lines& lines);

} // namespace qorvalen
