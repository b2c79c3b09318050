#include "streams/text_input.hpp"

#include "numbers/formatted_reads.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <cstring>

namespace qorvalen {

text_input::~text_input()
{
    close();
}

bool text_input::open(const std::string& path, std::size_t block_size)
{
    const int file = platform::open_for_reading(path);
    if (file < 0)
        return false;
    source_ = byte_source(file);
    owns_file_ = true;
    platform::widen_pipe(file);
    start_reading(block_size);
    return true;
}

void text_input::open_standard_input(std::size_t block_size)
{
    source_ = byte_source(platform::standard_input());
    platform::widen_pipe(platform::standard_input());
    start_reading(block_size);
}

void text_input::open_stretch(int descriptor, std::int64_t offset, std::int64_t cut_after, std::int64_t first_line,
                              std::size_t block_size)
{
    source_ = byte_source(descriptor, offset, cut_after);
    start_reading(block_size);
    keep_all_ = false;
    line_ = first_line;
}

void text_input::open_text(std::string_view text, std::int64_t offset, bool more_follow, std::int64_t first_line,
                           std::size_t block_size)
{
    source_ = byte_source(text, offset, more_follow);
    start_reading(block_size);
    keep_all_ = false;
    line_ = first_line;
}

void text_input::start_reading(std::size_t block_size)
{
    block_size_ = std::max<std::size_t>(block_size, 1);
    // Blocks are read straight into this buffer, after a waiting carriage
    // return and with the padding past them.
    buffer_.resize(block_size_ + 1 + padding);
}

void text_input::close()
{
    // The source goes first: a thread decompressing the file stops reading
    // it before its descriptor is closed and its number given out again.
    const int descriptor = source_.descriptor();
    source_ = byte_source();
    if (owns_file_ && descriptor >= 0)
        platform::close(descriptor);
    owns_file_ = false;
}

void text_input::restart() noexcept
{
    pos_ = 0;
    line_ = 1;
    keep_all_ = false;
}

std::int64_t text_input::regular_file_size() const noexcept
{
    if (!owns_file_ || source_.decompresses())
        return -1;
    const platform::file_status status = platform::status_of(source_.descriptor());
    return status.kind == platform::file_kind::regular ? status.size : -1;
}

bool text_input::reads_terminal() const noexcept
{
    return !source_.decompresses() && platform::is_terminal(source_.descriptor());
}

unread_tail text_input::past_end_of_file_byte()
{
    const std::int64_t size = regular_file_size();
    if (size < 0)
        return {translation_.text_after_end || ready_text_follows(), -1};
    std::vector<char> block(block_size_);
    std::int64_t offset = 0;
    std::int64_t end_byte = -1; // where the first byte 26 stands
    for (long got = 0; (got = platform::read_some(descriptor(), block.data(), block.size(), offset)) > 0;
         offset += got) {
        std::string_view bytes(block.data(), static_cast<std::size_t>(got));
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
// need not wait for. A decompressed stream is judged by that block alone:
// what else it has ready depends on how far its thread has got.
bool text_input::ready_text_follows()
{
    if (source_.decompresses())
        return false;
    char bytes[4096];
    while (source_.wait_until_ready(0)) {
        const std::size_t got = source_.read(bytes, sizeof bytes);
        if (got == 0)
            return false;
        if (holds_text_past_end({bytes, got}))
            return true;
    }
    return false;
}

std::string_view text_input::peek_chars(std::size_t count)
{
    ensure(count);
    return {buffer_.data() + pos_, std::min(count, end_ - pos_)};
}

std::string_view text_input::peek_ready_chars(std::size_t count)
{
    while (end_ - pos_ < count && !ended_ && source_.ready_without_waiting_for_input() && fill()) {
    }
    return {buffer_.data() + pos_, std::min(count, end_ - pos_)};
}

// Reads the next block of the file after the characters buffered and
// translates it there. Returns false when the input has no more for now.
bool text_input::append_block()
{
    const std::size_t before = end_;
    while (end_ == before && !ended_) {
        // Room for a waiting carriage return, a block and the padding.
        const std::size_t needed = end_ + 1 + block_size_ + padding;
        if (buffer_.size() < needed)
            buffer_.resize(std::max(needed, 2 * buffer_.size()));
        char* const into = buffer_.data() + end_;
        const std::size_t held = translation_.carriage_return_waiting ? 1 : 0;
        into[0] = '\r'; // used only when one was held back
        if (flushed_before_waiting_ != nullptr && !source_.wait_until_ready(0))
            std::fflush(flushed_before_waiting_);
        const std::size_t got = source_.read(into + held, block_size_);
        ended_ = got == 0;
        end_ += source_.translated() ? got : translation_.translate(into, held + got, ended_ && !source_.at_cut());
        ended_ = ended_ || translation_.ended;
    }
    return end_ > before;
}

// Drops the characters taken from the buffer's front.
void text_input::drop_taken() noexcept
{
    if (pos_ == 0)
        return;
    before_is_line_end_ = buffer_[pos_ - 1] == '\n';
    taken_before_ += static_cast<std::int64_t>(pos_);
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
}

bool text_input::fill()
{
    if (!keep_all_)
        drop_taken();
    return append_block();
}

void text_input::ensure(std::size_t count)
{
    while (end_ - pos_ < count && !ended_ && fill()) {
    }
}

int text_input::peek()
{
    if (pos_ == end_ && !fill())
        return end_of_input;
    return static_cast<unsigned char>(buffer_[pos_]);
}

namespace {

// Counts the fields that begin in text, one continuing from before when
// in_field is set; leaves in_field telling whether text ended inside one.
std::int64_t count_field_starts(std::string_view text, bool& in_field) noexcept
{
    std::int64_t starts = 0;
    for (const char c : text) {
        const bool field_char = !is_white_space(c);
        starts += field_char && !in_field;
        in_field = field_char;
    }
    return starts;
}

} // namespace

// Takes the characters up to and including the next line end, or to the end
// of the input, handing them to piece a buffered run at a time, whatever the
// line's length; stops once more than limit characters are taken. Returns
// how many were taken.
template <typename handler>
std::size_t text_input::take_line(handler&& piece, std::size_t limit)
{
    std::size_t taken = 0;
    while (taken <= limit) {
        if (pos_ == end_ && !fill())
            return taken;
        const char* start = buffer_.data() + pos_;
        const std::size_t room = std::min(end_ - pos_, limit - taken + 1);
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', room));
        const std::size_t length = newline != nullptr ? static_cast<std::size_t>(newline - start) + 1 : room;
        piece(std::string_view(start, length));
        pos_ += length;
        taken += length;
        if (newline != nullptr) {
            ++line_;
            return taken;
        }
    }
    return taken;
}

bool text_input::read_line(std::string& line, std::size_t limit)
{
    line.clear();
    return take_line([&](std::string_view piece) { line.append(piece); }, limit) > 0;
}

bool text_input::copy_line(text_output& out)
{
    return take_line([&](std::string_view piece) { out.write_text(piece); }) > 0;
}

void text_input::read_to_end()
{
    if (!source_.decompresses())
        return;
    keep_all_ = false;
    // A pipe is read on while its bytes keep coming, not waited on once
    // they pause: its writer may hold it open with nothing more to send.
    while ((source_.ready_without_waiting_for_input() || source_.wait_until_ready(input_wait_milliseconds)) &&
           fill())
        pos_ = end_;
}

void text_input::skip_line()
{
    take_line([](std::string_view) {});
}

std::int64_t text_input::skip_line_counting_fields()
{
    std::int64_t fields = 0;
    bool in_field = false;
    take_line([&](std::string_view piece) { fields += count_field_starts(piece, in_field); });
    return fields;
}

void text_input::note_stop(std::string taken)
{
    stop_.line = line_;
    // The field is quoted as far as it has come: the run does not wait for
    // more input only to quote it. One character more than a warning shows
    // tells that it goes on.
    const std::string_view ahead = peek_ready_chars(max_quoted_field + 1);
    std::size_t length = 0;
    while (length < ahead.size() && !is_white_space(ahead[length]))
        ++length;
    taken.append(ahead.data(), length);
    stop_.text = std::move(taken);
}

// The general integer read, for any text and across block ends.
bool text_input::read_integer_slowly(std::int32_t& value)
{
    std::string taken;
    if (read_formatted_integer(*this, value, taken))
        return true;
    note_stop(std::move(taken));
    return false;
}

// The general real read, for any text and across block ends.
bool text_input::read_real_slowly(double& value)
{
    // One character more than a warning quotes: it can tell the number goes on.
    std::string taken;
    if (read_formatted_real(*this, value, taken, max_quoted_field + 1)) {
        slow_number_text_ = std::move(taken);
        slow_number_end_ = chars_taken();
        return true;
    }
    note_stop(std::move(taken));
    return false;
}

} // namespace qorvalen
