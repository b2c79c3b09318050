#include "output/text_output.hpp"

#include "output/compressed_output.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace qorvalen {

namespace {

// A file is written a MiB at a time: the system then copies into and
// sends on to the disk larger pieces of the file, at less cost a byte;
// 4 MiB, which the processor's caches no longer hold, costs more. Text kept
// in memory starts smaller, as every thread keeps some.
constexpr std::size_t file_block_size = 1024 * 1024;
constexpr std::size_t block_size = 256 * 1024;
// How much is written before it is sent on to the disk: the writing of the
// file then goes on beside the conversion, rather than all at its end.
constexpr std::int64_t send_on_bytes = 8 * 1024 * 1024;

} // namespace

text_output::text_output() = default;
text_output::~text_output() = default;

void text_output::start(int descriptor, bool flushed_at_end)
{
    file_ = descriptor;
    sent_on_ = flushed_at_end;
    buffer_.resize(file_block_size);
}

void text_output::compress(const output_compression& how)
{
    compressor_ = std::make_unique<compressed_output>(how);
}

void text_output::start_in_memory()
{
    file_ = -1;
    used_ = 0;
    if (buffer_.size() < block_size)
        buffer_.resize(block_size);
}

// Makes room: writes the buffer out, or in memory lets it grow.
void text_output::flush()
{
    if (file_ < 0) {
        buffer_.resize(2 * buffer_.size());
        return;
    }
    write_out(buffer_.data(), used_);
    used_ = 0;
}

void text_output::write_block(std::string_view bytes)
{
    flush();
    write_out(bytes.data(), bytes.size());
}

// Writes the output's bytes, compressed first when it is compressed.
void text_output::write_out(const char* bytes, std::size_t count)
{
    if (count == 0 || failed())
        return;
    write_to_file(compressor_ ? compressor_->compress({bytes, count}) : std::string_view(bytes, count));
}

void text_output::write_to_file(std::string_view bytes)
{
    // A compression library fails only for want of memory.
    if (compressor_ && compressor_->error() != nullptr && !failed())
        failure_ = platform::failure_for_want_of_memory("write");
    if (bytes.empty() || failed())
        return;
    failure_ = platform::write_all(file_, bytes.data(), bytes.size());
    if (failed())
        return;
    const auto count = bytes.size();
    written_ += static_cast<std::int64_t>(count);
    if (sent_on_ && written_ - sent_ >= send_on_bytes) {
        platform::start_writing_to_disk(file_, sent_, written_ - sent_);
        sent_ = written_;
    }
}

std::optional<platform::failure> text_output::finish()
{
    if (file_ >= 0)
        flush();
    if (compressor_ && !failed())
        write_to_file(compressor_->finish());
    return failure_;
}

void text_output::write_raw(const char* bytes, std::size_t count)
{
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
    if (free_space() < number_room)
        flush();
    char* end = std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), value).ptr;
    used_ = static_cast<std::size_t>(end - buffer_.data());
}

} // namespace qorvalen
