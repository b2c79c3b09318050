// The converting threads, each converting the chunks handed to it alone.
// Each chunk is converted as if a row began at its first line.
#pragma once

#include "input/feed.hpp"
#include "parallel/chunk_pipeline.hpp"
#include "platform/platform.hpp"
#include "rows/data_rows.hpp"
#include "rows/field_cache.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace qorvalen {

// Clears what converting a chunk finds, before its slot is converted again.
void clear_conversion(chunk& current);
// Converts the rows of chunk current's lines, which lines gives, blocks of
// block_size bytes at a time, with the cache of the thread converting it.
void convert_lines(chunk& current, feed& lines, std::size_t block_size, const data_columns& columns,
                   field_cache& cache);

// Converts a chunk on its own, its lines opened by its source.
template <typename chunk_source>
void convert_chunk(chunk& current, const chunk_source& source, const data_columns& columns, field_cache& cache)
{
    clear_conversion(current);
    std::optional<typename chunk_source::part> lines;
    if (!source.open_lines(current, lines))
        return;
    convert_lines(current, lines->any(), source.block_size(), columns, cache);
    current.end = lines->held().offset();
}

// A converting thread: takes handed chunks until the pipeline closes.
template <typename chunk_source>
void convert_handed_chunks(chunk_pipeline& pipeline, const chunk_source& source, const data_columns& columns)
{
    platform::leave_ending_signals_to_the_main_thread();
    field_cache cache;
    while (chunk* current = pipeline.wait_for_handed_chunk()) {
        convert_chunk(*current, source, columns, cache);
        pipeline.mark_converted(*current);
    }
}

// Starts count converting threads.
template <typename chunk_source>
std::vector<std::thread> start_converting_threads(chunk_pipeline& pipeline, const chunk_source& source,
                                                  const data_columns& columns, int count)
{
    std::vector<std::thread> threads;
    for (int thread = 0; thread < count; ++thread)
        threads.emplace_back(convert_handed_chunks<chunk_source>, std::ref(pipeline), std::cref(source),
                             std::cref(columns));
    return threads;
}

} // namespace qorvalen
