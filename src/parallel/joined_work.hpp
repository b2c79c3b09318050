// What the joining thread writes and finds, taken or converted itself.
#pragma once

#include "input/text_input.hpp"
#include "output/text_output.hpp"
#include "parallel/chunk_pipeline.hpp"
#include "rows/data_rows.hpp"
#include "rows/field_cache.hpp"
#include "rows/findings.hpp"

#include <chrono>
#include <cstdint>
#include <optional>

namespace qorvalen {

// The output, the marks and the findings of the data pass, front to back,
// as one thread would have them.
class joined_work {
public:
    joined_work(text_output& out, const data_columns& columns, const progress_console& console) noexcept
        : out_(out), columns_(columns), console_(console)
    {
    }

    // Takes what a converting thread converted of a chunk that begins on
    // line: its output, its marks and its findings. Returns false when
    // writing the output failed.
    bool take(const chunk& converted, std::int64_t line);
    // Finishes the row in progress, reading on from in.
    rows_end finish_row(text_input& in, std::optional<row_in_progress>& row);
    // Converts rows from in up to its cut or its end.
    rows_end convert_rows(text_input& in, std::optional<row_in_progress>& row);

    const progress_console& console() const noexcept { return console_; }
    data_findings& found() noexcept { return found_; }

private:
    // A converter of rows from in, with the cache of the joining thread's
    // own conversions, made when it first converts.
    row_converter converter_of(text_input& in);

    text_output& out_;
    const data_columns& columns_;
    const progress_console& console_;
    data_findings found_;
    std::optional<field_cache> cache_;
    std::chrono::steady_clock::time_point last_flush_{};
};

} // namespace qorvalen
