#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// The table holds 2^bits entries: 2 MiB by default. The fuzz build uses a
// small one, which it fills and clears much faster, and where fields evict
// each other often.
#ifndef QORVALEN_FIELD_CACHE_BITS
#define QORVALEN_FIELD_CACHE_BITS 17
#endif

namespace qorvalen {

// Remembers what was written for short value fields. The values of a table
// repeat (a few thousand readings with three decimals, zeros, missing-value
// marks), and the text written for a field that is read whole depends on
// its bytes alone, so a field seen before is written without converting it.
// Entries are 16 bytes, so that much of the table stays in the processor's
// caches.
class field_cache {
public:
    // The longest text kept, after the tab that every text begins with.
    static constexpr std::size_t max_text = 8;

    struct entry {
        // The field's bytes (at most 7) with the text's length in the top
        // byte; 0 for an empty entry, as no field begins with a zero byte.
        std::uint64_t key = 0;
        char text[max_text];

        std::size_t length() const noexcept { return static_cast<std::size_t>(key >> 56); }
    };

    field_cache() : entries_(std::size_t{1} << index_bits) {}

    // Returns what was written for the field after its tab, or nullptr when
    // that is not known.
    const entry* find(std::uint64_t field) const noexcept
    {
        const entry& candidate = entries_[index(field)];
        return (candidate.key & field_bytes) == field && candidate.key != 0 ? &candidate : nullptr;
    }

    // Keeps what was written for the field after its tab, in place of what
    // its slot held; a text too long to keep is left out.
    void store(std::uint64_t field, const char* text, std::size_t length) noexcept
    {
        if (length > max_text)
            return;
        entry& slot = entries_[index(field)];
        slot.key = field | std::uint64_t{length} << 56;
        std::memcpy(slot.text, text, length);
    }

private:
    static constexpr int index_bits = QORVALEN_FIELD_CACHE_BITS;
    static constexpr std::uint64_t field_bytes = (std::uint64_t{1} << 56) - 1;

    static std::size_t index(std::uint64_t field) noexcept
    {
        return static_cast<std::size_t>((field * 0x9E3779B97F4A7C15ULL) >> (64 - index_bits));
    }

    std::vector<entry> entries_;
};

} // namespace qorvalen
