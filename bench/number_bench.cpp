// Micro-benchmarks for printing numbers the table way.
#include "numbers/fixed_format.hpp"
#include "numbers/plain_number.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Reciprocals of table-like values, 0.001 to 50.000.
std::vector<double> reciprocals()
{
    std::mt19937_64 random(1);
    std::vector<double> values(4096);
    for (double& value : values)
        value = 1.0 / (static_cast<double>(random() % 50000 + 1) / 1000.0);
    return values;
}

// Formats a row's worth of reciprocals one after the other, as the data
// rows are written.
void format_reciprocals(benchmark::State& state)
{
    const std::vector<double> values = reciprocals();
    std::vector<char> text(values.size() * qorvalen::fixed_format_size(5));
    char* const last = text.data() + text.size();
    for (auto _ : state) {
        char* out = text.data();
        for (double value : values) {
            *out++ = '\t';
            out = qorvalen::format_fixed(value, 5, out, last);
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(format_reciprocals);

// Table-like value fields separated by tabs: 0.000 to 50.000, zeros, -9999.
std::string value_fields()
{
    std::mt19937_64 random(2);
    std::string text;
    while (text.size() < 64 * 1024) {
        const auto kind = random() % 100;
        if (kind < 3)
            text += "-9999\t";
        else if (kind < 10)
            text += "0.000\t";
        else {
            const auto milli = random() % 50000;
            text += std::to_string(milli / 1000) + "." + std::to_string(1000 + milli % 1000).substr(1) + "\t";
        }
    }
    return text;
}

void parse_values(benchmark::State& state)
{
    // The fast read looks up to plain_decimal_window bytes ahead, so the
    // fields are followed by that much padding, as the input buffer has.
    const std::string fields = value_fields();
    const std::string text = fields + std::string(qorvalen::plain_decimal_window, '\0');
    const char* end = text.data() + fields.size();
    std::int64_t count = 0;
    for (auto _ : state) {
        const char* p = text.data();
        while (p < end - 1) {
            double value = 0;
            p = qorvalen::parse_plain_decimal_padded(p, end, value) + 1;
            benchmark::DoNotOptimize(value);
            ++count;
        }
    }
    state.SetItemsProcessed(count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(parse_values);

} // namespace

BENCHMARK_MAIN();
