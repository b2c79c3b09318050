// The environment's settings of a run, read once and handed on as values.
// The threads, the chunk and read sizes for tests, the level of a
// compressed output.
#pragma once

#include "output/formats/writer_parts.hpp"
#include "vector/vector_path.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace qorvalen {

// What the environment sets for a run: how the data pass shares its work,
// for tests the sizes of its chunks and of the input's reads, and the
// level asked of a compressed output.
struct run_settings {
    int threads = 1;                        // converting threads
    std::optional<std::size_t> chunk_bytes; // the bytes of the input whose lines make a chunk, when set
    std::optional<std::size_t> block_bytes; // the bytes of one read of the input, when set
    std::string level;                      // QORVALEN_LEVEL as set, empty when it is not
};

// The largest value each setting takes. With all three there, a run of a
// large table holds about 1.4 GB (a chunk, its output and a block for each
// thread), and every offset and size computed from them stays far from
// overflowing.
constexpr long long max_threads = 64;
constexpr long long max_chunk_bytes = 8 * 1024 * 1024;
constexpr long long max_block_bytes = 1024 * 1024;

// Reads QORVALEN_THREADS (the converting threads; by default one for each
// processor this process may run on, at most 8), QORVALEN_CHUNK_BYTES and
// QORVALEN_BLOCK_BYTES (settings for tests: the chunk size, which also
// shares small tables, and the bytes of one read), each from 1 to its
// maximum above, and QORVALEN_LEVEL, and chooses the vector path (below).
// A value is digits alone, no blanks or sign: any other text, and 0, is
// named in a warning on standard error and ignored; a number above its
// maximum is named in a warning, and the maximum used.
run_settings read_settings();

// Reads QORVALEN_VECTOR, a setting for tests that forces the processor's
// vector path (sse2, avx2 or avx512), and makes the path the run's; returns
// the path the run takes. Any other text, and a path this processor does not
// run, is named in a warning on standard error and ignored: the run takes
// the best path the processor runs.
vector_path choose_vector_path();

// Returns the level of an output compressed in the format named, as the
// settings' QORVALEN_LEVEL asks; where it is not set, the format's default.
// A value is digits alone, as above, within the format's levels: any other
// text, and a number out of those levels, is named in a warning on standard
// error and the default used.
int compression_level(const run_settings& settings, const char* format, const compression_levels& levels);

} // namespace qorvalen
