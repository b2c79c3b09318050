// The data pass shared among threads. A regular file's data is cut in its
// own bytes: stretch k holds chunk_bytes bytes from the data's start on, and
// chunk k the lines that begin in it, each translated by itself (a CR LF pair
// never straddles a cut made after a line feed). Any other input (a pipe,
// a decompressed file) is read once, translated, by a reading thread of its
// own, and chunk k is the whole lines it read into memory next. The converting threads
// convert the chunks at once, each as if a row began at its first line; the
// joining thread takes their work in order where that guess held, and
// converts the input itself where it did not: a row that runs on past a
// chunk is finished with the joining thread's reader, from where the chunk
// left it, and a chunk whose first row was misread is converted again from
// where the row before it ended.

#include "streams/byte_source.hpp"
#include "tables/data_rows.hpp"
#include "tables/row_shape.hpp"

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace qorvalen {

namespace {

// A regular file smaller than this is converted by one thread, unless the
// chunk size is set.
constexpr std::int64_t min_chunked_file_bytes = 4 * 1024 * 1024;
// Data with no line feed in this many characters (carriage returns alone,
// say) is one long line for the chunks: one thread converts it.
constexpr std::size_t line_feed_search = 64 * 1024;
// The output a converting thread keeps for one chunk at most: past it, the
// joining thread converts that chunk itself, straight into the output.
constexpr std::size_t max_chunk_output = 4 * 1024 * 1024;
// Where a chunk looks for the line its first row most likely begins on: its
// first lines, within this many characters.
constexpr int row_start_lines = 8;
constexpr std::size_t row_start_search = 4096;

// How the data is cut: stretch k holds the bytes from start + k * size on;
// or, with no descriptor, the chunks are read into memory from in, about
// size characters each.
struct chunk_plan {
    int descriptor = -1;
    std::int64_t start = 0;
    std::int64_t size = 0;
    std::size_t block_size = 0;
    text_input* in = nullptr;

    bool in_memory() const noexcept { return descriptor < 0; }
    std::int64_t stretch_start(std::size_t k) const noexcept { return start + static_cast<std::int64_t>(k) * size; }
    // Chunk k ends with the first line feed at or after this offset.
    std::int64_t cut_after(std::size_t k) const noexcept { return stretch_start(k + 1) - 1; }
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
    findings found;
    rows_end how = rows_end::input_ended;
    std::optional<row_in_progress> row; // cut by the chunk's end
    std::int64_t line_ends = 0;         // in what was read of it
    bool converted = false;             // guarded by the pipeline's lock
};

// Tells whether a line looks like the start of a data row: four whole
// numbers that could be a year, a month, a day and an hour.
bool looks_like_row_start(std::string_view line)
{
    const std::vector<std::string_view> fields = first_fields(line, 4);
    if (fields.size() < 4)
        return false;
    std::int64_t date[4] = {};
    for (std::size_t at = 0; at < 4; ++at) {
        if (!is_whole_number(fields[at]) || fields[at].size() > 9)
            return false;
        date[at] = std::atoll(std::string(fields[at]).c_str());
    }
    return date[1] >= 1 && date[1] <= 12 && date[2] >= 1 && date[2] <= 31 && date[3] >= 0 && date[3] <= 24;
}

// Passes over the first lines of a chunk that are not likely a row's start,
// when a later one of them is: the rest of a row that ran on from the chunk
// before. Only speed hangs on the guess; the joining thread checks it.
void skip_to_likely_row_start(text_input& in)
{
    const std::string_view ahead = in.peek_chars(row_start_search);
    std::size_t line_start = 0;
    for (int line = 0; line < row_start_lines; ++line) {
        const std::size_t line_end = ahead.find('\n', line_start);
        if (line_end == std::string_view::npos)
            return;
        if (looks_like_row_start(ahead.substr(line_start, line_end + 1 - line_start))) {
            for (; line > 0; --line)
                in.skip_line();
            return;
        }
        line_start = line_end + 1;
    }
}

// Converts a chunk on its own, with the cache of the thread converting it.
void convert_chunk(chunk& piece, const chunk_plan& plan, const data_columns& columns, field_cache& cache)
{
    piece.found = {};
    piece.row.reset();
    piece.marks.clear();
    piece.out.start_in_memory();
    piece.line_ends = 0;
    text_input in;
    if (plan.in_memory()) {
        piece.begin = piece.text.empty() ? -1 : piece.start;
        if (piece.begin < 0) {
            piece.how = piece.last ? rows_end::input_ended : rows_end::at_cut;
            return;
        }
        in.open_text(piece.text, piece.start, !piece.last, 1, plan.block_size);
    } else {
        bool file_ended = false;
        const std::int64_t from = plan.stretch_start(piece.index);
        piece.begin = first_line_start(plan.descriptor, from, from + plan.size, plan.block_size, file_ended,
                                       piece.found.read_error);
        if (piece.begin < 0) {
            piece.how = file_ended ? rows_end::input_ended : rows_end::at_cut;
            return;
        }
        in.open_stretch(plan.descriptor, piece.begin, plan.cut_after(piece.index), 1, plan.block_size);
    }
    skip_to_likely_row_start(in);
    piece.first_row = in.chars_taken();
    const progress_console console{nullptr, false, &piece.marks};
    row_converter converter{in, piece.out, columns, console, cache, piece.found};
    piece.how = convert_rows(converter, piece.row, max_chunk_output);
    piece.found.read_error = in.read_error();
    piece.line_ends = in.line_number() - 1;
    piece.end = in.source_offset();
}

// The chunks in flight, in slots that are used over and over: chunk k goes
// into slot k % slots.size() once chunk k - slots.size() is done with (read
// into it first, for chunks in memory), the converting threads convert
// them, and the joining thread takes them in order. Everything but the
// chunks' contents is guarded by the lock; a chunk's contents belong to one
// thread at a time, handed on under the lock.
struct chunk_pipeline {
    chunk_pipeline(const chunk_plan& chunks, const data_columns& converted_columns, std::size_t slot_count)
        : plan(chunks), columns(converted_columns)
    {
        for (std::size_t slot = 0; slot < slot_count; ++slot)
            slots.push_back(std::make_unique<chunk>());
    }

    const chunk_plan& plan;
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
    void hand_on(std::size_t until)
    {
        if (plan.in_memory()) {
            {
                std::lock_guard<std::mutex> held(lock);
                free_until = until;
            }
            slot_free.notify_one();
            return;
        }
        for (; handed < until; ++handed)
            hand(slot_of(handed), handed);
    }
    // Hands chunk k, in its slot, to the converting threads.
    void hand(chunk& piece, std::size_t k)
    {
        {
            std::lock_guard<std::mutex> held(lock);
            piece.index = k;
            piece.converted = false;
            waiting.push_back(&piece);
        }
        work_ready.notify_one();
    }
    // Waits until chunk k is converted, and returns it.
    chunk& wait_for(std::size_t k)
    {
        chunk& piece = slot_of(k);
        std::unique_lock<std::mutex> held(lock);
        chunk_done.wait(held, [&] { return piece.index == k && piece.converted; });
        return piece;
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
        hand_on(k + 1 + slots.size());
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
};

// Reads a chunk's text from in: the whole lines in the next `size`
// characters that have come, at least one (up to line_feed_search
// characters more), and all that is left at the input's end. A longer line
// is left in the input, for the joining thread to read from there. Input
// that comes slowly is converted as it comes, as it does with one thread.
void read_chunk(chunk& piece, text_input& in, std::size_t size)
{
    piece.text.clear();
    piece.last = false;
    piece.rest_in_input = false;
    std::string_view ahead = in.peek_ready_chars(size);
    std::size_t length = ahead.rfind('\n') + 1;
    if (length == 0) { // no whole line has come: wait for one
        const std::size_t most = size + line_feed_search;
        ahead = in.peek_chars(most);
        length = ahead.find('\n') + 1;
        if (length == 0 && ahead.size() == most) {
            piece.rest_in_input = true;
            return;
        }
        if (length == 0) {
            length = ahead.size();
            piece.last = true;
        }
    }
    piece.text.assign(ahead.data(), length);
    in.skip_to(in.next_chars() + length);
}

// The reading thread: reads the chunks into their slots in order, and hands
// them on, until the input ends or the pipeline closes.
void read_chunks(chunk_pipeline& pipeline)
{
    std::int64_t offset = 0;
    for (std::size_t k = 0; pipeline.wait_for_slot(k); ++k) {
        chunk& piece = pipeline.slot_of(k);
        read_chunk(piece, *pipeline.plan.in, static_cast<std::size_t>(pipeline.plan.size));
        piece.start = offset;
        offset += static_cast<std::int64_t>(piece.text.size());
        pipeline.hand(piece, k);
        if (piece.last || piece.rest_in_input)
            return;
    }
}

// A converting thread: takes waiting chunks until the pipeline closes.
void convert_waiting_chunks(chunk_pipeline& pipeline)
{
    field_cache cache;
    for (;;) {
        chunk* piece = nullptr;
        {
            std::unique_lock<std::mutex> held(pipeline.lock);
            pipeline.work_ready.wait(held, [&] { return pipeline.closing || !pipeline.waiting.empty(); });
            if (pipeline.closing)
                return;
            piece = pipeline.waiting.front();
            pipeline.waiting.pop_front();
        }
        convert_chunk(*piece, pipeline.plan, pipeline.columns, cache);
        {
            std::lock_guard<std::mutex> held(pipeline.lock);
            piece->converted = true;
        }
        pipeline.chunk_done.notify_all();
    }
}

// The joining thread: takes the chunks in order, and converts with a reader
// of its own where a chunk's work cannot be taken as it is.
class chunk_joiner {
public:
    chunk_joiner(chunk_pipeline& pipeline, text_output& out, const data_columns& columns,
                 const progress_console& console, std::int64_t first_line)
        : pipeline_(pipeline), plan_(pipeline.plan), out_(out), columns_(columns), console_(console),
          line_(first_line)
    {
    }
    chunk_joiner(const chunk_joiner&) = delete;
    chunk_joiner& operator=(const chunk_joiner&) = delete;

    findings join()
    {
        for (;;) {
            const bool go_on = reading_ ? go_on_reading() : take_chunk();
            if (!go_on)
                return std::move(found_);
        }
    }

private:
    // Tells whether a thread's conversion of a chunk can be taken from the
    // position given, the characters into the chunk where a row begins: its
    // rows began there, and it was not given back for its size.
    static bool rows_begin_at(const chunk& piece, std::int64_t position) noexcept
    {
        return piece.begin >= 0 && piece.how != rows_end::full && piece.first_row == position;
    }

    // At the start of chunk k_, with no row in progress. Returns false when
    // the data ended.
    bool take_chunk()
    {
        chunk& piece = pipeline_.wait_for(k_);
        if (piece.rest_in_input) {
            read_rest(line_);
            return true;
        }
        if (piece.begin < 0) { // no line begins in its stretch
            found_.append(piece.found, line_); // a read that failed, at most
            if (piece.how == rows_end::input_ended)
                return false;
            pipeline_.done_with(k_++);
            return true;
        }
        if (rows_begin_at(piece, 0))
            return take_converted(piece);
        start_reading(piece.begin);
        return true;
    }

    // Takes what a thread converted of chunk k_, which begins on line_.
    bool take_converted(chunk& piece)
    {
        out_.write_block(piece.out.text());
        std::fwrite(piece.marks.data(), 1, piece.marks.size(), console_.stream);
        flush_live_marks(console_, last_flush_);
        found_.append(piece.found, line_);
        if (out_.failed() || piece.how != rows_end::at_cut)
            return false;
        row_ = piece.row;
        if (row_)
            row_->rebase(line_);
        line_ += piece.line_ends;
        const std::int64_t next = piece.end;
        pipeline_.done_with(k_++);
        if (row_)
            start_reading(next); // the row goes on in the chunks after
        return true;
    }

    // Opens the joining thread's reader at the offset where chunk k_ (or a
    // later one) begins, on line_; for chunks in memory, at chunk k_'s start.
    void start_reading(std::int64_t offset)
    {
        own_reader_.emplace();
        reader_ = &*own_reader_;
        reading_ = true;
        if (plan_.in_memory())
            own_reader_->open_text({}, offset, true, line_, plan_.block_size);
        else
            own_reader_->open_stretch(plan_.descriptor, offset, byte_source::no_cut, line_, plan_.block_size);
        enter_next_chunk();
    }

    // Lets the reader, at the start of a chunk, go on to that chunk's end,
    // passing over the chunks in which no line begins.
    void enter_next_chunk()
    {
        if (plan_.in_memory()) {
            const chunk& piece = pipeline_.wait_for(k_);
            if (piece.rest_in_input) {
                read_rest(reader_->line_number());
                return;
            }
            reader_->go_on_with(piece.text, !piece.last);
        } else {
            while (plan_.cut_after(k_) < reader_->source_offset())
                pipeline_.done_with(k_++);
            reader_->move_cut(plan_.cut_after(k_));
        }
        chunk_start_ = reader_->chars_taken();
        chunk_first_line_ = reader_->line_number();
    }

    // Goes on reading the input itself, on `line`, where the chunks read
    // into memory ended before it did.
    void read_rest(std::int64_t line)
    {
        plan_.in->count_lines_from(line);
        reader_ = plan_.in;
        reading_ = true;
        rest_ = true;
    }

    // The reader stands in chunk k_. Returns false when the data ended.
    bool go_on_reading()
    {
        if (!cache_)
            cache_.emplace();
        row_converter converter{*reader_, out_, columns_, console_, *cache_, found_, last_flush_};
        rows_end end = rows_end::row_done;
        if (row_) {
            end = finish_row(converter, row_);
        } else if (std::optional<bool> taken = take_if_aligned(); taken) {
            return *taken;
        } else {
            end = convert_rows(converter, row_);
        }
        last_flush_ = converter.last_flush;
        switch (end) {
        case rows_end::row_done:
            if (!reader_->at_cut())
                return true; // the next row begins inside chunk k_
            [[fallthrough]];
        case rows_end::at_cut:
            pipeline_.done_with(k_++);
            if (row_) {
                enter_next_chunk();
            } else {
                line_ = reader_->line_number();
                reading_ = false; // the next chunk begins with a row
            }
            return true;
        default:
            if (found_.read_error == 0)
                found_.read_error = reader_->read_error();
            return false;
        }
    }

    // Takes chunk k_'s conversion when its rows begin where the reader
    // stands. Returns nothing when they do not, or whether the data goes on.
    std::optional<bool> take_if_aligned()
    {
        if (rest_)
            return std::nullopt;
        chunk& piece = pipeline_.wait_for(k_);
        if (!rows_begin_at(piece, reader_->chars_taken() - chunk_start_))
            return std::nullopt;
        reading_ = false;
        line_ = chunk_first_line_;
        return take_converted(piece);
    }

    chunk_pipeline& pipeline_;
    const chunk_plan& plan_;
    text_output& out_;
    const data_columns& columns_;
    const progress_console& console_;
    findings found_;
    std::size_t k_ = 0;    // the chunk being joined
    std::int64_t line_;    // the line chunk k_ begins on, when not reading
    bool reading_ = false; // the joining thread's reader stands in chunk k_
    bool rest_ = false;    // it reads the rest of the input, past the chunks
    text_input* reader_ = nullptr;
    std::optional<text_input> own_reader_;
    std::int64_t chunk_start_ = 0;      // the reader's characters before chunk k_
    std::int64_t chunk_first_line_ = 0; // the line chunk k_ begins on
    std::optional<row_in_progress> row_;
    std::optional<field_cache> cache_;
    std::chrono::steady_clock::time_point last_flush_{};
};

} // namespace

std::optional<findings> convert_in_chunks(text_input& in, text_output& out, const data_columns& columns,
                                          const progress_console& console, const worker_pool& pool)
{
    // Input typed at a terminal is converted as it comes, line by line.
    const std::int64_t size = in.regular_file_size();
    const bool in_memory = size < 0;
    if ((!in_memory && size < min_chunked_file_bytes && !pool.chunk_bytes_set) || !in.at_line_start() ||
        (in_memory && in.reads_terminal()))
        return std::nullopt;
    chunk_plan plan{-1, 0, static_cast<std::int64_t>(pool.chunk_bytes), in.block_size(), &in};
    if (!in_memory) {
        const std::string_view ahead = in.peek_chars(line_feed_search);
        if (ahead.empty() || (ahead.size() == line_feed_search && ahead.find('\n') == std::string_view::npos))
            return std::nullopt;
        plan.descriptor = in.descriptor();
        plan.start = offset_of_line(in.descriptor(), in.line_number(), in.block_size());
        if (plan.start < 0)
            return std::nullopt;
    }

    // Chunks in flight: one for each converting thread, and two more, being
    // joined and waiting.
    chunk_pipeline pipeline(plan, columns, static_cast<std::size_t>(pool.threads) + 2);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < pool.threads; ++thread)
        threads.emplace_back(convert_waiting_chunks, std::ref(pipeline));
    if (in_memory)
        threads.emplace_back(read_chunks, std::ref(pipeline));
    pipeline.hand_on(pipeline.slots.size());

    chunk_joiner joiner(pipeline, out, columns, console, in.line_number());
    findings found = joiner.join();
    pipeline.close();
    for (std::thread& thread : threads)
        thread.join();
    return found;
}

} // namespace qorvalen
