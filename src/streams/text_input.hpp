// streams/: the table files as byte streams, read and written the way a
// text-mode stream does on the platform the tables come from.
// Reading: line ends, byte 26, line reads and the formatted number reads.
#pragma once

#include "numbers/char_classes.hpp"
#include "numbers/leading_integer.hpp"
#include "numbers/plain_number.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorvalen {

// Most characters one line read takes, as fgets with a 2,000-byte buffer.
constexpr std::size_t max_line_chars = 1999;

// Where a number read failed: the line it stopped on and the text there,
// the sign or point the read used up included. The text is empty at the end
// of the input.
struct read_stop {
    std::int64_t line = 0;
    std::string text;
};

// The line reads that took max_line_chars characters and stopped before a
// line end, so that the rest of the line was read as the next one.
struct line_cuts {
    std::int64_t count = 0;      // lines cut, each counted once
    std::int64_t first_line = 0; // the first line cut
    // The first piece cut held a carriage return, and it was cut on line 1:
    // the line ends are most likely carriage returns alone.
    bool first_holds_carriage_returns = false;

    // Adds the cuts of a later part of the input, whose line 1 is the line
    // first_line of the whole.
    void add(const line_cuts& later, std::int64_t first_line) noexcept
    {
        if (later.count == 0)
            return;
        if (count == 0) {
            this->first_line = later.first_line + first_line - 1;
            first_holds_carriage_returns = later.first_holds_carriage_returns && this->first_line == 1;
        }
        count += later.count;
    }
};

// Reads a file the way a text-mode stream does on every system: a carriage
// return directly followed by a line feed is one line end ('\n'), any other
// carriage return is an ordinary character, and a byte 26 ends the input.
// The file is read in blocks of block_size bytes and translated as they
// arrive.
//
// Until restart() is called, everything read is kept, so restart() can go
// back to the first byte without seeking: pipes work like files.
class text_input {
public:
    text_input() = default;
    text_input(const text_input&) = delete;
    text_input& operator=(const text_input&) = delete;
    ~text_input();

    // Bytes asked of the file at a time.
    static constexpr std::size_t block_size = 256 * 1024;

    // Opens the file for reading. Returns false, with errno set, when it
    // cannot be opened or is a directory.
    bool open(const std::string& path);
    // Reads text already translated, as if it were the whole input: the
    // first length characters of text, whose size may be larger. Takes the
    // vector over; release_text() gives it back.
    void open_text(std::vector<char>&& text, std::size_t length);
    std::vector<char> release_text() noexcept;
    // Reads standard input, which is left open at the end.
    void open_standard_input();
    // Closes the file. Returns false when a read from it failed.
    bool close();

    // Goes back to the first byte. Valid once, before which all input is kept.
    // The line cuts are counted anew from there.
    void restart() noexcept;

    // Returns up to count characters from the next one on, without taking
    // them; fewer when the input ends first.
    std::string_view peek_chars(std::size_t count);
    // Moves the characters from the next one on into text, read straight
    // from the file: at least min_size of them, up to and including the last
    // line end among them, or all that is left at the end of the input.
    // Leaves plain_decimal_window bytes of room past them. Returns the count,
    // 0 when nothing is left. Lines are not counted. Valid after restart().
    std::size_t take_lines(std::vector<char>& text, std::size_t min_size);
    // The size of the file when it is a regular one, or -1.
    std::int64_t regular_file_size() const noexcept;
    // Tells whether the file was read to its end, or to a byte 26: all that
    // is left of the input is buffered.
    bool read_to_end() const noexcept { return ended_; }
    // The offset in the file of the next character, right after take_lines
    // and while the file is not read to its end.
    std::int64_t file_offset() const noexcept;
    // Reads from a regular file, at any offset and on any thread, the lines
    // that begin at offsets from to to (from itself is the start of a line
    // when it is 0), the last up to and including its line end, translated
    // as reading them does, into text and length. Sets ends_input when they
    // end the input: the end of the file, or a byte 26. Returns false when
    // reading failed.
    bool read_lines_at(std::vector<char>& text, std::size_t& length, std::int64_t from, std::int64_t to,
                       bool& ends_input) const;
    // Notes that reading failed elsewhere, for close().
    void note_read_failure() noexcept { read_failed_ = true; }
    // The characters taken so far from text given to open_text.
    std::size_t text_offset() const noexcept { return pos_; }

    // Reads up to max_line_chars characters into line, up to and including the
    // next '\n'. Returns false, with line empty, at the end of the input.
    bool read_line(std::string& line);
    // Reads a line as read_line does and drops it.
    void skip_line();
    // Reads a line as read_line does and drops it; returns how many fields,
    // runs of characters other than white space, it held.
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
    // Takes the buffered characters up to p.
    void skip_to(const char* p) noexcept { pos_ = static_cast<std::size_t>(p - buffer_.data()); }

    // Returns where the last failing number read stopped.
    const read_stop& last_stop() const noexcept { return stop_; }
    // Returns the number of the line the next character stands on, from 1.
    std::int64_t line_number() const noexcept { return line_; }
    // Returns the line reads so far that stopped inside a line.
    const line_cuts& cuts() const noexcept { return cuts_; }
    // Counts the cuts of a later part of the input read elsewhere, whose
    // line 1 is the line first_line of the whole.
    void add_cuts(const line_cuts& later, std::int64_t first_line) noexcept { cuts_.add(later, first_line); }

private:
    static constexpr int end_of_input = -1;

    int peek();
    void take() noexcept { ++pos_; }
    bool read_integer_slowly(std::int32_t& value);
    bool read_real_slowly(double& value);
    void start_reading();
    bool fill();
    void ensure(std::size_t count);
    bool append_block();
    std::size_t read_block(char* into, std::size_t size);
    std::size_t translate(char* text, std::size_t length) noexcept;
    void note_stop(std::string taken);
    std::size_t take_line(std::string* line, std::int64_t* fields);
    void note_cut(bool carriage_return);

    int file_ = -1;
    bool owns_file_ = true;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;            // next character
    std::size_t end_ = 0;            // end of the translated characters
    bool keep_all_ = true;           // keep everything read until restart()
    bool pending_cr_ = false;        // a carriage return at a block's end
    bool ended_ = false;             // no more bytes to read from the file
    bool read_failed_ = false;
    std::int64_t line_ = 1;
    read_stop stop_;
    line_cuts cuts_;
    std::int64_t last_cut_line_ = 0;
    std::uint64_t bytes_read_ = 0; // from the file since it was opened
};

} // namespace qorvalen
