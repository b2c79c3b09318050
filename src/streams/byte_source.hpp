// streams/: the table files as byte streams.
// Where the input's bytes come from, before any translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace qorvalen {

// Reads the bytes of an open descriptor: front to back from where it stands
// (a pipe, a terminal or a file), or, for a regular file, at offsets from a
// given one on, which any number of threads may do on one descriptor.
//
// A source read at offsets may end at a cut: right after the first line feed
// at or after a given offset. Moving the cut on lets reading go on from
// there, so a reader can take a file's stretches one after the other.
class byte_source {
public:
    static constexpr std::int64_t no_cut = std::numeric_limits<std::int64_t>::max();

    byte_source() = default;
    // Reads the descriptor front to back.
    explicit byte_source(int descriptor) noexcept : descriptor_(descriptor) {}
    // Reads the descriptor's file at offsets, from offset on, up to and
    // including the first line feed at or after cut_after.
    byte_source(int descriptor, std::int64_t offset, std::int64_t cut_after) noexcept
        : descriptor_(descriptor), at_offsets_(true), offset_(offset), cut_after_(cut_after)
    {
    }

    // Reads up to size bytes into bytes, waiting only until there are some.
    // Returns the count; 0 at the end of the file, at the cut, or when
    // reading failed.
    std::size_t read(char* bytes, std::size_t size);
    // Tells whether reading stopped at the cut rather than the file's end.
    bool at_cut() const noexcept { return at_cut_; }
    // Tells whether a read failed, and why: the system's error number.
    bool failed() const noexcept { return error_ != 0; }
    int error() const noexcept { return error_; }
    // The offset of the next byte, for a source read at offsets.
    std::int64_t offset() const noexcept { return offset_; }
    // Lets reading go on, once it stopped at the cut, up to the first line
    // feed at or after cut_after, which is not before offset().
    void move_cut(std::int64_t cut_after) noexcept
    {
        cut_after_ = cut_after;
        at_cut_ = false;
    }

    int descriptor() const noexcept { return descriptor_; }

private:
    int descriptor_ = -1;
    bool at_offsets_ = false;
    std::int64_t offset_ = 0;
    std::int64_t cut_after_ = no_cut;
    bool at_cut_ = false;
    bool ended_ = false;
    int error_ = 0;
};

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
