#pragma once

#include "streams/text_input.hpp"

#include <cstdint>

namespace qorvalen {

// The four integers that begin the second header row and every data row.
struct date_fields {
    std::int32_t YY = 0;
    std::int32_t MM = 0;
    std::int32_t DD = 0;
    std::int32_t HH = 0;
};

// Reads the four date fields as one "%d%d%d%d" read: it stops at the first
// field that cannot be read. Returns true when all four were read.
inline bool read_date_fields(text_input& in, date_fields& date)
{
    return in.read_integer(date.YY) && in.read_integer(date.MM) && in.read_integer(date.DD) &&
           in.read_integer(date.HH);
}

} // namespace qorvalen
