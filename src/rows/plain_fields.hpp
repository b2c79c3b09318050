// The fast ways through runs of known and plain value fields.
#pragma once

#include "input/text_input.hpp"
#include "output/text_output.hpp"
#include "rows/field_cache.hpp"

#include <cstdint>

namespace qorvalen {

// The fast ways through a row's value fields. Each works for at most count
// columns on the fields in the buffer and returns how many it converted,
// perhaps none; what it writes, and keeps in the cache, is what reading and
// converting the fields one at a time gives.

// Converts the next fields for as long as each, after at most one tab or
// blank, is a short one that the cache knows or a number the plain read
// takes that white space ends (a long one only after a known one); so it
// never passes a line end. Works on local cursors, so that a field need not
// wait for the last one's positions to be stored.
std::int32_t convert_fast_fields(text_input& in, text_output& out, field_cache& cache, std::int32_t count);

// Converts the next value fields of a row for as long as they are apart by
// blanks and tabs alone, unknown to the cache and numbers the fast read
// takes. The fields are read first, then all their reciprocals are taken,
// then all are written, so that no division waits for the text of the field
// before.
std::int32_t convert_plain_fields(text_input& in, text_output& out, field_cache& cache, std::int32_t count);

} // namespace qorvalen
