// The text-mode translation that every reading of the input shares.
#pragma once

#include "numbers/plain_number.hpp"

#include <cstddef>
#include <string_view>

namespace qorvalen {

// The byte that ends the input where it stands.
constexpr char end_of_file_byte = 26;

// Bytes kept readable past the text, so that fast number reads may look ahead.
constexpr std::size_t padding = plain_decimal_window;

// Turns the bytes of a file into the characters a text-mode stream reads: a
// carriage return directly followed by a line feed is one line end ('\n'),
// any other carriage return is an ordinary character, and a byte 26 ends the
// input. The bytes come in pieces, translated one after the other.
struct text_mode_translation {
    bool carriage_return_waiting = false; // the last piece ended in one
    bool ended = false;                   // a byte 26 was met
    // Bytes other than white space and byte 26 followed it in its piece.
    bool text_after_end = false;

    // Translates the length bytes at text in place, which follow the pieces
    // before, and returns the count of characters. A carriage return that
    // ends them is held back, unless the bytes end with them (last): the
    // caller puts it in front of the next piece.
    std::size_t translate(char* text, std::size_t length, bool last) noexcept;
};

// Tells whether bytes hold anything but white space and byte 26: what may
// follow the byte 26 that ends a text, as padding or a last line end.
bool holds_text_past_end(std::string_view bytes) noexcept;

// Drops each carriage return that a line feed follows, moving the runs
// between them down. Returns the new length.
std::size_t drop_paired_carriage_returns(char* text, std::size_t length) noexcept;

} // namespace qorvalen
