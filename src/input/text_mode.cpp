#include "input/text_mode.hpp"

#include "numbers/char_classes.hpp"

#include <algorithm>
#include <cstring>

namespace qorvalen {

std::size_t text_mode_translation::translate(char* text, std::size_t length, bool last) noexcept
{
    carriage_return_waiting = false;
    if (const void* stop = std::memchr(text, end_of_file_byte, length)) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(stop) - text);
        text_after_end = holds_text_past_end({text + at + 1, length - at - 1});
        length = at;
        ended = true;
    }
    if (!ended && !last && length > 0 && text[length - 1] == '\r') {
        carriage_return_waiting = true;
        --length;
    }
    return drop_paired_carriage_returns(text, length);
}

bool holds_text_past_end(std::string_view bytes) noexcept
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return !is_white_space(c) && c != end_of_file_byte; });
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
