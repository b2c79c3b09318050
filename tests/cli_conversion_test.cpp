// Runs the built tool on small tables and checks every byte it writes and
// prints, and its exit status.

#include "support.hpp"

#include "numbers/fixed_format.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

using test_support::banner;

// Five header rows whose second row names two columns, and what the tool
// writes for them: the heading, then the catchment numbers.
const std::string header_in = "title\n00\t00\t00\t00\t101\t102\nthird\nfourth\nfifth\n";
const std::string header_out = "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\r\nthird\r\nfourth\r\nfifth\r\n";

struct conversion_case {
    const char* name;
    std::string data_in;       // the input after header_in
    std::string data_out;      // the output expected after header_out
    std::string progress;      // what is printed between the column report and "ready..\n"
    int status;
    std::string warning;       // what standard error must contain; empty: nothing at all
};

// Shows a case by its name in test names and failures.
void PrintTo(const conversion_case& c, std::ostream* os)
{
    *os << c.name;
}

class DataRows : public testing::TestWithParam<conversion_case> {};

TEST_P(DataRows, ConvertsAsTheTableFormatSays)
{
    const conversion_case& c = GetParam();
    temp_folder folder;
    write_file(folder / "in.txt", header_in + c.data_in);
    const auto run = run_tool({"in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(read_file(folder / "out.txt"), header_out + c.data_out);
    EXPECT_EQ(run.out, banner + "2 columns \n" + c.progress + "ready..\n");
    EXPECT_EQ(run.status, c.status);
    if (c.warning.empty())
        EXPECT_EQ(run.err, "");
    else
        EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
}

// Data rows are read after five header rows, so the first data row is line 6.
INSTANTIATE_TEST_SUITE_P(Cases, DataRows, testing::Values(
    conversion_case{"ReciprocalAndZero", "99 1 1 1 0.5 -9\n",
                    "99\t1\t1\t1\t2.00000\t0\r\n", "\nmonth 1/99 .", 0, ""},
    conversion_case{"ZeroNegativeThirdQuarter", "2000 1 2 3 0 -0.5\n2000 1 2 4 3 0.25\n",
                    "2000\t1\t2\t3\t0\t0\r\n2000\t1\t2\t4\t0.33333\t4.00000\r\n", "", 0, ""},
    // Halfway cases that the exact binary value would round down.
    conversion_case{"HalvesRoundAwayFromZero", "2000 1 2 3 64 2.56\n",
                    "2000\t1\t2\t3\t0.01563\t0.39063\r\n", "", 0, ""},
    conversion_case{"DateFieldsLoseLeadingZeros", "00 02 29 24 1 1\n",
                    "0\t2\t29\t24\t1.00000\t1.00000\r\n", "", 0, ""},
    conversion_case{"SurplusValuesDropped", "1 1 2 2 1 2 3 4\n1 1 2 3 4 5\n",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n1\t1\t2\t3\t0.25000\t0.20000\r\n", "", 0,
                    "in.txt:6: the row holds 4 values, of which only the first 2 were converted"},
    conversion_case{"MissingValueTakenFromNextLine", "1 1 2 2 1\n2 9 9\n1 1 2 3 4 5\n",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n1\t1\t2\t3\t0.25000\t0.20000\r\n", "", 4,
                    "in.txt:6: the row holds only 1 of its 2 values on its line"},
    conversion_case{"CrLfIsOneLineEnd", "1 1 2 2 1 2\r\n1 1 2 3 4 5\r\n",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n1\t1\t2\t3\t0.25000\t0.20000\r\n", "", 0, ""},
    // A lone carriage return is no line end: the rest of the line, second
    // row included, is dropped after the first row.
    conversion_case{"LoneCarriageReturnIsNoLineEnd", "1 1 2 2 1 2\r1 1 2 3 4 5\n",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n", "", 0, "in.txt:6: the row holds 8 values, of which only the first 2 were converted"},
    // A byte 26 ends the input where it stands: before more of the table
    // that is said and the status is 4; before white space and more bytes 26
    // alone, as editors of old end and pad a text, nothing is said. The
    // bytes after it are counted from the file's size.
    conversion_case{"Byte26EndsTheInput", "1 1 2 2 1 2\n\x1a" "1 1 2 3 4 5\n",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n", "", 4,
                    "qorvalen: warning: in.txt:7: a byte 26 (Ctrl-Z) ends the table here, as it ends a text file of "
                    "old, and the 12 bytes after it were not read; to read the rest as well, take the byte out: "},
    conversion_case{"Byte26InsideALine", "1 1 2 2 1 2\x1a" "1 1 2 3 4 5\n",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n", "", 4, "in.txt:6: a byte 26 (Ctrl-Z) ends the table here"},
    // Text far past it, after more white space than a block holds in the
    // threads.* runs.
    conversion_case{"Byte26BeforeWhiteSpaceAndText", "1 1 2 2 1 2\n\x1a" + std::string(40, '\n') + "\x1a \tend\n",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n", "", 4, "in.txt:7: a byte 26 (Ctrl-Z) ends the table here, "
                    "as it ends a text file of old, and the 47 bytes after it were not read"},
    conversion_case{"Byte26BeforeOneByte", "1 1 2 2 1 2\r\n\x1ax", "1\t1\t2\t2\t1.00000\t0.50000\r\n", "", 4,
                    "in.txt:7: a byte 26 (Ctrl-Z) ends the table here, as it ends a text file of old, and the 1 byte "
                    "after it was not read"},
    conversion_case{"Byte26AtTheEnd", "1 1 2 2 1 2\r\n\x1a", "1\t1\t2\t2\t1.00000\t0.50000\r\n", "", 0, ""},
    conversion_case{"Byte26Padding", "1 1 2 2 1 2\r\n\x1a" + std::string(100, '\x1a') + "\r\n \t\v\f\x1a",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n", "", 0, ""},
    conversion_case{"EmptyLinesPassedOver", "\n1 1 2 2 1 2\n\n\n1 1 2 3 4 5\n\n",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n1\t1\t2\t3\t0.25000\t0.20000\r\n", "", 0, ""},
    conversion_case{"NoLineEndAtTheEnd", "1 1 2 2 1 2",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n", "", 0, ""},
    conversion_case{"ExponentsAndSigns", "1 1 2 2 1e1 2.5E-1\n1 1 2 3 +.5 -0\n1 1 2 4 5.e-1 1E+0\n",
                    "1\t1\t2\t2\t0.10000\t4.00000\r\n1\t1\t2\t3\t2.00000\t0\r\n"
                    "1\t1\t2\t4\t2.00000\t1.00000\r\n", "", 0, ""},
    // A real beyond the double range reads as infinity, whose reciprocal is 0.
    conversion_case{"HugeValue", "1 1 2 2 1e999 1e-999\n",
                    "1\t1\t2\t2\t0.00000\t0\r\n", "", 0, ""},
    // The reciprocal of a tiny positive value overflows to infinity.
    conversion_case{"ReciprocalOverflow", "1 1 2 2 1e-310 1\n",
                    "1\t1\t2\t2\tinf\t1.00000\r\n", "", 0, ""},
    conversion_case{"DateBeyond32BitsSaturates", "99999999999 -99999999999 1 2 1 1\n",
                    "2147483647\t-2147483648\t1\t2\t1.00000\t1.00000\r\n", "", 0, ""},
    // Nine digits are read the fast way, more the general way, which a sign
    // and leading zeros do not change; the threads.* runs read them across
    // block ends too.
    conversion_case{"DateFieldsOfTenDigits",
                    "1234567890 123456789 0000000012 -999999999 1 1\n"
                    "2147483647 2147483648 -2147483648 -2147483649 1 1\n"
                    "+1234567890 -0000000001 9999999999 12345678901234567890 1 1\n",
                    "1234567890\t123456789\t12\t-999999999\t1.00000\t1.00000\r\n"
                    "2147483647\t2147483647\t-2147483648\t-2147483648\t1.00000\t1.00000\r\n"
                    "1234567890\t-1\t2147483647\t2147483647\t1.00000\t1.00000\r\n", "", 0, ""},
    // The marks come at hour 1 alone: a dot, after the month's line on day 1.
    conversion_case{"MarksAtHourOneAlone",
                    "2000 1 1 0 1 1\n2000 1 1 24 1 1\n2000 1 1 -1 1 1\n2000 1 1 25 1 1\n2000 1 1 -23 1 1\n"
                    "2000 1 2 1 1 1\n2000 1 3 0 1 1\n2000 1 -1 1 1 1\n2000 2 1 1 1 1\n",
                    "2000\t1\t1\t0\t1.00000\t1.00000\r\n2000\t1\t1\t24\t1.00000\t1.00000\r\n"
                    "2000\t1\t1\t-1\t1.00000\t1.00000\r\n2000\t1\t1\t25\t1.00000\t1.00000\r\n"
                    "2000\t1\t1\t-23\t1.00000\t1.00000\r\n2000\t1\t2\t1\t1.00000\t1.00000\r\n"
                    "2000\t1\t3\t0\t1.00000\t1.00000\r\n2000\t1\t-1\t1\t1.00000\t1.00000\r\n"
                    "2000\t2\t1\t1\t1.00000\t1.00000\r\n", "..\nmonth 2/2000 .", 0, ""},
    // A field seen before is written as before, but only a field read whole:
    // "1.5.3" is two numbers each time it appears, and a field read in parts.
    conversion_case{"RepeatedFieldsConvertAlike", "1 1 2 2 1.5.3\n1 1 2 3 1.5.3\n1 1 2 4 +4 4\n1 1 2 5 4\t+4\n",
                    "1\t1\t2\t2\t0.66667\t3.33333\r\n1\t1\t2\t3\t0.66667\t3.33333\r\n"
                    "1\t1\t2\t4\t0.25000\t0.25000\r\n1\t1\t2\t5\t0.25000\t0.25000\r\n", "", 4,
                    "in.txt:6: \"1.5.3\" was read in parts, as 1.5 and .3"},
    // Control bytes in the warning are shown escaped, a zero byte too.
    conversion_case{"ControlByteAfterAField", std::string("1 1 2 2 4\x01\0z 4\n", 15),
                    "1\t1\t2\t2\t0.25000\r\n", "", 4,
                    "cannot read \"\\x01\\x00z\", the rest of the field \"4\\x01\\x00z\", as a number"},
    conversion_case{"NoDataRows", "", "", "", 0, "in.txt: there are no data rows after the 5 header rows"},
    conversion_case{"OnlyWhiteSpaceAfterTheLastRow", "1 1 2 2 1 2\n \t\n\n",
                    "1\t1\t2\t2\t1.00000\t0.50000\r\n", "", 0, ""},

    // The data ends early; the output keeps what was converted.
    conversion_case{"TextValueEndsTheData", "1 1 2 2 abc 5\n1 1 2 3 1 1\n",
                    "1\t1\t2\t2\r\n", "", 4, "in.txt:6: cannot read \"abc\" as a number"},
    conversion_case{"NanIsNoNumber", "1 1 2 2 1 nan\n1 1 2 3 1 1\n",
                    "1\t1\t2\t2\t1.00000\r\n", "", 4, "in.txt:6: cannot read \"nan\" as a number"},
    conversion_case{"HexadecimalReadsAsZero", "1 1 2 2 0x10 1\n",
                    "1\t1\t2\t2\t0\r\n", "", 4,
                    "cannot read \"x10\", the rest of the field \"0x10\", as a number"},
    conversion_case{"CommaIsNoDecimalPoint", "1 1 2 2 0,5 1\n",
                    "1\t1\t2\t2\t0\r\n", "", 4, "cannot read \",5\" as a number"},
    conversion_case{"ExponentWithoutDigits", "1 1 2 2 1ex 1\n",
                    "1\t1\t2\t2\t1.00000\r\n", "", 4,
                    "cannot read \"x\", the rest of the field \"1ex\", as a number"},
    conversion_case{"ValueOnALaterLine", "1 1 2 2 1\n\nabc\n",
                    "1\t1\t2\t2\t1.00000\r\n", "", 4, "in.txt:8: cannot read \"abc\" as a number"},
    conversion_case{"RowCutShortByTheEnd", "1 1 2 2 1 1\n1 1 2",
                    "1\t1\t2\t2\t1.00000\t1.00000\r\n", "", 4, "in.txt:7: the input ends inside this row"},
    conversion_case{"ValuesCutShortByTheEnd", "1 1 2 2 1\n",
                    "1\t1\t2\t2\t1.00000\r\n", "", 4, "in.txt:6: the input ends inside this row"},
    conversion_case{"TextDateEndsTheData", "1 1 2 2 1 1\ntotal 5 5 5\n",
                    "1\t1\t2\t2\t1.00000\t1.00000\r\n", "", 4, "in.txt:7: cannot read \"total\" as a number"},
    // Of the values a row cannot read, the first is named.
    conversion_case{"FirstUnreadableValueIsNamed", "1 1 2 2 - abc\n1 1 2 3 1 1\n",
                    "1\t1\t2\t2\r\n", "", 4, "in.txt:6: cannot read \"-\" as a number; the conversion stopped there"},
    conversion_case{"LoneSignAtTheEnd", "1 1 2 2 1 1\n-",
                    "1\t1\t2\t2\t1.00000\t1.00000\r\n", "", 4, "in.txt:7: cannot read \"-\" as a number"}),
    [](const testing::TestParamInfo<conversion_case>& param_info) { return std::string(param_info.param.name); });

class Conversion : public testing::Test {
protected:
    temp_folder folder;

    // Writes the input, runs the tool on it with the arguments after the two
    // paths, and returns what it showed.
    test_support::tool_run convert(const std::string& input, const std::vector<std::string>& more = {})
    {
        write_file(folder / "in.txt", input);
        std::vector<std::string> arguments = {"in.txt", "out.txt"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run_tool(arguments, folder.path());
    }
    std::string output() const { return read_file(folder / "out.txt"); }
};

TEST_F(Conversion, ValuesAfterAnUnreadableOneAreStillWritten)
{
    // "abc" stops every later read at the same place; a lone sign is used up
    // by its failing read, so the value after it is still read.
    const std::string three_columns = "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\nfifth\n";
    auto run = convert(three_columns + "1 1 2 2 2 abc 4\n");
    EXPECT_EQ(output(), "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\t103.000\r\nthird\r\nfourth\r\nfifth\r\n"
                        "1\t1\t2\t2\t0.50000\r\n");
    EXPECT_EQ(run.status, 4);

    run = convert(three_columns + "1 1 2 2 2 - 4\n1 1 2 3 1 1 1\n");
    EXPECT_EQ(output().substr(output().find("1\t1\t2\t2")), "1\t1\t2\t2\t0.50000\t0.25000\r\n");
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("in.txt:6: cannot read \"-\" as a number"), std::string::npos) << run.err;
}

TEST_F(Conversion, LinesOfAnyLengthAreReadWhole)
{
    const std::string long_header(100'000, 'h');
    const std::string blanks(300'000, ' ');
    // The second row of 400 catchments: 2,413 characters.
    std::string wide_second = "YY\tMM\tDD\tHH";
    std::string wide_heading = "YY\tMM\tDD\tHH";
    std::string wide_row = "2000 1 1 2";
    for (int catchment = 1001; catchment <= 1400; ++catchment) {
        wide_second += '\t';
        wide_second += std::to_string(catchment);
        wide_heading += "\t0.000";
        wide_row += " 4";
    }
    std::string wide_out = "2000\t1\t1\t2";
    for (int catchment = 0; catchment < 400; ++catchment)
        wide_out += "\t0.25000";
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> arguments; // after the two paths
        std::string output;
        std::string columns; // the column report
        int status;
    } cases[] = {
        // Header rows of any length are copied as they are.
        {"LongHeaderRows", "t\nYY\tMM\tDD\tHH\t1\n" + long_header + "\n" + long_header + "\nfifth\n1 1 1 2 4\n", {},
         "t\r\nYY\tMM\tDD\tHH\t0.000\r\n" + long_header + "\r\n" + long_header + "\r\nfifth\r\n1\t1\t1\t2\t0.25000\r\n",
         "1 columns \n", 0},
        // The rest of a row after its last value is dropped, however long.
        {"LongRestOfARow", header_in + "1 1 2 2 1 2" + blanks + "1 1 2 3 4 5\n1 1 2 3 4 5\n", {},
         header_out + "1\t1\t2\t2\t1.00000\t0.50000\r\n1\t1\t2\t3\t0.25000\t0.20000\r\n", "2 columns \n", 0},
        // A long first line is copied whole; the columns are counted in the
        // second line.
        {"LongFirstLine", std::string(3000, 'a') + "\nYY\tMM\tDD\tHH\t101\n", {"2"},
         std::string(3000, 'a') + "\r\nYY\tMM\tDD\tHH\t0.000\r\n", "1 columns \n", 0},
        // A table of 400 catchments is counted over its whole second row.
        {"WideTable", "title\n" + wide_second + "\n" + wide_row + "\n", {"2"},
         "title\r\n" + wide_heading + "\r\n" + wide_out + "\r\n", "400 columns \n", 0},
    };
    for (const auto& c : cases) {
        const auto run = convert(c.input, c.arguments);
        EXPECT_TRUE(output() == c.output) << c.name;
        EXPECT_EQ(run.out, banner + c.columns + "ready..\n") << c.name;
        EXPECT_EQ(run.status, c.status) << c.name;
    }
}

// Five header rows whose second numbers the columns from 1.
std::string numbered_header_rows(int columns)
{
    std::string rows = "t\n00\t00\t00\t00";
    for (int column = 1; column <= columns; ++column)
        rows.append("\t").append(std::to_string(column));
    return rows + "\n3\n4\n5\n";
}

// Expects each data row of a converted table, after its four date fields, to
// hold the reciprocals of the fields given, in order, printed the long way.
void expect_reciprocals(const std::string& converted, const std::vector<std::string>& fields)
{
    std::istringstream lines(converted);
    std::string line;
    for (int skip = 0; skip < 5; ++skip)
        std::getline(lines, line);
    std::size_t next = 0;
    while (std::getline(lines, line)) {
        std::istringstream row(line);
        std::string text;
        for (int date = 0; date < 4; ++date)
            row >> text;
        while (row >> text) {
            ASSERT_LT(next, fields.size());
            const double value = std::strtod(fields[next].c_str(), nullptr);
            char expected[qorvalen::fixed_format_size(5)];
            const std::string want = value > 0
                ? std::string(expected, qorvalen::format_fixed_exactly(1.0 / value, 5, expected, expected + sizeof expected)) : "0";
            ASSERT_EQ(text, want) << fields[next];
            ++next;
        }
    }
    EXPECT_EQ(next, fields.size());
}

TEST_F(Conversion, EveryFieldOfALargeTableIsItsReciprocal)
{
    // Many rows of repeating and rare fields in several forms, so that
    // fields are written both from what was remembered and afresh: each
    // must be the reciprocal printed the long way. The build of the tool
    // with a cache of 16 entries, where the fields of a row replace each
    // other's entries, must write the same.
    std::mt19937_64 random(3);
    std::vector<std::string> fields;
    constexpr int columns = 24;
    std::string input = numbered_header_rows(columns);
    for (int row = 0; row < 8000; ++row) {
        input += "2000 1 1 " + std::to_string(row % 24 + 2);
        for (int column = 0; column < columns; ++column) {
            const auto kind = random() % 10;
            std::string field = kind == 0   ? "-9999"
                                : kind == 1 ? std::to_string(random() % 100000) + "." + std::to_string(random() % 1000)
                                : kind == 2 ? "0.000" + std::to_string(random() % 100)
                                            : std::to_string(random() % 5) + "." + std::to_string(100 + random() % 900);
            fields.push_back(field);
            input += (column % 2 ? " " : "\t") + field;
        }
        input += "\n";
    }
    convert(input);
    const std::string converted = output();
    const auto tiny_cache = test_support::run_binary({QORVALEN_TINY_CACHE_BINARY}, {"in.txt", "tiny.txt"}, folder.path());
    EXPECT_EQ(tiny_cache.status, 0);
    EXPECT_TRUE(read_file(folder / "tiny.txt") == converted);
    expect_reciprocals(converted, fields);
}

TEST_F(Conversion, FieldsAcrossTheBlocksOfTheRowMasksAreReadAsAlone)
{
    // The fields of a row are found by masks over blocks of 64 bytes: rows
    // of fields from 1 to 23 bytes, apart by a blank, a tab or two of them,
    // with LF or CR LF line ends, put block ends at every place of a field
    // and of the bytes between fields; a field too long for the masks' last
    // block, and the fields near the end of a read block, are found the
    // scalar way. Each must be the reciprocal printed the long way.
    std::mt19937_64 random(29);
    std::vector<std::string> fields;
    constexpr int columns = 37;
    std::string input = numbered_header_rows(columns);
    const char* const apart[] = {" ", "\t", "  ", "\t ", " \t"};
    for (int row = 0; row < 3000; ++row) {
        input += "2000 1 1 " + std::to_string(row % 24 + 2);
        for (int column = 0; column < columns; ++column) {
            const auto kind = random() % 8;
            std::string field = kind == 0   ? "0"
                                : kind == 1 ? std::to_string(random() % 7) + "." + std::to_string(random() % 100000) + "00"
                                : kind == 2 ? "1." + std::string(random() % 20, '0') + "1"
                                : kind == 3 ? std::to_string(1 + random() % 99) + "e-" + std::to_string(random() % 3)
                                : kind == 4 ? "-9999"
                                            : std::to_string(random() % 50) + "." + std::to_string(random() % 1000);
            fields.push_back(field);
            input += apart[random() % (row % 3 == 0 ? 1 : 5)] + field;
        }
        input += row % 4 == 0 ? "\r\n" : "\n";
    }
    convert(input);
    expect_reciprocals(output(), fields);
}

TEST_F(Conversion, ProgressMarksFollowTheDateFields)
{
    std::string data;
    std::string expected_marks = "\nmonth 2/2001 ";
    for (int day = 1; day <= 28; ++day) {
        for (int hour = 1; hour <= 24; ++hour)
            data += "2001 2 " + std::to_string(day) + " " + std::to_string(hour) + " 1 1\n";
        expected_marks += ".";
    }
    data += "2001 3 1 1 1 1\n2001 3 2 5 1 1\n";
    expected_marks += "\nmonth 3/2001 .";
    const auto run = convert(header_in + data);
    EXPECT_EQ(run.out, banner + "2 columns \n" + expected_marks + "ready..\n");
    EXPECT_EQ(run.status, 0);
}

TEST_F(Conversion, SecondRowNumbersAreRewrittenWithThreeDecimals)
{
    // 00 00 00 00 and tabs fill the 12 characters the count passes over.
    auto run = convert("t\n00\t00\t00\t00\t12.5\t7\n3\n4\n5\n");
    EXPECT_EQ(run.out, banner + "2 columns \nready..\n");
    EXPECT_EQ(output(), "t\r\nYY\tMM\tDD\tHH\t12.500\t7.000\r\n3\r\n4\r\n5\r\n");

    // Halves round away from zero; the sign of -0 and of what rounds to 0 stays.
    convert("t\n1 1 1 1 0.0625 -0 -0.0004 1e999\n3\n4\n5\n", {"5", "4"});
    EXPECT_EQ(output(), "t\r\nYY\tMM\tDD\tHH\t0.063\t-0.000\t-0.000\tinf\r\n3\r\n4\r\n5\r\n");
}

TEST_F(Conversion, SecondRowDateFieldsAreOneRead)
{
    // The date fields stop at the first that fails: the second "-" is left
    // for the first value, whose read uses it up, so the second value is 7.
    // Four separate reads would have taken 7 as the hour instead.
    convert("t\n10\t-\t-\t7\t5\t6\n3\n4\n5\n", {"5", "2"});
    EXPECT_EQ(output(), "t\r\nYY\tMM\tDD\tHH\t0.000\t7.000\r\n3\r\n4\r\n5\r\n");
}

TEST_F(Conversion, ShortSecondRowTakesNumbersFromTheNextLine)
{
    // Three columns but two numbers: the third comes from the next line, the
    // rest of which is dropped, so the header rows move down a line.
    convert("t\n00\t00\t00\t00\t1\t2\n9 x\nthird\nfourth\nfifth\n1 1 2 3 4 5 6\n", {"5", "3"});
    EXPECT_EQ(output(), "t\r\nYY\tMM\tDD\tHH\t1.000\t2.000\t9.000\r\nthird\r\nfourth\r\nfifth\r\n"
                        "1\t1\t2\t3\t0.25000\t0.20000\t0.16667\r\n");
    convert("t\n00\t00\t00\t00\t1\t2\nline\nthird\nfourth\nfifth\n", {"5", "3"});
    EXPECT_EQ(output(), "t\r\nYY\tMM\tDD\tHH\t1.000\t2.000\t0.000\r\nthird\r\nfourth\r\nfifth\r\n");
}

TEST_F(Conversion, HeaderRowCount)
{
    // One header row: the data begins at the second line, here with text.
    auto run = convert("title\nYY\tMM\tDD\tHH\t101\t102\n1 1 2 2 1 1\n", {"1"});
    EXPECT_EQ(output(), "title\r\n");
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("in.txt:2: cannot read \"YY\" as a number"), std::string::npos) << run.err;

    // Zero header rows, also from a text that is no number: the data begins
    // at the first line and the second row is not rewritten.
    // The second line still gives the column count past its 12th character.
    const std::string rows = "1 1 2 2 1 1\n2000\t01\t2\t3\t4\t5\n";
    const std::string rows_out = "1\t1\t2\t2\t1.00000\t1.00000\r\n2000\t1\t2\t3\t0.25000\t0.20000\r\n";
    for (const char* zero : {"0", "none"}) {
        run = convert(rows, {zero});
        EXPECT_EQ(run.out, banner + "0 header rows..\n\n2 columns \nready..\n") << zero;
        EXPECT_EQ(output(), rows_out) << zero;
        EXPECT_EQ(run.status, 0) << zero;
    }

    // A negative count means no header rows too, without the message.
    run = convert(rows, {"-99999999999"});
    EXPECT_EQ(run.out, banner + "2 columns \nready..\n");
    EXPECT_EQ(output(), rows_out);

    // More header rows than lines: what there is is copied, and the largest
    // count ends at the end of the input.
    run = convert("a\n00\t00\t00\t00\t1\nc\n", {"2147483647"});
    EXPECT_EQ(output(), "a\r\nYY\tMM\tDD\tHH\t1.000\r\nc\r\n");
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, "qorvalen: warning: in.txt: the input ends after 3 of the 2147483647 header rows; "
                       "no data row was converted\n");
}

TEST_F(Conversion, HeaderRowsAreCopiedAsRead)
{
    // CR LF and LF both become CR LF; a lone CR and other bytes stay, a
    // zero byte too.
    convert(std::string("t\xe9t\xe9\r\nYY\tMM\tDD\tHH\t1\r\na\rb\n\x01\xff\0z\r\n5\n", 33), {"5"});
    EXPECT_EQ(output(), std::string("t\xe9t\xe9\r\nYY\tMM\tDD\tHH\t0.000\r\na\rb\r\n\x01\xff\0z\r\n5\r\n", 39));
}

TEST_F(Conversion, InputEndingInsideTheHeaderRows)
{
    // The last line is copied as read, without the line end it lacks.
    const auto run = convert("a\n00\t00\t00\t00\t1\nc");
    EXPECT_EQ(output(), "a\r\nYY\tMM\tDD\tHH\t1.000\r\nc");
    EXPECT_EQ(run.status, 4);
}

TEST_F(Conversion, NonPositiveColumnCountWritesDateFieldsAlone)
{
    for (const char* count : {"0", "-3"}) {
        const auto run = convert(header_in + "1 1 2 2 1 1\n1 1 2 3\n", {"5", count});
        EXPECT_EQ(output(), "title\r\nYY\tMM\tDD\tHH\r\nthird\r\nfourth\r\nfifth\r\n1\t1\t2\t2\r\n1\t1\t2\t3\r\n")
            << count;
        EXPECT_EQ(run.status, 0) << count;
    }
}

} // namespace
