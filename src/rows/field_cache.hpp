// The cache of what was written for each short field seen before.
#pragma once

#include "numbers/plain_number.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

// The table holds 2^bits entries and as many tags: 2 MiB and 128 KiB by
// default. The fuzz build uses a small one, which it fills and clears much
// faster, and where fields evict each other often.
#ifndef QORVALEN_FIELD_CACHE_BITS
#define QORVALEN_FIELD_CACHE_BITS 17
#endif

namespace qorvalen {

// A short field of the input, seen before it is read.
struct short_field {
    std::uint64_t bytes = 0; // its bytes, the first in the lowest place; 0 for none
    const char* end = nullptr;
};

// Returns how many of the eight bytes, from the first, come before the first
// byte below 0x21: every white space byte is one, and so are the other
// control bytes. 8 when there is none. Works on 7 bits a byte, so no carry
// runs between bytes.
inline int bytes_before_blank(std::uint64_t word) noexcept
{
    constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
    const std::uint64_t at_least_0x21 = ((word & ~high_bits) + 0x5F5F5F5F5F5F5F5FULL) | word;
    const std::uint64_t flags = ~at_least_0x21 & high_bits;
    return flags == 0 ? 8 : std::countr_zero(flags) / 8;
}

// Returns the field at p: when it follows at most one tab or blank (only
// when after_blank), holds 1 to 7 bytes and is ended by a byte below 0x21,
// all before end; otherwise a field with no bytes. Reads the byte at p even
// when p is end, so the text must be padded by at least one byte.
//
// One body for both forms: with the blank's test written apart from the
// rest, the compiler put the byte's load on the chain from one field to the
// next, which made the known fields' loop half as fast.
template <bool after_blank>
inline short_field short_field_of(const char* p, const char* end) noexcept
{
    if constexpr (after_blank)
        p += *p == '\t' || *p == ' ';
    if (end - p < 8)
        return {};
    const std::uint64_t word = plain_detail::load_eight(p);
    const int length = bytes_before_blank(word);
    if (length == 8)
        return {};
    return {word & ((std::uint64_t{1} << (8 * length)) - 1), p + length};
}

// The field after at most one tab or blank at p.
inline short_field short_field_at(const char* p, const char* end) noexcept
{
    return short_field_of<true>(p, end);
}

// The field that begins at p.
inline short_field short_field_from(const char* p, const char* end) noexcept
{
    return short_field_of<false>(p, end);
}

// Remembers what was written for short value fields. The values of a table
// repeat (a few thousand readings with three decimals, zeros, missing-value
// marks), and the text written for a field that is read whole depends on
// its bytes alone, so a field seen before is written without converting it.
//
// Beside each entry it keeps a tag of one byte, from other bits of the
// field's hash, in a table of its own that the processor's nearer caches
// hold: a field whose slot has another tag is unknown without reading the
// entry, so where known and unknown fields alternate at random, the wrong
// guess is found out at the tag's short wait, not at the entry's.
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
    // Small entries keep more of the table in the processor's caches.
    static_assert(sizeof(entry) == 16);

    field_cache() : entries_(slots), tags_(slots) {}

    // Returns what was written for the field after its tab, or nullptr when
    // that is not known.
    const entry* find(std::uint64_t field) const noexcept
    {
        const slot place = slot_of(field);
        if (tags_[place.index] != place.tag)
            return nullptr;
        const entry& candidate = entries_[place.index];
        return (candidate.key & field_bytes) == field && candidate.key != 0 ? &candidate : nullptr;
    }

    // Keeps what was written for the field after its tab, in place of what
    // its slot held; a text too long to keep is left out.
    void store(std::uint64_t field, const char* text, std::size_t length) noexcept
    {
        if (length > max_text)
            return;
        const slot place = slot_of(field);
        tags_[place.index] = place.tag;
        entry& kept = entries_[place.index];
        kept.key = field | std::uint64_t{length} << 56;
        std::memcpy(kept.text, text, length);
    }

private:
    static constexpr int index_bits = QORVALEN_FIELD_CACHE_BITS;
    static constexpr std::size_t slots = std::size_t{1} << index_bits;
    static constexpr std::uint64_t field_bytes = (std::uint64_t{1} << 56) - 1;
    // Fibonacci hashing: 2^64 divided by the golden ratio spreads the
    // field's bytes over the top index_bits bits, and the tag's eight below.
    static constexpr std::uint64_t hash_multiplier = 0x9E3779B97F4A7C15ULL;

    struct slot {
        std::size_t index;
        std::uint8_t tag;
    };

    static slot slot_of(std::uint64_t field) noexcept
    {
        const std::uint64_t hash = field * hash_multiplier;
        return {static_cast<std::size_t>(hash >> (64 - index_bits)),
                static_cast<std::uint8_t>(hash >> (56 - index_bits))};
    }

    std::vector<entry> entries_;
    std::vector<std::uint8_t> tags_;
};

} // namespace qorvalen
