#include "parallel/chunk_pipeline.hpp"

#include "parallel/file_stretches.hpp"
#include "platform/platform.hpp"
#include "numbers/leading_integer.hpp"
#include "rows/row_shape.hpp"

#include <cstdlib>
#include <string_view>

namespace qorvalen {

namespace {

// The output a converting thread keeps for one chunk at most: past it, the
// joining thread converts that chunk itself, straight into the output.
constexpr std::size_t max_chunk_output = 4 * 1024 * 1024;
// Where a chunk looks for the line its first row most likely begins on: its
// first lines, within this many characters.
constexpr int row_start_lines = 8;
constexpr std::size_t row_start_search = 4096;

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
    const std::string_view ahead = in.chars().peek_chars(row_start_search);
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

// Lets part read chunk k of the file from its first line on, and notes
// where that begins. Returns false, noting how the rows end, when no line
// begins in its stretch.
bool open_part(const file_stretches& plan, chunk& current, feed& part)
{
    const std::int64_t from = plan.stretch_start(current.index);
    const platform::result<line_start> start = first_line_start(plan.descriptor, from, from + plan.size, plan.block_size);
    if (!start)
        current.found.read_error = start.failed().error;
    current.begin = start ? start->offset : -1;
    if (current.begin < 0) {
        current.how = !start || start->file_ended ? rows_end::input_ended : rows_end::at_cut;
        return false;
    }
    part.emplace<stretch_feed>(plan.descriptor, current.begin, plan.cut_after(current.index));
    return true;
}

// Lets part read the chunk's text, as open_part does for a file's.
bool open_part(const chunks_read_once&, chunk& current, feed& part)
{
    current.begin = current.text.empty() ? -1 : current.start;
    if (current.begin < 0) {
        current.how = current.last ? rows_end::input_ended : rows_end::at_cut;
        return false;
    }
    part.emplace<memory_feed>(current.text, current.start, !current.last);
    return true;
}

// Converts a chunk on its own, with the cache of the thread converting it.
template <typename chunk_kind>
void convert_chunk(chunk& current, const chunk_kind& plan, const data_columns& columns, field_cache& cache)
{
    current.found = {};
    current.row.reset();
    current.marks.clear();
    current.out.start_in_memory();
    current.line_ends = 0;
    feed part;
    if (!open_part(plan, current, part))
        return;
    text_input in;
    in.open(part, plan.block_size, 1);
    skip_to_likely_row_start(in);
    current.first_row = in.chars().chars_taken();
    const progress_console console{nullptr, false, &current.marks};
    row_converter converter{in, current.out, columns, console, cache, current.found};
    current.how = convert_rows(converter, current.row, max_chunk_output);
    current.found.read_error = read_error_of(part);
    current.line_ends = in.line_number() - 1;
    current.end = std::get<typename chunk_kind::part_feed>(part).offset();
}

// Reads a chunk's text from in: the whole lines in the next `size`
// characters that have come, or the first line when none has ended there
// (up to line_feed_search characters more), and all that is left at the
// input's end. A longer line is left in the input, for the joining thread to
// read from there. Input that comes slowly is converted as it comes, as it
// does with one thread. Returns false, having taken nothing, when the
// pipeline closed while the input was awaited.
bool read_chunk(chunk& current, text_input& in, std::size_t size, chunk_pipeline<chunks_read_once>& pipeline)
{
    current.text.clear();
    current.last = false;
    current.rest_in_input = false;
    const std::size_t most = size + line_feed_search;
    for (std::size_t seen = 0;;) { // characters looked at, in which no line ended
        std::string_view ahead = in.chars().peek_ready_chars(most);
        while (ahead.size() <= seen && !in.chars().ended()) {
            if (!in.chars().wait_for_more_chars(input_wait_milliseconds) && pipeline.is_closing())
                return false;
            ahead = in.chars().peek_ready_chars(most);
        }
        std::size_t length = ahead.substr(0, size).rfind('\n') + 1;
        if (length == 0)
            length = ahead.find('\n') + 1;
        if (length == 0 && ahead.size() == most) {
            current.rest_in_input = true;
            return true;
        }
        if (length == 0 && in.chars().ended()) {
            length = ahead.size();
            current.last = true;
        }
        if (length > 0 || current.last) {
            current.text.assign(ahead.data(), length);
            in.chars().skip_to(in.chars().ahead().next + length);
            return true;
        }
        seen = ahead.size();
    }
}

} // namespace

void read_chunks(chunk_pipeline<chunks_read_once>& pipeline)
{
    platform::leave_ending_signals_to_the_main_thread();
    std::int64_t offset = 0;
    for (std::size_t k = 0; pipeline.wait_for_slot(k); ++k) {
        chunk& current = pipeline.slot_of(k);
        if (!read_chunk(current, *pipeline.plan.in, static_cast<std::size_t>(pipeline.plan.size), pipeline))
            return;
        current.start = offset;
        offset += static_cast<std::int64_t>(current.text.size());
        pipeline.hand(current, k);
        if (current.last || current.rest_in_input)
            return;
    }
}

template <typename chunk_kind>
void convert_waiting_chunks(chunk_pipeline<chunk_kind>& pipeline)
{
    platform::leave_ending_signals_to_the_main_thread();
    field_cache cache;
    for (;;) {
        chunk* current = nullptr;
        {
            std::unique_lock<std::mutex> held(pipeline.lock);
            pipeline.work_ready.wait(held, [&] { return pipeline.closing || !pipeline.waiting.empty(); });
            if (pipeline.closing)
                return;
            current = pipeline.waiting.front();
            pipeline.waiting.pop_front();
        }
        convert_chunk(*current, pipeline.plan, pipeline.columns, cache);
        {
            std::lock_guard<std::mutex> held(pipeline.lock);
            current->converted = true;
        }
        pipeline.chunk_done.notify_all();
    }
}

template void convert_waiting_chunks(chunk_pipeline<file_stretches>& pipeline);
template void convert_waiting_chunks(chunk_pipeline<chunks_read_once>& pipeline);

} // namespace qorvalen
