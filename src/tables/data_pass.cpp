#include "tables/tables.hpp"

#include "parallel/chunk_pipeline.hpp"
#include "parallel/file_stretches.hpp"
#include "parallel/parallel.hpp"
#include "rows/data_rows.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qorvalen {

namespace {

// A regular file smaller than this is converted by one thread, unless the
// chunk size is set.
constexpr std::int64_t min_chunked_file_bytes = 4 * 1024 * 1024;

// The ways the data pass goes.
enum class data_pass_way {
    one_thread,       // the reader's own, front to back
    file_stretches,   // a regular file's stretches, read at offsets by the converting threads
    chunks_read_once, // chunks read once into memory by a reading thread
};

// The way chosen, and for a file's stretches the offset of the data's first
// line, where the stretches start.
struct data_pass_choice {
    data_pass_way way = data_pass_way::one_thread;
    std::int64_t data_start = 0;
};

// Chooses how the data pass goes: in chunks when threads are to share it,
// and one thread where chunks cannot serve.
data_pass_choice choose_data_pass(text_input& in, const input_file& file, const worker_pool& pool)
{
    // No chunk begins inside a line.
    if (pool.threads <= 1 || !in.chars().at_line_start())
        return {};
    const std::int64_t size = file.regular_file_size();
    if (size < 0) {
        // Input typed at a terminal is converted as it comes, line by line.
        if (file.reads_terminal())
            return {};
        return {data_pass_way::chunks_read_once};
    }
    // A small file is not worth the threads.
    if (size < min_chunked_file_bytes && !pool.chunk_bytes)
        return {};
    // Data with no line feed in its first stretch is one long line.
    const std::string_view ahead = in.chars().peek_chars(line_feed_search);
    if (ahead.empty() || (ahead.size() == line_feed_search && ahead.find('\n') == std::string_view::npos))
        return {};
    // The stretches start where the data does in the file's bytes; a file
    // that holds fewer line feeds than were read, or fails to be read, has
    // no such place.
    const std::int64_t start = offset_of_line(file.descriptor(), in.line_number(), in.chars().block_size());
    if (start < 0)
        return {};
    return {data_pass_way::file_stretches, start};
}

// The data pass with one thread, the reader's own.
data_findings convert_with_one_thread(text_input& in, text_output& out, const data_columns& columns,
                                      const progress_console& console)
{
    flush_marks_before_waiting(in, console);
    data_findings found;
    field_cache cache;
    row_converter converter{.in = in, .out = out, .columns = columns, .console = console, .cache = cache, .found = found};
    std::optional<row_in_progress> row;
    convert_rows(converter, row);
    found.read_failure = read_failure_of(in.chars().source());
    return found;
}

} // namespace

data_findings convert_data_rows(text_input& in, const input_file& file, text_output& out, const data_columns& columns,
                                const progress_console& console, const worker_pool& pool)
{
    const data_pass_choice pass = choose_data_pass(in, file, pool);
    const auto chunk_size = static_cast<std::int64_t>(pool.chunk_bytes.value_or(default_chunk_bytes));
    const std::size_t block_size = in.chars().block_size();
    switch (pass.way) {
    case data_pass_way::file_stretches:
        return convert_in_chunks(stretch_chunks(file.descriptor(), pass.data_start, chunk_size, block_size), in, out,
                                 columns, console, pool);
    case data_pass_way::chunks_read_once:
        return convert_in_chunks(memory_chunks(in, chunk_size, block_size), in, out, columns, console, pool);
    case data_pass_way::one_thread:
        break;
    }
    return convert_with_one_thread(in, out, columns, console);
}

} // namespace qorvalen
