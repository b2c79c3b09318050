#include "streams/stretch_feed.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <cstring>

namespace qorvalen {

std::size_t stretch_feed::read(char* bytes, std::size_t size)
{
    if (reads_.ended || at_cut_ || size == 0)
        return 0;
    std::size_t count = reads_.note(platform::read_some(descriptor_, bytes, size, offset_));
    if (count == 0)
        return 0;
    if (cut_after_ < offset_ + static_cast<std::int64_t>(count)) {
        // With offset_ 90, cut_after_ 100 and 20 bytes read, the search starts at index 10; with
        // no line feed there, the next read searches from 0.
        const auto from = static_cast<std::size_t>(std::max<std::int64_t>(cut_after_ - offset_, 0));
        if (const void* line_feed = std::memchr(bytes + from, '\n', count - from)) {
            count = static_cast<std::size_t>(static_cast<const char*>(line_feed) - bytes) + 1;
            at_cut_ = true;
        }
    }
    offset_ += static_cast<std::int64_t>(count);
    return count;
}

shown_bytes stretch_feed::show_ahead(std::size_t kept, std::size_t more)
{
    if (!showable_)
        return {};
    if (at_cut_)
        return {window_.at(offset_ - static_cast<std::int64_t>(kept)), kept};
    // Bytes much past the cut are left to the stretches after it.
    const auto wanted = static_cast<std::int64_t>(more);
    const std::int64_t before_cut = std::max<std::int64_t>(cut_after_ - offset_, 0);
    const std::int64_t to =
        offset_ + (before_cut >= wanted ? wanted
                                        : std::min(wanted, before_cut + static_cast<std::int64_t>(platform::page_size())));
    const std::int64_t next = offset_;
    const shown_bytes shown = window_.show_ahead(descriptor_, kept, offset_, to, reads_.error, reads_.ended);
    showable_ = shown.data != nullptr;
    if (cut_after_ < offset_ && shown.data != nullptr) {
        const std::int64_t from = std::max(cut_after_, next);
        const std::int64_t first_kept = next - static_cast<std::int64_t>(kept);
        const char* const start = shown.data + (from - first_kept);
        if (const void* line_feed = std::memchr(start, '\n', static_cast<std::size_t>(offset_ - from))) {
            offset_ = from + (static_cast<const char*>(line_feed) - start) + 1;
            at_cut_ = true;
            return {shown.data, static_cast<std::size_t>(offset_ - first_kept)};
        }
    }
    return shown;
}

void stretch_feed::stop_showing(std::size_t back)
{
    window_.close(reads_.error);
    reads_.ended = reads_.error != 0 || (reads_.ended && back == 0);
    at_cut_ = at_cut_ && back == 0;
    showable_ = false;
    offset_ -= static_cast<std::int64_t>(back);
}

bool stretch_feed::wait_until_ready(int milliseconds) const
{
    return reads_.ended || at_cut_ || platform::wait_for_input(descriptor_, milliseconds);
}

} // namespace qorvalen
