// A stretch of a regular file, read at offsets up to a cut that can move on.
#pragma once

#include "input/file_feed.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace qorvalen {

// Reads the regular file open on a descriptor at offsets, from a given one
// on, which any number of threads may do on one descriptor. Reading ends at
// the cut: right after the first line feed at or after a given offset.
// Moving the cut on lets reading go on from there, so a reader can take a
// file's stretches one after the other.
class stretch_feed {
public:
    static constexpr bool translated = false;
    static constexpr std::int64_t no_cut = std::numeric_limits<std::int64_t>::max();

    stretch_feed(int descriptor, std::int64_t offset, std::int64_t cut_after) noexcept
        : descriptor_(descriptor), offset_(offset), cut_after_(cut_after)
    {
    }

    feed_read read(char* bytes, std::size_t size);
    bool wait_until_ready(int milliseconds) const;
    // The failure of a read, if one failed (can_fail).
    const std::optional<platform::failure>& failure() const noexcept { return reads_.failure; }

    // Whether reading stopped at the cut, and the offset of the next byte
    // (cut_for_threads).
    bool at_cut() const noexcept { return at_cut_; }
    std::int64_t offset() const noexcept { return offset_; }
    // Lets reading go on, once it stopped at the cut, up to the first line
    // feed at or after cut_after, which is not before offset().
    void move_cut(std::int64_t cut_after) noexcept
    {
        cut_after_ = cut_after;
        at_cut_ = false;
    }

private:
    int descriptor_;
    std::int64_t offset_;
    std::int64_t cut_after_;
    bool at_cut_ = false;
    descriptor_reads reads_;
};

} // namespace qorvalen
