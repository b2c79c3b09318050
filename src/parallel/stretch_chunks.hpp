// A regular file's chunks: stretches of its bytes, read at offsets.
#pragma once

#include "input/stretch_feed.hpp"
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

// Stretch k holds the file's bytes from start + k * size on, and chunk k
// the lines that begin in it, each read by itself (a CR LF pair never
// straddles a cut made after a line feed). The converting threads read the
// chunks at offsets themselves: a chunk needs no filling before it is
// handed to them.
class stretch_chunks {
public:
    // What a chunk's lines are read from.
    using part = held_feed<stretch_feed>;

    stretch_chunks(int descriptor, std::int64_t start, std::int64_t size, std::size_t block_size) noexcept
        : descriptor_(descriptor), start_(start), size_(size), block_size_(block_size)
    {
    }

    // The bytes read at a time.
    std::size_t block_size() const noexcept { return block_size_; }
    // Starts the converting threads, count of them.
    std::vector<std::thread> start_threads(chunk_pipeline& pipeline, const data_columns& columns, int count) const;
    // Lets the chunks before `until` have their slots: hands them to the
    // converting threads.
    void free_slots(chunk_pipeline& pipeline, std::size_t until) const;
    // Opens chunk current's lines in lines, from the first line that
    // begins in its stretch, noting where that is. Returns false, noting
    // how the rows end, when none does.
    bool open_lines(chunk& current, std::optional<part>& lines) const;

    // Opens the joining thread's reader at offset, where a line of the chunk
    // the joining thread is at (or a later one) begins, up to no cut.
    void open_reader(std::optional<part>& lines, std::int64_t offset) const;
    // Lets the reader, at a cut, go on to the end of the chunk it stands in,
    // done with the chunks before that one; returns true.
    bool go_on_past_cut(part& lines, chunks_in_order<stretch_chunks>& chunks) const;

private:
    std::int64_t stretch_start(std::size_t k) const noexcept { return start_ + static_cast<std::int64_t>(k) * size_; }
    // Chunk k ends with the first line feed at or after this offset.
    std::int64_t cut_after(std::size_t k) const noexcept { return stretch_start(k + 1) - 1; }

    int descriptor_;
    std::int64_t start_;
    std::int64_t size_;
    std::size_t block_size_;
};

} // namespace qorvalen
