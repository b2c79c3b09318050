#include "rows/field_starts.hpp"
#include "vector/byte_masks.hpp"
#include "vector/vector_path.hpp"
#include "vector_paths.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qorvalen;

using test_support::path_taken;
using test_support::runnable_paths;

// Every byte value, at every place of the blocks, on every path: the masks
// are those the bytes' definitions give (bytes from 0x80 on are no blanks).
TEST(ByteMasks, AreTheBytesOwnOnEveryPath)
{
    std::mt19937_64 random(31);
    std::string bytes(8 * mask_block, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    for (int value = 0; value < 256; ++value)
        bytes[static_cast<std::size_t>(value) * 2 % bytes.size()] = static_cast<char>(value);
    for (const vector_path path : runnable_paths()) {
        const path_taken taken(path);
        byte_masks masks[8];
        mask_blocks(bytes.data(), 8, masks);
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            const std::uint64_t bit = std::uint64_t{1} << (at % mask_block);
            const byte_masks& block = masks[at / mask_block];
            ASSERT_EQ((block.blanks & bit) != 0, byte <= 0x20) << vector_path_name(path) << " byte " << int(byte);
            ASSERT_EQ((block.breaks & bit) != 0, byte <= 0x20 && byte != ' ' && byte != '\t')
                << vector_path_name(path) << " byte " << int(byte);
        }
    }
}

// The field after the blanks and tabs at p, the scalar way; null where a
// byte up to 0x20 other than them comes first.
const char* scalar_field_after(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return static_cast<unsigned char>(*p) <= 0x20 ? nullptr : p;
}

// On random lines of fields and separators, from every place of the first
// block on and on every path, the masks give the fields the scalar way
// finds, with their short fields, or nothing; and they find most of them.
TEST(FieldStarts, AreThoseTheScalarWayFinds)
{
    const char* const pieces[] = {"1", "0.5", "12.8384000", "-9999", "2.5e-3", "x", "1234567", "12345678",
                                  " ", "\t", "  ", " \t ", "\n", "\r", "\x01", "\x1a", "\xe9"};
    std::mt19937_64 random(37);
    constexpr std::ptrdiff_t margin = 32;
    for (int line = 0; line < 200; ++line) {
        std::string text = line % 2 ? "" : " ";
        while (text.size() < 400) {
            const auto piece = random() % 100;
            text += piece < 70 ? pieces[random() % 8] : piece < 97 ? pieces[8 + random() % 4] : pieces[12 + random() % 5];
            text += ' ';
        }
        const char* const end = text.data() + text.size();
        for (const vector_path path : runnable_paths()) {
            const path_taken taken(path);
            for (std::size_t origin = 0; origin < 2 * mask_block; ++origin) {
                const char* next = text.data() + origin;
                field_starts starts(next, end, margin);
                int found = 0;
                int fields = 0;
                for (;;) {
                    const char* const scalar = scalar_field_after(next);
                    const char* const masked = starts.after(next);
                    if (masked != nullptr) {
                        ASSERT_EQ(masked, scalar) << vector_path_name(path) << " line " << line << " from " << origin;
                        ASSERT_GE(end - masked, margin);
                        const short_field expected = short_field_from(masked, end);
                        const short_field got = starts.short_field_at(masked);
                        ASSERT_EQ(got.bytes, expected.bytes) << vector_path_name(path) << " at " << masked - text.data();
                        if (expected.bytes != 0) {
                            ASSERT_EQ(got.end, expected.end);
                        }
                        starts.take();
                        ++found;
                    }
                    if (scalar == nullptr || end - scalar < 8)
                        break;
                    fields += end - scalar >= margin + 64;
                    next = scalar;
                    while (static_cast<unsigned char>(*next) > 0x20)
                        ++next;
                }
                // Up to the line's first break byte, the masks miss no field
                // that lies in a whole block before the margin.
                EXPECT_GE(found, fields - 1) << vector_path_name(path) << " line " << line << " from " << origin;
            }
        }
    }
}

} // namespace
