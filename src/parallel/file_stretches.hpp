// Where a regular file's lines begin, for cutting it in stretches.
#pragma once

#include "platform/platform.hpp"

#include <cstddef>
#include <cstdint>

namespace qorvalen {

// Returns the offset at which line number `line` (from 1) of the descriptor's
// file begins: right after its (line - 1)th line feed. Returns -1 when the
// file holds fewer line feeds, or reading it failed.
std::int64_t offset_of_line(int descriptor, std::int64_t line, std::size_t block_size);

// Where the first line of a stretch begins, and whether the file ended
// before the stretch did.
struct line_start {
    std::int64_t offset = -1; // -1: no line begins in the stretch
    bool file_ended = false;
};

// Where the first line that begins at an offset from `from` up to `limit`
// (excluded) begins, a line beginning at 0 or after a line feed. Returns
// that, or the "read" failure of reading the file, which names no file.
platform::result<line_start> first_line_start(int descriptor, std::int64_t from, std::int64_t limit,
                                              std::size_t block_size);

} // namespace qorvalen
