// parallel/: the data pass shared among threads, over the conversion of rows.
#pragma once

#include "rows/findings.hpp"
#include "input/input_file.hpp"
#include "input/text_input.hpp"
#include "output/text_output.hpp"

#include <cstddef>
#include <optional>

namespace qorvalen {

// How the data pass shares its work.
struct worker_pool {
    int threads = 1;                      // converting threads, besides the one joining their work
    std::size_t chunk_bytes = 512 * 1024; // the bytes of the input whose lines make a chunk
    bool chunk_bytes_set = false;         // shares tables of any size (a setting for tests)
};

// Converts the data rows that in reads, from the start of the line in
// stands at, in chunks that pool.threads threads convert at once: a regular
// file's chunks read at offsets, any other input's read once into memory.
// Returns nothing, having read nothing, where chunks cannot serve: the file
// is small, in stands inside a line, the input is typed at a terminal, or a
// file's data has no line feed in its first stretch.
std::optional<data_findings> convert_in_chunks(text_input& in, const input_file& file, text_output& out,
                                          const data_columns& columns, const progress_console& console,
                                          const worker_pool& pool);

} // namespace qorvalen
