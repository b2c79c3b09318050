#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qorvalen {

// How a line of text looks to the table format, for the guesses and checks
// that read a line apart from the passes.

// The first fields of a line, runs of characters other than white space, up
// to count of them, before the line's end.
std::vector<std::string_view> first_fields(std::string_view line, std::size_t count);

// Tells whether a field is an optionally signed run of decimal digits.
bool is_whole_number(std::string_view field) noexcept;

// Tells whether a field is, whole, a number the real reads take.
bool is_number(std::string_view field);

// How many numbers follow four whole numbers at the start of a line, as a
// data row holds them, counting up to limit; -1 when the line does not
// begin with four whole numbers.
std::int64_t values_after_date_fields(std::string_view line, std::size_t limit);

} // namespace qorvalen
