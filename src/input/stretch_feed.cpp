#include "input/stretch_feed.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <cstring>

namespace qorvalen {

feed_read stretch_feed::read(char* bytes, std::size_t size)
{
    if (reads_.ended || at_cut_ || size == 0)
        return std::size_t{0};
    const feed_read got = reads_.note(platform::read_some(descriptor_, bytes, size, offset_));
    if (!got || *got == 0)
        return got;
    std::size_t count = *got;
    if (cut_after_ < offset_ + static_cast<std::int64_t>(count)) {
        const auto from = static_cast<std::size_t>(std::max<std::int64_t>(cut_after_ - offset_, 0));
        if (const void* line_feed = std::memchr(bytes + from, '\n', count - from)) {
            count = static_cast<std::size_t>(static_cast<const char*>(line_feed) - bytes) + 1;
            at_cut_ = true;
        }
    }
    offset_ += static_cast<std::int64_t>(count);
    return count;
}

bool stretch_feed::wait_until_ready(int milliseconds) const
{
    return reads_.ended || at_cut_ || platform::wait_for_input(descriptor_, milliseconds);
}

} // namespace qorvalen
