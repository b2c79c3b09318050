// parallel/: the data pass shared among threads, over the conversion of rows.
#pragma once

#include "input/text_input.hpp"
#include "output/text_output.hpp"
#include "parallel/memory_chunks.hpp"
#include "parallel/stretch_chunks.hpp"
#include "rows/findings.hpp"

#include <cstddef>
#include <optional>

namespace qorvalen {

// The bytes of the input whose lines make a chunk, unless a test sets them.
constexpr std::size_t default_chunk_bytes = 512 * 1024;

// How the data pass shares its work.
struct worker_pool {
    int threads = 1; // converting threads, besides the one joining their work
    // The chunk size a test sets, which also shares tables of any size.
    std::optional<std::size_t> chunk_bytes;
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
