// A regular file's stretch shown in memory, moved on as the file is read.
// It stands in place of a copy.
#pragma once

#include "platform/platform.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qorvalen {

// The bytes a feed shows in memory: those kept from before it, then the
// new ones. Bytes past them may be read up to padding. No data: the feed
// shows none, and its bytes are to be read.
struct shown_bytes {
    const char* data = nullptr;
    std::size_t size = 0;
};

class file_window {
public:
    file_window() = default;
    file_window(file_window&& other) noexcept;
    file_window& operator=(file_window&& other) noexcept;
    file_window(const file_window&) = delete;
    file_window& operator=(const file_window&) = delete;
    ~file_window() { close(); }

    // Shows the bytes of the regular file open on descriptor from offset
    // from on, up to to where the file has them, in place of those shown
    // before; maps the file anew only where the stretch mapped does not hold
    // them. Returns the offset after the last byte shown with the padding
    // readable past it: more than next, or next at the file's end; or -1
    // when it cannot show one byte after next; or the failure of reading
    // when the file lost bytes it showed: it was cut shorter under the run.
    platform::result<std::int64_t> show(int descriptor, std::int64_t from, std::int64_t next, std::int64_t to);
    // Where the byte at offset, among those shown, is in memory.
    const char* at(std::int64_t offset) const noexcept { return start_ + (offset - offset_); }
    // The failure of reading when the file lost bytes of the stretch shown.
    std::optional<platform::failure> loss() const noexcept;
    // Tells whether the file lost bytes it showed, now or before: another
    // process cut it shorter under the run.
    bool lost_bytes() const noexcept { return lost_ || loss().has_value(); }
    // Ends the showing; returns the failure of reading when the file lost
    // bytes of it.
    std::optional<platform::failure> close() noexcept;

private:
    const char* start_ = nullptr;
    bool lost_ = false;         // the file lost bytes of a stretch shown before
    std::size_t size_ = 0;
    std::int64_t offset_ = 0;   // of the first byte mapped
    std::int64_t shown_to_ = 0; // the file's bytes shown so far end here
};

} // namespace qorvalen
