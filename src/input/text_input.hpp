// A table's text read as a text-mode stream reads it: lines and numbers.
// It reads lines, counts them and makes the formatted number reads.
#pragma once

#include "input/feed.hpp"
#include "input/text_buffer.hpp"
#include "numbers/char_classes.hpp"
#include "numbers/leading_integer.hpp"
#include "numbers/plain_number.hpp"
#include "output/text_output.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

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

// Reads the text of a feed as a table's reader needs it: lines, numbers, the
// count of lines and the text a warning quotes; the characters themselves
// come from a text_buffer, which its fast paths scan directly.
class text_input {
public:
    // Bytes asked of the feed at a time, unless set otherwise.
    static constexpr std::size_t default_block_size = text_buffer::default_block_size;

    // Reads a whole input from source, which must outlive the reading,
    // block_size bytes at a time; everything is kept for restart().
    void open(feed& source, std::size_t block_size = default_block_size);
    // Reads a part of an input, whose lines are counted from first_line;
    // nothing is kept for a restart.
    void open(feed& source, std::size_t block_size, std::int64_t first_line);
    // Goes back to the first byte and line. Valid once, before which all
    // input is kept.
    void restart() noexcept
    {
        chars_.restart();
        line_ = 1;
    }
    // The characters read, for what is not lines or numbers.
    text_buffer& chars() noexcept { return chars_; }
    const text_buffer& chars() const noexcept { return chars_; }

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
    // Reads the rest of the input and drops it, when it is decompressed,
    // past a byte 26 too: what the compressed format checks at its end is
    // then checked. A pipe
    // is read only as long as its bytes keep coming. Once restart() was
    // called, so that nothing read is kept.
    void read_to_end();
    // Reads a line and drops it; returns how many fields, runs of
    // characters other than white space, it held.
    std::int64_t skip_line_counting_fields();

    // Tells whether the input has no character left.
    bool at_end() { return chars_.peek() == text_buffer::end_of_input; }
    // Skips white space, counting the line ends passed.
    void skip_white_space()
    {
        for (;;) {
            const text_window ahead = chars_.ahead();
            const char* p = ahead.next;
            for (; p < ahead.end; ++p) {
                if (!is_white_space(*p)) {
                    chars_.skip_to(p);
                    return;
                }
                line_ += *p == '\n';
            }
            chars_.skip_to(p);
            if (!chars_.fill())
                return;
        }
    }
    // Skips white space, then reads an optionally signed decimal integer, as
    // "%d" does; digits past 32 bits saturate. A failing read uses up a sign
    // it took. Returns false, noting where it stopped, when it took no digit.
    bool read_integer(std::int32_t& value)
    {
        skip_white_space();
        const text_window ahead = chars_.ahead();
        if (const char* stop = parse_plain_integer(ahead.next, ahead.end, value)) {
            chars_.skip_to(stop);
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
        const text_window ahead = chars_.ahead();
        // The buffer keeps plain_decimal_window bytes past its text.
        if (const char* stop = parse_plain_decimal_padded(ahead.next, ahead.end, value)) {
            chars_.skip_to(stop);
            return true;
        }
        return read_real_slowly(value);
    }

    // The text of the number the last read took, right after it: read the
    // general way, its first max_quoted_field + 1 characters, as kept by that
    // read; else as the buffer holds it.
    std::string last_number_text() const
    {
        if (chars_.chars_taken() == slow_number_end_)
            return slow_number_text_;
        const std::string_view behind = chars_.behind();
        std::size_t start = behind.size();
        while (start > 0 && !is_white_space(behind[start - 1]))
            --start;
        return std::string(behind.substr(start));
    }
    // Returns where the last failing number read stopped.
    const read_stop& last_stop() const noexcept { return stop_; }
    // Returns the number of the line the next character stands on, from 1.
    std::int64_t line_number() const noexcept { return line_; }
    // Counts the lines from here on from line, for a caller that took
    // characters with chars().skip_to() and knows where they end.
    void count_lines_from(std::int64_t line) noexcept { line_ = line; }

private:
    template <typename checked_feed>
    void read_on_to_the_check(checked_feed& decompressed);
    bool read_integer_slowly(std::int32_t& value);
    bool read_real_slowly(double& value);
    void note_stop(std::string taken);
    template <typename handler>
    std::size_t take_line(handler&& piece, std::size_t limit = std::numeric_limits<std::size_t>::max() - 1);

    text_buffer chars_;
    std::int64_t line_ = 1;
    read_stop stop_;
    std::string slow_number_text_;      // the start of the last number read the general way
    std::int64_t slow_number_end_ = -1; // where it ended
};

} // namespace qorvalen
