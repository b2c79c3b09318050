#include "parallel/stretch_chunks.hpp"

#include "parallel/chunk_conversion.hpp"
#include "parallel/file_stretches.hpp"

namespace qorvalen {

std::vector<std::thread> stretch_chunks::start_threads(chunk_pipeline& pipeline, const data_columns& columns,
                                                       int count) const
{
    return start_converting_threads(pipeline, *this, columns, count);
}

void stretch_chunks::free_slots(chunk_pipeline& pipeline, std::size_t until) const
{
    for (std::size_t k = pipeline.free_slots_until(until); k < until; ++k)
        pipeline.hand(pipeline.slot_of(k), k);
}

bool stretch_chunks::open_lines(chunk& current, std::optional<part>& lines) const
{
    const std::int64_t from = stretch_start(current.index);
    const platform::result<line_start> start = first_line_start(descriptor_, from, from + size_, block_size_);
    if (!start)
        current.found.read_failure = start.failed();
    current.begin = start ? start->offset : -1;
    if (current.begin < 0) {
        current.how = !start || start->file_ended ? rows_end::input_ended : rows_end::at_cut;
        return false;
    }
    lines.emplace(descriptor_, current.begin, cut_after(current.index));
    return true;
}

void stretch_chunks::open_reader(std::optional<part>& lines, std::int64_t offset) const
{
    lines.emplace(descriptor_, offset, stretch_feed::no_cut);
}

bool stretch_chunks::go_on_past_cut(part& lines, chunks_in_order<stretch_chunks>& chunks) const
{
    stretch_feed& stretch = lines.held();
    while (cut_after(chunks.at()) < stretch.offset())
        chunks.done();
    stretch.move_cut(cut_after(chunks.at()));
    return true;
}

} // namespace qorvalen
