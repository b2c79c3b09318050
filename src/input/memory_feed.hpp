// A chunk of an input in memory, read once and translated already.
// A reader can take such chunks one after the other.
#pragma once

#include "input/feed_read.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qorvalen {

class memory_feed {
public:
    static constexpr bool translated = true;

    // Gives the characters of text, which must outlive the reading, the
    // first of them at offset; at their end the feed is at its cut when
    // more follow, else at its end.
    memory_feed(std::string_view text, std::int64_t offset, bool more_follow) noexcept : offset_(offset)
    {
        go_on_with(text, more_follow);
    }

    feed_read read(char* bytes, std::size_t size) noexcept
    {
        if (ended_ || at_cut_ || size == 0)
            return std::size_t{0};
        const std::size_t count = std::min(size, text_.size());
        if (count == 0) {
            (more_follow_ ? at_cut_ : ended_) = true;
            return std::size_t{0};
        }
        std::memcpy(bytes, text_.data(), count);
        text_.remove_prefix(count);
        offset_ += static_cast<std::int64_t>(count);
        return count;
    }
    bool wait_until_ready(int) const noexcept { return true; }

    // Whether reading stopped at the cut, and the offset of the next
    // character (cut_for_threads).
    bool at_cut() const noexcept { return at_cut_; }
    std::int64_t offset() const noexcept { return offset_; }
    // Lets the feed, at its cut, go on with the characters that follow, as
    // the constructor takes them.
    void go_on_with(std::string_view text, bool more_follow) noexcept
    {
        text_ = text;
        more_follow_ = more_follow;
        at_cut_ = false;
    }

private:
    std::string_view text_; // the characters not given yet
    std::int64_t offset_;
    bool more_follow_ = false;
    bool at_cut_ = false;
    bool ended_ = false;
};

} // namespace qorvalen
