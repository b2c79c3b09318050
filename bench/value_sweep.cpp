// Sweeps random value fields of every form through the fast ways of the
// data rows and checks each against the exact way, by hand:
//
//   value_sweep [COUNT] [SEED]      # default 10^8 fields, seed 1
//
// The fast side converts the fields as a row does: the field cache, the
// plain reads and the fast print, and where they stop the general read with
// format_fixed. The exact side reads every field with strtod (correctly
// rounded) and prints its reciprocal with format_fixed_exactly, or 0.
// Prints the first difference, if any, and the counts; exits 1 on a
// difference.

#include "input/memory_feed.hpp"
#include "input/text_input.hpp"
#include "numbers/fixed_format.hpp"
#include "output/text_output.hpp"
#include "rows/findings.hpp"
#include "rows/plain_fields.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qorvalen;

// Fields in one line of the sweep.
constexpr std::size_t fields_per_line = 4000;

std::string digits_of(std::uint64_t value, int count)
{
    const std::string text = std::to_string(value);
    const auto length = static_cast<int>(text.size());
    return length < count ? std::string(static_cast<std::size_t>(count - length), '0') + text : text;
}

// A decimal of the given significant digits with the point placed so that
// decimals follow it (none: an integer).
std::string decimal_text(std::uint64_t digits, int decimals)
{
    std::string whole = std::to_string(digits);
    if (decimals == 0)
        return whole;
    const auto places = static_cast<std::size_t>(decimals);
    if (whole.size() <= places)
        whole = std::string(places + 1 - whole.size(), '0') + whole;
    return whole.substr(0, whole.size() - places) + "." + whole.substr(whole.size() - places);
}

// One random field of one of the forms tables hold, and of the forms at the
// edges of what each fast way takes.
std::string random_field(std::mt19937_64& random)
{
    const auto pick = [&](std::uint64_t below) { return random() % below; };
    std::uint64_t power = 1;
    switch (pick(13)) {
    case 0: // three decimals below 50, as a rain gauge writes them
        return decimal_text(pick(50000), 3);
    case 1: { // seven-decimal model output: 3 to 6 significant digits
        const int significant = 3 + static_cast<int>(pick(4));
        for (int i = 0; i < significant; ++i)
            power *= 10;
        const int shift = static_cast<int>(pick(5));
        std::string text = decimal_text(pick(power), 7 - shift);
        return text + std::string(static_cast<std::size_t>(shift), '0');
    }
    case 2: // an integer, perhaps signed, perhaps with leading zeros
        return std::string(pick(3) == 0 ? "-" : "") + std::string(pick(4) == 0 ? pick(4) : 0, '0') +
               std::to_string(pick(std::uint64_t{1} << (1 + pick(40))));
    case 3: { // a decimal of 1 to 20 digits: the longest the plain read takes, and beyond
        const int count = 1 + static_cast<int>(pick(20));
        std::uint64_t digits = random();
        for (int cut = 20; cut > count; --cut)
            digits /= 10;
        return decimal_text(digits, static_cast<int>(pick(static_cast<std::uint64_t>(count) + 1)));
    }
    case 4: { // an exponent form, around the edges of 10^22 either way
        std::string text = decimal_text(1 + pick(99999), static_cast<int>(pick(5)));
        text += pick(2) == 0 ? 'e' : 'E';
        const int exponent = static_cast<int>(pick(55)) - 27;
        text += exponent < 0 ? "-" : (pick(2) == 0 ? "+" : "");
        return text + digits_of(static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent), 1 + static_cast<int>(pick(3)));
    }
    case 5: { // a reciprocal near a rounding boundary of the fifth decimal:
              // digits * m close to 2 * 10^(decimals + 5) for an odd m
        int decimals = static_cast<int>(pick(16));
        double target = 2e5;
        for (int i = 0; i < decimals; ++i)
            target *= 10;
        const double m = static_cast<double>(2 * pick(50000) + 1);
        // Up to 18 digits: past the plain read's 17, still an integer here.
        for (; target / m > 1e18; --decimals)
            target /= 10;
        const auto nearest = static_cast<std::int64_t>(target / m + 0.5) + static_cast<std::int64_t>(pick(5)) - 2;
        return decimal_text(static_cast<std::uint64_t>(nearest > 0 ? nearest : 1), decimals);
    }
    case 6: { // a value whose reciprocal lies near a power of ten
        const int exponent = static_cast<int>(pick(11)) - 5;
        const double value = std::pow(10.0, exponent) * (1 + (static_cast<double>(pick(2001)) - 1000) * 1e-12);
        char text[40];
        std::snprintf(text, sizeof text, "%.*g", 1 + static_cast<int>(pick(17)), value);
        return text;
    }
    case 7: { // 17 significant digits, as a double is written in full
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(pick(80))));
        return text;
    }
    case 8: { // the marks and zeros of every table
        static const char* const marks[] = {"-9999", "0", "-0", "0.0", "-0.000", "+0", "00", "-9999.0", "+1", "1."};
        return marks[pick(10)];
    }
    case 9: // a negative decimal
        return std::string("-").append(decimal_text(pick(1000000), static_cast<int>(pick(7))));
    case 10: // a short decimal, which the cache keeps
        return decimal_text(pick(10000), 1 + static_cast<int>(pick(4)));
    case 11: { // a decimal of at most 11 decimals whose reciprocal's fifth decimal
               // is an exact tie, or digits one or two from one: 2^(k + 6) * 5^j
               // divides 2 * 10^(k + 5) but not 10^(k + 5)
        const int decimals = static_cast<int>(pick(12));
        std::uint64_t digits = std::uint64_t{1} << (decimals + 6);
        for (auto fives = pick(static_cast<std::uint64_t>(decimals) + 6); fives > 0 && digits < (std::uint64_t{1} << 50);
             --fives)
            digits *= 5;
        return decimal_text(digits + pick(5) - 2, decimals);
    }
    default: // a value from a small set that repeats, which the cache knows
        return decimal_text(1 + pick(500), static_cast<int>(pick(4)));
    }
}

// What the exact way makes of a field, after its tab.
void append_exact(const std::string& field, std::string& text)
{
    const double value = std::strtod(field.c_str(), nullptr);
    text += '\t';
    if (!(value > 0.0)) {
        text += '0';
        return;
    }
    char reciprocal[fixed_format_size(reciprocal_decimals)];
    text.append(reciprocal, format_fixed_exactly(1.0 / value, reciprocal_decimals, reciprocal, reciprocal + sizeof reciprocal));
}

struct sweep_counts {
    std::uint64_t fields = 0;
    std::uint64_t fast = 0; // by the cache or the plain read
};

// Converts a line the fast way, as a row's values are, and returns what it
// wrote; the fields the fast way leaves are read the general way.
std::string convert_line(const std::string& line, std::size_t count, field_cache& cache, sweep_counts& counts)
{
    feed source;
    source.emplace<memory_feed>(line, 0, false);
    text_input in;
    in.open(source, line.size(), 1);
    in.chars().peek_chars(line.size());
    text_output out;
    out.start_in_memory();
    std::size_t done = 0;
    while (done < count) {
        const auto left = static_cast<std::int32_t>(count - done);
        std::int32_t fast = convert_fast_fields(in, out, cache, left);
        if (fast == 0)
            fast = convert_plain_fields(in, out, cache, left);
        done += static_cast<std::size_t>(fast);
        counts.fast += static_cast<std::uint64_t>(fast);
        if (fast > 0)
            continue;
        double value = 0.0;
        if (!in.read_real(value))
            return "(no number at field " + std::to_string(done) + ")";
        char* const text = out.room(1 + fixed_format_size(reciprocal_decimals));
        text[0] = '\t';
        char* end = text + 2;
        if (value > 0.0)
            end = format_fixed(1.0 / value, reciprocal_decimals, text + 1, text + 1 + fixed_format_size(reciprocal_decimals));
        else
            text[1] = '0';
        out.wrote(end);
        ++done;
    }
    return std::string(out.text());
}

// The texts of a converted line, each after its tab.
std::vector<std::string> texts_of(const std::string& line)
{
    std::vector<std::string> texts;
    for (std::size_t at = line.find('\t'); at != std::string::npos;) {
        const std::size_t next = line.find('\t', at + 1);
        texts.push_back(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    return texts;
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100'000'000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::mt19937_64 random(seed);
    field_cache cache;
    sweep_counts counts;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> fields;
    while (counts.fields < total) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(fields_per_line, total - counts.fields));
        fields.clear();
        std::string line;
        std::string expected;
        for (std::size_t i = 0; i < count; ++i) {
            fields.push_back(random_field(random));
            // Fields apart by a tab or a blank, the line ended as a table's.
            line += random() % 8 == 0 ? ' ' : '\t';
            line += fields.back();
            append_exact(fields.back(), expected);
        }
        line += "\r\n";
        line.append(64, ' ');
        const std::string fast = convert_line(line, count, cache, counts);
        if (fast != expected) {
            const std::vector<std::string> fast_texts = texts_of(fast);
            const std::vector<std::string> exact_texts = texts_of(expected);
            std::size_t at = 0;
            while (at < fast_texts.size() && at < exact_texts.size() && fast_texts[at] == exact_texts[at])
                ++at;
            std::printf("difference at field %llu: \"%s\": fast \"%s\", exact \"%s\"\n",
                        static_cast<unsigned long long>(counts.fields + at), at < count ? fields[at].c_str() : "",
                        at < fast_texts.size() ? fast_texts[at].c_str() : "(none)",
                        at < exact_texts.size() ? exact_texts[at].c_str() : "(none)");
            return 1;
        }
        counts.fields += count;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu fields (seed %llu), %llu of them the fast way: no difference (%.1f s)\n",
                static_cast<unsigned long long>(counts.fields), static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(counts.fast), seconds);
    return 0;
}
