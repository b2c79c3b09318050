// Runs a build of the tool whose system calls fail as QORVALEN_FAULTS asks
// (a short read, a failing read, an input cut shorter while it is read, a
// failing write, new file, close, rename or emptying of the output) and
// checks what each failure gives: the status, standard output, the reason
// on standard error, that an earlier output is whole and that nothing is
// left behind.

#include "support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using test_support::banner;
using test_support::old_output;
using test_support::read_file;
using test_support::run_binary;
using test_support::temp_folder;
using test_support::write_file;

// A table of some 2 MB, read in several blocks, and a row of it converted.
std::string table()
{
    std::string text = "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\nfifth\n";
    while (text.size() < 2'000'000)
        text += "2000 1 1 2 4 2 1\n";
    return text;
}

struct fault_case {
    const char* name;
    const char* faults; // QORVALEN_FAULTS
    int status;
    std::string out; // after the banner and the column report
    std::string err;
    bool replaced; // the output holds the new table
};

void PrintTo(const fault_case& c, std::ostream* os)
{
    *os << c.name;
}

class SystemFaults : public testing::TestWithParam<fault_case> {};

TEST_P(SystemFaults, GiveTheirReasonAndKeepTheOutput)
{
    SKIP_FOR_WINDOWS_PROGRAM("the build that fails calls on purpose is the Linux one");
    const fault_case& c = GetParam();
    temp_folder folder;
    write_file(folder / "in.txt", table());
    const auto expected_run = test_support::run_tool({"in.txt", "expected.txt"}, folder.path());
    ASSERT_EQ(expected_run.status, 0);
    const std::string expected = read_file(folder / "expected.txt");
    for (const char* threads : {"1", "4"}) {
        write_file(folder / "out.txt", old_output);
        const auto run = run_binary({QORVALEN_FAULTY_BINARY}, {"in.txt", "out.txt"}, folder.path(),
                                    {std::string("QORVALEN_FAULTS=") + c.faults,
                                     std::string("QORVALEN_THREADS=") + threads, "QORVALEN_CHUNK_BYTES=100000",
                                     "QORVALEN_BLOCK_BYTES="});
        EXPECT_EQ(run.status, c.status) << threads << " threads";
        EXPECT_EQ(run.out, banner + "3 columns \n" + c.out) << threads << " threads";
        EXPECT_EQ(run.err, c.err) << threads << " threads";
        EXPECT_TRUE(read_file(folder / "out.txt") == (c.replaced ? expected : old_output)) << threads << " threads";
        EXPECT_TRUE(test_support::leftovers(folder.path()).empty()) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemFaults, testing::Values(
    // name                faults              status  standard output, then error       replaced
    fault_case{"ShortReads", "short_read", 0, "ready..\n", "", true},
    fault_case{"ReadFails", "read=EIO@3", 2, "error reading input file\n",
               "qorvalen: cannot read 'in.txt': Input/output error\n", false},
    fault_case{"DiskFull", "write=ENOSPC", 5, "error writing file out.txt\n",
               "qorvalen: cannot write 'out.txt': No space left on device\n", false},
    fault_case{"QuotaExceeded", "write=EDQUOT@2", 5, "error writing file out.txt\n",
               "qorvalen: cannot write 'out.txt': Disk quota exceeded\n", false},
    fault_case{"FlushFails", "flush=EIO", 5, "error writing file out.txt\n",
               "qorvalen: cannot write 'out.txt': Input/output error\n", false},
    fault_case{"CloseFails", "close=EIO", 5, "error writing file out.txt\n",
               "qorvalen: cannot write 'out.txt': Input/output error\n", false},
    fault_case{"RenameBusy", "rename=EBUSY", 5, "error writing file out.txt\n",
               "qorvalen: cannot replace 'out.txt': Device or resource busy\n", false},
    fault_case{"RenameAcrossDevices", "rename=EXDEV", 5, "error writing file out.txt\n",
               "qorvalen: cannot replace 'out.txt': Invalid cross-device link\n", false},
    fault_case{"RenameRefused", "rename=EPERM", 5, "error writing file out.txt\n",
               "qorvalen: cannot replace 'out.txt': Operation not permitted\n", false},
    // Written in place, as the folder takes no new file, and not emptied.
    fault_case{"TruncateFails", "create=EACCES,truncate=EIO", 3, "error opeinng file out.txt\n",
               "qorvalen: cannot open 'out.txt': Input/output error\n", false}),
    [](const testing::TestParamInfo<fault_case>& param_info) { return std::string(param_info.param.name); });

// A file cut shorter by another process while it is read from memory, at
// its start (by one thread, or while the header rows are read before the
// threads share the rows) or after its first megabyte: the lost pages are
// neither text nor the end of the table, and no crash.
TEST(SystemFaultsOfTheInput, CutShorterUnderTheRunIsAChangedInput)
{
    SKIP_FOR_WINDOWS_PROGRAM("the build that fails calls on purpose is the Linux one");
    const struct {
        const char* faults;
        const char* threads;
        std::string out; // after the banner
    } cases[] = {
        {"shrink@1", "1", "error reading input file\n"},
        {"shrink@1", "4", "error reading input file\n"},
        {"shrink@2", "1", "3 columns \nerror reading input file\n"},
    };
    temp_folder folder;
    for (const auto& c : cases) {
        const std::string where = std::string(c.faults) + ", " + c.threads + " threads";
        write_file(folder / "in.txt", table());
        write_file(folder / "out.txt", old_output);
        const auto run = run_binary({QORVALEN_FAULTY_BINARY}, {"in.txt", "out.txt"}, folder.path(),
                                    {std::string("QORVALEN_FAULTS=") + c.faults,
                                     std::string("QORVALEN_THREADS=") + c.threads, "QORVALEN_CHUNK_BYTES=100000",
                                     "QORVALEN_BLOCK_BYTES="});
        EXPECT_EQ(run.status, 2) << where;
        EXPECT_EQ(run.out, banner + c.out) << where;
        EXPECT_EQ(run.err, "qorvalen: cannot read 'in.txt': the input changed while it was read\n") << where;
        EXPECT_EQ(read_file(folder / "out.txt"), old_output) << where;
        EXPECT_LT(std::filesystem::file_size(folder / "in.txt"), table().size()) << where << ": the file was not cut";
        EXPECT_TRUE(test_support::leftovers(folder.path()).empty()) << where;
    }
}

// A regular input that another process rewrites in place, the same size,
// or adds to while it is read, by name or on standard input, plain or
// compressed, read by one thread (shown in memory, or read where its line
// ends are CR LF) or shared among eight: whatever the reads made of it, the
// run fails and the earlier output stays.
TEST(SystemFaultsOfTheInput, ChangedUnderTheRunFailsTheRun)
{
    SKIP_FOR_WINDOWS_PROGRAM("the build that fails calls on purpose is the Linux one");
    temp_folder folder;
    const std::string table_text = table();
    std::string crlf_table;
    for (const char c : table_text)
        crlf_table += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const bool reads_gzip = test_support::compressed_formats_read().find("gzip") != std::string::npos;
    const struct {
        const char* faults;
        const std::string* text;
        bool compressed;
    } inputs[] = {
        // faults       table         gzip
        {"retime@1", &table_text, false}, {"retime@3", &table_text, false}, {"grow@3", &table_text, false},
        {"retime@3", &crlf_table, false}, {"grow@3", &crlf_table, false},   {"retime@2", &table_text, true},
        {"grow@2", &table_text, true},
    };
    for (const auto& input : inputs) {
        if (input.compressed && !reads_gzip)
            continue;
        for (const bool piped : {false, true}) {
            for (const char* threads : {"1", "8"}) {
                const std::string where = std::string(input.faults) + (input.text == &crlf_table ? ", CR LF" : "") +
                                          (input.compressed ? ", gzip" : "") +
                                          (piped ? ", on standard input, " : ", by name, ") + threads + " threads";
                write_file(folder / "in.txt", *input.text);
                if (input.compressed) {
                    ASSERT_EQ(test_support::run_shell("gzip -c in.txt >in.gz && mv in.gz in.txt", folder.path()).status,
                              0);
                }
                // The time of the last write set back, so that a change made
                // within the same clock tick as the writing is seen too.
                std::filesystem::last_write_time(folder / "in.txt", std::filesystem::file_time_type::clock::now() -
                                                                        std::chrono::hours(1));
                const auto written = std::filesystem::last_write_time(folder / "in.txt");
                const auto size = std::filesystem::file_size(folder / "in.txt");
                write_file(folder / "out.txt", old_output);
                const std::string settings = std::string("QORVALEN_FAULTS=") + input.faults +
                                             " QORVALEN_THREADS=" + threads +
                                             " QORVALEN_CHUNK_BYTES=100000 QORVALEN_BLOCK_BYTES= ";
                const auto run = test_support::run_shell(settings + "'" + QORVALEN_FAULTY_BINARY + "' " +
                                                             (piped ? "- out.txt <in.txt" : "in.txt out.txt"),
                                                         folder.path());
                EXPECT_EQ(run.status, 2) << where;
                EXPECT_EQ(run.out, banner + "3 columns \nerror reading input file\n") << where;
                EXPECT_EQ(run.err, std::string("qorvalen: cannot read '") + (piped ? "(standard input)" : "in.txt") +
                                       "': the input changed while it was read\n")
                    << where;
                EXPECT_EQ(read_file(folder / "out.txt"), old_output) << where;
                EXPECT_TRUE(test_support::leftovers(folder.path()).empty()) << where;
                EXPECT_TRUE(std::filesystem::last_write_time(folder / "in.txt") != written ||
                            std::filesystem::file_size(folder / "in.txt") != size)
                    << where << ": the file was not changed";
            }
        }
    }
}

// Standard input read once into chunks in memory by a thread of its own
// fails and reads short as it does with one thread.
TEST(SystemFaultsThroughAPipe, GiveTheirReasonAndKeepTheOutput)
{
    SKIP_FOR_WINDOWS_PROGRAM("the build that fails calls on purpose is the Linux one");
    temp_folder folder;
    write_file(folder / "in.txt", table());
    const auto expected_run = test_support::run_tool({"in.txt", "expected.txt"}, folder.path());
    const std::string expected = read_file(folder / "expected.txt");
    const fault_case cases[] = {
        {"ShortReads", "short_read", 0, "ready..\n", "", true},
        {"ReadFails", "read=EIO@3", 2, "error reading input file\n",
         "qorvalen: cannot read '(standard input)': Input/output error\n", false},
    };
    for (const fault_case& c : cases) {
        for (const char* threads : {"1", "4"}) {
            const std::string where = std::string(c.name) + ", " + threads + " threads";
            write_file(folder / "out.txt", old_output);
            const auto run = test_support::run_shell(std::string("cat in.txt | QORVALEN_FAULTS=") + c.faults +
                                                         " QORVALEN_THREADS=" + threads +
                                                         " QORVALEN_CHUNK_BYTES=100000 QORVALEN_BLOCK_BYTES= '" +
                                                         QORVALEN_FAULTY_BINARY + "' - out.txt",
                                                     folder.path());
            EXPECT_EQ(run.status, c.status) << where;
            EXPECT_EQ(run.out, banner + "3 columns \n" + c.out) << where;
            EXPECT_EQ(run.err, c.err) << where;
            EXPECT_TRUE(read_file(folder / "out.txt") == (c.replaced ? expected : old_output)) << where;
        }
    }
}

// A new file that cannot be made for want of room fails the run before any
// conversion; one the folder refuses for want of the right to make it
// leaves the output to be written in place.
TEST(SystemFaultsOfTheNewFile, FailTheRunUnlessTheFolderRefusesIt)
{
    SKIP_FOR_WINDOWS_PROGRAM("the build that fails calls on purpose is the Linux one");
    temp_folder folder;
    write_file(folder / "in.txt", table());
    const struct {
        const char* faults;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"create=ENOSPC", 3, "error opeinng file out.txt\n", "qorvalen: cannot open 'out.txt': No space left on device\n"},
        {"create=EDQUOT", 3, "error opeinng file out.txt\n", "qorvalen: cannot open 'out.txt': Disk quota exceeded\n"},
        {"create=EACCES", 0, "3 columns \nready..\n", ""},
        {"create=EROFS", 0, "3 columns \nready..\n", ""},
        // A file system that makes no file without a name gives the new file
        // one from the start (as the test below sees); other failures of the
        // unnamed one count as the named one's would.
        {"tmpfile=EOPNOTSUPP", 0, "3 columns \nready..\n", ""},
        {"tmpfile=EISDIR", 0, "3 columns \nready..\n", ""},
        {"tmpfile=EINVAL", 0, "3 columns \nready..\n", ""},
        {"tmpfile=EACCES", 0, "3 columns \nready..\n", ""},
        {"tmpfile=ENOSPC", 3, "error opeinng file out.txt\n", "qorvalen: cannot open 'out.txt': No space left on device\n"},
    };
    for (const auto& c : cases) {
        write_file(folder / "out.txt", old_output);
        const auto run = run_binary({QORVALEN_FAULTY_BINARY}, {"in.txt", "out.txt"}, folder.path(),
                                    {std::string("QORVALEN_FAULTS=") + c.faults});
        EXPECT_EQ(run.status, c.status) << c.faults;
        EXPECT_EQ(run.out, banner + c.out) << c.faults;
        EXPECT_EQ(run.err, c.err) << c.faults;
        EXPECT_EQ(read_file(folder / "out.txt") == old_output, c.status != 0) << c.faults;
        EXPECT_TRUE(test_support::leftovers(folder.path()).empty()) << c.faults;
    }
}

// Where the file system makes no file without a name, the new file has a
// name from the start, which a signal that ends the run removes.
TEST(SystemFaultsOfTheNewFile, NamedWhereTheFileSystemMakesNoUnnamedOne)
{
    SKIP_FOR_WINDOWS_PROGRAM("the build that fails calls on purpose is the Linux one");
    temp_folder folder;
    write_file(folder / "out.txt", old_output);
    int feed[2];
    ASSERT_EQ(pipe2(feed, O_CLOEXEC), 0);
    const int null = open("/dev/null", O_WRONLY);
    const pid_t child = test_support::start_binary({QORVALEN_FAULTY_BINARY}, {"-", "out.txt"}, folder.path(),
                                                   null, null, {"QORVALEN_FAULTS=tmpfile=EOPNOTSUPP"}, feed[0]);
    close(feed[0]);
    close(null);
    const std::string start = table().substr(0, 100'000);
    EXPECT_EQ(write(feed[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (test_support::leftovers(folder.path()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(test_support::leftovers(folder.path()).size(), 1u) << "no named new file was being written";
    kill(child, SIGTERM);
    EXPECT_EQ(test_support::wait_for(child), 128 + SIGTERM);
    close(feed[1]);
    EXPECT_TRUE(test_support::leftovers(folder.path()).empty());
    EXPECT_EQ(read_file(folder / "out.txt"), old_output);
}

} // namespace
