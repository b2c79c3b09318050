// Writes a deterministic benchmark runoff table: five header rows, then one
// row per hour with the four date fields and one value per catchment.
//
//   make_table YEARS COLUMNS OUTPUT [FORM] [crlf] [wrapped]
//
// With wrapped, each row's last value stands on a line of its own, as some
// writers wrap long records: every row runs onto the next line.
//
// FORM is how the values are written:
//   three  0.000 to 50.000 with three decimals, most below 5, 7% zeros and
//          3% -9999 marks: few distinct fields, which repeat (the default)
//   seven  as model output writes them: 3 to 6 significant digits padded
//          with zeros to seven decimals (0.3224000, 12.8384000), spread over
//          five orders of magnitude so that few repeat
//   mixed  integers, one to four decimals, exponents in both letter cases
//          (2.5e-3, 9.218E+02), -9999, zeros and negative values, some
//          drawn from a small set that repeats and some not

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

std::uint64_t power_of_ten(int exponent)
{
    std::uint64_t power = 1;
    while (exponent-- > 0)
        power *= 10;
    return power;
}

// Writes digits / 10^decimals with exactly that many decimals.
void write_decimal(std::FILE* out, std::uint64_t digits, int decimals)
{
    const std::uint64_t scale = power_of_ten(decimals);
    std::fprintf(out, "%llu", static_cast<unsigned long long>(digits / scale));
    if (decimals > 0)
        std::fprintf(out, ".%0*llu", decimals, static_cast<unsigned long long>(digits % scale));
}

void write_three_decimals(std::FILE* out, std::uint64_t r)
{
    const int kind = static_cast<int>(r % 100);
    if (kind < 3)
        std::fputs("-9999", out);
    else if (kind < 10)
        std::fputs("0.000", out);
    else // mostly small runoffs, a few large ones
        write_decimal(out, (r >> 8) % (kind < 95 ? 5000 : 50001), 3);
}

void write_seven_decimals(std::FILE* out, std::uint64_t r)
{
    if (r % 100 < 3) {
        std::fputs("0.0000000", out);
        return;
    }
    r /= 100;
    const int significant = 3 + static_cast<int>(r % 4); // 3 to 6
    r /= 4;
    // Where the point stands: 0.000ddd to dd.dddd, so 0.0001 to 99.
    const int integer_digits = static_cast<int>(r % 5) - 2; // -2 to 2: leading zeros when below 1
    r /= 5;
    const std::uint64_t low = power_of_ten(significant - 1);
    const std::uint64_t digits = low + r % (9 * low);
    const int decimals = significant - integer_digits;
    write_decimal(out, digits * power_of_ten(7 - decimals), 7);
}

void write_mixed(std::FILE* out, std::uint64_t r)
{
    static const char* const common[] = {"0", "0.0", "-9999", "1", "0.5", "0.25", "2", "0.125", "1.5", "3"};
    const int kind = static_cast<int>(r % 100);
    r /= 100;
    if (kind < 20) { // a common value, repeating
        std::fputs(common[r % 10], out);
    } else if (kind < 35) { // an integer
        std::fprintf(out, "%llu", static_cast<unsigned long long>(r % 1000));
    } else if (kind < 75) { // one to four decimals
        const int decimals = 1 + static_cast<int>(r % 4);
        write_decimal(out, (r / 4) % (50 * power_of_ten(decimals)), decimals);
    } else if (kind < 90) { // an exponent form
        const int decimals = 1 + static_cast<int>(r % 3);
        r /= 3;
        write_decimal(out, power_of_ten(decimals) + r % (9 * power_of_ten(decimals)), decimals);
        r /= 9 * power_of_ten(decimals);
        const int exponent = static_cast<int>(r % 7) - 4; // e-4 to e+02
        std::fprintf(out, "%c%c%02d", (r / 7) % 2 ? 'E' : 'e', exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    } else if (kind < 95) { // a negative value
        std::fputc('-', out);
        write_decimal(out, r % 10000, 2);
    } else {
        std::fputs("-9999", out);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_table YEARS COLUMNS OUTPUT [three|seven|mixed] [crlf] [wrapped]\n");
        return 1;
    }
    const int years = std::atoi(argv[1]);
    const int columns = std::atoi(argv[2]);
    std::string form = "three";
    const char* line_end = "\n";
    bool wrapped = false;
    for (int argument = 4; argument < argc; ++argument) {
        if (std::string(argv[argument]) == "crlf")
            line_end = "\r\n";
        else if (std::string(argv[argument]) == "wrapped")
            wrapped = true;
        else
            form = argv[argument];
    }
    void (*const write_value)(std::FILE*, std::uint64_t) = form == "seven" ? write_seven_decimals
                                                         : form == "mixed" ? write_mixed
                                                                           : write_three_decimals;
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    std::uint64_t state = 20261220;

    std::fprintf(out, "specific runoff [mm/h], %d catchments, hourly, %s values%s", columns, form.c_str(), line_end);
    // The catchment numbers after the 12 characters of "00\t00\t00\t00\t",
    // one field for each column, however wide the table.
    std::fprintf(out, "00\t00\t00\t00");
    for (int c = 1; c <= columns; ++c)
        std::fprintf(out, "\t%d", 1000 + c);
    std::fprintf(out, "%s", line_end);
    std::fprintf(out, "generated benchmark table%s", line_end);
    std::fprintf(out, "missing values: -9999%s", line_end);
    std::fprintf(out, "YY\tMM\tDD\tHH");
    for (int c = 1; c <= columns; ++c)
        std::fprintf(out, "\tQ%d", 1000 + c);
    std::fprintf(out, "%s", line_end);

    for (int year = 1981; year < 1981 + years; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= days_in_month(year, month); ++day)
                for (int hour = 1; hour <= 24; ++hour) {
                    std::fprintf(out, "%d\t%02d\t%02d\t%02d", year, month, day, hour);
                    for (int c = 0; c < columns; ++c) {
                        if (wrapped && c == columns - 1)
                            std::fputs(line_end, out);
                        else
                            std::fputc('\t', out);
                        write_value(out, next_random(state));
                    }
                    std::fprintf(out, "%s", line_end);
                }
    return std::fclose(out) == 0 ? 0 : 1;
}
