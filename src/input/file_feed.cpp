#include "input/file_feed.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qorvalen {

std::size_t descriptor_reads::note(long got) noexcept
{
    if (got > 0)
        return static_cast<std::size_t>(got);
    ended = true;
    error = got < 0 ? errno : 0;
    return 0;
}

std::string descriptor_reads::error_text(int error)
{
    return error != 0 ? platform::error_text(error) : std::string();
}

std::string_view file_feed::first_bytes(std::size_t count)
{
    while (first_.size() < count && !reads_.ended) {
        char bytes[64];
        first_.append(bytes, reads_.note(platform::read_some(descriptor_, bytes,
                                                             std::min(sizeof bytes, count - first_.size()), -1)));
    }
    return first_;
}

std::size_t file_feed::read(char* bytes, std::size_t size)
{
    std::size_t count = 0;
    if (!by_offset_ && first_given_ < first_.size()) {
        count = std::min(size, first_.size() - first_given_);
        std::memcpy(bytes, first_.data() + first_given_, count);
        first_given_ += count;
    } else if (!reads_.ended && size > 0) {
        count = reads_.note(platform::read_some(descriptor_, bytes, size, by_offset_ ? offset_ : -1));
    }
    offset_ += static_cast<std::int64_t>(count);
    return count;
}

shown_bytes file_feed::show_ahead(std::size_t kept, std::size_t more)
{
    if (!showable_)
        return {};
    const shown_bytes shown = window_.show_ahead(descriptor_, kept, offset_, offset_ + static_cast<std::int64_t>(more),
                                                 reads_.error, reads_.ended);
    by_offset_ = by_offset_ || shown.data != nullptr;
    showable_ = shown.data != nullptr;
    return shown;
}

void file_feed::stop_showing(std::size_t back)
{
    window_.close(reads_.error);
    reads_.ended = reads_.error != 0 || (reads_.ended && back == 0);
    showable_ = false;
    offset_ -= static_cast<std::int64_t>(back);
    // Back at the start, the file is read as if nothing had been shown:
    // its first bytes kept, then on from where the descriptor stands.
    if (offset_ == 0) {
        by_offset_ = false;
        first_given_ = 0;
    }
}

bool file_feed::wait_until_ready(int milliseconds) const
{
    return first_given_ < first_.size() || reads_.ended || platform::wait_for_input(descriptor_, milliseconds);
}

} // namespace qorvalen
