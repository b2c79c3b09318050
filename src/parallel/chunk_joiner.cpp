// The data pass shared among threads. A regular file's data is cut in its
// own bytes: stretch k holds chunk_bytes bytes from the data's start on, and
// chunk k the lines that begin in it, each translated by itself (a CR LF pair
// never straddles a cut made after a line feed). Any other input (a pipe, a
// decompressed file) is read once, translated, by a reading thread of its
// own, and chunk k is the whole lines it read into memory next. The
// converting threads convert the chunks at once, each as if a row began at
// its first line (chunk_pipeline.cpp); the joining thread, here, takes their
// work in order where that guess held, and converts the input itself where
// it did not: a row that runs on past a chunk is finished with the joining
// thread's reader, from where the chunk left it, and a chunk whose first row
// was misread is converted again from where the row before it ended.

#include "parallel/parallel.hpp"

#include "parallel/chunk_pipeline.hpp"
#include "parallel/file_stretches.hpp"
#include "input/stretch_feed.hpp"

#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

namespace qorvalen {

namespace {

// A regular file smaller than this is converted by one thread, unless the
// chunk size is set.
constexpr std::int64_t min_chunked_file_bytes = 4 * 1024 * 1024;

// The joining thread: takes the chunks in order, and converts with a reader
// of its own where a chunk's work cannot be taken as it is.
template <typename chunk_kind>
class chunk_joiner {
public:
    chunk_joiner(chunk_pipeline<chunk_kind>& pipeline, text_input& in, text_output& out, const data_columns& columns,
                 const progress_console& console)
        : pipeline_(pipeline), plan_(pipeline.plan), in_(in), out_(out), columns_(columns), console_(console),
          line_(in.line_number())
    {
    }
    chunk_joiner(const chunk_joiner&) = delete;
    chunk_joiner& operator=(const chunk_joiner&) = delete;

    data_findings join()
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
    static bool rows_begin_at(const chunk& current, std::int64_t position) noexcept
    {
        return current.begin >= 0 && current.how != rows_end::full && current.first_row == position;
    }

    // At the start of chunk k_, with no row in progress. Returns false when
    // the data ended.
    bool take_chunk()
    {
        chunk& current = wait_for_chunk();
        if (current.rest_in_input) {
            read_rest(line_);
            return true;
        }
        if (current.begin < 0) { // no line begins in its stretch
            found_.append(current.found, line_); // a read that failed, at most
            if (current.how == rows_end::input_ended) {
                found_.end_line = line_;
                return false;
            }
            pipeline_.done_with(k_++);
            return true;
        }
        if (rows_begin_at(current, 0))
            return take_converted(current);
        start_reading(current.begin);
        return true;
    }

    // Waits until chunk k_ is converted, and returns it. The marks held back
    // show first when it is not: its input may be paused.
    chunk& wait_for_chunk()
    {
        if (!pipeline_.converted(k_))
            flush_held_marks(console_);
        return pipeline_.wait_for(k_);
    }

    // Takes what a thread converted of chunk k_, which begins on line_.
    bool take_converted(chunk& current)
    {
        out_.write_block(current.out.text());
        std::fwrite(current.marks.data(), 1, current.marks.size(), console_.stream);
        flush_live_marks(console_, last_flush_);
        found_.append(current.found, line_);
        if (out_.failed() || current.how != rows_end::at_cut)
            return false;
        row_ = current.row;
        if (row_)
            row_->rebase(line_);
        line_ += current.line_ends;
        const std::int64_t next = current.end;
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
        open_part(plan_, offset);
        own_reader_->open(own_feed_, plan_.block_size, line_);
        enter_next_chunk();
    }
    void open_part(const file_stretches& plan, std::int64_t offset)
    {
        own_feed_.emplace<stretch_feed>(plan.descriptor, offset, stretch_feed::no_cut);
    }
    void open_part(const chunks_read_once&, std::int64_t offset)
    {
        own_feed_.emplace<memory_feed>(std::string_view(), offset, true);
    }

    // Lets the reader, at the start of a chunk, go on to that chunk's end,
    // passing over the chunks in which no line begins.
    void enter_next_chunk()
    {
        if (!go_on_past_cut(plan_))
            return;
        reader_->chars().resume();
        chunk_start_ = reader_->chars().chars_taken();
        chunk_first_line_ = reader_->line_number();
    }
    // Moves the cut of the reader's stretch on; returns true.
    bool go_on_past_cut(const file_stretches& plan)
    {
        stretch_feed& stretch = std::get<stretch_feed>(own_feed_);
        while (plan.cut_after(k_) < stretch.offset())
            pipeline_.done_with(k_++);
        stretch.move_cut(plan.cut_after(k_));
        return true;
    }
    // Gives the reader the next chunk's text; returns false when it reads
    // the rest of the input from there.
    bool go_on_past_cut(const chunks_read_once&)
    {
        const chunk& current = wait_for_chunk();
        if (current.rest_in_input) {
            read_rest(reader_->line_number());
            return false;
        }
        std::get<memory_feed>(own_feed_).go_on_with(current.text, !current.last);
        return true;
    }

    // Goes on reading the input itself, on `line`, where the chunks read
    // into memory ended before it did.
    void read_rest(std::int64_t line)
    {
        in_.count_lines_from(line);
        flush_marks_before_waiting(in_, console_);
        reader_ = &in_;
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
            if (!reader_->chars().at_cut())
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
                found_.read_error = read_error_of(reader_->chars().source());
            return false;
        }
    }

    // Takes chunk k_'s conversion when its rows begin where the reader
    // stands. Returns nothing when they do not, or whether the data goes on.
    std::optional<bool> take_if_aligned()
    {
        if (rest_)
            return std::nullopt;
        chunk& current = wait_for_chunk();
        if (!rows_begin_at(current, reader_->chars().chars_taken() - chunk_start_))
            return std::nullopt;
        reading_ = false;
        line_ = chunk_first_line_;
        return take_converted(current);
    }

    chunk_pipeline<chunk_kind>& pipeline_;
    const chunk_kind& plan_;
    text_input& in_; // the input, which the chunks read once may leave a rest in
    text_output& out_;
    const data_columns& columns_;
    const progress_console& console_;
    data_findings found_;
    std::size_t k_ = 0;    // the chunk being joined
    std::int64_t line_;    // the line chunk k_ begins on, when not reading
    bool reading_ = false; // the joining thread's reader stands in chunk k_
    bool rest_ = false;    // it reads the rest of the input, past the chunks
    text_input* reader_ = nullptr;
    feed own_feed_; // what own_reader_ reads
    std::optional<text_input> own_reader_;
    std::int64_t chunk_start_ = 0;      // the reader's characters before chunk k_
    std::int64_t chunk_first_line_ = 0; // the line chunk k_ begins on
    std::optional<row_in_progress> row_;
    std::optional<field_cache> cache_;
    std::chrono::steady_clock::time_point last_flush_{};
};


// Starts the thread that reads the chunks, for those read once.
void start_reading_thread(chunk_pipeline<file_stretches>&, std::vector<std::thread>&) {}
void start_reading_thread(chunk_pipeline<chunks_read_once>& pipeline, std::vector<std::thread>& threads)
{
    threads.emplace_back(read_chunks, std::ref(pipeline));
}

// Converts the data rows in the chunks of plan, with pool.threads threads.
template <typename chunk_kind>
data_findings join_chunks(const chunk_kind& plan, text_input& in, text_output& out, const data_columns& columns,
                     const progress_console& console, const worker_pool& pool)
{
    // Chunks in flight: one for each converting thread, and two more, being
    // joined and waiting.
    chunk_pipeline<chunk_kind> pipeline(plan, columns, static_cast<std::size_t>(pool.threads) + 2);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < pool.threads; ++thread)
        threads.emplace_back(convert_waiting_chunks<chunk_kind>, std::ref(pipeline));
    start_reading_thread(pipeline, threads);
    pipeline.free_slots_until(pipeline.slots.size());

    chunk_joiner<chunk_kind> joiner(pipeline, in, out, columns, console);
    data_findings found = joiner.join();
    pipeline.close();
    for (std::thread& thread : threads)
        thread.join();
    return found;
}

} // namespace

std::optional<data_findings> convert_in_chunks(text_input& in, const input_file& file, text_output& out,
                                          const data_columns& columns, const progress_console& console,
                                          const worker_pool& pool)
{
    if (!in.chars().at_line_start())
        return std::nullopt;
    const auto chunk_size = static_cast<std::int64_t>(pool.chunk_bytes);
    const std::size_t block_size = in.chars().block_size();
    const std::int64_t size = file.regular_file_size();
    if (size < 0) {
        // Input typed at a terminal is converted as it comes, line by line.
        if (file.reads_terminal())
            return std::nullopt;
        return join_chunks(chunks_read_once{&in, chunk_size, block_size}, in, out, columns, console, pool);
    }
    if (size < min_chunked_file_bytes && !pool.chunk_bytes_set)
        return std::nullopt;
    const std::string_view ahead = in.chars().peek_chars(line_feed_search);
    if (ahead.empty() || (ahead.size() == line_feed_search && ahead.find('\n') == std::string_view::npos))
        return std::nullopt;
    const std::int64_t start = offset_of_line(file.descriptor(), in.line_number(), block_size);
    if (start < 0)
        return std::nullopt;
    return join_chunks(file_stretches{file.descriptor(), start, chunk_size, block_size}, in, out, columns, console,
                       pool);
}

} // namespace qorvalen
