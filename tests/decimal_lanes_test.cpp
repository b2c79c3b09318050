#include "numbers/plain_number.hpp"
#include "vector/decimal_lanes.hpp"
#include "vector/vector_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qorvalen;
using namespace qorvalen::decimal_lanes_detail;

using read_way = void (*)(const char* const*, int, const char*, plain_decimal*, const char**) noexcept;

// The ways of reading a batch that this processor runs, by name.
struct named_way {
    const char* name;
    read_way read;
};

std::vector<named_way> runnable_ways()
{
    std::vector<named_way> ways{{"scalar", read_plain_decimals_scalar}};
#if defined(__x86_64__)
    if (processor_runs(vector_path::avx2))
        ways.push_back({"avx2", read_plain_decimals_avx2});
#endif
    return ways;
}

// Reads the fields, laid out one after the other in one buffer, each ended
// by its byte, each way, and checks every field against the scalar read of
// it alone: the same stop, and where it takes the field, the same decimal.
// The end is cut_before bytes before the last field's ending byte (the
// padding stays readable past it).
void expect_as_scalar(const std::vector<std::string>& texts, const std::string& endings = "    ",
                      std::optional<std::size_t> cut_before = std::nullopt)
{
    std::string buffer;
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at < texts.size(); ++at) {
        offsets.push_back(buffer.size());
        buffer += texts[at];
        buffer += endings[at % endings.size()];
    }
    const std::size_t used = buffer.size() - 1;
    buffer += std::string(plain_decimal_window, ' ');
    const char* const end = buffer.data() + (cut_before ? used - *cut_before : buffer.size());
    std::vector<const char*> fields;
    for (const std::size_t offset : offsets)
        fields.push_back(buffer.data() + offset);
    const auto count = static_cast<int>(texts.size());
    for (const named_way& way : runnable_ways()) {
        plain_decimal decimals[decimal_lanes];
        const char* stops[decimal_lanes];
        way.read(fields.data(), count, end, decimals, stops);
        for (std::size_t at = 0; at < texts.size(); ++at) {
            plain_decimal expected;
            const char* const expected_stop = parse_plain_decimal_digits(fields[at], end, expected);
            SCOPED_TRACE(testing::Message() << way.name << ", field " << at << " of " << count << ": \"" << texts[at]
                                            << "\"");
            ASSERT_EQ(stops[at] == nullptr, expected_stop == nullptr);
            if (expected_stop == nullptr)
                continue;
            EXPECT_EQ(stops[at] - fields[at], expected_stop - fields[at]);
            EXPECT_EQ(decimals[at].digits, expected.digits);
            EXPECT_EQ(decimals[at].power, expected.power);
            EXPECT_EQ(decimals[at].negative, expected.negative);
        }
    }
}

// Forms at the edges of what a lane reads, and just past them.
const std::vector<std::string> edge_forms = {
    // lengths 1 to 17
    "7", "12", "0.5", "1234", "12.345", "-0.1234", "0.1234567", "12.8384000", "12345678901",
    "0.0000000001", "-1234567.8901", "99999999999999", "123456789012345", "1234567890123.45",
    "12345678901234567", "0.12345678901234", "-12345678.9012345",
    // signs, points first and last, leading zeros, zero
    "-0", "+0", "+12.5", "-.5", ".5", "5.", "-5.", "0007", "000.0100", "0.000", "-0.0",
    // 19 significant digits, 15 on either side of the point, 16 of them
    "1234567890123456789", "123456789012345.5", "0.123456789012345", "1234567890123456", "0.1234567890123456",
    // not the simple form: no digits, two points or signs, a sign inside, exponents, other bytes
    ".", "-", "+", "-.", "1..2", "1.2.3", "--5", "+-5", "5-", "1-2", "2.5e-3", "9.218E+02", "1e5", "12a",
    "0x10", "1,5", "\xb5" "5", "inf", "nan",
};

// A form that is easy for every lane, beside the odd one.
const std::string simple = "12.345";

TEST(DecimalLanes, ReadEachEdgeFormAsTheScalarReadDoes)
{
    for (const std::string& form : edge_forms)
        expect_as_scalar({form});
}

// The odd field at every lane of batches of every size: it alone takes the
// scalar way, its batch-mates the vector way.
TEST(DecimalLanes, ReadAnOddFieldAtEveryLaneAloneTheScalarWay)
{
    for (const std::string& form : edge_forms)
        for (int count = 1; count <= decimal_lanes; ++count)
            for (int odd = 0; odd < count; ++odd) {
                std::vector<std::string> texts(static_cast<std::size_t>(count), simple);
                texts[static_cast<std::size_t>(odd)] = form;
                expect_as_scalar(texts);
            }
}

// Every byte up to 0x20 ends a field; a field that ends at or past end is
// left to the general read.
TEST(DecimalLanes, EndAtEveryBlankAndAtTheBufferEnd)
{
    expect_as_scalar({"1.5", "-2", "0.25", "7."}, " \t\n\r");
    expect_as_scalar({"1.5", "-2", "0.25", "7."}, std::string("\0\x1f\x0b ", 4));
    for (std::size_t cut = 0; cut <= 3; ++cut)
        expect_as_scalar({"1.5", "-2", "0.25", "17.5"}, "    ", cut);
}

TEST(DecimalLanes, ReadRandomFieldsAsTheScalarReadDoes)
{
    std::mt19937_64 random(31);
    const std::string alphabet = "0123456789012345678901234567890123456789..--+eEx "; // the blank last
    const std::string endings = std::string(" \t\n\0", 4);
    for (int batch = 0; batch < 20000; ++batch) {
        std::vector<std::string> texts(1 + random() % decimal_lanes);
        for (std::string& text : texts) {
            // A field starts at a byte that is no blank.
            text += alphabet[random() % (alphabet.size() - 1)];
            const auto length = 1 + random() % 18;
            for (std::size_t at = 1; at < length; ++at)
                text += alphabet[random() % alphabet.size()];
            // Mostly plain decimals: the field up to its first byte up to 0x20.
            if (const auto blank = text.find(' '); blank != std::string::npos && random() % 2 == 0)
                text.resize(blank);
        }
        expect_as_scalar(texts, std::string(1, endings[random() % endings.size()]));
    }
}

} // namespace
