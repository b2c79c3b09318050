#include "streams/stretch_feed.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qorvalen {

std::size_t stretch_feed::read(char* bytes, std::size_t size)
{
    if (ended_ || at_cut_ || size == 0)
        return 0;
    const long got = platform::read_some(descriptor_, bytes, size, offset_);
    if (got <= 0) {
        ended_ = true;
        error_ = got < 0 ? errno : 0;
        return 0;
    }
    auto count = static_cast<std::size_t>(got);
    if (cut_after_ < offset_ + got) {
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
    return ended_ || at_cut_ || platform::wait_for_input(descriptor_, milliseconds);
}

std::string stretch_feed::error_text() const
{
    return error_ != 0 ? platform::error_text(error_) : std::string();
}

} // namespace qorvalen
