/*
 * Runs the data pass, in chunks on several threads where that is possible and otherwise row by row
 * on the calling thread.
 */
#include "tables/tables.hpp"

#include "parallel/parallel.hpp"
#include "rows/data_rows.hpp"

#include <optional>

namespace qorvalen {

data_findings convert_data_rows(text_input& in, const input_file& file, text_output& out, const data_columns& columns,
                           const progress_console& console, const worker_pool& pool)
{
    // An empty result means no chunked conversion took place, so control goes on to the sequential
    // path below.
    if (pool.threads > 1)
        if (std::optional<data_findings> found = convert_in_chunks(in, file, out, columns, console, pool))
            return *found;
    flush_marks_before_waiting(in, console);
    data_findings found;
    field_cache cache;
    row_converter converter{in, out, columns, console, cache, found};
    std::optional<row_in_progress> row;
    convert_rows(converter, row);
    found.read_error = read_error_of(in.chars().source());
    return found;
}

} // namespace qorvalen
