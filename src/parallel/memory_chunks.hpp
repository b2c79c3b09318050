// Any other input's chunks (a pipe's, say), read once into memory.
// A reading thread of their own reads them, translated.
#pragma once

#include "input/memory_feed.hpp"
#include "input/text_input.hpp"
#include "parallel/chunk_pipeline.hpp"
#include "parallel/chunks_in_order.hpp"
#include "parallel/held_feed.hpp"
#include "rows/findings.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

namespace qorvalen {

// Chunk k holds the whole lines that the reading thread read next from the
// input, about size characters of them, into chunk k's slot; the joining
// thread reads the rest of the input itself past a line too long for a
// chunk.
class memory_chunks {
public:
    // What a chunk's lines are read from.
    using part = held_feed<memory_feed>;

    memory_chunks(text_input& in, std::int64_t size, std::size_t block_size) noexcept
        : in_(in), size_(size), block_size_(block_size)
    {
    }

    // The bytes read at a time.
    std::size_t block_size() const noexcept { return block_size_; }
    // Starts the converting threads, count of them, and the reading thread.
    std::vector<std::thread> start_threads(chunk_pipeline& pipeline, const data_columns& columns, int count) const;
    // Lets the chunks before `until` have their slots: lets the reading
    // thread read them.
    void free_slots(chunk_pipeline& pipeline, std::size_t until) const;
    // Opens chunk current's text in lines, noting where it begins. Returns
    // false, noting how the rows end, when it is empty.
    bool open_lines(chunk& current, std::optional<part>& lines) const;

    // Opens the joining thread's reader at offset, where the chunk the
    // joining thread is at begins, at a cut before its text.
    void open_reader(std::optional<part>& lines, std::int64_t offset) const;
    // Lets the reader, at a cut, go on with the text of the chunk the
    // joining thread is at, once read. Returns false when that chunk leaves
    // the rest to the input, for the joining thread to read from there.
    bool go_on_past_cut(part& lines, chunks_in_order<memory_chunks>& chunks) const;

private:
    // The reading thread: reads the chunks into their slots in order, and
    // hands them on, until the input ends or the pipeline closes.
    void read_chunks(chunk_pipeline& pipeline) const;

    text_input& in_;
    std::int64_t size_;
    std::size_t block_size_;
};

} // namespace qorvalen
