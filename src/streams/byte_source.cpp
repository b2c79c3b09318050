/*
 * Hands out bytes through one read(), which tries its places in a fixed order: the bytes kept by
 * first_bytes(), a decompressing stream, characters in memory, then the descriptor. The kept bytes
 * thus come out before anything read later. The flags ended_, at_cut_ and error_ record why
 * reading stopped, and the waiting and error calls look at them. decompress() has to come before
 * read(), since it moves the source's whole state into the stream that then feeds it.
 */
#include "streams/byte_source.hpp"

#include "platform/platform.hpp"
#include "streams/decompressed_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qorvalen {

// These are defaulted here, where decompressed_stream is complete, because the unique_ptr member
// needs the whole type to delete it.
byte_source::byte_source() = default;
byte_source::~byte_source() = default;
byte_source::byte_source(byte_source&&) noexcept = default;
byte_source& byte_source::operator=(byte_source&&) noexcept = default;

byte_source::byte_source(int descriptor) noexcept : descriptor_(descriptor) {}

byte_source::byte_source(int descriptor, std::int64_t offset, std::int64_t cut_after) noexcept
    : descriptor_(descriptor), at_offsets_(true), offset_(offset), cut_after_(cut_after)
{
}

byte_source::byte_source(std::string_view text, std::int64_t offset, bool more_follow) noexcept
    : at_offsets_(true), offset_(offset), in_memory_(true)
{
    go_on_with(text, more_follow);
}

std::string_view byte_source::first_bytes(std::size_t count)
{
    // One read may bring fewer bytes than asked, as from a pipe, so this repeats until count are
    // kept or the input ends or fails.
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

void byte_source::decompress(compression format, std::size_t block_size)
{
    // The moved source takes the kept first bytes along, so the decompressor sees the stream from
    // its very start.
    auto compressed = std::make_unique<byte_source>(std::move(*this));
    const int descriptor = compressed->descriptor_;
    *this = byte_source(descriptor);
    decompressed_ = std::make_unique<decompressed_stream>(std::move(compressed), format, block_size);
}

bool byte_source::wait_until_ready(int milliseconds) const
{
    // In each of these states read() returns at once without touching the descriptor.
    if (first_given_ < first_.size() || in_memory_ || ended_ || at_cut_)
        return true;
    return decompressed_ != nullptr ? decompressed_->wait_until_ready(milliseconds)
                                    : platform::wait_for_input(descriptor_, milliseconds);
}

bool byte_source::ready_without_waiting_for_input() const
{
    return decompressed_ != nullptr ? decompressed_->wait_unless_awaiting_input() : wait_until_ready(0);
}

std::string byte_source::error_text() const
{
    if (decompressed_ != nullptr)
        return decompressed_->failure();
    return error_ != 0 ? platform::error_text(error_) : std::string();
}

std::string byte_source::bytes_passed_over() const
{
    return decompressed_ != nullptr && ended_ ? decompressed_->bytes_passed_over() : std::string();
}

std::size_t byte_source::read(char* bytes, std::size_t size)
{
    if (first_given_ < first_.size()) {
        const std::size_t count = std::min(size, first_.size() - first_given_);
        std::memcpy(bytes, first_.data() + first_given_, count);
        first_given_ += count;
        return count;
    }
    if (decompressed_ != nullptr) {
        const std::size_t count = decompressed_->read(bytes, size);
        // A read of size 0 also returns 0, which says nothing about the end.
        if (count == 0 && size > 0)
            ended_ = true;
        // A library's failure has no system error number; EIO stands for it so that failed() turns
        // true.
        if (count == 0 && !decompressed_->failure().empty())
            error_ = EIO;
        return count;
    }
    if (ended_ || at_cut_ || size == 0)
        return 0;
    if (in_memory_) {
        const auto count = std::min(size, static_cast<std::size_t>(text_end_ - text_));
        if (count == 0) {
            (more_follow_ ? at_cut_ : ended_) = true;
            return 0;
        }
        std::memcpy(bytes, text_, count);
        text_ += count;
        offset_ += static_cast<std::int64_t>(count);
        return count;
    }
    const long got = platform::read_some(descriptor_, bytes, size, at_offsets_ ? offset_ : -1);
    if (got <= 0) {
        ended_ = true;
        error_ = got < 0 ? errno : 0;
        return 0;
    }
    auto count = static_cast<std::size_t>(got);
    // With offset_ 100, cut_after_ 105 and 20 bytes read, the search starts at index 5; a line
    // feed at index 9 gives count 10 and offset_ 110. The bytes beyond are dropped and read again
    // once the cut moves. Without a line feed all 20 are given, and the next read searches from
    // index 0.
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

} // namespace qorvalen
