#include "input/text_input.hpp"
#include "numbers/fixed_format.hpp"
#include "numbers/plain_number.hpp"
#include "output/text_output.hpp"
#include "rows/data_rows.hpp"
#include "rows/plain_fields.hpp"
#include "vector/vector_path.hpp"
#include "vector_paths.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using namespace qorvalen;

// A text in memory, all of it in the input's buffer, with an output in
// memory and a cache for the fast ways to work on.
struct fields_in_memory {
    std::string text;
    qorvalen::feed source;
    text_input in;
    text_output out;
    field_cache cache;

    explicit fields_in_memory(std::string whole) : text(std::move(whole))
    {
        source.emplace<qorvalen::memory_feed>(text, 0, false);
        in.open(source, text.size(), 1);
        in.chars().peek_chars(text.size());
        out.start_in_memory();
    }
    std::tuple<text_input&, text_output&, field_cache&> parts() { return {in, out, cache}; }
};

// What the fast ways through a row write for the fields, tab-separated, or
// where they stopped short of them.
std::string convert_fast(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields)
        text += "\t" + field;
    // Room after the last field, which the fast read wants before the end.
    fields_in_memory run(text + "\n" + std::string(64, ' '));
    auto [in, out, cache] = run.parts();
    const auto count = static_cast<std::int32_t>(fields.size());
    std::int32_t done = 0;
    while (done < count) {
        std::int32_t converted = convert_fast_fields(in, out, cache, count - done);
        if (converted == 0)
            converted = convert_plain_fields(in, out, cache, count - done);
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
// decimal, or within a unit in the last place of one (the short ones are
// kept in the cache, and known when they come again): digits * m close to
// 2 * 10^(decimals + 5) for an odd m makes 10^decimals / digits close to m
// half-units of 10^-5. There every rounding on the way decides the digits.
TEST(PlainFields, ReciprocalsOnRoundingBoundariesAreTheValuesReciprocals)
{
    std::vector<std::string> fields;
    for (int decimals = 1; decimals <= 15; ++decimals) {
        const double target = 2 * std::pow(10.0, decimals + 5);
        for (std::uint64_t m = 1; m < 4000; m += 2) {
            const auto nearest = static_cast<std::uint64_t>(std::llround(target / static_cast<double>(m)));
            for (std::uint64_t digits = nearest - 2; digits <= nearest + 2; ++digits) {
                if (digits < max_plain_digits)
                    fields.push_back(decimal(digits, decimals));
                if (decimals < 5 && digits < max_plain_digits)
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

// The plain decimals whose reciprocal the division 10^(k + 5) / D decides
// (always but for ties, up to 10 decimals), at each of its edges: exact ties
// of the fifth decimal, where D divides 2 * 10^(k + 5) but not 10^(k + 5)
// and the double must decide, and
// the digits one and two either side; k from 0 to 10, and 11, past the
// bound, up to 2^53 - 1 digits (2^53 is the general read's); leading zeros,
// the largest reciprocals, seven decimals padded with zeros, exponents that
// make the same powers, and random digits at every k.
TEST(PlainFields, ReciprocalsByTheDivisionAreTheValuesReciprocals)
{
    std::mt19937_64 random(25);
    std::vector<std::string> fields;
    for (int decimals = 0; decimals <= 11; ++decimals) {
        // The plain read takes at most 15 digits before the point.
        const auto add = [&](std::uint64_t digits) {
            const std::string text = decimal(digits, decimals);
            if (digits != 0 && digits < max_plain_digits && std::min(text.find('.'), text.size()) <= 15)
                fields.push_back(text);
        };
        // 2 * 10^(k + 5) / (2^(k + 6) * 5^j) is the odd 5^(k + 5 - j).
        std::uint64_t tie = std::uint64_t{1} << (decimals + 6);
        for (int fives = 0; fives <= decimals + 5; ++fives, tie *= 5)
            for (std::uint64_t digits = tie - 2; digits <= tie + 2; ++digits)
                add(digits);
        for (const std::uint64_t digits : {max_plain_digits - 1, max_plain_digits - 2, std::uint64_t{1},
                                           std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{7}})
            add(digits);
        for (int field = 0; field < 2000; ++field) {
            std::uint64_t digits = 1 + random() % (max_plain_digits - 1);
            for (auto cut = random() % 16; cut > 0; --cut)
                digits /= 10;
            add(digits);
        }
    }
    fields.insert(fields.end(), {"0000.5", "000123", "00.0000000001", "0.0000000001", "0.00000000001", "0.0000000003",
                                 "0.1250000", "2.5000000", "0.0000320", "12.0000000", "0.0000000", "+0.125", "-0.125",
                                 "5e-3", "16E-10", "16e-11", "3e0", "3e1", "0.000032e0", "1.", "1.e-2"});
    for (std::size_t first = 0; first < fields.size(); first += 1000) {
        const std::vector<std::string> some(fields.begin() + static_cast<std::ptrdiff_t>(first),
                                            fields.begin() + static_cast<std::ptrdiff_t>(std::min(first + 1000, fields.size())));
        ASSERT_EQ(convert_fast(some), expected_text(some)) << "from " << some.front();
    }
}

// The decimals next to a tie of the fifth decimal that the division leaves
// or decides at its bound, through both fast ways: digits either side of
// 2 * 10^(5 - p) / m for an odd m at every power from 10^-17 to 10^5,
// written with one digit before the point and an exponent; the doubles
// nearest 10^5 / (n + 1/2) and three either side, as their shortest texts;
// and those found at the bound by name.
TEST(PlainFields, ReciprocalsNextToTiesAtEveryPowerAreTheValuesReciprocals)
{
    std::mt19937_64 random(31);
    std::uniform_real_distribution<double> log_halves(std::log(3.0), std::log(1e15));
    std::vector<std::string> fields = {"5714.285714285715", "5714.285714285714", "5405.405405405406",
                                       "716.8458781362008", "5.308278259946387", "0.65937616421104",
                                       "976833895745449e-16", "59788608e-16", "64", "40000", "2e5", "3e5", "1e5"};
    for (int field = 0; field < 20000; ++field) {
        const int power = 5 - static_cast<int>(random() % 23);
        const double halves = static_cast<double>(static_cast<std::uint64_t>(std::exp(log_halves(random))) | 1);
        const auto digits = static_cast<std::uint64_t>(2 * std::pow(10.0, 5 - power) / halves) + random() % 2;
        const std::string text = std::to_string(digits);
        if (digits == 0 || digits >= max_plain_digits || text.size() > 16)
            continue;
        const int exponent = power + static_cast<int>(text.size()) - 1;
        fields.push_back(text.substr(0, 1) + "." + text.substr(1) + "e" + std::to_string(exponent));
    }
    for (int unit = 0; unit < 3000; ++unit) {
        double value = 1e5 / (unit + 0.5);
        for (int step = 0; step < 3; ++step)
            value = std::nextafter(value, 0.0);
        for (int step = -3; step <= 3; ++step, value = std::nextafter(value, 1e300)) {
            // The shortest text, when the plain read takes it (17 digits from
            // 2^53 on are the general read's).
            char text[32 + plain_decimal_window] = {};
            const char* const end = std::to_chars(text, text + 32, value).ptr;
            plain_decimal decimal;
            if (parse_plain_decimal_digits(text, text + sizeof text, decimal) != nullptr)
                fields.emplace_back(static_cast<const char*>(text), end);
        }
    }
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

// Fields the cache knows and fields it does not, one after the other in a
// run: every short field is kept the first time and known after that, so
// the runs go back and forth between the two ways. The fields are those
// where a text kept or read could go wrong: ties of the fifth decimal
// (1/6.4 = 0.15625), reciprocals just either side of one, near powers of
// ten, the exponent's edges, signs, zeros and leading zeros.
TEST(PlainFields, KnownAndUnknownFieldsMixedInARunAreTheValuesReciprocals)
{
    const std::vector<std::string> pool = {
        "6.4", "64e-1", "0.64E1", "12.8", "1.28e+01", "0.32", "3.2", "160000", "6.25e-6", "0.000016", "1.6e-5",
        "0.00003", "3e-5", "0.000033333", "1", "10", "100", "0.1", "0.01", "1e-5", "9.99995", "99999.5", "0.999995",
        "1.00001", "0.99999", "1e22", "1E-22", "9.9e21", "1.5e-21", "-1", "-0", "-0.0", "+0", "0", "00", "-9999",
        "-9999.0", "0000001.5", "007", "+2.5", "2.", ".5", "-.5", "146", "2", "9.218E+02", "3.0E+01", "2.5e-3",
        "40.052", "0.1250000", "25.4000000", "0.0367570", "900719925474099.1", "9007199254740.991", "900719925474099",
        "0.000000000000001", "1.234567890123456", "12345678901234.56"};
    std::mt19937_64 random(25);
    std::vector<std::string> fields;
    for (int field = 0; field < 5000; ++field)
        fields.push_back(pool[random() % pool.size()]);
    for (std::size_t first = 0; first < fields.size(); first += 250) {
        const std::vector<std::string> some(fields.begin() + static_cast<std::ptrdiff_t>(first),
                                            fields.begin() + static_cast<std::ptrdiff_t>(first + 250));
        ASSERT_EQ(convert_fast(some), expected_text(some)) << "from field " << first;
    }
}

// Runs of long fields (which the cache does not keep) with an odd one at
// each place of runs of 1 to 17: a reciprocal of 1000 or more, one past the
// units' ten digits, a tie the division leaves, one that prints 0; on every
// path the processor runs, and random runs of them all, where short fields
// (kept, then known) cut the runs at other places.
TEST(PlainFields, OddFieldsAtEachPlaceOfARunAreTheValuesReciprocalsOnEveryPath)
{
    const std::vector<std::string> common = {"1.2345670", "25.4000000", "0.0367570", "99.9990000", "0.0010001",
                                             "100000.00", "0.3224000", "1.0000000", "7.0000000", "12.8384000"};
    const std::vector<std::string> odd = {
        "0.0010000",  // 1000.00000, the first reciprocal of four digits
        "0.0001000",  // 10000.00000
        "0.0000100",  // 100000.00000
        "64.000000",  // 0.015625, a tie of the fifth decimal
        "0.00000000001", "0.0000000", "-9999.000", "-0.000000", "200000.00001", "300000.000"};
    std::vector<std::string> random_run;
    std::mt19937_64 random(31);
    for (int field = 0; field < 3000; ++field) {
        const auto pick = random() % 8;
        random_run.push_back(pick == 0 ? odd[random() % odd.size()]
                                       : pick == 1 ? std::string("0.5") : common[random() % common.size()]);
    }
    for (const vector_path path : test_support::runnable_paths()) {
        const test_support::path_taken taken(path);
        for (const std::string& field : odd)
            for (std::size_t length = 1; length <= 17; ++length)
                for (std::size_t place = 0; place < length; ++place) {
                    std::vector<std::string> fields;
                    for (std::size_t at = 0; at < length; ++at)
                        fields.push_back(at == place ? field : common[(at * 3 + length) % common.size()]);
                    ASSERT_EQ(convert_fast(fields), expected_text(fields))
                        << vector_path_name(path) << ": " << field << " at " << place << " of " << length;
                }
        ASSERT_EQ(convert_fast(random_run), expected_text(random_run)) << vector_path_name(path);
    }
}

// Where the fast way stops: it takes a field only when it is sure to read
// it as the general read does and white space ends it; the rest of the
// row, from the field it left, is the general read's. A run also ends at a
// line end and short of the buffer's end.
TEST(PlainFields, FastWayStopsWhereTheGeneralReadDecides)
{
    struct stop_case {
        std::string text;          // fields after the row's date fields
        std::int32_t taken;        // fields the fast way converts
        std::size_t padding = 64;  // readable bytes after the text
    };
    const std::vector<stop_case> cases = {
        {"\t0.5\t2\t4\n", 3},
        {"\t0.5\t1.5,3\t2\n", 1},    // a decimal comma
        {"\t0.5\t1.5x\t2\n", 1},     // letters after the number
        {"\t0.5\t0x10\t2\n", 1},     // hexadecimal
        {"\t0.5\tinf\t2\n", 1},
        {"\t0.5\tnan\t2\n", 1},
        {"\t0.5\t1e\t2\n", 1},       // an exponent without digits
        {"\t0.5\t1e+\t2\n", 1},
        {"\t0.5\t1e1000\t2\n", 1},   // more than three exponent digits
        {"\t0.5\t1e23\t2\n", 1},     // a power of ten past 10^22
        {"\t0.5\t1.5e-22\t2\n", 1},
        {"\t0.5\t9007199254740993\t2\n", 1}, // digits from 2^53 on
        {"\t0.5\t9007199254.740992\t2\n", 1},
        {"\t0.5\t123456789012345678\t2\n", 1},
        {"\t0.5\t1234567890123456.5\t2\n", 1}, // 16 digits before the point
        {"\t0.5\t-\t2\n", 1},
        {"\t0.5\t+\t2\n", 1},
        {"\t0.5\t.\t2\n", 1},
        {"\t0.5\t--1\t2\n", 1},
        {"\t0.5\t-+1\t2\n", 1},
        {"\t0.5\t\t2\n", 1},         // two separators
        {"\t0.5 \t2\n", 1},
        {"\t0.5\t2\n\t4\n", 2},      // the line end
        {"\t0.5\t2\r\n\t4\n", 2},    // CR LF
        {"\t0.5\t2\f4\n", 2},         // other white space ends a field
        {"\t0.5\t2\x01\t4\n", 1},     // a control byte does not
        {"\t0.5\t2\t4\n", 0, 8},      // too near the buffer's end
    };
    for (const stop_case& c : cases) {
        fields_in_memory run(c.text + std::string(c.padding, ' '));
        auto [in, out, cache] = run.parts();
        EXPECT_EQ(convert_fast_fields(in, out, cache, 3), c.taken) << c.text;
        // What it wrote is the fields' reciprocals, and it stopped right
        // after the last it took.
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (std::int32_t field = 0; field < c.taken; ++field) {
            const std::size_t start = at + 1;
            at = c.text.find_first_of(" \t\r\n\f", start);
            fields.push_back(c.text.substr(start, at - start));
        }
        EXPECT_EQ(std::string(out.text()), expected_text(fields)) << c.text;
        EXPECT_EQ(in.chars().chars_taken(), static_cast<std::int64_t>(at)) << c.text;
    }
}

// What converting the rows of text with the given columns finds, the fast
// ways taking fields where padding after the text lets them, the general
// reads alone where it does not; with cache as the field cache.
data_findings rows_found(const std::string& text, std::int32_t columns, std::size_t padding, field_cache& cache)
{
    fields_in_memory run(text + std::string(padding, ' '));
    const data_columns asked{.count = columns};
    std::string marks;
    const progress_console console{.kept = &marks};
    data_findings found;
    row_converter converter{.in = run.in, .out = run.out, .columns = asked, .console = console, .cache = cache,
                            .found = found};
    std::optional<row_in_progress> row;
    convert_rows(converter, row);
    // The cache keeps no field that a read stopped inside of: each row is
    // converted again with what it learnt, and finds the same.
    fields_in_memory again(text + std::string(padding, ' '));
    data_findings found_again;
    row_converter repeated{.in = again.in, .out = again.out, .columns = asked, .console = console,
                           .cache = cache, .found = found_again};
    std::optional<row_in_progress> repeated_row;
    convert_rows(repeated, repeated_row);
    EXPECT_EQ(again.out.text(), run.out.text()) << text;
    EXPECT_EQ(found_again.fields_in_parts.count, found.fields_in_parts.count) << text;
    return found;
}

// A read that stops inside a field notes it, the first with its text and
// the reads the row had left; whatever way reads the fields, and its rest
// is no field left over. White space, a "," or ";" after a number end it.
TEST(DataRows, FieldsReadInPartsAreFoundByEveryWay)
{
    struct parts_case {
        std::string text;
        std::int64_t fields_in_parts; // how many
        std::int64_t first_line;
        std::string first;            // the first, as written
        std::int32_t date_reads;      // the reads its row had left when it began
        std::int32_t value_reads;
        std::int64_t left_over;       // lines with fields left over
    };
    const std::vector<parts_case> cases = {
        // text                                              in parts line first          dates values left over
        {"2003-07-01\t1.25\t0.5\n",                           2,       1,   "2003-07-01", 4,    2,     0},
        {"1 1 1 1 4 0x10\n",                                  1,       1,   "0x10",       0,    1,     0},
        {"1 1 1 1 1.2.3 8\n",                                 1,       1,   "1.2.3",      0,    2,     0},
        {"1 1 1 1 4 5\n1 1 1 2 6 7x\n1 1 1 3 5-3\n",            2,       2,   "7x",         0,    1,     0},
        {"1 1 1 1 4 2\x01\n",                                 1,       1,   "2\x01",      0,    1,     0},
        // a field the cache knows, then a control byte
        {"1 1 1 1 2 2\n1 1 1 2 2\x01 2\n",                      1,       2,   "2\x01",      0,    2,     0},
        {"1 1 1 1 4 5 6x\n",                                  0,       0,   "",           0,    0,     1},
        {"1 1 1 1 4 5;6\n",                                   0,       0,   "",           0,    0,     1},
        {"1 1 1 1 4 1,5\n",                                   0,       0,   "",           0,    0,     0},
        {"1 1 1 1 4 5\r\n1 1 1 2 4\f5\v\n",                    0,       0,   "",           0,    0,     0},
    };
    for (const parts_case& c : cases) {
        for (const std::size_t padding : {0u, 64u}) {
            field_cache cache;
            const data_findings found = rows_found(c.text, 2, padding, cache);
            const std::string where = c.text + (padding == 0 ? " (general reads)" : " (fast ways)");
            EXPECT_EQ(found.fields_in_parts.count, c.fields_in_parts) << where;
            EXPECT_EQ(found.fields_in_parts.first_line, c.first_line) << where;
            EXPECT_EQ(found.first_field_in_parts.text, c.first) << where;
            EXPECT_EQ(found.first_field_in_parts.date_reads, c.date_reads) << where;
            EXPECT_EQ(found.first_field_in_parts.value_reads, c.value_reads) << where;
            EXPECT_EQ(found.left_over.count, c.left_over) << where;
        }
    }
}

// A field a read stops inside of is not kept in the cache, whichever way
// read it: only a field read whole, up to white space, is.
TEST(PlainFields, FieldReadInPartIsNotKept)
{
    for (const std::string field : {"2\x01", "2.5x", "1.5.3"}) {
        fields_in_memory run("\t" + field + "\t4\n" + std::string(64, ' '));
        auto [in, out, cache] = run.parts();
        EXPECT_EQ(convert_plain_fields(in, out, cache, 2), 1) << field;
        const std::string padded = field + std::string(16, ' ');
        const std::uint64_t bytes = short_field_from(padded.data(), padded.data() + padded.size()).bytes;
        EXPECT_EQ(cache.find(bytes), nullptr) << field;
        for (const std::size_t padding : {0u, 64u}) {
            field_cache cache_of_rows;
            // Past the field, room for its bytes to be seen, but not for the
            // fast ways without padding.
            rows_found("1 1 1 1 " + field + " 4" + std::string(12, ' ') + "\n", 2, padding, cache_of_rows);
            EXPECT_EQ(cache_of_rows.find(bytes), nullptr) << field << ", padding " << padding;
        }
    }
}

// A field read whole is kept, with the text written for it, and known when
// it comes again; a field one byte apart from it is not. A cache that never
// knew a field would still write every value right, only slower.
TEST(PlainFields, FieldReadWholeIsKnownAgainAndOneByteApartIsNot)
{
    for (const std::string field : {"1", "0.125", "-9999", "1234567", "0.5", "00"}) {
        fields_in_memory run("\t" + field + "\n" + std::string(64, ' '));
        auto [in, out, cache] = run.parts();
        ASSERT_EQ(convert_plain_fields(in, out, cache, 1), 1) << field;
        std::string padded = field + std::string(16, ' ');
        const field_cache::entry* known =
            cache.find(short_field_from(padded.data(), padded.data() + padded.size()).bytes);
        ASSERT_NE(known, nullptr) << field;
        EXPECT_EQ(std::string_view(known->text, known->length()), out.text().substr(1)) << field;
        padded[field.size() - 1] ^= 1;
        EXPECT_EQ(cache.find(short_field_from(padded.data(), padded.data() + padded.size()).bytes), nullptr) << field;
    }
}

} // namespace
