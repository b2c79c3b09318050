#include "parallel/memory_chunks.hpp"

#include "parallel/chunk_conversion.hpp"
#include "platform/platform.hpp"

#include <string_view>

namespace qorvalen {

namespace {

// Reads a chunk's text from in: the whole lines in the next `size`
// characters that have come, or the first line when none has ended there
// (up to line_feed_search characters more), and all that is left at the
// input's end. A longer line is left in the input, for the joining thread to
// read from there. Input that comes slowly is converted as it comes, as it
// does with one thread. Returns false, having taken nothing, when the
// pipeline closed while the input was awaited.
bool read_chunk(chunk& current, text_input& in, std::size_t size, chunk_pipeline& pipeline)
{
    current.text.clear();
    current.last = false;
    current.rest_in_input = false;
    const std::size_t most = size + line_feed_search;
    for (std::size_t seen = 0;;) { // characters looked at, in which no line ended
        std::string_view ahead = in.chars().peek_ready_chars(most);
        while (ahead.size() <= seen && !in.chars().ended()) {
            if (!in.chars().wait_for_more_chars(input_wait_milliseconds) && pipeline.closed())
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

std::vector<std::thread> memory_chunks::start_threads(chunk_pipeline& pipeline, const data_columns& columns,
                                                      int count) const
{
    std::vector<std::thread> threads = start_converting_threads(pipeline, *this, columns, count);
    threads.emplace_back(&memory_chunks::read_chunks, this, std::ref(pipeline));
    return threads;
}

void memory_chunks::free_slots(chunk_pipeline& pipeline, std::size_t until) const
{
    pipeline.free_slots_until(until);
}

bool memory_chunks::open_lines(chunk& current, std::optional<part>& lines) const
{
    current.begin = current.text.empty() ? -1 : current.start;
    if (current.begin < 0) {
        current.how = current.last ? rows_end::input_ended : rows_end::at_cut;
        return false;
    }
    lines.emplace(current.text, current.start, !current.last);
    return true;
}

void memory_chunks::open_reader(std::optional<part>& lines, std::int64_t offset) const
{
    lines.emplace(std::string_view(), offset, true);
}

bool memory_chunks::go_on_past_cut(part& lines, chunks_in_order<memory_chunks>& chunks) const
{
    const chunk& current = chunks.wait();
    if (current.rest_in_input)
        return false;
    lines.held().go_on_with(current.text, !current.last);
    return true;
}

void memory_chunks::read_chunks(chunk_pipeline& pipeline) const
{
    platform::leave_ending_signals_to_the_main_thread();
    std::int64_t offset = 0;
    for (std::size_t k = 0; pipeline.wait_for_free_slot(k); ++k) {
        chunk& current = pipeline.slot_of(k);
        if (!read_chunk(current, in_, static_cast<std::size_t>(size_), pipeline))
            return;
        current.start = offset;
        offset += static_cast<std::int64_t>(current.text.size());
        pipeline.hand(current, k);
        if (current.last || current.rest_in_input)
            return;
    }
}

} // namespace qorvalen
