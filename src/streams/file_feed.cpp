#include "streams/file_feed.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qorvalen {

std::string_view file_feed::first_bytes(std::size_t count)
{
    while (first_.size() < count && !ended_) {
        char bytes[64];
        const long got = platform::read_some(descriptor_, bytes, std::min(sizeof bytes, count - first_.size()), -1);
        if (got <= 0) {
            ended_ = true;
            error_ = got < 0 ? errno : 0;
        } else {
            first_.append(bytes, static_cast<std::size_t>(got));
        }
    }
    return first_;
}

std::size_t file_feed::read(char* bytes, std::size_t size)
{
    if (first_given_ < first_.size()) {
        const std::size_t count = std::min(size, first_.size() - first_given_);
        std::memcpy(bytes, first_.data() + first_given_, count);
        first_given_ += count;
        return count;
    }
    if (ended_ || size == 0)
        return 0;
    const long got = platform::read_some(descriptor_, bytes, size, -1);
    if (got <= 0) {
        ended_ = true;
        error_ = got < 0 ? errno : 0;
        return 0;
    }
    return static_cast<std::size_t>(got);
}

bool file_feed::wait_until_ready(int milliseconds) const
{
    return first_given_ < first_.size() || ended_ || platform::wait_for_input(descriptor_, milliseconds);
}

std::string file_feed::error_text() const
{
    return error_ != 0 ? platform::error_text(error_) : std::string();
}

} // namespace qorvalen
