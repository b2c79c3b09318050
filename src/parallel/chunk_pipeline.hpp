// The chunks of the data pass shared among threads, and the threads that
// fill and convert them: the converting threads, and for an input read
// once, the reading thread. The joining thread is chunk_joiner.cpp's.
#pragma once

#include "parallel/parallel.hpp"
#include "rows/data_rows.hpp"
#include "input/text_input.hpp"
#include "output/text_output.hpp"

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

// A regular file's chunks: stretch k holds the bytes from start + k * size
// on, and chunk k the lines that begin in it, which the converting threads
// read at offsets.
struct file_stretches {
    using part_feed = stretch_feed;

    int descriptor = -1;
    std::int64_t start = 0;
    std::int64_t size = 0;
    std::size_t block_size = 0;

    std::int64_t stretch_start(std::size_t k) const noexcept { return start + static_cast<std::int64_t>(k) * size; }
    // Chunk k ends with the first line feed at or after this offset.
    std::int64_t cut_after(std::size_t k) const noexcept { return stretch_start(k + 1) - 1; }
};

// Any other input's chunks: read once into memory from in, about size
// characters each, by a reading thread.
struct chunks_read_once {
    using part_feed = memory_feed;

    text_input* in = nullptr;
    std::int64_t size = 0;
    std::size_t block_size = 0;
};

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

// The chunks in flight, in slots that are used over and over: chunk k goes
// into slot k % slots.size() once chunk k - slots.size() is done with (read
// into it first, for chunks in memory), the converting threads convert
// them, and the joining thread takes them in order. Everything but the
// chunks' contents is guarded by the lock; a chunk's contents belong to one
// thread at a time, handed on under the lock.
template <typename chunk_kind>
struct chunk_pipeline {
    chunk_pipeline(const chunk_kind& kind, const data_columns& converted_columns, std::size_t slot_count)
        : plan(kind), columns(converted_columns)
    {
        for (std::size_t slot = 0; slot < slot_count; ++slot)
            slots.push_back(std::make_unique<chunk>());
    }

    const chunk_kind& plan;
    const data_columns& columns;
    std::vector<std::unique_ptr<chunk>> slots;
    std::mutex lock;
    std::condition_variable work_ready; // for the converting threads
    std::condition_variable chunk_done; // for the joining thread
    std::condition_variable slot_free;  // for the reading thread
    std::deque<chunk*> waiting;
    std::size_t handed = 0;     // chunks handed to the converting threads
    std::size_t free_until = 0; // chunks whose slots may be used
    bool closing = false;       // the data ended: stop converting

    chunk& slot_of(std::size_t index) { return *slots[index % slots.size()]; }

    // Lets the chunks up to the one before `until` have their slots: hands
    // them to the converting threads, or lets the reading thread read them.
    void free_slots_until(std::size_t until) { free_slots(plan, until); }
    // Hands chunk k, in its slot, to the converting threads.
    void hand(chunk& current, std::size_t k)
    {
        {
            std::lock_guard<std::mutex> held(lock);
            current.index = k;
            current.converted = false;
            waiting.push_back(&current);
        }
        work_ready.notify_one();
    }
    // Waits until chunk k is converted, and returns it.
    chunk& wait_for(std::size_t k)
    {
        chunk& current = slot_of(k);
        std::unique_lock<std::mutex> held(lock);
        chunk_done.wait(held, [&] { return is_converted(current, k); });
        return current;
    }
    // Tells whether chunk k is converted: waiting for it would not wait.
    bool converted(std::size_t k)
    {
        std::lock_guard<std::mutex> held(lock);
        return is_converted(slot_of(k), k);
    }
    // Tells whether the data ended: the joining thread wants no more chunks.
    bool is_closing()
    {
        std::lock_guard<std::mutex> held(lock);
        return closing;
    }
    // Waits until chunk k's slot may be used; false when the data ended.
    bool wait_for_slot(std::size_t k)
    {
        std::unique_lock<std::mutex> held(lock);
        slot_free.wait(held, [&] { return closing || k < free_until; });
        return !closing;
    }
    // Gives chunk k's slot to the chunk slots.size() after it.
    void done_with(std::size_t k)
    {
        wait_for(k);
        free_slots_until(k + 1 + slots.size());
    }
    void close()
    {
        {
            std::lock_guard<std::mutex> held(lock);
            closing = true;
            waiting.clear();
        }
        work_ready.notify_all();
        slot_free.notify_all();
    }

private:
    void free_slots(const file_stretches&, std::size_t until)
    {
        for (; handed < until; ++handed)
            hand(slot_of(handed), handed);
    }
    void free_slots(const chunks_read_once&, std::size_t until)
    {
        {
            std::lock_guard<std::mutex> held(lock);
            free_until = until;
        }
        slot_free.notify_one();
    }
    // Needs the lock.
    static bool is_converted(const chunk& current, std::size_t k) noexcept { return current.index == k && current.converted; }
};

// A converting thread: takes waiting chunks until the pipeline closes.
template <typename chunk_kind>
void convert_waiting_chunks(chunk_pipeline<chunk_kind>& pipeline);
// The reading thread: reads the chunks into their slots in order, and hands
// them on, until the input ends or the pipeline closes.
void read_chunks(chunk_pipeline<chunks_read_once>& pipeline);

} // namespace qorvalen
