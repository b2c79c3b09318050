#include "numbers/fixed_format.hpp"
#include "streams/text_input.hpp"
#include "streams/text_output.hpp"
#include "rows/plain_fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qorvalen;

// What the fast ways through a row write for the fields, tab-separated, or
// where they stopped short of them.
std::string convert_fast(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields)
        text += "\t" + field;
    // Room after the last field, which the fast read wants before the end.
    text += "\n" + std::string(64, ' ');
    qorvalen::feed source;
    source.emplace<qorvalen::memory_feed>(text, 0, false);
    text_input in;
    in.open(source, text.size(), 1);
    in.chars().peek_chars(text.size());
    text_output out;
    out.start_in_memory();
    field_cache cache;
    const auto count = static_cast<std::int32_t>(fields.size());
    std::int32_t done = 0;
    while (done < count) {
        const std::int32_t converted = convert_fast_fields(in, out, cache, count - done);
        if (converted == 0)
            return "stopped before field " + std::to_string(done) + ": " + fields[static_cast<std::size_t>(done)];
        done += converted;
    }
    return std::string(out.text());
}

// What the table format says each field becomes: its value as strtod reads
// it, and that value's reciprocal printed the exact way, or 0.
std::string expected_text(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields) {
        const double value = std::strtod(field.c_str(), nullptr);
        char reciprocal[fixed_format_size(5)];
        text += "\t";
        text += value > 0 ? std::string(reciprocal, format_fixed_exactly(1.0 / value, 5, reciprocal, reciprocal + sizeof reciprocal))
                          : "0";
    }
    return text;
}

// The fast read takes numbers of fewer digits than that makes, up to 17.
constexpr std::uint64_t max_plain_digits = std::uint64_t{1} << 53;

// The digits as a decimal with the given decimals.
std::string decimal(std::uint64_t digits, int decimals)
{
    const auto places = static_cast<std::size_t>(decimals);
    std::string whole = std::to_string(digits);
    if (places == 0)
        return whole;
    if (whole.size() <= places)
        whole = std::string(places + 1 - whole.size(), '0') + whole;
    return whole.substr(0, whole.size() - places) + "." + whole.substr(whole.size() - places);
}

// Decimals whose reciprocals lie on a rounding boundary of the fifth
// decimal, or within a unit in the last place of one: digits * m close to
// 2 * 10^(decimals + 5) for an odd m makes 10^decimals / digits close to m
// half-units of 10^-5. There every rounding on the way decides the digits.
TEST(PlainFields, ReciprocalsOnRoundingBoundariesAreTheValuesReciprocals)
{
    std::vector<std::string> fields;
    for (int decimals = 7; decimals <= 15; ++decimals) {
        const double target = 2 * std::pow(10.0, decimals + 5);
        for (std::uint64_t m = 1; m < 4000; m += 2) {
            const auto nearest = static_cast<std::uint64_t>(std::llround(target / static_cast<double>(m)));
            for (std::uint64_t digits = nearest - 2; digits <= nearest + 2; ++digits) {
                if (digits < max_plain_digits)
                    fields.push_back(decimal(digits, decimals));
            }
        }
    }
    // Found among many more of them: the reciprocal taken in one division,
    // 10^k / digits, prints a unit lower in the fifth decimal than the
    // reciprocal of the value.
    for (const std::uint64_t digits : {8911464599206881ULL, 8785416209092907ULL, 8567144998929108ULL,
                                       8535700567624089ULL, 8504486116426416ULL, 8312206475208845ULL,
                                       8265487457122785ULL, 8219290675214730ULL, 8202436123528689ULL,
                                       8190343584913388ULL, 8173607421635540ULL, 8161599673536014ULL,
                                       8027937221530929ULL})
        fields.push_back(decimal(digits, 15));
    for (const std::uint64_t digits : {913283711585004ULL, 821929067521473ULL, 817360742163554ULL})
        fields.push_back(decimal(digits, 14));
    ASSERT_GT(fields.size(), 20000u);
    for (std::size_t first = 0; first < fields.size(); first += 1000) {
        const std::vector<std::string> some(fields.begin() + static_cast<std::ptrdiff_t>(first),
                                            fields.begin() + static_cast<std::ptrdiff_t>(std::min(first + 1000, fields.size())));
        ASSERT_EQ(convert_fast(some), expected_text(some)) << "from " << some.front();
    }
}

// Every form the fast read takes: long and short decimals, integers, signs,
// zeros, exponents either way.
TEST(PlainFields, EveryPlainFormIsItsValuesReciprocal)
{
    std::mt19937_64 random(18);
    std::vector<std::string> fields;
    for (int field = 0; field < 20000; ++field) {
        const int decimals = static_cast<int>(random() % 16);
        const int digits = 1 + static_cast<int>(random() % 17);
        std::uint64_t value = random() % 100'000'000'000'000'000ULL;
        for (int cut = 17; cut > digits; --cut)
            value /= 10;
        std::string text = decimal(value, decimals);
        // More digits, or more than 15 before the point: the general read's.
        if (value >= max_plain_digits || text.size() > 18 || text.find('.') > 15)
            continue;
        const auto form = random() % 8;
        const std::string sign = form == 0 ? "-" : "";
        std::string exponent;
        if (form == 1)
            exponent.append("e").append(std::to_string(random() % 9));
        else if (form == 2)
            exponent.append("E-").append(std::to_string(random() % 9 % static_cast<unsigned>(23 - decimals)));
        fields.push_back(sign.empty() && exponent.empty() ? text : sign + text + exponent);
    }
    fields.insert(fields.end(), {"0", "0.0", "-0.0000000", "+2.5", "1e22", "1e-7", "900719925474099.1", "0.000000000000001"});
    for (std::size_t first = 0; first < fields.size(); first += 1000) {
        const std::vector<std::string> some(fields.begin() + static_cast<std::ptrdiff_t>(first),
                                            fields.begin() + static_cast<std::ptrdiff_t>(std::min(first + 1000, fields.size())));
        ASSERT_EQ(convert_fast(some), expected_text(some)) << "from " << some.front();
    }
}

} // namespace
