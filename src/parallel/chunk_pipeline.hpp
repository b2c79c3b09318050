// The chunks in flight, and the lock under which the threads hand them on.
// Chunks go in slots that are used over and over.
#pragma once

#include "output/text_output.hpp"
#include "rows/data_rows.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qorvalen {

// Data with no line feed in this many characters (carriage returns alone,
// say) is one long line for the chunks: one thread converts it.
constexpr std::size_t line_feed_search = 64 * 1024;

// One chunk and what converting it found, its lines counted from its first.
struct chunk {
    std::size_t index = 0;
    // Read into memory: its characters, the first at offset start, and
    // whether it is the input's last, or the rest is left in the input
    // (after a line too long for a chunk).
    std::string text;
    std::int64_t start = 0;
    bool last = false;
    bool rest_in_input = false;

    std::int64_t begin = -1;    // offset of its first line; -1 when no line begins in its stretch
    std::int64_t end = 0;       // offset after what was read of it
    std::int64_t first_row = 0; // characters before the line its rows were converted from
    text_output out;            // kept in memory
    std::string marks;
    data_findings found;
    rows_end how = rows_end::input_ended;
    std::optional<row_in_progress> row; // cut by the chunk's end
    std::int64_t line_ends = 0;         // in what was read of it
    bool converted = false;             // guarded by the pipeline's lock
};

// The chunks in flight: chunk k goes into slot k % slot_count() once the
// joining thread let it have the slot (done with chunk k - slot_count()),
// the converting threads convert it once it is handed to them, and the
// joining thread takes the converted chunks in order. A chunk's contents
// belong to one thread at a time, handed on under the lock.
class chunk_pipeline {
public:
    explicit chunk_pipeline(std::size_t slot_count);
    chunk_pipeline(const chunk_pipeline&) = delete;
    chunk_pipeline& operator=(const chunk_pipeline&) = delete;

    std::size_t slot_count() const noexcept { return slots_.size(); }
    chunk& slot_of(std::size_t k) noexcept { return *slots_[k % slots_.size()]; }

    // Lets the chunks before `until` have their slots; returns the first of
    // them that did not have it before.
    std::size_t free_slots_until(std::size_t until);
    // Waits until chunk k's slot is free; false when the pipeline closed.
    bool wait_for_free_slot(std::size_t k);
    // Hands chunk k, filled in its slot, to the converting threads.
    void hand(chunk& current, std::size_t k);
    // Waits for a handed chunk, and takes it; nothing once the pipeline
    // closed.
    chunk* wait_for_handed_chunk();
    // Tells the joining thread that a taken chunk is converted.
    void mark_converted(chunk& current);
    // Tells whether chunk k is converted: waiting for it would not wait.
    bool converted(std::size_t k);
    // Waits until chunk k is converted, and returns it.
    chunk& wait_until_converted(std::size_t k);
    // Tells whether the pipeline closed: the joining thread wants no more
    // chunks.
    bool closed();
    // Closes it: the chunks handed and not taken are dropped, and the
    // threads that wait for slots or chunks stop waiting.
    void close();

private:
    // Needs the lock.
    static bool is_converted(const chunk& current, std::size_t k) noexcept
    {
        return current.index == k && current.converted;
    }

    std::vector<std::unique_ptr<chunk>> slots_;
    std::mutex lock_;
    std::condition_variable chunk_handed_;    // for the converting threads
    std::condition_variable chunk_converted_; // for the joining thread
    std::condition_variable slot_freed_;      // for a thread that fills the slots
    std::deque<chunk*> handed_;               // not yet taken
    std::size_t free_until_ = 0;              // chunks whose slots may be used
    bool closed_ = false;
};

} // namespace qorvalen
