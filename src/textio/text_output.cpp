/*
 * Gathers output in a 256 KiB buffer that open() sizes, and writes it to the file when space runs
 * out or on close(). A failed write sets failed_, after which flushes discard their bytes and
 * close() returns false.
 */
#include "textio/text_output.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace qorvalen {

namespace {

constexpr std::size_t block_size = 256 * 1024;

} // namespace

text_output::~text_output()
{
    // Bytes still in the buffer are not written here, so close() has to come first to keep them.
    if (file_ != nullptr)
        std::fclose(file_);
}

bool text_output::open(const std::string& path)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_.resize(block_size);
    return true;
}

void text_output::flush()
{
    if (used_ > 0 && !failed_ && std::fwrite(buffer_.data(), 1, used_, file_) != used_)
        failed_ = true;
    // Emptied even after a failure, so that write_raw() finds space again and its loop ends.
    used_ = 0;
}

bool text_output::close()
{
    if (file_ == nullptr)
        return !failed_;
    flush();
    if (std::fclose(file_) != 0)
        failed_ = true;
    file_ = nullptr;
    return !failed_;
}

void text_output::write_raw(const char* bytes, std::size_t count)
{
    // From an empty buffer, 300 KiB goes out as one full block and leaves 44 KiB waiting.
    while (count > 0) {
        if (free_space() == 0)
            flush();
        const std::size_t part = std::min(count, free_space());
        std::memcpy(buffer_.data() + used_, bytes, part);
        used_ += part;
        bytes += part;
        count -= part;
    }
}

void text_output::write_text(std::string_view text)
{
    for (std::size_t newline = text.find('\n'); newline != std::string_view::npos; newline = text.find('\n')) {
        write_raw(text.data(), newline);
        write_line_end();
        text.remove_prefix(newline + 1);
    }
    write_raw(text.data(), text.size());
}

void text_output::write_integer(std::int32_t value)
{
    // to_chars needs its space in one piece, so a number cannot be split across a flush.
    if (free_space() < number_room)
        flush();
    char* end = std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), value).ptr;
    used_ = static_cast<std::size_t>(end - buffer_.data());
}

} // namespace qorvalen
