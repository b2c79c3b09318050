// Printing up to eight fixed-point values at once, with five decimals.
#pragma once

#include <cstdint>

namespace qorvalen {

// Values a batch prints at most.
constexpr int units_batch_size = 8;

// Units (of 10^-5) below this are printed by a batch: a tab, up to three
// integer digits, the point and five decimals, in one 16-byte store.
constexpr std::uint64_t batch_units_limit = 100'000'000;

// The lanes a batch takes on the run's vector path: 8 with AVX2 and AVX-512,
// and 0 on the others, which have no byte shuffle (SSE2) or no vectors, and
// where one value at a time through format_units is faster.
int units_batch_lanes() noexcept;

// Writes in order, for the lanes units[0] to units[count - 1] (count 0 to
// units_batch_lanes()), a tab and units / 10^5 with five decimals,
// format_units<5>'s text, or a tab and 0 for a lane whose bit is set in
// zeros (its units are not used). Those lanes' units are below
// batch_units_limit; all eight lanes are read, and those from count on must
// hold a value, which is not printed. Sets ends[lane] to the end of each
// lane's text. Stores 16 bytes at each lane's tab: out needs room for the
// texts and 16 bytes past the last tab. With the instructions of the run's
// vector path.
void write_units_batch(const std::uint64_t* units, std::uint32_t zeros, int count, char* out, char** ends) noexcept;

} // namespace qorvalen
