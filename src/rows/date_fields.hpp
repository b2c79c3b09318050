// The four date fields that begin a data row and the second header row.
#pragma once

#include "input/text_input.hpp"

#include <cstdint>

namespace qorvalen {

// The four integers that begin the second header row and every data row.
struct date_fields {
    std::int32_t YY = 0;
    std::int32_t MM = 0;
    std::int32_t DD = 0;
    std::int32_t HH = 0;
};

// Reads the date field at index 0 (YY) to 3 (HH).
inline bool read_date_field(text_input& in, date_fields& date, int index)
{
    std::int32_t* const fields[] = {&date.YY, &date.MM, &date.DD, &date.HH};
    return in.read_integer(*fields[index]);
}

// Reads the four date fields as one "%d%d%d%d" read: it stops at the first
// field that cannot be read. Returns true when all four were read.
inline bool read_date_fields(text_input& in, date_fields& date)
{
    for (int index = 0; index < 4; ++index)
        if (!read_date_field(in, date, index))
            return false;
    return true;
}

} // namespace qorvalen
