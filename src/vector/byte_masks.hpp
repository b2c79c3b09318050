// Masks over blocks of 64 bytes that tell where a row's fields lie.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qorvalen {

// One block's masks, a bit a byte, its first byte in the lowest bit.
struct byte_masks {
    std::uint64_t blanks; // the bytes up to 0x20: white space and the other control bytes
    std::uint64_t breaks; // those of them that are neither a blank nor a tab: a line end among them
};

constexpr std::size_t mask_block = 64;

// Fills masks[0] to masks[blocks - 1] with the masks of the blocks of 64
// bytes from p on, with the instructions of the run's vector path. Reads
// blocks * 64 bytes.
void mask_blocks(const char* p, std::size_t blocks, byte_masks* masks) noexcept;

} // namespace qorvalen
