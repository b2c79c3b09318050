#include "tables/tables.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qorvalen {

namespace {

// A piece of the data rows, from a line start to a line end, and what
// converting it as if it were the whole input gave.
struct chunk {
    std::vector<char> text; // the characters, with padding past them
    std::size_t length = 0;
    text_output out; // kept in memory
    std::string marks;
    data_end end; // its lines counted from its own first
    line_cuts cuts;
    std::int64_t line_ends = 0;
    // The last row's reads may have met the chunk's end: the row may go on
    // in the next chunk, so it is converted again from where it began.
    bool ran_into_end = false;
    // Where its lines begin in the file, for the thread that reads them; a
    // chunk whose text is given has none.
    std::int64_t from = -1;
    std::int64_t to = -1;
    bool ends_input = false; // its text ends the input
    bool read_failed = false;
    bool converted = false; // guarded by the pipeline's lock
};

// Converts a chunk on its own, with the cache of the thread converting it.
void convert_chunk(chunk& piece, const data_columns& columns, field_cache& cache)
{
    text_input in;
    in.open_text(std::move(piece.text), piece.length);
    piece.out.start_in_memory();
    piece.marks.clear();
    piece.end = convert_data_rows(in, piece.out, columns, progress_console{nullptr, false, &piece.marks}, cache);
    piece.cuts = in.cuts();
    piece.ran_into_end = !piece.end.clean && in.at_end();
    piece.text = in.release_text();
    piece.line_ends = std::count(piece.text.begin(), piece.text.begin() + static_cast<std::ptrdiff_t>(piece.length), '\n');
}

// The chunks in flight, in slots that are used over and over: chunk k goes
// into slot k % slots.size() once chunk k - slots.size() is joined, the
// converting threads read and convert them, and the joining thread joins
// them in order. Everything but the chunks' contents is guarded by the
// lock; a chunk's contents belong to one thread at a time, handed on under
// the lock.
struct chunk_pipeline {
    std::vector<std::unique_ptr<chunk>> slots;
    std::mutex lock;
    std::condition_variable work_ready; // for the converting threads
    std::condition_variable chunk_done; // for the joining thread
    std::deque<chunk*> waiting;
    bool closing = false; // the data ended: stop converting

    chunk& slot_of(std::size_t index) { return *slots[index % slots.size()]; }
};

// A converting thread: takes waiting chunks, reading those of the file
// first, until the pipeline closes.
void convert_waiting_chunks(chunk_pipeline& pipeline, const text_input& in, const data_columns& columns)
{
    field_cache cache;
    for (;;) {
        chunk* piece = nullptr;
        {
            std::unique_lock<std::mutex> held(pipeline.lock);
            while (!pipeline.closing && pipeline.waiting.empty())
                pipeline.work_ready.wait(held);
            if (pipeline.closing)
                return;
            piece = pipeline.waiting.front();
            pipeline.waiting.pop_front();
        }
        if (piece->from >= 0)
            piece->read_failed =
                !in.read_lines_at(piece->text, piece->length, piece->from, piece->to, piece->ends_input);
        if (!piece->read_failed)
            convert_chunk(*piece, columns, cache);
        {
            std::lock_guard<std::mutex> held(pipeline.lock);
            piece->converted = true;
        }
        pipeline.chunk_done.notify_all();
    }
}

// How the data rows are cut: the first chunk is read by the joining thread,
// after what the header rows left in the buffer; each other chunk k is read
// by the thread converting it, from its own stretch of the file, the lines
// that begin at start + (k - 1) * stretch up to the next stretch. When the
// file was read to its end already (a byte 26 may end the input before
// it), the rest of the buffer is the second and last chunk instead.
struct chunk_plan {
    bool from_file = true;
    std::int64_t start = 0;
    std::int64_t size = 0; // of the file
    std::int64_t stretch = 0;
    std::size_t count = 1;
    std::size_t handed = 0; // chunks handed to the converting threads
};

// Hands the chunks that have a free slot to the converting threads, when
// joined of them are joined.
void hand_on_free_slots(chunk_pipeline& pipeline, chunk_plan& plan, std::size_t joined)
{
    for (; plan.handed < plan.count && plan.handed < joined + pipeline.slots.size(); ++plan.handed) {
        chunk& piece = pipeline.slot_of(plan.handed);
        if (plan.handed > 0 && plan.from_file) {
            piece.from = plan.start + static_cast<std::int64_t>(plan.handed - 1) * plan.stretch;
            piece.to = std::min(piece.from + plan.stretch, plan.size);
        }
        {
            std::lock_guard<std::mutex> held(pipeline.lock);
            piece.converted = false;
            pipeline.waiting.push_back(&piece);
        }
        pipeline.work_ready.notify_one();
    }
}

// Puts the results of converted chunks together in input order, as one
// conversion of the whole would have given them.
struct joined_output {
    text_output& out;
    const progress_console& console;
    data_end total;
    line_cuts cuts;
    std::int64_t line;          // the line the next chunk begins on
    std::vector<char> carried;  // a row to convert again with the next chunk
    bool finished = false;      // the data ended, or a write failed
    std::chrono::steady_clock::time_point last_flush{};
};

// Writes a chunk's output and marks up to a point of it and adds what it
// found up to there, its lines counted from joined.line.
void take_results(joined_output& joined, const chunk& piece, const data_end::row_start& upto)
{
    joined.out.write_block(piece.out.text().substr(0, upto.output_bytes));
    std::fwrite(piece.marks.data(), 1, upto.marks_bytes, joined.console.stream);
    flush_live_marks(joined.console, joined.last_flush);
    joined.total.rows += upto.rows;
    joined.total.ran_on.add(upto.ran_on, joined.line);
    joined.total.left_over.add(upto.left_over, joined.line);
    joined.cuts.add(upto.cuts, joined.line);
    if (joined.out.failed())
        joined.finished = true;
}

// Joins a converted chunk that begins where the output so far ends. When
// its last row may go on past it and more chunks follow, only the rows
// before that one are taken, and the rest is carried to the next chunk.
void join(joined_output& joined, const chunk& piece, bool more_follow)
{
    const data_end& end = piece.end;
    if (piece.ran_into_end && more_follow) {
        const data_end::row_start& last = end.last_row;
        take_results(joined, piece, last);
        joined.carried.assign(piece.text.begin() + static_cast<std::ptrdiff_t>(last.input_offset),
                              piece.text.begin() + static_cast<std::ptrdiff_t>(piece.length));
        joined.line += last.line - 1;
        return;
    }
    take_results(joined, piece,
                 {piece.length, piece.out.text().size(), piece.marks.size(), 1 + piece.line_ends, end.rows,
                  end.ran_on, end.left_over, piece.cuts});
    if (!end.clean) {
        joined.total.clean = false;
        joined.total.stop = end.stop;
        joined.total.stop.line += joined.line - 1;
        joined.finished = true;
    }
    joined.line += piece.line_ends;
}

} // namespace

data_end convert_data_rows_in_parallel(text_input& in, text_output& out, const data_columns& columns,
                                       const progress_console& console, const worker_pool& pool)
{
    // Chunks in flight: one for each converting thread, and two being joined
    // and handed on.
    chunk_pipeline pipeline;
    for (int slot = 0; slot < pool.threads + 2; ++slot)
        pipeline.slots.push_back(std::make_unique<chunk>());
    const std::int64_t first_line = in.line_number();
    chunk& first = pipeline.slot_of(0);
    first.length = in.take_lines(first.text, pool.chunk_bytes);
    first.ends_input = first.length == 0 || in.at_end();
    chunk_plan plan;
    if (in.read_to_end()) {
        plan.from_file = false;
        if (!first.ends_input) {
            chunk& rest = pipeline.slot_of(1);
            rest.length = in.take_lines(rest.text, static_cast<std::size_t>(-1));
            rest.ends_input = true;
            plan.count = 2;
        }
    } else if (!first.ends_input) {
        plan.start = in.file_offset();
        plan.size = std::max(in.regular_file_size(), plan.start);
        plan.stretch = static_cast<std::int64_t>(pool.chunk_bytes);
        plan.count += static_cast<std::size_t>((plan.size - plan.start + plan.stretch - 1) / plan.stretch);
    }

    std::vector<std::thread> threads;
    for (int thread = 0; thread < pool.threads; ++thread)
        threads.emplace_back(convert_waiting_chunks, std::ref(pipeline), std::cref(in), std::cref(columns));
    hand_on_free_slots(pipeline, plan, 0);

    joined_output joined{out, console, {}, {}, first_line, {}, false, {}};
    chunk again; // a carried row with the chunk after it, converted here
    std::optional<field_cache> own_cache;
    for (std::size_t next = 0; next < plan.count && !joined.finished; ++next) {
        chunk& piece = pipeline.slot_of(next);
        {
            std::unique_lock<std::mutex> held(pipeline.lock);
            while (!piece.converted)
                pipeline.chunk_done.wait(held);
        }
        if (piece.read_failed) {
            in.note_read_failure();
            break;
        }
        const bool more_follow = next + 1 < plan.count && !piece.ends_input;
        if (joined.carried.empty()) {
            join(joined, piece, more_follow);
        } else {
            // The chunk does not begin where the output ends: convert the
            // carried row and this chunk together.
            again.length = joined.carried.size() + piece.length;
            again.text.resize(std::max(again.text.size(), again.length + plain_decimal_window));
            std::memcpy(again.text.data(), joined.carried.data(), joined.carried.size());
            std::memcpy(again.text.data() + joined.carried.size(), piece.text.data(), piece.length);
            joined.carried.clear();
            if (!own_cache)
                own_cache.emplace();
            convert_chunk(again, columns, *own_cache);
            join(joined, again, more_follow);
        }
        if (piece.ends_input)
            break;
        hand_on_free_slots(pipeline, plan, next + 1);
    }

    {
        std::lock_guard<std::mutex> held(pipeline.lock);
        pipeline.closing = true;
        pipeline.waiting.clear();
    }
    pipeline.work_ready.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    in.add_cuts(joined.cuts, 1);
    return joined.total;
}

} // namespace qorvalen
