// Runs the built tool on the inputs and outputs that go wrong in real use:
// pipes, huge and oddly sized lines, closed or broken standard output.

#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

using test_support::banner;
const std::string table = "title\nYY\tMM\tDD\tHH\t101\t102\nthird\nfourth\nfifth\n"
                          "2000 1 1 1 4 2\n2000 1 1 2 0.5 -1\n2000 1 2 1 64 2.56\n";

class Faults : public testing::Test {
protected:
    temp_folder folder;
};

TEST_F(Faults, FifoInputConvertsLikeAFile)
{
    write_file(folder / "in.txt", table);
    ASSERT_EQ(run_tool({"in.txt", "from_file.txt"}, folder.path()).status, 0);
    // The writer feeds the pipe in pieces, so the first lines come in
    // several reads and cannot be read again from the pipe.
    const auto run = run_shell("mkfifo pipe || exit 99; { for part in 1 2 3; do head -c 40 >&3; sleep 0.05; done; "
                               "cat >&3; } 3>pipe <in.txt & \"$QORVALEN\" pipe from_pipe.txt; status=$?; wait; "
                               "exit $status",
                               folder.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, banner + "2 columns \n\nmonth 1/2000 ..ready..\n");
    EXPECT_EQ(read_file(folder / "from_pipe.txt"), read_file(folder / "from_file.txt"));
}

TEST_F(Faults, LinesAround1999Characters)
{
    // A header line of 1,999 characters with its line end is one line; with
    // one more it is read as two, which moves the rows after it down by one.
    const std::string long_1998(1998, 'h');
    const std::string long_1999(1999, 'h');
    write_file(folder / "in.txt", "t\nYY\tMM\tDD\tHH\t1\n" + long_1998 + "\n" + long_1998 + "\nfifth\n1 1 1 2 4\n");
    auto run = run_tool({"in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(folder / "out.txt"), "t\r\nYY\tMM\tDD\tHH\t0.000\r\n" + long_1998 + "\r\n" + long_1998 +
                                                 "\r\nfifth\r\n1\t1\t1\t2\t0.25000\r\n");
    // The line end after 1,999 characters is taken as the next header row;
    // "fifth" is then read as data.
    write_file(folder / "in.txt", "t\nYY\tMM\tDD\tHH\t1\n" + long_1999 + "\n" + long_1999 + "\nfifth\n1 1 1 2 4\n");
    run = run_tool({"in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(read_file(folder / "out.txt"),
              "t\r\nYY\tMM\tDD\tHH\t0.000\r\n" + long_1999 + "\r\n" + long_1999);
    EXPECT_EQ(run.status, 4);
}

TEST_F(Faults, SecondRowOfManyColumns)
{
    // 300 fields take 1,500 characters past the first 12.
    std::string second = "YY\tMM\tDD\tHH";
    std::string row = "2000 1 1 2";
    std::string converted = "2000\t1\t1\t2";
    for (int column = 1; column <= 300; ++column) {
        second.append(1, '\t').append(std::to_string(1000 + column));
        row += " 4";
        converted += "\t0.25000";
    }
    write_file(folder / "in.txt", "t\n" + second + "\n3\n4\n5\n" + row + "\n");
    const auto run = run_tool({"in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(run.out, banner + "300 columns \nready..\n");
    const std::string output = read_file(folder / "out.txt");
    EXPECT_EQ(output.substr(output.rfind("\r\n2000") + 2), converted + "\r\n");
}

TEST_F(Faults, HugeInputOfLongLinesKeepsMemoryFlat)
{
    // About 300 MB of rows 1,000 values long (6 KB each), written in blocks.
    constexpr int columns = 1000;
    std::string row = "2000 1 1 2";
    std::string converted = "2000\t1\t1\t2";
    for (int column = 0; column < columns; ++column) {
        row += column % 3 == 0 ? "\t0.125" : column % 3 == 1 ? "\t12.5" : "\t-9999";
        converted += column % 3 == 0 ? "\t8.00000" : column % 3 == 1 ? "\t0.08000" : "\t0";
    }
    row += "\n";
    constexpr long rows = 50'000;
    {
        std::ofstream file(folder / "in.txt", std::ios::binary);
        file << "t\nYY\tMM\tDD\tHH\t1\n3\n4\n5\n";
        std::string block;
        for (int i = 0; i < 100; ++i)
            block += row;
        for (long i = 0; i < rows / 100; ++i)
            file << block;
    }
    ASSERT_GT(fs::file_size(folder / "in.txt"), 250'000'000u);
    const auto run = run_tool({"in.txt", "out.txt", "5", std::to_string(columns)}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::file_size(folder / "out.txt"),
              std::string("t\r\nYY\tMM\tDD\tHH").size() + 6 * columns + 2 + std::string("3\r\n4\r\n5\r\n").size() +
                  rows * (converted.size() + 2));
    std::ifstream output(folder / "out.txt", std::ios::binary);
    output.seekg(-static_cast<std::streamoff>(converted.size() + 2), std::ios::end);
    std::string last(converted.size() + 2, '\0');
    output.read(last.data(), static_cast<std::streamsize>(last.size()));
    EXPECT_EQ(last, converted + "\r\n");
    std::printf("peak memory converting %ju bytes: %ld KiB\n", static_cast<std::uintmax_t>(fs::file_size(folder / "in.txt")),
                run.peak_memory_kib);
    // Buffers, the field cache and the program itself: well under 64 MiB
    // however large the input (more under the sanitizers).
    EXPECT_LT(run.peak_memory_kib, 64 * 1024);
}

TEST_F(Faults, ClosedStandardOutputStillConverts)
{
    write_file(folder / "in.txt", table);
    ASSERT_EQ(run_tool({"in.txt", "expected.txt"}, folder.path()).status, 0);
    const auto run = run_shell("\"$QORVALEN\" in.txt out.txt >&-", folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(folder / "out.txt"), read_file(folder / "expected.txt"));
}

TEST_F(Faults, BrokenPipeEndsWithSigpipeAtMost)
{
    // Years of hourly rows print thousands of progress marks into a pipe
    // whose reader has gone.
    std::string input = "t\nYY\tMM\tDD\tHH\t1\n3\n4\n5\n";
    for (int year = 1990; year < 2010; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 28; ++day)
                for (int hour = 1; hour <= 24; hour += 23)
                    input += std::to_string(year) + " " + std::to_string(month) + " " + std::to_string(day) + " " +
                             std::to_string(hour) + " 1\n";
    write_file(folder / "in.txt", input);
    const auto run = run_shell("\"$QORVALEN\" in.txt out.txt | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}",
                               folder.path());
    EXPECT_TRUE(run.status == 0 || run.status == 128 + 13) << run.status << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
}

} // namespace
