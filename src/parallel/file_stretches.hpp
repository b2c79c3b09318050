// Where a regular file's lines begin, for cutting it in stretches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qorvalen {

// Returns the offset at which line number `line` (from 1) of the descriptor's
// file begins: right after its (line - 1)th line feed. Returns -1 when the
// file holds fewer line feeds, or reading it failed.
std::int64_t offset_of_line(int descriptor, std::int64_t line, std::size_t block_size);

// Where the first line that begins at an offset from `from` up to `limit`
// (excluded) begins, a line beginning at 0 or after a line feed; or -1 when
// none does. Sets file_ended when the file ended before limit, and error to
// the system's error number when reading it failed (else 0).
std::int64_t first_line_start(int descriptor, std::int64_t from, std::int64_t limit, std::size_t block_size,
                              bool& file_ended, int& error);

} // namespace qorvalen
