#pragma once

#include "streams/text_input.hpp"
#include "streams/text_output.hpp"
#include "rows/field_cache.hpp"

#include <cstdint>

namespace qorvalen {

// The fast way through a row's value fields: works for at most count columns
// on the fields in the buffer and returns how many it converted, perhaps
// none; what it writes, and keeps in the cache, is what reading and
// converting the fields one at a time gives.
//
// Goes on for as long as each field, after at most one tab or blank, is one
// the cache knows, or a number the plain read takes that white space ends;
// so it never passes a line end. Works on local cursors, so that a field need
// not wait for the last one's positions to be stored.
std::int32_t convert_fast_fields(text_input& in, text_output& out, field_cache& cache, std::int32_t count);

} // namespace qorvalen
