#include "parallel/joined_work.hpp"

#include <cstdio>

namespace qorvalen {

bool joined_work::take(const chunk& converted, std::int64_t line)
{
    out_.write_block(converted.out.text());
    std::fwrite(converted.marks.data(), 1, converted.marks.size(), console_.stream);
    flush_live_marks(console_, last_flush_);
    found_.append(converted.found, line);
    return !out_.failed();
}

rows_end joined_work::finish_row(text_input& in, std::optional<row_in_progress>& row)
{
    row_converter converter = converter_of(in);
    const rows_end end = qorvalen::finish_row(converter, row);
    last_flush_ = converter.last_flush;
    return end;
}

rows_end joined_work::convert_rows(text_input& in, std::optional<row_in_progress>& row)
{
    row_converter converter = converter_of(in);
    const rows_end end = qorvalen::convert_rows(converter, row);
    last_flush_ = converter.last_flush;
    return end;
}

row_converter joined_work::converter_of(text_input& in)
{
    if (!cache_)
        cache_.emplace();
    return row_converter{.in = in,
                         .out = out_,
                         .columns = columns_,
                         .console = console_,
                         .cache = *cache_,
                         .found = found_,
                         .last_flush = last_flush_};
}

} // namespace qorvalen
