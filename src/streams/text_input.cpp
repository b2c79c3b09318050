#include "streams/text_input.hpp"

#include "numbers/real_number.hpp"
#include "streams/line_ends.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvalen {

namespace {

// The most characters a warning quotes of the text where a read stopped.
constexpr std::size_t max_stop_text = 40;

// Reads what the file has now, up to size bytes, waiting only until there is
// something: a pipe's rows are converted as they come, not a block later.
// Returns the count, 0 at the end, or -1 when reading failed.
long read_available(int file, char* bytes, std::size_t size)
{
    for (;;) {
        const long got = static_cast<long>(read(file, bytes, size));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

} // namespace

text_input::~text_input()
{
    close();
}

bool text_input::open(const std::string& path)
{
    file_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file_ < 0)
        return false;
    struct stat status {};
    if (fstat(file_, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(file_);
        file_ = -1;
        errno = EISDIR;
        return false;
    }
    start_reading();
    return true;
}

void text_input::open_standard_input()
{
    file_ = STDIN_FILENO;
    owns_file_ = false;
    start_reading();
}

void text_input::start_reading()
{
    // Blocks are read straight into this buffer, with the padding past them.
    buffer_.resize(block_size + 1 + padding);
}

bool text_input::close()
{
    if (file_ >= 0 && owns_file_)
        ::close(file_);
    file_ = -1;
    return !read_failed_;
}

void text_input::restart() noexcept
{
    pos_ = 0;
    line_ = 1;
    keep_all_ = false;
    cuts_ = {};
}

std::string_view text_input::peek_chars(std::size_t count)
{
    ensure(count);
    return {buffer_.data() + pos_, std::min(count, end_ - pos_)};
}

std::size_t text_input::translate(char* text, std::size_t length) noexcept
{
    if (const void* stop = std::memchr(text, end_of_file_byte, length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(stop) - text);
        ended_ = true;
    }
    // A carriage return at the end may be the first half of a pair that the
    // next block completes; it waits for that block.
    if (!ended_ && length > 0 && text[length - 1] == '\r') {
        pending_cr_ = true;
        --length;
    }
    return drop_paired_carriage_returns(text, length);
}

// Reads up to size bytes of the file into the room at into, which holds a
// waiting carriage return, those bytes and the padding, and translates them
// there. Returns how many characters it left; 0 too when all were held back.
std::size_t text_input::read_block(char* into, std::size_t size)
{
    std::size_t held = 0;
    if (pending_cr_) {
        into[held++] = '\r';
        pending_cr_ = false;
    }
    const long got = read_available(file_, into + held, size);
    const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
    bytes_read_ += count;
    if (got <= 0) {
        ended_ = true;
        read_failed_ = got < 0;
    }
    return translate(into, held + count);
}

bool text_input::append_block()
{
    const std::size_t before = end_;
    while (end_ == before && !ended_) {
        // Room for a waiting carriage return, a block and the padding.
        const std::size_t needed = end_ + 1 + block_size + padding;
        if (buffer_.size() < needed)
            buffer_.resize(std::max(needed, 2 * buffer_.size()));
        end_ += read_block(buffer_.data() + end_, block_size);
    }
    return end_ > before;
}

bool text_input::fill()
{
    if (!keep_all_)
        pos_ = end_ = 0;
    return append_block();
}

void text_input::ensure(std::size_t count)
{
    while (end_ - pos_ < count && !ended_) {
        if (!keep_all_ && pos_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        if (!append_block())
            return;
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

// Takes up to max_line_chars characters, up to and including the next line
// end, appending them to line and counting their fields when asked.
std::size_t text_input::take_line(std::string* line, std::int64_t* fields)
{
    std::size_t taken = 0;
    bool in_field = false;
    bool carriage_return = false; // looked for on line 1 only
    while (taken < max_line_chars) {
        if (pos_ == end_ && !fill())
            return taken;
        const char* start = buffer_.data() + pos_;
        const std::size_t room = std::min(end_ - pos_, max_line_chars - taken);
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', room));
        const std::size_t length = newline != nullptr ? static_cast<std::size_t>(newline - start) + 1 : room;
        if (line != nullptr)
            line->append(start, length);
        if (fields != nullptr)
            *fields += count_field_starts({start, length}, in_field);
        if (line_ == 1 && std::memchr(start, '\r', length) != nullptr)
            carriage_return = true;
        pos_ += length;
        taken += length;
        if (newline != nullptr) {
            ++line_;
            return taken;
        }
    }
    // The read is full before the line ends: the rest is the next line's.
    if (peek() != end_of_input)
        note_cut(carriage_return);
    return taken;
}

void text_input::note_cut(bool carriage_return)
{
    if (cuts_.count > 0 && last_cut_line_ == line_)
        return; // a line taken in several pieces is one cut line
    if (cuts_.count == 0) {
        cuts_.first_line = line_;
        cuts_.first_holds_carriage_returns = carriage_return;
    }
    ++cuts_.count;
    last_cut_line_ = line_;
}

bool text_input::read_line(std::string& line)
{
    line.clear();
    return take_line(&line, nullptr) > 0;
}

void text_input::skip_line()
{
    take_line(nullptr, nullptr);
}

std::int64_t text_input::skip_line_counting_fields()
{
    std::int64_t fields = 0;
    take_line(nullptr, &fields);
    return fields;
}

void text_input::note_stop(std::string taken)
{
    stop_.line = line_;
    ensure(max_stop_text);
    std::size_t length = 0;
    while (length < max_stop_text && pos_ + length < end_ && !is_white_space(buffer_[pos_ + length]))
        ++length;
    taken.append(buffer_.data() + pos_, length);
    stop_.text = std::move(taken);
}

// The general integer read, for any text and across block ends.
bool text_input::read_integer_slowly(std::int32_t& value)
{
    const int sign = peek();
    const bool has_sign = sign == '+' || sign == '-';
    if (has_sign)
        take();
    saturating_integer number(sign == '-');
    bool any_digit = false;
    for (int c = peek(); is_digit(c); c = peek()) {
        number.add_digit(c - '0');
        any_digit = true;
        take();
    }
    if (!any_digit) {
        note_stop(has_sign ? std::string(1, static_cast<char>(sign)) : std::string());
        return false;
    }
    value = number.value();
    return true;
}

// The general real read, for any text and across block ends.
bool text_input::read_real_slowly(double& value)
{
    std::string taken; // the sign and point, reported if the read fails
    int c = peek();
    const bool negative = c == '-';
    if (c == '+' || c == '-') {
        taken += static_cast<char>(c);
        take();
        c = peek();
    }
    real_number number;
    bool any_digit = false;
    for (; is_digit(c); c = peek()) {
        number.add_integer_digit(static_cast<char>(c));
        any_digit = true;
        take();
    }
    if (c == '.') {
        taken += '.';
        take();
        for (c = peek(); is_digit(c); c = peek()) {
            number.add_fraction_digit(static_cast<char>(c));
            any_digit = true;
            take();
        }
    }
    if (!any_digit) {
        note_stop(std::move(taken));
        return false;
    }
    if (c == 'e' || c == 'E') {
        take();
        c = peek();
        if (c == '+' || c == '-') {
            if (c == '-')
                number.negate_exponent();
            take();
            c = peek();
        }
        for (; is_digit(c); c = peek()) {
            number.add_exponent_digit(static_cast<char>(c));
            take();
        }
    }
    value = number.value(negative);
    return true;
}

std::size_t drop_paired_carriage_returns(char* text, std::size_t length) noexcept
{
    char* const end = text + length;
    char* out = static_cast<char*>(std::memchr(text, '\r', length));
    if (out == nullptr)
        return length;
    const char* in = out;
    while (in < end) {
        const bool pair = in + 1 < end && in[1] == '\n';
        const char* run = pair ? in + 1 : in; // keep a lone carriage return
        const char* next = static_cast<const char*>(std::memchr(in + 1, '\r', static_cast<std::size_t>(end - in - 1)));
        const char* run_end = next != nullptr ? next : end;
        std::memmove(out, run, static_cast<std::size_t>(run_end - run));
        out += run_end - run;
        in = run_end;
    }
    return static_cast<std::size_t>(out - text);
}

} // namespace qorvalen
