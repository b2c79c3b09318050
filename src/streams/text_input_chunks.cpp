// The input read in chunks of whole lines, for the threads that convert the
// data rows: taken from the file one after the other, or read at any offset
// of a regular file.

#include "streams/line_ends.hpp"
#include "streams/text_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvalen {

void text_input::open_text(std::vector<char>&& text, std::size_t length)
{
    buffer_ = std::move(text);
    if (buffer_.size() < length + padding)
        buffer_.resize(length + padding);
    pos_ = 0;
    end_ = length;
    keep_all_ = false;
    ended_ = true;
    line_ = 1;
}

std::vector<char> text_input::release_text() noexcept
{
    pos_ = end_ = 0;
    return std::move(buffer_);
}

std::int64_t text_input::regular_file_size() const noexcept
{
    struct stat status {};
    if (file_ < 0 || fstat(file_, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return static_cast<std::int64_t>(status.st_size);
}

std::size_t text_input::take_lines(std::vector<char>& text, std::size_t min_size)
{
    // What is buffered first: the rest of the lines read before, or of the
    // last block read here.
    std::size_t length = end_ - pos_;
    if (text.size() < length + padding)
        text.resize(length + padding);
    std::memcpy(text.data(), buffer_.data() + pos_, length);
    pos_ = end_ = 0;
    // Reads of at most min_size bytes, so that small chunks stay small; the
    // cut is at the last line end read, so that little is carried over.
    const std::size_t read_size = std::clamp<std::size_t>(min_size, 1, block_size);
    std::size_t searched = 0; // no line end before here
    for (;;) {
        if (length >= min_size || ended_) {
            const std::string_view read(text.data() + searched, length - searched);
            if (const std::size_t line_end = read.rfind('\n'); line_end != std::string_view::npos) {
                // The characters after it begin the next lines.
                const std::size_t taken = searched + line_end + 1;
                end_ = length - taken;
                if (buffer_.size() < end_ + padding)
                    buffer_.resize(end_ + padding);
                std::memcpy(buffer_.data(), text.data() + taken, end_);
                return taken;
            }
            searched = length;
        }
        if (ended_)
            return length;
        const std::size_t needed = length + 1 + read_size + padding;
        if (text.size() < needed)
            text.resize(std::max(needed, text.size() + text.size() / 2));
        length += read_block(text.data() + length, read_size);
    }
}

std::int64_t text_input::file_offset() const noexcept
{
    // The characters buffered after the last line end hold no line end, so
    // no carriage return was dropped from them; one may be waiting.
    return static_cast<std::int64_t>(bytes_read_ - (end_ - pos_) - (pending_cr_ ? 1 : 0));
}

bool text_input::read_lines_at(std::vector<char>& text, std::size_t& length, std::int64_t from, std::int64_t to,
                               bool& ends_input) const
{
    // Read from the byte before from: a line end there says that a line
    // begins at from. The last line that begins before to ends at the first
    // line end from the byte before to on.
    const std::int64_t start = from > 0 ? from - 1 : 0;
    const auto before_to = static_cast<std::size_t>(to - 1 - start);
    std::size_t raw = 0;
    std::size_t end = std::string_view::npos; // past the last line's end
    bool file_end = false;
    while (end == std::string_view::npos && !file_end) {
        const std::size_t want = std::max(raw + block_size, before_to + 4096);
        if (text.size() < want + padding)
            text.resize(want + padding);
        long got = 0;
        do
            got = static_cast<long>(pread(file_, text.data() + raw, want - raw, start + static_cast<std::int64_t>(raw)));
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return false;
        const std::size_t searched = std::max(before_to, raw);
        raw += static_cast<std::size_t>(got);
        file_end = raw < want;
        if (searched < raw)
            if (const void* line_end = std::memchr(text.data() + searched, '\n', raw - searched))
                end = static_cast<std::size_t>(static_cast<const char*>(line_end) - text.data()) + 1;
    }
    if (end == std::string_view::npos)
        end = raw;
    ends_input = file_end && end == raw;
    const std::string_view bytes(text.data(), end);
    std::size_t begin = 0;
    if (from > 0) {
        const std::size_t line_end = bytes.find('\n');
        begin = line_end == std::string_view::npos ? end : line_end + 1;
    }
    // A byte 26 ends the input where it stands, before the first line too.
    if (const std::size_t stop = bytes.find(end_of_file_byte); stop != std::string_view::npos) {
        ends_input = true;
        end = stop;
    }
    if (begin >= end || start + static_cast<std::int64_t>(begin) >= to) {
        length = 0; // no line begins here: it is the chunk's before
        return true;
    }
    length = drop_paired_carriage_returns(text.data() + begin, end - begin);
    std::memmove(text.data(), text.data() + begin, length);
    return true;
}

} // namespace qorvalen
