// A table's text written as a text-mode stream writes it: every line end as
// CR LF, in large blocks, errors kept.
#pragma once

#include "numbers/fixed_format.hpp"
#include "platform/platform.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qorvalen {

class compressed_output;
struct output_compression;

// Writes a file the way a text-mode stream does on the reference platform:
// every '\n' becomes a carriage return and a line feed, so the bytes are the
// same on every system. Output is gathered in a large buffer and written a
// block at a time, compressed first where it is asked to be; the first
// write error is kept and stops further writes.
class text_output {
public:
    text_output();
    ~text_output();
    text_output(const text_output&) = delete;
    text_output& operator=(const text_output&) = delete;

    // Writes to the open file descriptor, which the caller closes. When the
    // file is to be flushed to disk once written, what is written is sent
    // on to the disk as it goes, so that the flush has little to wait for.
    void start(int descriptor, bool flushed_at_end);
    // Writes the file compressed as asked, from the start; called after
    // start().
    void compress(const output_compression& how);
    // Keeps what is written in memory, from the start, for text().
    void start_in_memory();
    // Writes what is buffered, and the end of a compressed file. Returns
    // the first write's failure, when one failed: a "write" failure, which
    // names no file.
    std::optional<platform::failure> finish();
    // Writes bytes as they are, after what is buffered.
    void write_block(std::string_view bytes);
    // What was written in memory since start_in_memory().
    std::string_view text() const noexcept { return {buffer_.data(), used_}; }

    // Tells whether a write has failed.
    bool failed() const noexcept { return failure_.has_value(); }

    // Writes text, each '\n' in it as a line end.
    void write_text(std::string_view text);
    // Writes a line end.
    void write_line_end() { write_raw("\r\n", 2); }
    // Writes one character that is not '\n'.
    void write_char(char c)
    {
        if (free_space() < 1)
            flush();
        buffer_[used_++] = c;
    }
    // Writes a number as "%d" does.
    void write_integer(std::int32_t value);
    // Writes a number with the given decimals (0 to 17) as format_fixed does.
    void write_fixed(double value, int decimals)
    {
        if (free_space() < number_room)
            flush();
        char* end = format_fixed(value, decimals, buffer_.data() + used_, buffer_.data() + buffer_.size());
        used_ = static_cast<std::size_t>(end - buffer_.data());
    }
    // Returns room for at least count characters (count below the buffer's
    // size), for a caller that writes them itself and then calls wrote()
    // with the end of what it wrote. They hold no '\n'.
    char* room(std::size_t count)
    {
        if (free_space() < count)
            flush();
        return buffer_.data() + used_;
    }
    // Takes the characters written into room() up to end.
    void wrote(const char* end) noexcept { used_ = static_cast<std::size_t>(end - buffer_.data()); }

private:
    // Room that one number needs, so it can be formatted in place.
    static constexpr std::size_t number_room = fixed_format_size(17);

    std::size_t free_space() const noexcept { return buffer_.size() - used_; }
    void write_raw(const char* bytes, std::size_t count);
    void flush();
    void write_out(const char* bytes, std::size_t count);
    void write_to_file(std::string_view bytes);

    int file_ = -1; // -1: in memory
    bool sent_on_ = false;             // sends what is written on to the disk
    std::int64_t written_ = 0;         // bytes written to the file
    std::int64_t sent_ = 0;            // of them, sent on to the disk
    std::unique_ptr<compressed_output> compressor_; // none: written plain
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::optional<platform::failure> failure_; // the first write's that failed
};

} // namespace qorvalen
