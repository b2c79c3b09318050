#include "parallel/chunk_conversion.hpp"

#include "input/text_input.hpp"
#include "numbers/leading_integer.hpp"
#include "rows/row_shape.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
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

} // namespace

void clear_conversion(chunk& current)
{
    current.found = {};
    current.row.reset();
    current.marks.clear();
    current.out.start_in_memory();
    current.line_ends = 0;
}

void convert_lines(chunk& current, feed& lines, std::size_t block_size, const data_columns& columns,
                   field_cache& cache)
{
    text_input in;
    in.open(lines, block_size, 1);
    skip_to_likely_row_start(in);
    current.first_row = in.chars().chars_taken();
    const progress_console console{.stream = nullptr, .live = false, .kept = &current.marks};
    row_converter converter{
        .in = in, .out = current.out, .columns = columns, .console = console, .cache = cache, .found = current.found};
    current.how = convert_rows(converter, current.row, max_chunk_output);
    current.found.read_failure = read_failure_of(lines);
    current.line_ends = in.line_number() - 1;
}

} // namespace qorvalen
