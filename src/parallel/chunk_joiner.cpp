// The data pass shared among threads. The chunk source cuts the input in
// chunks of lines (stretch_chunks a regular file's bytes, memory_chunks
// any other input read once into memory); the converting threads convert
// the chunks at once, each as if a row began at its first line
// (chunk_conversion.hpp); the joining thread, here, takes their work in
// order where that guess held, and converts the input itself where it did
// not: a row that runs on past a chunk is finished with the joining
// thread's reader, from where the chunk left it, and a chunk whose first row
// was misread is converted again from where the row before it ended.

#include "parallel/parallel.hpp"

#include "parallel/chunk_pipeline.hpp"
#include "parallel/chunks_in_order.hpp"
#include "parallel/joined_work.hpp"
#include "parallel/joining_reader.hpp"

#include <thread>
#include <utility>
#include <vector>

namespace qorvalen {

namespace {

// Where the joining thread stands.
enum class joining {
    at_chunk_start, // at the start of a chunk, no row in progress: its conversion may be taken
    in_chunks,      // its own reader stands in a chunk, converting
    in_rest,        // it reads the rest of the input itself, past the chunks read into memory
    ended,          // the data ended
};

// Tells whether a thread's conversion of a chunk can be taken from the
// position given, the characters into the chunk where a row begins: its
// rows began there, and it was not given back for its size.
bool rows_begin_at(const chunk& current, std::int64_t position) noexcept
{
    return current.begin >= 0 && current.how != rows_end::full && current.first_row == position;
}

// The joining thread: takes the chunks in order, and converts with a reader
// of its own where a chunk's work cannot be taken as it is.
template <typename chunk_source>
class chunk_joiner {
public:
    chunk_joiner(const chunk_source& source, chunk_pipeline& pipeline, text_input& in, text_output& out,
                 const data_columns& columns, const progress_console& console)
        : source_(source), chunks_(source, pipeline, console), in_(in), work_(out, columns, console),
          line_(in.line_number())
    {
    }

    data_findings join()
    {
        for (joining state = joining::at_chunk_start; state != joining::ended;)
            state = state == joining::at_chunk_start ? take_chunk() : read_on(state);
        return std::move(work_.found());
    }

private:
    // At the start of the chunk, with no row in progress.
    joining take_chunk()
    {
        chunk& current = chunks_.wait();
        if (current.rest_in_input)
            return read_rest(line_);
        if (current.begin < 0) { // no line begins in its stretch
            work_.found().append(current.found, line_); // a read that failed, at most
            if (current.how == rows_end::input_ended) {
                work_.found().end_line = line_;
                return joining::ended;
            }
            chunks_.done();
            return joining::at_chunk_start;
        }
        if (rows_begin_at(current, 0))
            return take_converted(current);
        return start_reading(current.begin);
    }

    // Takes what a thread converted of the chunk, which begins on line_.
    joining take_converted(chunk& current)
    {
        if (!work_.take(current, line_) || current.how != rows_end::at_cut)
            return joining::ended;
        row_ = current.row;
        if (row_)
            row_->rebase(line_);
        line_ += current.line_ends;
        const std::int64_t next = current.end;
        chunks_.done();
        if (row_)
            return start_reading(next); // the row goes on in the chunks after
        return joining::at_chunk_start;
    }

    // Opens the reader at the offset where the chunk (or a later one)
    // has a line begin, on line_; for chunks in memory, at the chunk's start.
    joining start_reading(std::int64_t offset)
    {
        reader_.open(source_, offset, line_);
        return enter_next_chunk();
    }

    // Lets the reader, at the start of a chunk, go on to its end.
    joining enter_next_chunk()
    {
        if (reader_.enter_next_chunk(source_, chunks_))
            return joining::in_chunks;
        return read_rest(reader_.in().line_number());
    }

    // Goes on reading the input itself, on `line`, where the chunks read
    // into memory ended before it did.
    joining read_rest(std::int64_t line)
    {
        in_.count_lines_from(line);
        flush_marks_before_waiting(in_, work_.console());
        reader_.read_rest(in_);
        return joining::in_rest;
    }

    // Converts with the reader, in a chunk or past them, from a row's start
    // or inside a row; takes the chunk's conversion instead where its rows
    // begin where the reader stands.
    joining read_on(joining state)
    {
        if (!row_ && state == joining::in_chunks) {
            chunk& current = chunks_.wait();
            if (rows_begin_at(current, reader_.read_into_chunk())) {
                line_ = reader_.chunk_first_line();
                return take_converted(current);
            }
        }
        text_input& reader = reader_.in();
        const rows_end end = row_ ? work_.finish_row(reader, row_) : work_.convert_rows(reader, row_);
        switch (end) {
        case rows_end::row_done:
            if (!reader.chars().at_cut())
                return state; // the next row begins inside the chunk
            [[fallthrough]];
        case rows_end::at_cut:
            chunks_.done();
            if (row_)
                return enter_next_chunk();
            line_ = reader.line_number();
            return joining::at_chunk_start; // the next chunk begins with a row
        default:
            if (!work_.found().read_failure)
                work_.found().read_failure = read_failure_of(reader.chars().source());
            return joining::ended;
        }
    }

    const chunk_source& source_;
    chunks_in_order<chunk_source> chunks_;
    text_input& in_; // the input, which the chunks read once may leave a rest in
    joined_work work_;
    joining_reader<chunk_source> reader_;
    std::int64_t line_; // the line the chunk begins on, at its start
    std::optional<row_in_progress> row_;
};

} // namespace

template <typename chunk_source>
data_findings convert_in_chunks(const chunk_source& source, text_input& in, text_output& out,
                                const data_columns& columns, const progress_console& console,
                                const worker_pool& pool)
{
    // Chunks in flight: one for each converting thread, and two more, being
    // joined and waiting.
    chunk_pipeline pipeline(static_cast<std::size_t>(pool.threads) + 2);
    std::vector<std::thread> threads = source.start_threads(pipeline, columns, pool.threads);
    chunk_joiner<chunk_source> joiner(source, pipeline, in, out, columns, console);
    data_findings found = joiner.join();
    pipeline.close();
    for (std::thread& thread : threads)
        thread.join();
    return found;
}

template data_findings convert_in_chunks(const stretch_chunks& source, text_input& in, text_output& out,
                                         const data_columns& columns, const progress_console& console,
                                         const worker_pool& pool);
template data_findings convert_in_chunks(const memory_chunks& source, text_input& in, text_output& out,
                                         const data_columns& columns, const progress_console& console,
                                         const worker_pool& pool);

} // namespace qorvalen
