// Runs the built tool for what a console user sees: help, version, pipes as
// input, and live progress on a real pseudo-terminal.

#include "support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using test_support::read_file;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

using test_support::banner;
using test_support::usage;

// Hourly rows from 1 January 2000, two values each, after five header rows.
std::string hourly_table(int days)
{
    std::string table = "title\n00\t00\t00\t00\t101\t102\nthird\nfourth\nfifth\n";
    for (int day = 1; day <= days; ++day)
        for (int hour = 1; hour <= 24; ++hour)
            table += "2000 1 " + std::to_string(day) + " " + std::to_string(hour) + " 0.5 4\n";
    return table;
}

class Console : public testing::Test {
protected:
    temp_folder folder;
};

TEST_F(Console, HelpAndVersion)
{
    for (const char* flag : {"--help", "-h"}) {
        const auto run = run_tool({flag}, folder.path());
        EXPECT_EQ(run.status, 0) << flag;
        EXPECT_EQ(run.out.rfind(usage, 0), 0u) << run.out;
        // The second row's tabs and heading, and the byte 26 among the
        // causes of status 4, are named.
        for (const char* part : {"headrows", "def=auto: 5", "- reads standard input", "- writes standard output", "CR LF", "exit status", "  5  ",
                                 "counted by tabs", "00\\t00\\t00\\t00\\t101", "or a byte 26 ended the table"})
            EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
    const auto run = run_tool({"--version"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, test_support::version_text());
    // A path forced is the one named; one that is none is named in a warning.
    for (const char* path : {"sse2", "avx2"}) {
        const auto forced = run_tool({"--version"}, folder.path(), {std::string("QORVALEN_VECTOR=") + path});
        EXPECT_NE(forced.out.find(std::string("\nprocessor path: ") + path + "\n"), std::string::npos) << forced.out;
        EXPECT_EQ(forced.err, "");
    }
    const auto unknown = run_tool({"--version"}, folder.path(), {"QORVALEN_VECTOR=neon"});
    EXPECT_EQ(unknown.err, "qorvalen: warning: QORVALEN_VECTOR=neon is not sse2, avx2 or avx512; it was ignored\n");
    EXPECT_EQ(unknown.out, run_tool({"--version"}, folder.path(), {"QORVALEN_VECTOR="}).out);

    // Anything else alone is still a command line that is too short.
    for (const char* other : {"--helpme", "-v", "in.txt"}) {
        const auto wrong = run_tool({other}, folder.path());
        EXPECT_EQ(wrong.out, banner + usage) << other;
        EXPECT_EQ(wrong.status, 1) << other;
    }
    // With two arguments --help is a file name like any other.
    EXPECT_EQ(run_tool({"--help", "out.txt"}, folder.path()).out, banner + "error opening file--help\n");
}

// Valgrind's processor runs AVX2 but not AVX-512: a run forced onto the
// AVX-512 path there names it and takes the next best, which converts alike.
TEST_F(Console, AVectorPathTheProcessorDoesNotRunIsNamedAndNotTaken)
{
    SKIP_FOR_WINDOWS_PROGRAM("valgrind");
#ifdef QORVALEN_SANITIZED
    GTEST_SKIP() << "valgrind does not run a program built with the sanitizers";
#endif
    if (run_shell("command -v valgrind", folder.path()).status != 0)
        GTEST_SKIP() << "valgrind is not installed";
    write_file(folder / "in.txt", hourly_table(2));
    const auto expected = run_tool({"in.txt", "expected.txt"}, folder.path());
    const std::string valgrind = "QORVALEN_VECTOR=avx512 valgrind -q --error-exitcode=99 \"$QORVALEN\" ";
    const auto version = run_shell(valgrind + "--version", folder.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("\nprocessor path: avx2\n"), std::string::npos) << version.out;
    const std::string warning =
        "qorvalen: warning: QORVALEN_VECTOR=avx512 is a path this processor does not run; it was ignored\n";
    EXPECT_EQ(version.err, warning);
    const auto run = run_shell(valgrind + "in.txt out.txt", folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, warning);
    EXPECT_TRUE(read_file(folder / "out.txt") == read_file(folder / "expected.txt"));
}

TEST_F(Console, PipesConvertLikeTheFile)
{
    SKIP_FOR_WINDOWS_PROGRAM("FIFOs and /dev/stdin");
    write_file(folder / "in.txt", hourly_table(3));
    const auto from_file = run_tool({"in.txt", "expected.txt"}, folder.path());
    ASSERT_EQ(from_file.status, 0);
    const std::string expected = read_file(folder / "expected.txt");

    // A pipe fed in pieces, a FIFO fed in pieces, a compressed file,
    // /dev/stdin and process substitution: none of them can be read twice,
    // and the first lines come in several reads.
    const char* commands[] = {
        "{ head -c 30; sleep 0.05; head -c 30; sleep 0.05; cat; } <in.txt | \"$QORVALEN\" - out.txt",
        "mkfifo pipe || exit 99; { for part in 1 2 3; do head -c 40 >&3; sleep 0.05; done; cat >&3; } 3>pipe "
        "<in.txt & \"$QORVALEN\" pipe out.txt; status=$?; wait; exit $status",
        "gzip -c in.txt >in.txt.gz && zcat in.txt.gz | \"$QORVALEN\" - out.txt",
        "\"$QORVALEN\" /dev/stdin out.txt <in.txt",
        "cat in.txt | \"$QORVALEN\" /dev/stdin out.txt",
        "\"$QORVALEN\" <(cat in.txt) out.txt",
    };
    for (const char* command : commands) {
        std::filesystem::remove(folder / "out.txt");
        const auto run = run_shell(command, folder.path());
        EXPECT_EQ(run.status, 0) << command << run.out << run.err;
        EXPECT_EQ(run.out, from_file.out) << command;
        EXPECT_EQ(read_file(folder / "out.txt"), expected) << command;
    }
}

// Standard input is read as the bytes of a file by its name are, a pipe or a
// file behind it: also on Windows, where the C runtime would read it as text,
// taking the CR before a CR LF away and ending at a byte 26.
TEST_F(Console, StandardInputIsReadAsBytes)
{
    write_file(folder / "crcrlf.txt", "title\r\r\n00\t00\t00\t00\t101\r\nthird\r\r\nfourth\nfifth\n"
                                      "2000 1 1 1 0.5\r\n2000 1 1 2 4\n");
    // The bundled example's gzip bytes hold a byte 26, which ends text in
    // the C runtime's text mode.
    write_file(folder / "example.txt", read_file(std::filesystem::path(QORVALEN_SOURCE_DIR) / "examples/runoff.txt"));
    ASSERT_EQ(run_shell("gzip -n -c example.txt >example.txt.gz", folder.path()).status, 0);
    for (const std::string file : {"crcrlf.txt", "example.txt.gz"}) {
        const auto by_name = run_tool({file, "expected.txt"}, folder.path());
        ASSERT_EQ(by_name.status, 0) << file << by_name.err;
        const std::string expected = read_file(folder / "expected.txt");
        for (const std::string& command :
             {"cat " + file + " | \"$QORVALEN\" - out.txt", "\"$QORVALEN\" - out.txt <" + file}) {
            std::filesystem::remove(folder / "out.txt");
            const auto run = run_shell(command, folder.path());
            test_support::expect_same_run(run, read_file(folder / "out.txt"), by_name, expected, command);
        }
    }
}

TEST_F(Console, StandardInputIsNamedInWarningsAndGuarded)
{
    write_file(folder / "in.txt", hourly_table(1) + "2000 1 2 1 x\n");
    auto run = run_shell("\"$QORVALEN\" - out.txt <in.txt", folder.path());
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("(standard input):30: cannot read \"x\""), std::string::npos) << run.err;

    // Standard input that is the output file is refused before it is emptied:
    // known to be it on Linux; on Windows under Wine, which cannot tell which
    // file an inherited standard input is, because it may be.
    const std::string table = read_file(folder / "in.txt");
    run = run_shell("\"$QORVALEN\" - in.txt <in.txt", folder.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(read_file(folder / "in.txt"), table);
    const std::string reason = test_support::testing_windows_program()
                                   ? "it may be the input file, (standard input), whose identity the system does not "
                                     "give; nothing was written"
                                   : "it is the input file, (standard input), under another name";
    EXPECT_EQ(run.err, "qorvalen: cannot write 'in.txt': " + reason + "\n");
}

// Runs the tool with its standard output on a new pseudo-terminal and its
// input from the FIFO "feed", which the caller fills; the settings
// ("NAME=VALUE") are added to its environment.
class TerminalRun {
public:
    explicit TerminalRun(const std::filesystem::path& folder, const std::vector<std::string>& settings = {})
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        const std::string terminal = ptsname(master_);
        if (mkfifo((folder / "feed").c_str(), 0600) != 0)
            throw std::runtime_error("no FIFO");
        const int terminal_side = open(terminal.c_str(), O_RDWR | O_NOCTTY);
        if (terminal_side < 0)
            throw std::runtime_error("cannot open the pseudo-terminal");
        child_ = test_support::start_binary(test_support::tool_command(), {"feed", "out.txt"}, folder, terminal_side,
                                            STDERR_FILENO, settings);
        close(terminal_side);
        feed_ = open((folder / "feed").c_str(), O_WRONLY);
    }
    ~TerminalRun()
    {
        finish_input();
        if (master_ >= 0)
            close(master_);
    }

    void feed(const std::string& bytes) { ASSERT_EQ(write(feed_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void finish_input()
    {
        if (feed_ >= 0)
            close(feed_);
        feed_ = -1;
    }

    // Reads what the terminal shows until it holds text or the time is up.
    bool wait_for(const std::string& text, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (shown_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(static_cast<int>(left.count())))
                return false;
        }
        return true;
    }
    // Reads everything until the tool ends; returns its exit status.
    int wait_for_end()
    {
        while (read_some(10'000)) {
        }
        int raw = 0;
        waitpid(child_, &raw, 0);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // What the terminal showed, its CR LF line ends read as "\n".
    std::string shown() const
    {
        std::string text;
        for (char c : shown_)
            if (c != '\r')
                text += c;
        return text;
    }

private:
    bool read_some(int milliseconds)
    {
        pollfd wanted{master_, POLLIN, 0};
        if (poll(&wanted, 1, milliseconds) <= 0)
            return false;
        char bytes[4096];
        const ssize_t count = read(master_, bytes, sizeof bytes);
        if (count <= 0)
            return false; // the tool has ended and closed the terminal
        shown_.append(bytes, static_cast<std::size_t>(count));
        return true;
    }

    int master_ = -1;
    int feed_ = -1;
    pid_t child_ = -1;
    std::string shown_;
};

TEST_F(Console, ControlBytesShowEscapedOnATerminalOnly)
{
    SKIP_FOR_WINDOWS_PROGRAM("pseudo-terminals");
    // A second row whose last field would set the terminal's title.
    const std::string table = "title\n00\t00\t00\t00\t101\t\x1b]0;owned\x07\nthird\nfourth\nfifth\n2000 1 1 2 4 2\n";
    write_file(folder / "in.txt", table);
    const auto into_file = run_tool({"in.txt", "expected.txt"}, folder.path());
    EXPECT_EQ(into_file.out, banner + "2 columns \x1b]0;owned\x07\nready..\n");

    TerminalRun terminal(folder.path());
    terminal.feed(table);
    terminal.finish_input();
    EXPECT_EQ(terminal.wait_for_end(), 0);
    EXPECT_EQ(terminal.shown(), banner + "2 columns \\x1b]0;owned\\x07\nready..\n");
    EXPECT_EQ(read_file(folder / "out.txt"), read_file(folder / "expected.txt"));
}

TEST_F(Console, ProgressShowsLiveOnATerminal)
{
    SKIP_FOR_WINDOWS_PROGRAM("pseudo-terminals");
    const std::string table = hourly_table(3);
    write_file(folder / "in.txt", table);
    const auto from_file = run_tool({"in.txt", "expected.txt"}, folder.path());

    TerminalRun terminal(folder.path());
    // The header and the first day, then nothing more for now: the month line
    // and the first dot must show while the tool waits for the rest.
    const std::size_t first_day = table.find("2000 1 2 1");
    terminal.feed(table.substr(0, first_day));
    EXPECT_TRUE(terminal.wait_for("month 1/2000 .", std::chrono::seconds(10))) << terminal.shown();
    terminal.feed(table.substr(first_day));
    terminal.finish_input();
    EXPECT_EQ(terminal.wait_for_end(), 0);
    EXPECT_EQ(terminal.shown(), from_file.out);
    EXPECT_EQ(read_file(folder / "out.txt"), read_file(folder / "expected.txt"));
}

// A mark that comes right after a flush is held back while the rows come
// fast; when the input then pauses, it must show all the same, on one
// thread and on many.
TEST_F(Console, EveryMarkShowsWhileTheInputPauses)
{
    SKIP_FOR_WINDOWS_PROGRAM("pseudo-terminals");
    const std::string table = hourly_table(4);
    write_file(folder / "in.txt", table);
    const auto from_file = run_tool({"in.txt", "expected.txt"}, folder.path());
    // The first day's first row, whose mark is flushed at once; then up to
    // the third day's first row, whose marks come right after: held back.
    const std::size_t first_mark = table.find('\n', table.find("2000 1 1 1 ")) + 1;
    const std::size_t third_mark = table.find('\n', table.find("2000 1 3 1 ")) + 1;
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(std::string("QORVALEN_THREADS=") + threads);
        const std::filesystem::path place = folder / (std::string("threads-") + threads);
        std::filesystem::create_directory(place);
        TerminalRun terminal(place, {std::string("QORVALEN_THREADS=") + threads});
        terminal.feed(table.substr(0, first_mark));
        ASSERT_TRUE(terminal.wait_for("month 1/2000 .", std::chrono::seconds(10))) << terminal.shown();
        // The input pauses: the held marks show by themselves.
        terminal.feed(table.substr(first_mark, third_mark - first_mark));
        EXPECT_TRUE(terminal.wait_for("month 1/2000 ...", std::chrono::seconds(1))) << terminal.shown();
        terminal.feed(table.substr(third_mark));
        terminal.finish_input();
        EXPECT_EQ(terminal.wait_for_end(), 0);
        EXPECT_EQ(terminal.shown(), from_file.out);
        EXPECT_EQ(read_file(place / "out.txt"), read_file(folder / "expected.txt"));
    }
}

} // namespace
