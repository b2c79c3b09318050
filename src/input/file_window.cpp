#include "input/file_window.hpp"

#include "input/text_mode.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <utility>

namespace qorvalen {

namespace {

// A stretch is mapped for this many showings after the one that asks, and
// at most these bytes past it, as far as the file is read already: its
// pages count in the run's memory, and a small file needs few. Each
// mapping costs the system a call and its pages one at a time, but the
// 2 MiB pieces of a file that the system keeps whole map as one page each,
// which only a stretch over several of them can hold.
constexpr std::int64_t showings_mapped = 32;
constexpr std::int64_t least_mapped_ahead = 768 * 1024;
constexpr std::int64_t most_mapped_ahead = 8 * 1024 * 1024;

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

std::optional<platform::failure> file_window::loss() const noexcept
{
    return start_ != nullptr ? platform::mapped_bytes_lost(start_) : std::nullopt;
}

std::optional<platform::failure> file_window::close() noexcept
{
    if (start_ == nullptr)
        return std::nullopt;
    std::optional<platform::failure> lost = platform::unmap_file(start_, size_);
    lost_ = lost_ || lost.has_value();
    start_ = nullptr;
    return lost;
}

platform::result<std::int64_t> file_window::show(int descriptor, std::int64_t from, std::int64_t next,
                                                 std::int64_t to)
{
    const platform::file_status status = platform::status_of(descriptor);
    if (status.kind == platform::file_kind::regular && status.size < shown_to_) {
        lost_ = true;
        return platform::lost_bytes_failure();
    }
    if (status.kind != platform::file_kind::regular || next > status.size)
        return std::int64_t{-1};
    const auto page = static_cast<std::int64_t>(platform::page_size());
    const auto round_up = [](std::int64_t offset, std::int64_t step) { return (offset + step - 1) / step * step; };
    const auto pad = static_cast<std::int64_t>(padding);
    // Past the file's end its last page reads as 0; the pages after it not.
    const std::int64_t file_end = round_up(status.size, page);
    const std::int64_t needed = std::min(round_up(to + pad, page), file_end);
    if (start_ == nullptr || from < offset_ || needed > offset_ + static_cast<std::int64_t>(size_)) {
        // Mapped anew for several showings ahead; the stretch mapped before
        // goes first: the two are never mapped at once.
        if (std::optional<platform::failure> lost = close())
            return *lost;
        const auto granularity = static_cast<std::int64_t>(platform::map_granularity());
        const std::int64_t map_from = from / granularity * granularity;
        const std::int64_t most_ahead = std::clamp(from, least_mapped_ahead, most_mapped_ahead);
        const std::int64_t ahead = to + std::min(showings_mapped * (to - next), most_ahead) + pad;
        const std::int64_t map_to = std::min(std::max(needed, round_up(ahead, page)), file_end);
        if (map_to <= map_from)
            return std::int64_t{-1};
        // A stretch that cannot be mapped is read instead.
        const platform::result<const char*> mapped =
            platform::map_file(descriptor, map_from, static_cast<std::size_t>(map_to - map_from));
        if (!mapped)
            return std::int64_t{-1};
        start_ = *mapped;
        size_ = static_cast<std::size_t>(map_to - map_from);
        offset_ = map_from;
    }
    const std::int64_t shown_end = std::min({status.size, to, offset_ + static_cast<std::int64_t>(size_) - pad});
    if (shown_end < next || (shown_end == next && next < status.size))
        return std::int64_t{-1};
    shown_to_ = std::max(shown_to_, shown_end);
    return shown_end;
}

} // namespace qorvalen
