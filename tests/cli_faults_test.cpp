// Runs the built tool on the inputs and outputs that go wrong in real use:
// huge and wide tables.

#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

using test_support::banner;
const std::string table = "title\n00\t00\t00\t00\t101\t102\nthird\nfourth\nfifth\n"
                          "2000 1 1 1 4 2\n2000 1 1 2 0.5 -1\n2000 1 2 1 64 2.56\n";

class Faults : public testing::Test {
protected:
    temp_folder folder;
};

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

TEST_F(Faults, CountingManyColumnsTakesAboutAsLongAsGivingTheirCount)
{
    // 100,000 columns in a second row of 200 KB: counted again from the
    // row's start for every field, they took a hundred times as long as
    // with the count given. Each way is timed at its fastest of three runs,
    // taken in turns; the output must be the same.
    constexpr int columns = 100'000;
    std::string second = "YY\tMM\tDD\tHH";
    std::string row = "2000\t1\t1\t1";
    for (int column = 0; column < columns; ++column) {
        second += "\t1";
        row += "\t2";
    }
    write_file(folder / "in.txt", "t\n" + second + "\n3\n4\n5\n" + row + "\n");
    using clock = std::chrono::steady_clock;
    auto fastest_run = [&](const std::vector<std::string>& arguments, clock::duration& fastest, std::string& output) {
        const clock::time_point start = clock::now();
        const auto run = run_tool(arguments, folder.path());
        fastest = std::min(fastest, clock::now() - start);
        EXPECT_EQ(run.status, 0) << run.err;
        output = read_file(folder / "out.txt");
    };
    clock::duration counted = clock::duration::max();
    clock::duration given = clock::duration::max();
    std::string counted_output;
    std::string given_output;
    for (int round = 0; round < 3; ++round) {
        fastest_run({"in.txt", "out.txt"}, counted, counted_output);
        fastest_run({"in.txt", "out.txt", "5", std::to_string(columns)}, given, given_output);
    }
    EXPECT_EQ(counted_output, given_output);
    EXPECT_EQ(counted_output.substr(counted_output.size() - 10), "\t0.50000\r\n");
    EXPECT_LT(counted, 10 * given) << "counted in " << std::chrono::duration<double>(counted).count()
                                   << " s, given in " << std::chrono::duration<double>(given).count() << " s";
}

TEST_F(Faults, HugeInputOfLongLinesKeepsMemoryFlat)
{
    SKIP_FOR_WINDOWS_PROGRAM("the peak memory of a process under Wine is Wine's");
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
    // Four threads with chunks of the default size, whatever the suite sets.
    constexpr int threads = 4;
    const auto run = run_tool({"in.txt", "out.txt", "5", std::to_string(columns)}, folder.path(),
                              {"QORVALEN_THREADS=" + std::to_string(threads), "QORVALEN_CHUNK_BYTES="});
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
    // Buffers, the field caches and the program itself: well under 64 MiB
    // and 8 MiB a thread however large the input.
    EXPECT_LT(run.peak_memory_kib, test_support::sanitizer_memory_factor * (64 + 8 * threads) * 1024);
}

TEST_F(Faults, NumbersOfManyDigitsAreReadInBoundedMemory)
{
    SKIP_FOR_WINDOWS_PROGRAM("the address space of a process under Wine is Wine's");
#ifdef QORVALEN_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory takes more address space than the limit";
#endif
    // Values written with 64 million and a million digits, which a reading
    // that kept its text would need hundreds of MiB for. Exact all the same:
    // 4 and 101 written out, then shifted back by their exponents.
    constexpr int digits = 64'000'000;
    {
        std::ofstream file(folder / "in.txt", std::ios::binary);
        file << "t\n00\t00\t00\t00\t101" << std::string(1'000'000, '0') << "e-1000000\n3\n4\n5\n"
             << "2000\t1\t1\t1\t4" << std::string(digits, '0') << "e-" << digits << "\n2000\t1\t1\t2\t0.5\n";
    }
    const std::string expected = "t\r\nYY\tMM\tDD\tHH\t101.000\r\n3\r\n4\r\n5\r\n"
                                 "2000\t1\t1\t1\t0.25000\r\n2000\t1\t1\t2\t2.00000\r\n";
    // The address space a run may take: its threads' stacks, one shared
    // malloc arena and 64 MiB; the default block and chunk sizes.
    for (const char* threads : {"1", "4"}) {
        for (const char* input : {"in.txt", "- <in.txt"}) {
            const std::string where = std::string(threads) + " threads, " + input;
            const auto run = run_shell(std::string("ulimit -v ") + std::to_string((64 + 8 * 8) * 1024) +
                                           "; MALLOC_ARENA_MAX=1 QORVALEN_THREADS=" + threads +
                                           " QORVALEN_CHUNK_BYTES= QORVALEN_BLOCK_BYTES= \"$QORVALEN\" " + input +
                                           " out.txt",
                                       folder.path());
            EXPECT_EQ(run.status, 0) << where << ": " << run.err;
            EXPECT_EQ(run.out, banner + "1 columns \n\nmonth 1/2000 .ready..\n") << where;
            EXPECT_EQ(read_file(folder / "out.txt"), expected) << where;
            fs::remove(folder / "out.txt");
        }
    }
}

TEST_F(Faults, FirstLineBeyond64MiBIsRefused)
{
    SKIP_FOR_WINDOWS_PROGRAM("the peak memory of a process under Wine is Wine's");
    // 70 MB of rows ended by carriage returns alone are one line: the first
    // two lines are held whole, up to 64 MiB each, so this one is refused
    // before the output is touched, in bounded memory.
    std::string rows;
    for (int row = 0; row < 1000; ++row)
        rows += "2000 1 1 2 4 2 1 0.5 0.25 8 16 32 64 128\r";
    {
        std::ofstream file(folder / "in.txt", std::ios::binary);
        file << "t\r00\t00\t00\t00\t1\t2\r";
        for (int block = 0; block < 1700; ++block)
            file << rows;
    }
    const auto run = run_tool({"in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, test_support::banner + "error reading input file\n");
    EXPECT_EQ(run.err, test_support::as_program_says(
                           "qorvalen: cannot read 'in.txt': its first line is longer than the 64 MiB a header row "
                           "may hold and holds carriage returns: classic Macintosh line ends, which tr '\\r' '\\n' "
                           "converts\n"));
    EXPECT_FALSE(fs::exists(folder / "out.txt"));
    EXPECT_LT(run.peak_memory_kib, test_support::sanitizer_memory_factor * 320 * 1024);
}

} // namespace
