#include "input/text_input.hpp"

#include "numbers/formatted_reads.hpp"

#include <algorithm>
#include <cstring>
#include <variant>

namespace qorvalen {

void text_input::open(feed& source, std::size_t block_size)
{
    chars_.open(source, block_size, true);
}

void text_input::open(feed& source, std::size_t block_size, std::int64_t first_line)
{
    chars_.open(source, block_size, false);
    line_ = first_line;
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
        text_window ahead = chars_.ahead();
        if (ahead.next == ahead.end) {
            if (!chars_.fill())
                return taken;
            ahead = chars_.ahead();
        }
        const char* start = ahead.next;
        const std::size_t room = std::min(static_cast<std::size_t>(ahead.end - start), limit - taken + 1);
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', room));
        const std::size_t length = newline != nullptr ? static_cast<std::size_t>(newline - start) + 1 : room;
        piece(std::string_view(start, length));
        chars_.skip_to(start + length);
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

// Reads a feed checked at its end to there, as read_to_end() does.
template <typename checked_feed>
void text_input::read_on_to_the_check(checked_feed& decompressed)
{
    // A pipe is read on while its bytes keep coming, not waited on once
    // they pause: its writer may hold it open with nothing more to send.
    const auto coming = [&] {
        return decompressed.ready_without_waiting_for_input() ||
               decompressed.wait_until_ready(input_wait_milliseconds);
    };
    while (coming() && chars_.fill())
        chars_.skip_to(chars_.ahead().end);
    // Past a byte 26, which ends the characters, the bytes are decompressed
    // unread, so that damage after it is found as well, and whether text
    // follows it whatever block it ended.
    char unread[16384];
    for (feed_read got = std::size_t{0}; chars_.ended_at_end_of_file_byte() && coming() &&
                                         (got = decompressed.read(unread, sizeof unread)) && *got > 0;)
        chars_.note_bytes_past_end({unread, *got});
}

void text_input::read_to_end()
{
    ask_if_able(
        chars_.source(),
        [this](checked_at_its_end auto& bytes) {
            read_on_to_the_check(bytes);
            return true;
        },
        false);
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
    const std::string_view ahead = chars_.peek_ready_chars(max_quoted_field + 1);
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
    if (read_formatted_integer(chars_, value, taken, max_quoted_field + 1)) {
        slow_number_text_ = std::move(taken);
        slow_number_end_ = chars_.chars_taken();
        return true;
    }
    note_stop(std::move(taken));
    return false;
}

// The general real read, for any text and across block ends.
bool text_input::read_real_slowly(double& value)
{
    // One character more than a warning quotes: it can tell the number goes on.
    std::string taken;
    if (read_formatted_real(chars_, value, taken, max_quoted_field + 1)) {
        slow_number_text_ = std::move(taken);
        slow_number_end_ = chars_.chars_taken();
        return true;
    }
    note_stop(std::move(taken));
    return false;
}

} // namespace qorvalen
