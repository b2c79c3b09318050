// A descriptor read front to back: a pipe, a terminal or a regular file.
// It reads from where the descriptor stands.
#pragma once

#include "input/feed_read.hpp"
#include "input/file_window.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvalen {

// How long a thread waits for input at a time before it looks whether its
// reader still wants it: a pipe whose writer sends nothing then keeps
// nobody waiting.
constexpr int input_wait_milliseconds = 100;

// How reading a descriptor went: whether it came to the end, and the
// failure of the read that ended it, if one did.
struct descriptor_reads {
    bool ended = false;
    std::optional<platform::failure> failure;

    // Notes what a read of the descriptor gave; returns it, for the feed's
    // read to give.
    feed_read note(feed_read got);
};

class file_feed {
public:
    static constexpr bool translated = false;

    file_feed() = default;
    // A regular file read from its first byte may be shown in memory.
    explicit file_feed(int descriptor, bool showable = false) noexcept
        : descriptor_(descriptor), showable_(showable)
    {
    }

    // Returns up to count of the first bytes, before any is read: they are
    // kept to be read again.
    std::string_view first_bytes(std::size_t count);

    feed_read read(char* bytes, std::size_t size);
    bool wait_until_ready(int milliseconds) const;
    // The failure of a read, or the loss of bytes shown (can_fail).
    std::optional<platform::failure> failure() const { return reads_.failure ? reads_.failure : window_.loss(); }
    int descriptor() const noexcept { return descriptor_; }

    // Shows the kept bytes before the next one and the next ones in memory,
    // up to more of them where the file has them, and takes those as
    // read() would; bytes past them may be read up to padding. Returns no
    // data where it cannot, and gives its bytes to read() from then on, from
    // the first kept one.
    shown_bytes show_ahead(std::size_t kept, std::size_t more);
    // Ends the showing: read() gives the bytes from back bytes before the
    // next one on.
    void stop_showing(std::size_t back);
    // Tells whether the file lost bytes it showed: another process cut it
    // shorter under the run.
    bool lost_shown_bytes() const noexcept { return window_.lost_bytes(); }

private:
    void close_window();

    int descriptor_ = -1;
    bool showable_ = false;
    bool by_offset_ = false;  // read at offset_: bytes were shown, not all given back
    std::int64_t offset_ = 0; // of the next byte, in a file read from its first
    file_window window_;
    descriptor_reads reads_;
    std::string first_; // the first bytes, kept to give them again
    std::size_t first_given_ = 0;
};

} // namespace qorvalen
