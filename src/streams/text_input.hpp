// streams/: the table files as byte streams, read and written the way a
// text-mode stream does on the platform the tables come from.
// Reading: line ends, byte 26, line reads and the formatted number reads.
#pragma once

#include "numbers/char_classes.hpp"
#include "numbers/leading_integer.hpp"
#include "numbers/plain_number.hpp"
#include "streams/byte_source.hpp"
#include "streams/text_mode.hpp"
#include "streams/text_output.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qorvalen {

// The most characters a warning quotes of a field.
constexpr std::size_t max_quoted_field = 40;

// Where a number read failed: the line it stopped on and the text there,
// the sign or point the read used up included. The text is empty at the end
// of the input.
struct read_stop {
    std::int64_t line = 0;
    std::string text;
};

// What followed the byte 26 that ended an input: whether anything but white
// space and more bytes 26 did, and in a regular file how many bytes there
// were after it (-1 for any other input).
struct unread_tail {
    bool text = false;
    std::int64_t bytes = -1;
};

// Reads a file the way a text-mode stream does on every system (see
// text_mode_translation), in blocks that are translated as they arrive.
//
// Until restart() is called, everything read is kept, so restart() can go
// back to the first byte without seeking: pipes work like files.
class text_input {
public:
    text_input() = default;
    text_input(const text_input&) = delete;
    text_input& operator=(const text_input&) = delete;
    ~text_input();

    // Bytes asked of the file at a time, unless set otherwise.
    static constexpr std::size_t default_block_size = 256 * 1024;

    // Opens the file for reading, block_size bytes at a time. Returns false,
    // with errno set, when it cannot be opened or is a directory.
    bool open(const std::string& path, std::size_t block_size = default_block_size);
    // Reads standard input, which is left open at the end.
    void open_standard_input(std::size_t block_size = default_block_size);
    // Reads the regular file open on descriptor, which is left open, at
    // offsets from offset on, up to the cut after cut_after (byte_source);
    // its lines are counted from first_line. Nothing is kept for a restart.
    void open_stretch(int descriptor, std::int64_t offset, std::int64_t cut_after, std::int64_t first_line,
                      std::size_t block_size);
    // Reads text, translated already, which must outlive the reading; its
    // first character is at offset, its lines counted from first_line. At
    // its end the input is at its cut when more follow, else at its end.
    void open_text(std::string_view text, std::int64_t offset, bool more_follow, std::int64_t first_line,
                   std::size_t block_size);
    // Closes the file, unless it is standard input.
    void close();

    // Goes back to the first byte. Valid once, before which all input is kept.
    void restart() noexcept;

    // The descriptor read, and the size of its file when it was opened by
    // name and is a regular one, or -1.
    int descriptor() const noexcept { return source_.descriptor(); }
    std::int64_t regular_file_size() const noexcept;
    std::size_t block_size() const noexcept { return block_size_; }
    // Tells whether the input is typed at a terminal.
    bool reads_terminal() const noexcept;
    // Tells whether reading the file failed, and why: the system's error
    // number, and the system's or the decompressing library's words.
    bool read_failed() const noexcept { return source_.failed(); }
    int read_error() const noexcept { return source_.error(); }
    std::string read_error_text() const { return source_.error_text(); }
    // Once the input ended: a warning that names the bytes after the last
    // compressed stream that were not read, or empty.
    std::string bytes_passed_over() const { return source_.bytes_passed_over(); }

    // Returns up to count of the file's first bytes as they are, before
    // anything is read: a compressed file is told by them.
    std::string_view first_bytes(std::size_t count) { return source_.first_bytes(count); }
    // From here on reads the file decompressed, the decompression running in
    // a thread of its own. Needs can_decode(format) and nothing read yet but
    // first_bytes().
    void decompress(compression format) { source_.decompress(format, block_size_); }

    // Returns up to count characters from the next one on, without taking
    // them; fewer when the input ends first.
    std::string_view peek_chars(std::size_t count);
    // Returns up to count characters from the next one on, as peek_chars()
    // does, but reads only while that need not wait for them to come (a
    // decompressed input waits for what has come to be decompressed): fewer,
    // perhaps none, when more have not come yet or the input ended.
    std::string_view peek_ready_chars(std::size_t count);
    // Waits up to the milliseconds given until more characters than those
    // buffered can be read without waiting, or the input ended; tells
    // whether they can or it did.
    bool wait_for_more_chars(int milliseconds) const
    {
        return ended_ || source_.wait_until_ready(milliseconds);
    }
    // From here on flushes stream before each read that would wait for the
    // input to come: what was written to it shows while the input pauses.
    void flush_before_waiting(std::FILE* stream) noexcept { flushed_before_waiting_ = stream; }
    // Tells whether no more characters will come than those buffered: the
    // input came to its end, or to its cut.
    bool ended() const noexcept { return ended_; }
    // Tells whether a byte 26 ended the input, in what was read.
    bool ended_at_end_of_file_byte() const noexcept { return translation_.ended; }
    // Says what followed that byte 26: in a regular file all bytes after
    // the first byte 26 are looked at, read again from the disk; in any
    // other input only those that have come, so it never waits.
    unread_tail past_end_of_file_byte();
    // The characters taken since the input was opened or restarted.
    std::int64_t chars_taken() const noexcept { return taken_before_ + static_cast<std::int64_t>(pos_); }
    // Tells whether the next character begins a line.
    bool at_line_start() const noexcept
    {
        return pos_ > 0 ? buffer_[pos_ - 1] == '\n' : before_is_line_end_;
    }
    // Tells whether the input has no character left because it came to its
    // cut: move_cut() lets it go on.
    bool at_cut() { return at_end() && source_.at_cut() && !translation_.ended; }
    // Lets a stretch read at offsets go on, at its cut, to the next cut.
    void move_cut(std::int64_t cut_after) noexcept
    {
        source_.move_cut(cut_after);
        ended_ = false;
    }
    // Lets text read from memory go on, at its cut, with the text that
    // follows it, as open_text() takes it.
    void go_on_with(std::string_view text, bool more_follow) noexcept
    {
        source_.go_on_with(text, more_follow);
        ended_ = false;
    }
    // The offset in the file of the next byte to read, for a stretch.
    std::int64_t source_offset() const noexcept { return source_.offset(); }

    // Reads a line into line, up to and including its '\n', whatever its
    // length; a line of more than limit characters is read only to its
    // limit + 1st, so line then holds more than limit. Returns false, with
    // line empty, at the end of the input.
    bool read_line(std::string& line, std::size_t limit = std::numeric_limits<std::size_t>::max() - 1);
    // Writes a line to out as it is read, in pieces: memory does not grow
    // with its length. Returns false at the end of the input.
    bool copy_line(text_output& out);
    // Reads a line and drops it.
    void skip_line();
    // Reads the rest of the input and drops it, when it is decompressed:
    // what the compressed format checks at its end is then checked. A pipe
    // is read only as long as its bytes keep coming.
    void read_to_end();
    // Reads a line and drops it; returns how many fields, runs of
    // characters other than white space, it held.
    std::int64_t skip_line_counting_fields();

    // Tells whether the input has no character left.
    bool at_end() { return peek() == end_of_input; }
    // Skips white space, counting the line ends passed.
    void skip_white_space()
    {
        for (;;) {
            for (; pos_ < end_; ++pos_) {
                const char c = buffer_[pos_];
                if (!is_white_space(c))
                    return;
                line_ += c == '\n';
            }
            if (!fill())
                return;
        }
    }
    // Skips white space, then reads an optionally signed decimal integer, as
    // "%d" does; digits past 32 bits saturate. A failing read uses up a sign
    // it took. Returns false, noting where it stopped, when it took no digit.
    bool read_integer(std::int32_t& value)
    {
        skip_white_space();
        const char* start = buffer_.data() + pos_;
        if (const char* stop = parse_plain_integer(start, buffer_.data() + end_, value)) {
            pos_ += static_cast<std::size_t>(stop - start);
            return true;
        }
        return read_integer_slowly(value);
    }
    // Skips white space, then reads a real as "%lf" does, with a full stop as
    // decimal point and without inf, nan or hexadecimal forms. A failing read
    // uses up the sign and point it took. Returns false, noting where it
    // stopped, when it took no digit.
    bool read_real(double& value)
    {
        skip_white_space();
        const char* start = buffer_.data() + pos_;
        // The buffer keeps plain_decimal_window bytes past its text.
        if (const char* stop = parse_plain_decimal_padded(start, buffer_.data() + end_, value)) {
            pos_ += static_cast<std::size_t>(stop - start);
            return true;
        }
        return read_real_slowly(value);
    }

    // The buffered characters from the next one on, for a caller that scans
    // them itself, then takes them with skip_to. Such a caller passes no
    // line end, whose count the reads keep.
    const char* next_chars() const noexcept { return buffer_.data() + pos_; }
    // The end of the buffered characters; bytes past it may be read up to
    // plain_decimal_window, but mean nothing.
    const char* chars_end() const noexcept { return buffer_.data() + end_; }
    // The text of the number the last read took, right after it: read the
    // general way, its first max_quoted_field + 1 characters, as kept by that
    // read; else as the buffer holds it.
    std::string last_number_text() const
    {
        if (chars_taken() == slow_number_end_)
            return slow_number_text_;
        std::size_t start = pos_;
        while (start > 0 && !is_white_space(buffer_[start - 1]))
            --start;
        return {buffer_.data() + start, pos_ - start};
    }
    // Takes the buffered characters up to p.
    void skip_to(const char* p) noexcept { pos_ = static_cast<std::size_t>(p - buffer_.data()); }

    // Returns where the last failing number read stopped.
    const read_stop& last_stop() const noexcept { return stop_; }
    // Returns the number of the line the next character stands on, from 1.
    std::int64_t line_number() const noexcept { return line_; }
    // Counts the lines from here on from line, for a caller that took
    // characters with skip_to() and knows where they end.
    void count_lines_from(std::int64_t line) noexcept { line_ = line; }

    // The next character as an unsigned char, or a negative number at the
    // end, and taking it: the source the general number reads take.
    int peek();
    void take() noexcept { ++pos_; }

private:
    static constexpr int end_of_input = -1;

    bool ready_text_follows();
    bool read_integer_slowly(std::int32_t& value);
    bool read_real_slowly(double& value);
    void start_reading(std::size_t block_size);
    bool fill();
    void ensure(std::size_t count);
    void drop_taken() noexcept;
    bool append_block();
    void note_stop(std::string taken);
    template <typename handler>
    std::size_t take_line(handler&& piece, std::size_t limit = std::numeric_limits<std::size_t>::max() - 1);

    byte_source source_;
    bool owns_file_ = false;
    text_mode_translation translation_;
    std::size_t block_size_ = default_block_size;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;                 // next character
    std::size_t end_ = 0;                 // end of the translated characters
    std::int64_t taken_before_ = 0;       // characters dropped from the buffer's front
    bool before_is_line_end_ = true;      // the character before the buffer's front
    bool keep_all_ = true;                // keep everything read until restart()
    bool ended_ = false;                  // no more bytes to read for now
    std::FILE* flushed_before_waiting_ = nullptr;
    std::int64_t line_ = 1;
    read_stop stop_;
    std::string slow_number_text_;     // the start of the last number read the general way
    std::int64_t slow_number_end_ = -1; // where it ended
};

} // namespace qorvalen
