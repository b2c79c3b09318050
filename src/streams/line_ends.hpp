// streams/: the table files as byte streams.
// What the readings of the input share: its line ends and its end.
#pragma once

#include "numbers/plain_number.hpp"

#include <cstddef>

namespace qorvalen {

// The byte that ends the input where it stands.
constexpr char end_of_file_byte = 26;

// Bytes kept readable past the text, so that fast number reads may look ahead.
constexpr std::size_t padding = plain_decimal_window;

// Drops each carriage return that a line feed follows, moving the runs
// between them down. Returns the new length.
std::size_t drop_paired_carriage_returns(char* text, std::size_t length) noexcept;

} // namespace qorvalen
