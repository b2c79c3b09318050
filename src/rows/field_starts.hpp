// Where the fields ahead on a line begin and end, read from masks over
// blocks of 64 bytes.
#pragma once

#include "rows/field_cache.hpp"
#include "vector/byte_masks.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace qorvalen {

// The fields from a place on, found by masks of a block of 64 bytes at a
// time: a field starts at a byte above 0x20 after one up to 0x20 (or at the
// place), and ends at the first byte up to 0x20 after it. Its start is the
// lowest bit of a mask, not the end of a search from the field before, so
// that no field's reading waits on the one before. Only fields ahead of the
// first byte up to 0x20 other than a blank or a tab (a line end) are found,
// and only those that start at least margin bytes before end, in blocks
// that lie whole before it: the rest are found the scalar way.
class field_starts {
public:
    field_starts(const char* p, const char* end, std::ptrdiff_t margin) noexcept
        : end_(end), margin_(margin), base_(p)
    {
        load_block(1);
    }

    // Returns the start of the first field at or after p whose bytes before
    // it from p on are blanks and tabs alone, when the masks found it;
    // else null. p is where the fields began or the end of the last one.
    const char* after(const char* p) noexcept
    {
        for (;;) {
            for (; starts_ != 0; starts_ &= starts_ - 1) {
                const char* const start = base_ + std::countr_zero(starts_);
                if (start >= p)
                    return start;
            }
            if (done_ || p - base_ >= 2 * block_bytes)
                return nullptr;
            base_ += block_bytes;
            load_block(blanks_ >> 63);
        }
    }

    // Passes over the field that after gave last.
    void take() noexcept { starts_ &= starts_ - 1; }

    // The short field at start, which after gave last, as short_field_from
    // gives it: from the block's masks where its eight bytes lie in the block.
    short_field short_field_at(const char* start) const noexcept
    {
        const auto offset = start - base_;
        if (offset > block_bytes - 8)
            return short_field_from(start, end_);
        const int length = std::countr_zero(blanks_ >> offset);
        if (length > 7)
            return {};
        return {plain_detail::load_eight(start) & ((std::uint64_t{1} << (8 * length)) - 1), start + length};
    }

private:
    static constexpr auto block_bytes = static_cast<std::ptrdiff_t>(mask_block);

    // Takes the masks of the block at base_, whose byte before is a blank
    // when blank_before is 1.
    void load_block(std::uint64_t blank_before) noexcept
    {
        if (end_ - base_ < block_bytes) {
            starts_ = 0;
            done_ = true;
            return;
        }
        byte_masks masks;
        mask_blocks(base_, 1, &masks);
        blanks_ = masks.blanks;
        starts_ = ~masks.blanks & (masks.blanks << 1 | blank_before);
        // The bytes of the block where a field may start: margin bytes or
        // more before end, and before the first line end.
        const std::ptrdiff_t last_start = end_ - base_ - margin_;
        if (last_start < block_bytes - 1) {
            starts_ &= last_start < 0 ? 0 : (std::uint64_t{2} << last_start) - 1;
            done_ = true;
        }
        if (masks.breaks != 0) {
            starts_ &= (masks.breaks & (0 - masks.breaks)) - 1;
            done_ = true;
        }
    }

    const char* end_;
    std::ptrdiff_t margin_;
    const char* base_;
    std::uint64_t blanks_ = 0;
    std::uint64_t starts_ = 0;
    bool done_ = false;
};

} // namespace qorvalen
