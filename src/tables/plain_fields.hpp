#pragma once

#include "streams/text_input.hpp"
#include "streams/text_output.hpp"
#include "tables/field_cache.hpp"

#include <cstdint>

namespace qorvalen {

// Converts the next value fields of a row in one go for as long as they are
// plain: apart by blanks and tabs alone, each known to the cache or a
// number the fast read takes, and in the buffer. Does so for at most count
// columns and returns how many it converted, perhaps none; what it writes,
// and keeps in the cache, is what reading and converting the fields one at
// a time gives. The fields are read first, then all their reciprocals are
// taken, then all are written, so that no field waits for the one before.
std::int32_t convert_plain_fields(text_input& in, text_output& out, field_cache& cache, std::int32_t count);

} // namespace qorvalen
