#include "input/text_buffer.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace qorvalen {

namespace {

// The padding an input shows before it has any character.
constexpr char no_text[padding] = {};

} // namespace

void text_buffer::open(feed& source, std::size_t block_size, bool kept_for_restart)
{
    feed_ = &source;
    keep_all_ = kept_for_restart;
    block_size_ = std::max<std::size_t>(block_size, 1);
    text_ = no_text;
    showing_ = ask_if_able(source, [](const shown_in_memory auto&) { return true; }, false);
}

void text_buffer::restart() noexcept
{
    pos_ = 0;
    keep_all_ = false;
}

unread_tail text_buffer::past_end_of_file_byte(int descriptor, std::int64_t regular_file_size)
{
    const std::int64_t size = regular_file_size;
    if (size < 0)
        return {translation_.text_after_end || ready_text_follows(), -1};
    std::vector<char> block(block_size_);
    std::int64_t end_byte = -1; // where the first byte 26 stands
    platform::result<std::size_t> got = std::size_t{0};
    for (std::int64_t offset = 0;
         (got = platform::read_some(descriptor, block.data(), block.size(), offset)) && *got > 0;
         offset += static_cast<std::int64_t>(*got)) {
        std::string_view bytes(block.data(), *got);
        if (end_byte < 0) {
            const std::size_t at = bytes.find(end_of_file_byte);
            if (at == std::string_view::npos)
                continue;
            end_byte = offset + static_cast<std::int64_t>(at);
            bytes.remove_prefix(at + 1);
        }
        if (holds_text_past_end(bytes))
            return {true, size - end_byte - 1};
    }
    return {false, end_byte < 0 ? -1 : size - end_byte - 1};
}

// Tells whether the bytes that have come through a pipe after the block
// that held the byte 26 hold more than white space; reads only those it
// need not wait for. A decompressed stream is judged by the bytes read on
// to its end (note_bytes_past_end): what it has ready here depends on how
// far its thread has got.
bool text_buffer::ready_text_follows()
{
    return std::visit(
        [](auto& bytes) {
            if constexpr (checked_at_its_end<std::remove_cvref_t<decltype(bytes)>>)
                return false;
            char piece[4096];
            while (bytes.wait_until_ready(0)) {
                const feed_read got = bytes.read(piece, sizeof piece);
                if (!got || *got == 0)
                    return false;
                if (holds_text_past_end({piece, *got}))
                    return true;
            }
            return false;
        },
        *feed_);
}

std::string_view text_buffer::peek_chars(std::size_t count)
{
    ensure(count);
    return {text_ + pos_, std::min(count, end_ - pos_)};
}

std::string_view text_buffer::peek_ready_chars(std::size_t count)
{
    while (end_ - pos_ < count && !ended_ &&
           ready_without_waiting_for_input(*feed_) && fill()) {
    }
    return {text_ + pos_, std::min(count, end_ - pos_)};
}

// Reads a block from bytes into `into`, after the carriage return held
// there when held is 1, and translates it unless the feed did. Returns the
// characters it adds; sets ended_ when the feed gave nothing.
template <typename source_type>
std::size_t text_buffer::read_block(source_type& bytes, char* into, std::size_t held)
{
    // A failed read ends the feed's bytes; the feed tells its failure.
    const feed_read read = bytes.read(into + held, block_size_);
    const std::size_t got = read ? *read : 0;
    ended_ = got == 0;
    if constexpr (gives_characters<source_type>)
        return got;
    else
        return translation_.translate(into, held + got, ended_ && !at_cut_of(*feed_));
}

// Reads the next block of the feed after the characters buffered and
// translates it there. Returns false when the input has no more for now.
bool text_buffer::append_block()
{
    const std::size_t before = end_;
    while (end_ == before && !ended_) {
        // Blocks are read straight into the buffer: room for a waiting
        // carriage return, a block and the padding.
        const std::size_t needed = end_ + 1 + block_size_ + padding;
        if (buffer_.size() < needed)
            buffer_.resize(std::max(needed, 2 * buffer_.size()));
        text_ = buffer_.data();
        char* const into = buffer_.data() + end_;
        const std::size_t held = translation_.carriage_return_waiting ? 1 : 0;
        into[0] = '\r'; // used only when one was held back
        if (flushed_before_waiting_ != nullptr && !wait_for_more_chars(0))
            std::fflush(flushed_before_waiting_);
        end_ += std::visit([&](auto& bytes) { return read_block(bytes, into, held); }, *feed_);
        ended_ = ended_ || translation_.ended;
    }
    return end_ > before;
}

// Drops the characters taken from the buffer's front.
void text_buffer::drop_taken() noexcept
{
    if (pos_ == 0)
        return;
    before_is_line_end_ = text_[pos_ - 1] == '\n';
    taken_before_ += static_cast<std::int64_t>(pos_);
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
}

// Shows the feed's next bytes in memory after the characters kept, where
// they need no translation (no carriage return, no byte 26); else reads
// them, the kept ones again, into the buffer, as all from then on. Returns
// false when the input has no more for now.
bool text_buffer::show_more()
{
    const std::size_t dropped = keep_all_ ? 0 : pos_;
    const std::size_t kept = end_ - dropped;
    if (dropped > 0)
        before_is_line_end_ = text_[dropped - 1] == '\n';
    taken_before_ += static_cast<std::int64_t>(dropped);
    pos_ -= dropped;
    const shown_bytes shown = ask_if_able(
        *feed_, [&](shown_in_memory auto& bytes) { return bytes.show_ahead(kept, block_size_); }, shown_bytes{});
    if (shown.data != nullptr) {
        const char* const fresh = shown.data + kept;
        const std::size_t count = shown.size - kept;
        if (std::memchr(fresh, '\r', count) == nullptr && std::memchr(fresh, end_of_file_byte, count) == nullptr) {
            text_ = shown.data;
            end_ = shown.size;
            ended_ = count == 0;
            return !ended_;
        }
        ask_if_able(
            *feed_,
            [&](shown_in_memory auto& bytes) {
                bytes.stop_showing(shown.size);
                return true;
            },
            false);
    }
    showing_ = false;
    end_ = 0;
    while (end_ <= kept && append_block()) {
    }
    // A file that failed to give the kept ones again has none left.
    pos_ = std::min(pos_, end_);
    return end_ > kept;
}

bool text_buffer::fill()
{
    if (showing_)
        return !ended_ && show_more();
    if (!keep_all_)
        drop_taken();
    return append_block();
}

void text_buffer::ensure(std::size_t count)
{
    while (end_ - pos_ < count && !ended_ && fill()) {
    }
}

} // namespace qorvalen
