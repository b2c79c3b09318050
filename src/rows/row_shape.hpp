// How a line looks to the table format: its first fields and what reads take of them.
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


// Tells whether a field is, whole, a number the real reads take.
bool is_number(std::string_view field);

// How the number reads take a field that they stop inside of: the text
// each read took, date_reads integer reads first and then value_reads real
// reads, for as long as they take a number; then the rest, if any.
struct field_reads {
    std::vector<std::string_view> parts;
    std::string_view rest;
    bool rest_unreadable = false; // a read stopped at the rest; else no read was left for it
};
field_reads reads_of_field(std::string_view field, std::int32_t date_reads, std::int32_t value_reads);

// How many numbers follow four whole numbers at the start of a line, as a
// data row holds them, counting up to limit; -1 when the line does not
// begin with four whole numbers.
std::int64_t values_after_date_fields(std::string_view line, std::size_t limit);

} // namespace qorvalen
