// Runs the built tool to check its command line, its file handling and its
// failures: messages, exit statuses and what is left on disk.

#include "support.hpp"
#include "vector/vector_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

using test_support::banner;
using test_support::usage;
const std::string table = "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\nfifth\n2000 1 1 2 4 2 1\n";

class FrontEnd : public testing::Test {
protected:
    temp_folder folder;

    void SetUp() override { write_file(folder / "in.txt", table); }
    test_support::tool_run run(const std::vector<std::string>& arguments)
    {
        return run_tool(arguments, folder.path());
    }
};

TEST_F(FrontEnd, CompleteRunSucceedsQuietly)
{
    const auto result = run({"in.txt", "out.txt"});
    EXPECT_EQ(result.out, banner + "3 columns \nready..\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(folder / "out.txt"),
              "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\t103.000\r\nthird\r\nfourth\r\nfifth\r\n"
              "2000\t1\t1\t2\t0.25000\t0.50000\t1.00000\r\n");
}

TEST_F(FrontEnd, ColumnCountFromTheFourthArgumentOnly)
{
    // Exactly four arguments: the count is given, and the report shows the
    // second line past its 12th character, line end and all.
    auto result = run({"in.txt", "out.txt", "5", "2"});
    EXPECT_EQ(result.out, banner + "2 columns 101\t102\t103\n\nready..\n");
    EXPECT_NE(read_file(folder / "out.txt").find("2000\t1\t1\t2\t0.25000\t0.50000\r\n"), std::string::npos);

    result = run({"in.txt", "out.txt", "5", "2x"});
    EXPECT_EQ(result.out, banner + "2 columns 101\t102\t103\n\nready..\n");

    // Five or more: the fourth is ignored and the columns are counted.
    result = run({"in.txt", "out.txt", "5", "2", "extra"});
    EXPECT_EQ(result.out, banner + "3 columns \nready..\n");

    // Three: the header row count is given, the columns are counted.
    result = run({"in.txt", "out.txt", "5"});
    EXPECT_EQ(result.out, banner + "3 columns \nready..\n");
}

TEST_F(FrontEnd, ColumnCountLimitItselfIsTaken)
{
    const auto result = run({"in.txt", "out.txt", "5", "1000000"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.out, banner + "1000000 columns 101\t102\t103\n\nready..\n");
}

TEST_F(FrontEnd, SecondLineOf13CharactersWillDo)
{
    write_file(folder / "in.txt", "title\nYY\tMM\tDD\tHH\t\n");
    const auto result = run({"in.txt", "out.txt"});
    EXPECT_EQ(result.out, banner + "0 columns \nready..\n");
    EXPECT_EQ(result.status, 4); // two of the five header rows
}

TEST_F(FrontEnd, LongPathsAreUsedWhole)
{
    const std::string name(150, 'n');
    fs::create_directory(folder / name);
    const std::string input = name + "/" + name + ".in";
    const std::string output = name + "/" + name + ".out";
    write_file(folder / input, table);
    const auto result = run({input, output});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(folder / output).substr(0, 7), "title\r\n");
    EXPECT_EQ(run({name + "/missing", output}).out, banner + "error opening file" + name + "/missing\n");
}

TEST_F(FrontEnd, WriteErrorIsReported)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // One data row, written at the close; and enough that the output fills
    // many blocks, the first write failing while the rows go on.
    const struct {
        const char* name;
        int extra_rows;
    } cases[] = {{"one block", 0}, {"many blocks", 40000}};
    for (const auto& c : cases) {
        std::string input = table;
        for (int row = 0; row < c.extra_rows; ++row)
            input += "2000 1 1 2 4 2 1\n";
        write_file(folder / "in.txt", input);
        const auto result = run({"in.txt", "/dev/full"});
        EXPECT_EQ(result.out, banner + "3 columns \nerror writing file /dev/full\n") << c.name;
        EXPECT_EQ(result.err, "qorvalen: cannot write '/dev/full': No space left on device\n") << c.name;
        EXPECT_EQ(result.status, 5) << c.name;
    }
}

} // namespace

namespace {

// Arguments that are read the way the table format reads them, but are not
// what the user most likely meant, are named on standard error.
TEST_F(FrontEnd, ArgumentsThatAreNoWholeNumbersAreNamed)
{
    const std::string warning = "qorvalen: warning: argument ";
    const std::string stop_at_title = "qorvalen: warning: in.txt:1: cannot read \"title\" as a number; the "
                                      "conversion stopped there (if line 1 is a header row, the header row count, "
                                      "argument 3, is larger than 0)\n";
    const struct {
        std::vector<std::string> arguments;
        std::string out; // after the banner
        std::string err;
    } cases[] = {
        {{"in.txt", "out.txt", "5x"}, "3 columns \nready..\n",
         warning + "3, the header row count, is \"5x\", which is not a whole number; it was read as 5\n"},
        {{"in.txt", "out.txt", "5.5"}, "3 columns \nready..\n",
         warning + "3, the header row count, is \"5.5\", which is not a whole number; it was read as 5\n"},
        {{"in.txt", "out.txt", "5", "3 "}, "3 columns 101\t102\t103\n\nready..\n",
         warning + "4, the number of data columns, is \"3 \", which has blanks; it was read as 3\n"},
        {{"in.txt", "out.txt", " 5", "3"}, "3 columns 101\t102\t103\n\nready..\n",
         warning + "3, the header row count, is \" 5\", which has blanks; it was read as 5\n"},
        {{"in.txt", "out.txt", "5", "\t3\n"}, "3 columns 101\t102\t103\n\nready..\n",
         warning + "4, the number of data columns, is \"\\x093\\x0a\", which has blanks; it was read as 3\n"},
        // Out of range, as the table format reads it: at the limits of 32
        // bits. No header rows, for a count below 0: the hint on the first
        // line read names no count below 0.
        {{"in.txt", "out.txt", "-99999999999"}, "3 columns \nready..\n",
         warning + "3, the header row count, is \"-99999999999\", which is out of range; it was read as "
                   "-2147483648\n" + stop_at_title},
        {{"in.txt", "out.txt", "-2147483648"}, "3 columns \nready..\n", stop_at_title},
        {{"in.txt", "out.txt", "-5"}, "3 columns \nready..\n", stop_at_title},
        {{"in.txt", "out.txt", "2147483648"}, "3 columns \nready..\n",
         warning + "3, the header row count, is \"2147483648\", which is out of range; it was read as 2147483647\n"
                   "qorvalen: warning: in.txt: the input ends after 6 of the 2147483647 header rows; no data row "
                   "was converted\n"
                   "qorvalen: warning: in.txt:6: header row 6 reads as a data row (4 date fields and 3 values); if "
                   "it is one, the header row count (argument 3) is 5\n"},
        // Junk is shortened, as every quoted text is.
        {{"in.txt", "out.txt", std::string(5000, 'y')}, "0 header rows..\n\n3 columns \nready..\n",
         warning + "3, the header row count, is \"" + std::string(40, 'y') +
             "...\", which is not a whole number; it was read as 0\n" + stop_at_title},
        {{"in.txt", "out.txt", "+5", "-0"}, "0 columns 101\t102\t103\n\nready..\n",
         "qorvalen: warning: in.txt:6: the row holds 3 values, of which none were converted, as argument 4, the "
         "number of data columns, asks\nqorvalen: warning: in.txt: lines with fields that were not converted: 1\n"},
        {{"in.txt", "out.txt", "0005", "03"}, "3 columns 101\t102\t103\n\nready..\n", ""},
    };
    for (const auto& c : cases) {
        const auto result = run(c.arguments);
        EXPECT_EQ(result.out, banner + c.out) << c.arguments[2];
        EXPECT_EQ(result.err, c.err) << c.arguments[2];
    }
    // An option written before the output's name is taken as that name.
    const auto result = run({"in.txt", "-o", "inverse.txt"});
    EXPECT_EQ(result.err,
              "qorvalen: warning: the inverse runoff table to write, \"-o\", begins with '-'; it is taken as the name "
              "of a file, as no options follow the input\n" +
                  warning + "3, the header row count, is \"inverse.txt\", which is not a whole number; it was read as "
                            "0\n" + stop_at_title);
    EXPECT_EQ(result.status, 4);
}

// The command a refusal suggests runs as printed in a POSIX shell.
TEST_F(FrontEnd, SuggestedCommandsQuoteWhatTheShellWouldSplit)
{
    write_file(folder / "my runoff.zip", std::string("PK\x03\x04", 4) + table);
    const auto result = run({"my runoff.zip", "out dir.txt", "5"});
    EXPECT_EQ(result.status, 2);
    const std::string command = test_support::testing_windows_program()
                                    ? "tar -xOf \"my runoff.zip\" | qorvalen.exe - \"out dir.txt\" 5"
                                    : "unzip -p 'my runoff.zip' | qorvalen - 'out dir.txt' 5";
    EXPECT_EQ(result.err, "qorvalen: cannot read 'my runoff.zip': it is a zip archive, which holds files rather than "
                          "a table; take the table out of it first: " + command + "\n");
}

} // namespace

namespace {

// Settings of the environment and what standard error says of them.
struct setting_case {
    const char* name;
    std::vector<std::string> settings; // "NAME=VALUE", added to the run's environment
    std::string err;
    long most_memory_mib = 0; // the peak memory the run may reach; 0: not checked
};

void PrintTo(const setting_case& c, std::ostream* os)
{
    *os << c.name;
}

std::string above_maximum(const std::string& setting, long long maximum)
{
    return "qorvalen: warning: " + setting + " is above its maximum, " + std::to_string(maximum) +
           ", which was used instead\n";
}

std::string ignored(const std::string& setting, const std::string& flaw = "is not a positive whole number")
{
    return "qorvalen: warning: " + setting + " " + flaw + "; it was ignored\n";
}

class Settings : public testing::TestWithParam<setting_case> {};

// No value of a setting can change what a run gives: one above its range is
// named and its maximum used, one that is no positive whole number is named
// and ignored, and the run converts as it does by default, from the file and
// through a pipe, leaving no new file behind.
TEST_P(Settings, AreNamedWhenOutOfRangeAndConvertAsByDefault)
{
    const setting_case& c = GetParam();
    temp_folder folder;
    std::string input = "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\nfifth\n";
    for (int day = 1; day <= 3; ++day)
        for (int hour = 1; hour <= 24; ++hour)
            input += "2000 1 " + std::to_string(day) + " " + std::to_string(hour) + " 4 2 " + std::to_string(hour) + "\n";
    write_file(folder / "in.txt", input);
    const auto by_default = run_tool({"in.txt", "expected.txt"}, folder.path());
    ASSERT_EQ(by_default.status, 0) << by_default.err;
    ASSERT_EQ(by_default.err, "");
    const std::string expected = read_file(folder / "expected.txt");
    for (const bool piped : {false, true}) {
        const std::string where = piped ? "through a pipe" : "from the file";
        fs::remove(folder / "out.txt");
        const auto run = piped ? test_support::run_piped("in.txt", {"-", "out.txt"}, folder.path(), c.settings)
                               : run_tool({"in.txt", "out.txt"}, folder.path(), c.settings);
        EXPECT_EQ(run.status, 0) << where;
        EXPECT_EQ(run.out, by_default.out) << where;
        EXPECT_EQ(run.err, c.err) << where;
        EXPECT_TRUE(read_file(folder / "out.txt") == expected) << where << ": the output differs";
        EXPECT_TRUE(test_support::leftovers(folder.path()).empty()) << where;
        // The peak memory of a process under Wine is Wine's.
        if (c.most_memory_mib > 0 && !test_support::testing_windows_program()) {
            EXPECT_LT(run.peak_memory_kib, test_support::sanitizer_memory_factor * c.most_memory_mib * 1024) << where;
        }
    }
}

const std::string largest_number = "9223372036854775807";

INSTANTIATE_TEST_SUITE_P(Cases, Settings, testing::Values(
    // Chunks, shared among threads, of the most bytes a setting could ask.
    setting_case{"LargestChunk", {"QORVALEN_THREADS=4", "QORVALEN_CHUNK_BYTES=" + largest_number},
                 above_maximum("QORVALEN_CHUNK_BYTES=" + largest_number, 8388608)},
    setting_case{"ChunkPastTheLargestNumber", {"QORVALEN_THREADS=4", "QORVALEN_CHUNK_BYTES=99999999999999999999999"},
                 above_maximum("QORVALEN_CHUNK_BYTES=99999999999999999999999", 8388608)},
    setting_case{"ChunkOneAboveItsMaximum", {"QORVALEN_THREADS=4", "QORVALEN_CHUNK_BYTES=8388609"},
                 above_maximum("QORVALEN_CHUNK_BYTES=8388609", 8388608)},
    setting_case{"ChunkAtItsMaximum", {"QORVALEN_THREADS=4", "QORVALEN_CHUNK_BYTES=8388608"}, ""},
    // Blocks whose buffers would not fit in memory, or would fill it.
    setting_case{"TerabyteBlock", {"QORVALEN_BLOCK_BYTES=1000000000000"},
                 above_maximum("QORVALEN_BLOCK_BYTES=1000000000000", 1048576), 64},
    setting_case{"FourGigabyteBlock", {"QORVALEN_BLOCK_BYTES=4000000000"},
                 above_maximum("QORVALEN_BLOCK_BYTES=4000000000", 1048576), 64},
    setting_case{"BlockAtItsMaximum", {"QORVALEN_BLOCK_BYTES=1048576"}, "", 64},
    setting_case{"ThreadsAboveTheMaximum", {"QORVALEN_THREADS=100000"},
                 above_maximum("QORVALEN_THREADS=100000", 64)},
    setting_case{"ThreadsPastTheLargestNumber", {"QORVALEN_THREADS=9223372036854775808"},
                 above_maximum("QORVALEN_THREADS=9223372036854775808", 64)},
    setting_case{"ThreadsAtTheirMaximum", {"QORVALEN_THREADS=64"}, ""},
    // Each named in turn, all three above their ranges at once.
    setting_case{"AllAboveTheirRanges",
                 {"QORVALEN_THREADS=65", "QORVALEN_CHUNK_BYTES=" + largest_number, "QORVALEN_BLOCK_BYTES=" + largest_number},
                 above_maximum("QORVALEN_THREADS=65", 64) +
                     above_maximum("QORVALEN_CHUNK_BYTES=" + largest_number, 8388608) +
                     above_maximum("QORVALEN_BLOCK_BYTES=" + largest_number, 1048576)},
    // No positive whole number, however large.
    setting_case{"NoThreads", {"QORVALEN_THREADS=0"}, ignored("QORVALEN_THREADS=0")},
    setting_case{"NegativePastTheLargestNumber", {"QORVALEN_BLOCK_BYTES=-99999999999999999999999"},
                 ignored("QORVALEN_BLOCK_BYTES=-99999999999999999999999")},
    setting_case{"ChunkWithAUnit", {"QORVALEN_THREADS=4", "QORVALEN_CHUNK_BYTES=8M"},
                 ignored("QORVALEN_CHUNK_BYTES=8M")},
    // Digits alone: blanks on either side and a sign are named, as is junk,
    // shortened; leading zeros are digits still.
    setting_case{"ThreadsAfterABlank", {"QORVALEN_THREADS= 2"}, ignored("QORVALEN_THREADS= 2", "has blanks")},
    setting_case{"ThreadsBeforeABlank", {"QORVALEN_THREADS=2 "}, ignored("QORVALEN_THREADS=2 ", "has blanks")},
    setting_case{"ThreadsAfterATab", {"QORVALEN_THREADS=\t2"}, ignored("QORVALEN_THREADS=\\x092", "has blanks")},
    setting_case{"ThreadsWithAPlusSign", {"QORVALEN_THREADS=+3"}, ignored("QORVALEN_THREADS=+3", "has a sign")},
    setting_case{"ThreadsOfLeadingZeros", {"QORVALEN_THREADS=0003"}, ""},
    setting_case{"LongJunkIsShortened", {"QORVALEN_BLOCK_BYTES=" + std::string(5000, 'x')},
                 ignored("QORVALEN_BLOCK_BYTES=" + std::string(40, 'x') + "...")},
    // The vector paths by their names alone; one the processor does not run
    // is named and the best taken.
    setting_case{"VectorPathSse2", {"QORVALEN_VECTOR=sse2"}, ""},
    setting_case{"VectorPathAvx512", {"QORVALEN_VECTOR=avx512"},
                 qorvalen::processor_runs(qorvalen::vector_path::avx512)
                     ? ""
                     : ignored("QORVALEN_VECTOR=avx512", "is a path this processor does not run")},
    setting_case{"VectorPathInCapitals", {"QORVALEN_VECTOR=AVX2"},
                 ignored("QORVALEN_VECTOR=AVX2", "is not sse2, avx2 or avx512")},
    setting_case{"VectorPathPlain", {"QORVALEN_VECTOR=plain"},
                 ignored("QORVALEN_VECTOR=plain", "is not sse2, avx2 or avx512")},
    setting_case{"VectorPathBeforeABlank", {"QORVALEN_VECTOR=avx2 "},
                 ignored("QORVALEN_VECTOR=avx2 ", "is not sse2, avx2 or avx512")},
    setting_case{"LongNumberIsShortened", {"QORVALEN_BLOCK_BYTES=" + std::string(5000, '9')},
                 above_maximum("QORVALEN_BLOCK_BYTES=" + std::string(40, '9') + "...", 1048576)}),
    [](const testing::TestParamInfo<setting_case>& param_info) { return std::string(param_info.param.name); });

} // namespace
