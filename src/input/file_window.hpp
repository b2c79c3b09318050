// A stretch of a regular file shown in memory in place of a copy, moved on
// along the file as it is read.
#pragma once

#include <cstddef>
#include <cstdint>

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
    // when it cannot show one byte after next, with error set to EIO when
    // the file lost bytes it showed: it was cut shorter under the run.
    std::int64_t show(int descriptor, std::int64_t from, std::int64_t next, std::int64_t to, int& error) noexcept;
    // Shows, for a feed whose next byte is at next, the kept bytes before it
    // and the new ones from it on, up to to where the file has them,
    // and moves next past the new ones; sets ended when there are none at the
    // file's end. Returns no data when it cannot show one new byte, with next
    // moved back to the first kept byte for the feed to read on from there,
    // and error set as show() sets it (ended then too).
    shown_bytes show_ahead(int descriptor, std::size_t kept, std::int64_t& next, std::int64_t to, int& error,
                           bool& ended) noexcept;
    // Where the byte at offset, among those shown, is in memory.
    const char* at(std::int64_t offset) const noexcept { return start_ + (offset - offset_); }
    // EIO when the file lost bytes of the stretch shown, else 0.
    int loss() const noexcept;
    // Tells whether the file lost bytes it showed, now or before: another
    // process cut it shorter under the run.
    bool lost_bytes() const noexcept { return lost_ || loss() != 0; }
    // Ends the showing; sets error to EIO when the file lost bytes of it.
    void close(int& error) noexcept;

private:
    void close() noexcept;

    const char* start_ = nullptr;
    bool lost_ = false;         // the file lost bytes of a stretch shown before
    std::size_t size_ = 0;
    std::int64_t offset_ = 0;   // of the first byte mapped
    std::int64_t shown_to_ = 0; // the file's bytes shown so far end here
};

} // namespace qorvalen
