// Runs the built tool with "-" as the output: the table goes to standard
// output, byte for byte the file's, and the console text to standard error,
// with the statuses of a run into a file.

#include "support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::banner;
using test_support::long_table;
using test_support::read_file;
using test_support::run_piped;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

const std::string table = "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\nfifth\n2000 1 1 2 4 2 1\n";

// The arguments as shell words, after a space each.
std::string shell_words(const std::vector<std::string>& arguments)
{
    std::string words;
    for (const std::string& argument : arguments)
        words.append(" '").append(argument).append("'");
    return words;
}

// The text with every "expected.txt", the output of the run it comes from,
// named "-": what the same run into standard output says.
std::string naming_standard_output(const std::string& text)
{
    const std::string name = "expected.txt";
    std::string named;
    std::size_t from = 0;
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, from)) {
        named.append(text, from, at - from).append("-");
        from = at + name.size();
    }
    return named.append(text, from, std::string::npos);
}

struct table_case {
    const char* name;
    std::string input; // the bytes of in.txt
    std::vector<std::string> arguments; // after the input and the output
    int status;
};

// Shows a case by its name in test names and failures.
void PrintTo(const table_case& c, std::ostream* os)
{
    *os << c.name;
}

class StandardOutputTables : public testing::TestWithParam<table_case> {};

// Into a pipe, into a file that standard output goes to (emptied or
// appended to by the shell), and from a pipe as well: standard output holds
// the bytes the file output holds, CR LF and all, and standard error the
// console text and then the warnings, the output named "-" in them.
TEST_P(StandardOutputTables, HoldTheTableAloneAsTheFileDoes)
{
    const table_case& c = GetParam();
    temp_folder folder;
    write_file(folder / "in.txt", c.input);
    std::vector<std::string> named = {"in.txt", "expected.txt"};
    named.insert(named.end(), c.arguments.begin(), c.arguments.end());
    const auto expected = run_tool(named, folder.path());
    ASSERT_EQ(expected.status, c.status) << expected.err;
    const std::string expected_err = naming_standard_output(expected.out + expected.err);
    const std::string arguments = shell_words(c.arguments);
    const struct {
        const char* way;
        std::string command;
        const char* before; // what table.txt holds before the table; nullptr: no table.txt
    } ways[] = {
        {"into a pipe", "\"$QORVALEN\" in.txt -" + arguments + " | cmp - expected.txt; exit ${PIPESTATUS[0]}",
         nullptr},
        {"into a file", "\"$QORVALEN\" in.txt -" + arguments + " >table.txt", ""},
        {"appended to a file", "echo earlier >table.txt; \"$QORVALEN\" in.txt -" + arguments + " >>table.txt",
         "earlier\n"},
    };
    for (const auto& way : ways) {
        fs::remove(folder / "table.txt");
        const auto run = run_shell(way.command, folder.path());
        EXPECT_EQ(run.status, c.status) << way.way;
        EXPECT_EQ(run.out, "") << way.way;
        EXPECT_EQ(run.err, expected_err) << way.way;
        if (way.before != nullptr) {
            EXPECT_TRUE(read_file(folder / "table.txt") == way.before + read_file(folder / "expected.txt"))
                << way.way;
        }
    }

    named[0] = "-";
    const auto expected_piped = run_piped("in.txt", named, folder.path());
    ASSERT_EQ(expected_piped.status, c.status) << expected_piped.err;
    const auto piped =
        run_shell("cat in.txt | \"$QORVALEN\" - -" + arguments + " | cmp - expected.txt; exit ${PIPESTATUS[1]}",
                  folder.path());
    EXPECT_EQ(piped.status, c.status);
    EXPECT_EQ(piped.out, "");
    EXPECT_EQ(piped.err, naming_standard_output(expected_piped.out + expected_piped.err));
}

const std::string source = QORVALEN_SOURCE_DIR;

INSTANTIATE_TEST_SUITE_P(Cases, StandardOutputTables, testing::Values(
    // name                  input                      arguments    status
    table_case{"ExampleTable", read_file(source + "/examples/runoff.txt"), {}, 0},
    // Values left out: warnings, status 0.
    table_case{"ExampleTableWithColumnsGiven", read_file(source + "/examples/runoff.txt"), {"5", "4"}, 0},
    // No header rows: the console says so; the conversion stops at the title.
    table_case{"NoHeaderRows", table, {"0"}, 4},
    table_case{"MissingValue", table + "2000 1 1 3 nan 1 2\n2000 1 1 4 1 1 1\n", {}, 4},
    table_case{"DecimalComma", table + "2000 1 1 3 1,5 1 2\n", {}, 4},
    table_case{"RowRunsOn", table + "2000 1 1 3 1  2\n2000 1 1 4 1 1 1\n", {}, 4},
    // Many blocks of output, and through a pipe more than it holds at once.
    table_case{"LongTable", long_table(2), {}, 0}),
    [](const testing::TestParamInfo<table_case>& param_info) { return std::string(param_info.param.name); });

class StandardOutput : public testing::Test {
protected:
    temp_folder folder;
};

// A run that fails before the table leaves standard output empty and says
// why on standard error, after its console line; one that fails after rows
// were written leaves them in the pipe, which keeps no old output, and says
// so by its status.
TEST_F(StandardOutput, FailedRunsSayWhyOnStandardError)
{
    write_file(folder / "in.txt", table);
    write_file(folder / "short.txt", "title\n00\t00\n");
    const std::string rows = long_table(3);
    write_file(folder / "long.txt", rows);
    const struct {
        const char* command;
        int status;
        std::string err; // after the banner; for a cut-off table its end
        bool rows_written;
    } cases[] = {
        {"\"$QORVALEN\" missing.txt - >table.txt", 2,
         "error opening filemissing.txt\nqorvalen: cannot open 'missing.txt': No such file or directory\n", false},
        {"\"$QORVALEN\" short.txt - >table.txt", 2,
         "error reading input file\nqorvalen: cannot read 'short.txt': its second line has 6 characters, and the "
         "columns begin after the first 12\n",
         false},
        {"\"$QORVALEN\" in.txt - 5 1000001 >table.txt", 1,
         "error: 1000001 data columns are more than the 1000000 this tool takes\nqorvalen: argument 4 asks for "
         "1000001 data columns; a table holds at most 1000000\n",
         false},
        // The shell empties the input, which is then refused as the output;
        // Wine gives no identity for the file standard output goes to, so
        // there the input is read, and it is empty.
        {"cp in.txt table.txt; \"$QORVALEN\" table.txt - >table.txt",
         test_support::testing_windows_program() ? 2 : 3,
         test_support::shell_text("error: output file - is the input file; nothing was written\nqorvalen: cannot "
                                  "write '(standard output)': it is the input file, table.txt, under another name\n",
                                  "error reading input file\nqorvalen: cannot read 'table.txt': the input is empty\n"),
         false},
        {"gzip -c long.txt >whole.gz; head -c $(($(wc -c <whole.gz) * 3 / 4)) whole.gz >long.txt.gz; "
         "\"$QORVALEN\" long.txt.gz - | cat >table.txt; "
         "exit ${PIPESTATUS[0]}",
         2,
         "error reading input file\nqorvalen: cannot read 'long.txt.gz': the compressed data ends before its stream "
         "does: the file is cut off\n",
         true},
    };
    ASSERT_EQ(run_tool({"long.txt", "expected.txt"}, folder.path()).status, 0);
    const std::string expected = read_file(folder / "expected.txt");
    for (const auto& c : cases) {
        const auto run = run_shell(c.command, folder.path());
        EXPECT_EQ(run.status, c.status) << c.command;
        EXPECT_EQ(run.out, "") << c.command;
        const std::string written = read_file(folder / "table.txt");
        if (c.rows_written) {
            EXPECT_TRUE(run.err.starts_with(banner)) << run.err;
            EXPECT_TRUE(run.err.ends_with(c.err)) << run.err;
            // The rows of the table up to the one the cut ended, written as
            // far as it could be read.
            const std::size_t rows_end = written.rfind("\r\n", written.size() - 3) + 2;
            EXPECT_GT(written.size(), 0u) << c.command;
            EXPECT_LT(written.size(), expected.size()) << c.command;
            EXPECT_TRUE(written.compare(0, rows_end, expected, 0, rows_end) == 0) << c.command;
        } else {
            EXPECT_EQ(run.err, banner + c.err) << c.command;
            EXPECT_EQ(written, "") << c.command;
        }
    }
}

// A failed write of the table, or of the console text on standard error,
// is a write error (status 5); the console text lost leaves the table
// whole.
TEST_F(StandardOutput, FailedWritesAreWriteErrors)
{
    SKIP_FOR_WINDOWS_PROGRAM("/dev/full");
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    write_file(folder / "in.txt", table);
    ASSERT_EQ(run_tool({"in.txt", "expected.txt"}, folder.path()).status, 0);
    const struct {
        const char* command;
        std::string err;
        std::string table; // what table.txt holds
    } cases[] = {
        {"\"$QORVALEN\" in.txt - >/dev/full; status=$?; : >table.txt; exit $status",
         banner + "3 columns \nerror writing file -\nqorvalen: cannot write '(standard output)': No space left on "
                  "device\n",
         ""},
        {"\"$QORVALEN\" in.txt - 2>/dev/full >table.txt", "", read_file(folder / "expected.txt")},
    };
    for (const auto& c : cases) {
        const auto run = run_shell(c.command, folder.path());
        EXPECT_EQ(run.status, 5) << c.command;
        EXPECT_EQ(run.out, "") << c.command;
        EXPECT_EQ(run.err, c.err) << c.command;
        EXPECT_EQ(read_file(folder / "table.txt"), c.table) << c.command;
    }
}

// Standard output that the caller closed has nowhere to take the table:
// the run is refused before any work (status 3), where it would otherwise
// write the table to the null device put in its place and end well.
TEST_F(StandardOutput, ClosedStandardOutputIsRefused)
{
    SKIP_FOR_WINDOWS_PROGRAM("a closed standard output");
    write_file(folder / "in.txt", table);
    for (const char* command : {"\"$QORVALEN\" in.txt - >&-", "\"$QORVALEN\" - - <in.txt >&-"}) {
        const auto run = run_shell(command, folder.path());
        EXPECT_EQ(run.status, 3) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err, banner + "error opeinng file -\nqorvalen: cannot write '(standard output)': it is closed; "
                                    "send it to a file or a pipe, or name the output file\n")
            << command;
    }
}

// A reader that goes away ends the run by SIGPIPE, as a closed console pipe
// does (with its status on Windows), and leaves nothing else behind; also
// when the caller left SIGPIPE ignored.
TEST_F(StandardOutput, ReaderThatGoesAwayEndsTheRun)
{
    write_file(folder / "in.txt", long_table(3));
    for (const std::string before : {"", "trap '' PIPE; "}) {
        const auto run = run_shell(before + "\"$QORVALEN\" in.txt - 2>console.txt | head -3 >head.txt; "
                                            "exit ${PIPESTATUS[0]}",
                                   folder.path());
        EXPECT_EQ(run.status, 141) << before << run.err;
        EXPECT_EQ(read_file(folder / "head.txt"), "t\r\nYY\tMM\tDD\tHH\t1.000\r\n3\r\n") << before;
        EXPECT_FALSE(read_file(folder / "console.txt").ends_with("ready..\n")) << before;
        EXPECT_EQ(read_file(folder / "console.txt").find("qorvalen:"), std::string::npos) << before;
        EXPECT_TRUE(test_support::leftovers(folder.path()).empty()) << before;
        EXPECT_FALSE(fs::exists(folder / "-")) << before;
    }
}

// A file named "-" is named "./-"; another name that begins with '-' is
// still a file, with a warning.
TEST_F(StandardOutput, FileNamedDashIsNamedDotSlashDash)
{
    write_file(folder / "in.txt", table);
    ASSERT_EQ(run_tool({"in.txt", "expected.txt"}, folder.path()).status, 0);
    const std::string expected = read_file(folder / "expected.txt");
    const struct {
        const char* output;
        const char* file;
        std::string err;
    } cases[] = {
        {"./-", "-", ""},
        {"-x", "-x",
         "qorvalen: warning: the inverse runoff table to write, \"-x\", begins with '-'; it is taken as the name of "
         "a file, as no options follow the input\n"},
    };
    for (const auto& c : cases) {
        const auto run = run_tool({"in.txt", c.output}, folder.path());
        EXPECT_EQ(run.status, 0) << c.output;
        EXPECT_EQ(run.out, banner + "3 columns \nready..\n") << c.output;
        EXPECT_EQ(run.err, c.err) << c.output;
        EXPECT_EQ(read_file(folder / c.file), expected) << c.output;
    }
}

} // namespace
