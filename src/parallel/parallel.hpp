// parallel/: the data pass shared among threads, over the conversion of rows.
#pragma once

#include "parallel/memory_chunks.hpp"
#include "parallel/stretch_chunks.hpp"
#include "rows/findings.hpp"
#include "input/text_input.hpp"
#include "output/text_output.hpp"

#include <cstddef>

namespace qorvalen {

// How the data pass shares its work.
struct worker_pool {
    int threads = 1;                      // converting threads, besides the one joining their work
    std::size_t chunk_bytes = 512 * 1024; // the bytes of the input whose lines make a chunk
    bool chunk_bytes_set = false;         // shares tables of any size (a setting for tests)
};

// Converts the data rows that in reads, from the start of the line in
// stands at, in the chunks of source (stretch_chunks or memory_chunks),
// which pool.threads threads convert at once, with the output, marks and
// findings of one conversion front to back.
template <typename chunk_source>
data_findings convert_in_chunks(const chunk_source& source, text_input& in, text_output& out,
                                const data_columns& columns, const progress_console& console,
                                const worker_pool& pool);

} // namespace qorvalen
