#include "input/file_feed.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qorvalen {

feed_read descriptor_reads::note(feed_read got)
{
    if (got && *got > 0)
        return got;
    ended = true;
    if (!got)
        failure = got.failed();
    return got;
}

std::string_view file_feed::first_bytes(std::size_t count)
{
    while (first_.size() < count && !reads_.ended) {
        char bytes[64];
        const feed_read got = reads_.note(
            platform::read_some(descriptor_, bytes, std::min(sizeof bytes, count - first_.size()), -1));
        first_.append(bytes, got ? *got : 0);
    }
    return first_;
}

feed_read file_feed::read(char* bytes, std::size_t size)
{
    std::size_t count = 0;
    if (!by_offset_ && first_given_ < first_.size()) {
        count = std::min(size, first_.size() - first_given_);
        std::memcpy(bytes, first_.data() + first_given_, count);
        first_given_ += count;
    } else if (!reads_.ended && size > 0) {
        const feed_read got = reads_.note(platform::read_some(descriptor_, bytes, size, by_offset_ ? offset_ : -1));
        if (!got)
            return got;
        count = *got;
    }
    offset_ += static_cast<std::int64_t>(count);
    return count;
}

// Ends the showing of the window; its loss of bytes, where it lost some,
// fails the reads unless one failed already.
void file_feed::close_window()
{
    if (std::optional<platform::failure> lost = window_.close(); lost && !reads_.failure)
        reads_.failure = std::move(lost);
}

shown_bytes file_feed::show_ahead(std::size_t kept, std::size_t more)
{
    if (!showable_)
        return {};
    const std::int64_t from = offset_ - static_cast<std::int64_t>(kept);
    const platform::result<std::int64_t> end =
        reads_.failure ? std::int64_t{-1}
                       : window_.show(descriptor_, from, offset_, offset_ + static_cast<std::int64_t>(more));
    if (!end || *end < 0) {
        // Read from the first kept byte on, as if nothing had been shown.
        if (!end)
            reads_.failure = end.failed();
        close_window();
        reads_.ended = reads_.failure.has_value() || (reads_.ended && kept == 0);
        offset_ = from;
        showable_ = false;
        return {};
    }
    reads_.ended = *end == offset_;
    offset_ = *end;
    by_offset_ = true;
    return {window_.at(from), static_cast<std::size_t>(*end - from)};
}

void file_feed::stop_showing(std::size_t back)
{
    close_window();
    reads_.ended = reads_.failure.has_value() || (reads_.ended && back == 0);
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
