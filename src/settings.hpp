#pragma once

#include "tables/tables.hpp"

#include <cstddef>

namespace qorvalen {

// What the environment sets for a run: how the data pass shares its work
// and, for tests, the size of the input's reads.
struct run_settings {
    worker_pool pool;
    std::size_t block_bytes = text_input::default_block_size;
};

// Reads QORVALEN_THREADS (the converting threads; by default one for each
// processor this process may run on that the machine's load leaves idle,
// at least 1 and at most 8), QORVALEN_CHUNK_BYTES and
// QORVALEN_BLOCK_BYTES (settings for tests: the chunk size, which also
// shares small tables, and the bytes of one read). A value that is not a
// positive whole number is named in a warning on standard error and ignored.
run_settings read_settings();

} // namespace qorvalen
