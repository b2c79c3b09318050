// A feed's characters, translated once, in a buffer that its readers scan.
// They are translated the way a text-mode stream does (text_mode_translation).
#pragma once

#include "input/feed.hpp"
#include "input/text_mode.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace qorvalen {

// What followed the byte 26 that ended an input: whether anything but white
// space and more bytes 26 did, and in a regular file how many bytes there
// were after it (-1 for any other input).
struct unread_tail {
    bool text = false;
    std::int64_t bytes = -1;
};

// The buffered characters from the next one on, for a reader that scans
// them itself and then takes them with text_buffer::skip_to(). Bytes past
// end may be read up to padding, but mean nothing. Reading more characters
// ends the view.
struct text_window {
    const char* next;
    const char* end;
};

class text_buffer {
public:
    text_buffer() = default;
    text_buffer(const text_buffer&) = delete;
    text_buffer& operator=(const text_buffer&) = delete;

    // Bytes asked of the feed at a time, unless set otherwise.
    static constexpr std::size_t default_block_size = 256 * 1024;

    // Reads source, which must outlive the reading, block_size bytes at a
    // time. With kept_for_restart everything read is kept until restart(),
    // which can then go back to the first byte without seeking: pipes work
    // like files. Otherwise the characters taken are dropped as it goes.
    void open(feed& source, std::size_t block_size, bool kept_for_restart);
    // Goes back to the first byte. Valid once, before which all input is kept.
    void restart() noexcept;
    // The feed read; a feed that stopped at its cut and was let go on past
    // it reads on once resume() is called.
    feed& source() noexcept { return *feed_; }
    const feed& source() const noexcept { return *feed_; }
    void resume() noexcept { ended_ = false; }
    std::size_t block_size() const noexcept { return block_size_; }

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
        return ended_ || std::visit([&](const auto& bytes) { return bytes.wait_until_ready(milliseconds); }, *feed_);
    }
    // From here on flushes stream before each read that would wait for the
    // input to come: what was written to it shows while the input pauses.
    void flush_before_waiting(std::FILE* stream) noexcept { flushed_before_waiting_ = stream; }
    // Tells whether no more characters will come than those buffered: the
    // input came to its end, or to its cut.
    bool ended() const noexcept { return ended_; }
    // Tells whether the input has no character left because it came to its
    // cut.
    bool at_cut()
    {
        return peek() == end_of_input && at_cut_of(*feed_) && !translation_.ended;
    }
    // Tells whether a byte 26 ended the input, in what was read.
    bool ended_at_end_of_file_byte() const noexcept { return translation_.ended; }
    // Notes bytes read unread past the byte 26 that ended the characters:
    // whether text followed it is judged over them too.
    void note_bytes_past_end(std::string_view bytes) noexcept
    {
        translation_.text_after_end = translation_.text_after_end || holds_text_past_end(bytes);
    }
    // Says what followed that byte 26: in a regular file of the size given,
    // open on descriptor, all bytes after the first byte 26 are looked at,
    // read again from the disk; in any other input (size -1) only those that
    // have come, so it never waits.
    unread_tail past_end_of_file_byte(int descriptor, std::int64_t regular_file_size);

    // The view of the characters ahead, and taking them up to p in it.
    text_window ahead() const noexcept { return {text_ + pos_, text_ + end_}; }
    void skip_to(const char* p) noexcept { pos_ = static_cast<std::size_t>(p - text_); }
    // The buffered characters before the next one.
    std::string_view behind() const noexcept { return {text_, pos_}; }
    // Reads more characters into the buffer. Returns false when the input has
    // no more for now.
    bool fill();
    // The characters taken since the input was opened or restarted.
    std::int64_t chars_taken() const noexcept { return taken_before_ + static_cast<std::int64_t>(pos_); }
    // Tells whether the next character begins a line.
    bool at_line_start() const noexcept
    {
        return pos_ > 0 ? text_[pos_ - 1] == '\n' : before_is_line_end_;
    }

    // The next character as an unsigned char, or a negative number at the
    // end, and taking it: the source the general number reads take.
    static constexpr int end_of_input = -1;
    int peek()
    {
        if (pos_ == end_ && !fill())
            return end_of_input;
        return static_cast<unsigned char>(text_[pos_]);
    }
    void take() noexcept { ++pos_; }

private:
    bool ready_text_follows();
    void ensure(std::size_t count);
    void drop_taken() noexcept;
    bool show_more();
    bool append_block();
    template <typename source_type>
    std::size_t read_block(source_type& bytes, char* into, std::size_t held);

    feed* feed_ = nullptr;
    text_mode_translation translation_;
    std::size_t block_size_ = default_block_size;
    std::vector<char> buffer_;
    // The characters: in buffer_, or in the feed's bytes shown in memory
    // where they need no translation.
    const char* text_ = nullptr;
    bool showing_ = false;            // text_ is the feed's bytes shown
    std::size_t pos_ = 0;             // next character
    std::size_t end_ = 0;             // end of the translated characters
    std::int64_t taken_before_ = 0;   // characters dropped from the buffer's front
    bool before_is_line_end_ = true;  // the character before the buffer's front
    bool keep_all_ = true;            // keep everything read until restart()
    bool ended_ = false;              // no more bytes to read for now
    std::FILE* flushed_before_waiting_ = nullptr;
};

} // namespace qorvalen
