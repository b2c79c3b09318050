// Writes a deterministic benchmark runoff table: five header rows, then one
// row per hour with the four date fields and one value per catchment
// (0.000 to 50.000 with three decimals, some zeros, some -9999 marks).
//
//   make_table YEARS COLUMNS OUTPUT [crlf]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// splitmix64: the same table on every machine.
std::uint64_t next_random(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int days_in_month(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_table YEARS COLUMNS OUTPUT [crlf]\n");
        return 1;
    }
    const int years = std::atoi(argv[1]);
    const int columns = std::atoi(argv[2]);
    const char* line_end = argc > 4 && std::string(argv[4]) == "crlf" ? "\r\n" : "\n";
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    std::uint64_t state = 20261220;

    std::fprintf(out, "specific runoff [mm/h], %d catchments, hourly%s", columns, line_end);
    // Header lines stay below the 1,999 characters a line read takes, so
    // a wide table names only its first columns.
    constexpr int max_header_columns = 300;
    std::fprintf(out, "YY\tMM\tDD\tHH");
    for (int c = 1; c <= columns && c <= max_header_columns; ++c)
        std::fprintf(out, "\t%d", 1000 + c);
    std::fprintf(out, "%s", line_end);
    std::fprintf(out, "generated benchmark table%s", line_end);
    std::fprintf(out, "missing values: -9999%s", line_end);
    std::fprintf(out, "YY\tMM\tDD\tHH");
    for (int c = 1; c <= columns && c <= max_header_columns; ++c)
        std::fprintf(out, "\tQ%d", 1000 + c);
    std::fprintf(out, "%s", line_end);

    for (int year = 1981; year < 1981 + years; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= days_in_month(year, month); ++day)
                for (int hour = 1; hour <= 24; ++hour) {
                    std::fprintf(out, "%d\t%02d\t%02d\t%02d", year, month, day, hour);
                    for (int c = 0; c < columns; ++c) {
                        const std::uint64_t r = next_random(state);
                        const int kind = static_cast<int>(r % 100);
                        if (kind < 3)
                            std::fprintf(out, "\t-9999");
                        else if (kind < 10)
                            std::fprintf(out, "\t0.000");
                        else {
                            // mostly small runoffs, a few large ones
                            const std::uint64_t milli = (r >> 8) % (kind < 95 ? 5000 : 50001);
                            std::fprintf(out, "\t%d.%03d", static_cast<int>(milli / 1000), static_cast<int>(milli % 1000));
                        }
                    }
                    std::fprintf(out, "%s", line_end);
                }
    return std::fclose(out) == 0 ? 0 : 1;
}
