#include "input/file_window.hpp"

#include "platform/platform.hpp"
#include "input/text_mode.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace qorvalen {

namespace {

// A stretch is mapped for this many showings after the one that asks, and
// at most these bytes past it: its pages count in the run's memory.
constexpr std::int64_t showings_mapped = 3;
constexpr std::int64_t most_mapped_ahead = 768 * 1024;

} // namespace

file_window::file_window(file_window&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)), lost_(other.lost_), size_(other.size_), offset_(other.offset_),
      shown_to_(other.shown_to_)
{
}

file_window& file_window::operator=(file_window&& other) noexcept
{
    if (this != &other) {
        close();
        start_ = std::exchange(other.start_, nullptr);
        lost_ = other.lost_;
        size_ = other.size_;
        offset_ = other.offset_;
        shown_to_ = other.shown_to_;
    }
    return *this;
}

int file_window::loss() const noexcept
{
    return start_ != nullptr && platform::mapped_bytes_lost(start_) ? EIO : 0;
}

void file_window::close() noexcept
{
    int error = 0;
    close(error);
}

void file_window::close(int& error) noexcept
{
    if (start_ == nullptr)
        return;
    if (!platform::unmap_file(start_, size_)) {
        lost_ = true;
        error = EIO;
    }
    start_ = nullptr;
}

std::int64_t file_window::show(int descriptor, std::int64_t from, std::int64_t next, std::int64_t to,
                               int& error) noexcept
{
    const platform::file_status status = platform::status_of(descriptor);
    if (status.kind == platform::file_kind::regular && status.size < shown_to_) {
        lost_ = true;
        error = EIO;
    }
    if (error != 0 || status.kind != platform::file_kind::regular || next > status.size)
        return -1;
    const auto page = static_cast<std::int64_t>(platform::page_size());
    const auto round_up = [](std::int64_t offset, std::int64_t step) { return (offset + step - 1) / step * step; };
    const auto pad = static_cast<std::int64_t>(padding);
    // Past the file's end its last page reads as 0; the pages after it not.
    const std::int64_t file_end = round_up(status.size, page);
    const std::int64_t needed = std::min(round_up(to + pad, page), file_end);
    if (start_ == nullptr || from < offset_ || needed > offset_ + static_cast<std::int64_t>(size_)) {
        // Mapped anew for several showings ahead; the stretch mapped before
        // goes first: the two are never mapped at once.
        close(error);
        const auto granularity = static_cast<std::int64_t>(platform::map_granularity());
        const std::int64_t map_from = from / granularity * granularity;
        const std::int64_t ahead = to + std::min(showings_mapped * (to - next), most_mapped_ahead) + pad;
        const std::int64_t map_to = std::min(std::max(needed, round_up(ahead, page)), file_end);
        if (error != 0 || map_to <= map_from)
            return -1;
        start_ = platform::map_file(descriptor, map_from, static_cast<std::size_t>(map_to - map_from));
        if (start_ == nullptr)
            return -1;
        size_ = static_cast<std::size_t>(map_to - map_from);
        offset_ = map_from;
    }
    const std::int64_t shown_end = std::min({status.size, to, offset_ + static_cast<std::int64_t>(size_) - pad});
    if (shown_end < next || (shown_end == next && next < status.size))
        return -1;
    shown_to_ = std::max(shown_to_, shown_end);
    return shown_end;
}

shown_bytes file_window::show_ahead(int descriptor, std::size_t kept, std::int64_t& next, std::int64_t to, int& error,
                                   bool& ended) noexcept
{
    const std::int64_t from = next - static_cast<std::int64_t>(kept);
    const std::int64_t end = show(descriptor, from, next, to, error);
    if (end < 0) {
        close(error);
        ended = error != 0 || (ended && kept == 0);
        next = from;
        return {};
    }
    ended = end == next;
    next = end;
    return {at(from), static_cast<std::size_t>(end - from)};
}

} // namespace qorvalen
