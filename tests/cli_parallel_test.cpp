// Runs the built tool with the data pass shared among threads, in chunks of
// many sizes, from the file and through a pipe, on the tables whose rows meet a chunk's end in the awkward
// places: every output byte, console text, warning and status must be what
// one thread gives.

#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

const std::string header = "title\n00\t00\t00\t00\t101\t102\nthird\nfourth\nfifth\n";

// Hourly rows of two values, first_hour and on, each row ended by line_end.
std::string rows(int count, const std::string& line_end = "\n", int first_hour = 1)
{
    std::string text;
    for (int row = 0; row < count; ++row) {
        const int hour = first_hour + row;
        text += "2000 1 " + std::to_string(hour / 24 + 1) + " " + std::to_string(hour % 24 + 1) + " " +
                std::to_string(hour % 7) + ".25 " + std::to_string(hour % 5) + line_end;
    }
    return text;
}

// The rows, each with its last value on a line of its own.
std::string wrapped_rows(int count)
{
    std::string text = rows(count, "\r\n");
    for (std::size_t at = 0; (at = text.find(".25 ", at)) != std::string::npos; at += 4)
        text.replace(at, 4, ".25\r\n");
    return text;
}

struct parallel_case {
    const char* name;
    std::string input;
    std::vector<std::string> arguments; // after the two paths
};

void PrintTo(const parallel_case& c, std::ostream* os)
{
    *os << c.name;
}

class ChunkedConversion : public testing::TestWithParam<parallel_case> {};

TEST_P(ChunkedConversion, IsTheOneThreadConversion)
{
    const parallel_case& c = GetParam();
    temp_folder folder;
    write_file(folder / "in.txt", c.input);
    std::vector<std::string> arguments = {"in.txt", "out.txt"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // Chunks from a byte on, but no more than a few thousand of them, each
    // read in blocks of a few bytes and of the usual size, so that block
    // ends, chunk ends and CR LF pairs meet in every way. Through a pipe,
    // the chunks are the whole lines read into memory: with chunks of a
    // byte, every line end is a cut.
    std::vector<std::vector<std::string>> settings;
    for (const std::size_t chunk_bytes : {1u, 7u, 29u, 64u, 333u, 4096u, 100000u}) {
        if (chunk_bytes * 2000 < c.input.size())
            continue;
        for (const char* block_bytes : {"", "5", "61"})
            settings.push_back({"QORVALEN_THREADS=4", "QORVALEN_CHUNK_BYTES=" + std::to_string(chunk_bytes),
                                std::string("QORVALEN_BLOCK_BYTES=") + block_bytes});
    }
    test_support::expect_runs_as_one_thread(folder.path(), arguments, settings);
}

// A CR LF table of over two blocks of 256 KiB, so that pairs fall across the
// file's block ends as well as across chunk ends.
std::string long_crlf_table()
{
    return header + rows(12000, "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ChunkedConversion, testing::Values(
    parallel_case{"RegularRows", header + rows(300), {}},
    // A row short of a value takes it from the next line, at every cut.
    parallel_case{"RowsRunningOn", header + rows(40) + "2000 2 1 1 5\n" + rows(40) + "2000 2 1 2\n7 8\n" + rows(3) +
                  "2000 2 1 3 5\n6\n" + rows(3), {}},
    parallel_case{"EveryRowRunsOn", header + rows(60), {"5", "3"}},
    // Rows written over two lines, and a row whose last value comes after
    // lines in which no row begins.
    parallel_case{"WrappedRows", header + wrapped_rows(200), {}},
    parallel_case{"GapInsideARow", header + rows(30) + "2000 2 1 1 5" + std::string(3000, '\n') + "6\n" + rows(30), {}},
    parallel_case{"DateFieldsOverLines", header + rows(30) + "2000\n2\n\n1\n1 5 6\n" + rows(30), {}},
    // Long rests of rows after their last values are dropped whole.
    parallel_case{"LongRestsOfRows", header + rows(20) + "2000 3 1 1 1 2" + std::string(2100, ' ') + "\n" + rows(5) +
                  "2000 3 1 2 1 2" + std::string(1998, ' ') + "9 9 9 9 9 9\n" + rows(5), {}},
    parallel_case{"Byte26InALaterChunk", header + rows(200) + "\x1a" + rows(50), {}},
    // The byte 26 inside a row, in the first block read: what follows the
    // last line end before it is the last chunk.
    parallel_case{"Byte26InsideARow", header + rows(3) + "2000 1 9 9 4\x1a" + rows(20), {}},
    // The data ends at a text far into the table, while the chunks before
    // it may still be converting.
    parallel_case{"UnreadableValueLate", header + rows(3000) + "2000 9 9 9 1 nan\n" + rows(100), {}},
    parallel_case{"InputEndsInsideTheLastRow", header + rows(100) + "2000 9 9", {}},
    // The text of a decimal comma's number is named whole, whatever block
    // or chunk end it meets.
    parallel_case{"DecimalCommas", header + rows(30) + "2000 2 1 1 1 123,25\n" + rows(30) + "2000 2 1 2 12,5 4\n" + rows(9), {}},
    // Fields read in parts, the first in a later chunk, named and counted
    // whatever chunk they meet; then one that stops the data.
    parallel_case{"FieldsInParts", header + rows(30) + "2003-07-01 1.25 0.5\n" + rows(20) + "2000 2 1 2 1.2.3\n" +
                  rows(20) + "2000 2 1 3 4 2.5mm\n" + rows(20) + "2000 2 1 4 4\x01 5\n" + rows(20) +
                  "2000 9 9 9 0x10 1\n" + rows(9), {}},
    parallel_case{"IsoDatesOnEveryRow", header + [] {
                      std::string text;
                      for (int day = 1; day <= 28; ++day)
                          text += "2003-07-" + std::to_string(day + 10) + "\t" + std::to_string(day % 9) + ".5\t2\n";
                      return text;
                  }(), {}},
    parallel_case{"FieldsLeftOver", header + rows(50) + "2000 9 9 9 1 2 3 4\n" + rows(50), {}},
    parallel_case{"CrLfAcrossCuts", long_crlf_table(), {}},
    parallel_case{"NoHeaderRows", rows(100), {"0"}},
    parallel_case{"OnlyWhiteSpaceAfterTheRows", header + rows(30) + "\n \t \n\n", {}}),
    [](const testing::TestParamInfo<parallel_case>& param_info) { return std::string(param_info.param.name); });

// The joining thread stops at the write that failed, the output's first
// block, long before half the table: the marks of the days after it do not
// show.
TEST(ChunkedConversionFaults, WriteErrorStopsTheThreads)
{
    SKIP_FOR_WINDOWS_PROGRAM("/dev/full");
    temp_folder folder;
    write_file(folder / "in.txt", header + rows(20000));
    for (const char* chunk_bytes : {"64", "100000"}) {
        const std::vector<std::string> settings = {"QORVALEN_THREADS=4",
                                                   std::string("QORVALEN_CHUNK_BYTES=") + chunk_bytes};
        const auto whole = run_tool({"in.txt", "out.txt"}, folder.path(), settings);
        const auto run = run_tool({"in.txt", "/dev/full"}, folder.path(), settings);
        EXPECT_EQ(run.status, 5) << chunk_bytes;
        EXPECT_NE(run.out.find("error writing file /dev/full\n"), std::string::npos) << run.out;
        EXPECT_LT(std::count(run.out.begin(), run.out.end(), '.'),
                  std::count(whole.out.begin(), whole.out.end(), '.') / 2)
            << chunk_bytes << ": " << run.out;
    }
}

// A read of the joining thread's own reader that fails fails the run: every
// row runs on past its line, so that the joining thread reads the rows
// itself, and every read from the tenth on fails.
TEST(ChunkedConversionFaults, ReadErrorOfTheJoiningThreadFailsTheRun)
{
    SKIP_FOR_WINDOWS_PROGRAM("the build that fails calls on purpose is the Linux one");
    temp_folder folder;
    write_file(folder / "in.txt", header + rows(60000));
    const auto run = test_support::run_binary({QORVALEN_FAULTY_BINARY}, {"in.txt", "out.txt", "5", "3"}, folder.path(),
                                              {"QORVALEN_FAULTS=read=EIO@10", "QORVALEN_THREADS=4",
                                               "QORVALEN_CHUNK_BYTES=100000", "QORVALEN_BLOCK_BYTES="});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.out.find("error reading input file\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "qorvalen: cannot read 'in.txt': Input/output error\n");
}

// A conversion that stops at an unreadable value, or at a byte 26, ends at
// once, as with one thread, also while its pipe stays open with nothing more
// coming: the thread reading the pipe does not hold the run until the writer
// closes it. What follows a byte 26 is judged by what came with it.
TEST(ChunkedConversionFromAPipe, StopsWhileThePipeStaysOpen)
{
    SKIP_FOR_WINDOWS_PROGRAM("FIFOs");
    temp_folder folder;
    const struct {
        const char* name;
        std::string table;
        int status;
        std::string err; // what standard error must hold; empty: nothing at all
    } cases[] = {
        {"UnreadableValue", header + rows(200) + "2000 9 9 9 1 nan\n" + rows(10), 4, "feed:206: cannot read \"nan\""},
        {"Byte26BeforeText", header + rows(200) + "\x1a" + rows(10), 4,
         "qorvalen: warning: feed:206: a byte 26 (Ctrl-Z) ends the table here, as it ends a text file of old, and "
         "what follows it was not read; to read the rest as well, take the byte out: tr -d '\\032' < feed | "
         "qorvalen - out.txt\n"},
        {"Byte26Padding", header + rows(200) + std::string(30, '\x1a') + "\r\n", 0, ""},
    };
    for (const auto& c : cases) {
        write_file(folder / "table.txt", c.table);
        for (const char* threads : {"1", "4"}) {
            const auto run = test_support::run_shell(
                std::string("rm -f feed; mkfifo feed; QORVALEN_THREADS=") + threads + " \"$QORVALEN\" feed out.txt & tool=$!\n"
                "waited=0\n"
                "{ cat table.txt; while kill -0 $tool 2>/dev/null && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done; } >feed\n"
                "wait $tool; status=$?\n"
                "[ $waited -lt 600 ] || echo 'it waited for the pipe to close' >&2\n"
                "exit $status\n",
                folder.path());
            const std::string where = std::string(c.name) + ", " + threads + " threads";
            EXPECT_EQ(run.status, c.status) << where;
            if (c.err.empty())
                EXPECT_EQ(run.err, "") << where;
            else
                EXPECT_NE(run.err.find(c.err), std::string::npos) << where << ": " << run.err;
            EXPECT_EQ(run.err.find("it waited"), std::string::npos) << where;
        }
    }
}

} // namespace
