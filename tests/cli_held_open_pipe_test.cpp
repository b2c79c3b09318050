// Runs the built tool on a table given through a pipe whose writer holds it
// open after the table, plain and in each compressed format: a run that ends
// before the input does (a failure, byte 26, a value that cannot be read)
// ends by itself, as it does through a pipe that closes, and quotes an
// unreadable field as far as it has come rather than wait for more.

#include "support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::read_file;
using test_support::run_shell;
using test_support::temp_folder;
using test_support::write_file;

const std::string header = "title\nYY\tMM\tDD\tHH\t1\nthird\nfourth\nfifth\n";
const std::string row = "2000\t1\t1\t1\t2\n";

struct pipe_format {
    const char* name;
    const char* format; // as --version names it; nullptr for a plain table
    const char* write;  // the command that writes table.txt as FILE
};

void PrintTo(const pipe_format& f, std::ostream* os)
{
    *os << f.name;
}

// A run of the tool on a table, "-" among its arguments for the input.
struct early_end {
    const char* name;
    std::string table;
    std::vector<std::string> arguments;
    int status;
    std::string err_holds; // a piece of what standard error says
};

class HeldOpenPipe : public testing::TestWithParam<pipe_format> {
protected:
    temp_folder folder;

    void SetUp() override
    {
        // Under Wine, PeekNamedPipe fails on a pipe inherited from Linux, so
        // the program cannot tell that such a pipe has nothing, and reads it.
        SKIP_FOR_WINDOWS_PROGRAM("Wine cannot look into a pipe it inherits");
        const pipe_format& f = GetParam();
        if (f.format != nullptr && test_support::compressed_formats_read().find(f.format) == std::string::npos)
            GTEST_SKIP() << "this build does not read " << f.format;
        write_file(folder / "table.txt", header + row);
        if (run_shell(f.write, folder.path()).status != 0)
            GTEST_SKIP() << f.write << " is not available here";
    }

    // Runs the case through a pipe held open, then through a pipe that
    // closes after the table, and expects the same run of both, the held
    // one ended by itself.
    void expect_run_as_through_a_closed_pipe(const early_end& c, const std::vector<std::string>& settings)
    {
        const std::string where = std::string(c.name) + (settings.empty() ? "" : ", " + settings.front());
        write_file(folder / "table.txt", c.table);
        ASSERT_EQ(run_shell(GetParam().write, folder.path()).status, 0) << where;

        const auto closed = test_support::run_piped("FILE", c.arguments, folder.path(), settings);
        const std::string closed_output = read_file_if_any("out.txt");
        std::filesystem::remove(folder / "out.txt");
        const auto held = test_support::run_piped_held_open("FILE", c.arguments, folder.path(), settings);
        EXPECT_TRUE(held.ended_by_itself) << where << ": it waited for the pipe to close";
        EXPECT_EQ(held.run.status, c.status) << where;
        EXPECT_NE(held.run.err.find(c.err_holds), std::string::npos) << where << ": " << held.run.err;
        test_support::expect_same_run({held.run.status, held.run.out, held.run.err, 0}, read_file_if_any("out.txt"),
                                      closed, closed_output, where);
        std::filesystem::remove(folder / "out.txt");
    }

    std::string read_file_if_any(const std::string& name) const
    {
        return std::filesystem::exists(folder / name) ? read_file(folder / name) : "(none)";
    }
};

// The compressed bytes stop coming while the decompressing thread awaits
// more: the run must not wait for it, nor for the rest of the input to find
// damage in it.
TEST_P(HeldOpenPipe, RunThatEndsBeforeTheInputDoesNotWaitForIt)
{
    const early_end cases[] = {
        {"output cannot be opened", header + row, {"-", "nowhere/out.txt"}, 3, "cannot open 'nowhere/out.txt'"},
        {"second line too short", "title line\nYY\tMM\n", {"-", "out.txt"}, 2, "its second line has 6 characters"},
        {"byte 26 ends the input", header + row + "\x1a\n", {"-", "out.txt"}, 0, ""},
        // What came after the byte 26 is judged; nothing more is waited for.
        {"byte 26 before more rows", header + row + "\x1a" + row, {"-", "out.txt"}, 4, "a byte 26 (Ctrl-Z) ends"},
        // Blanks enough after the field for its quote.
        {"value cannot be read", header + row + "2000\t1\t1\t2\tnan" + std::string(50, ' ') + "\n", {"-", "out.txt"}, 4,
         "(standard input):7: cannot read \"nan\""},
    };
    for (const early_end& c : cases)
        expect_run_as_through_a_closed_pipe(c, {});
}

// Each field is followed by fewer than the 40 characters a message quotes
// of it, then by nothing while the pipe stays open.
TEST_P(HeldOpenPipe, UnreadableFieldIsQuotedAsFarAsItCame)
{
    const early_end cases[] = {
        {"unreadable value", header + "2000\t1\t1\t2\tnan\n", {"-", "out.txt"}, 4, "(standard input):6: cannot read \"nan\""},
        {"second header row of words", "title\nYY\tMM\tDD\tHH\t1\n2000\t1\t1\t1\tnan\n", {"-", "out.txt", "2"}, 4,
         "(\"YY\" is no number)"},
        {"decimal comma", header + "2000\t1\t1\t2\t1,5\n2000\t1\t1\t3\tnan\n", {"-", "out.txt"}, 4, "\"1,5\""},
    };
    for (const early_end& c : cases)
        for (const char* threads : {"QORVALEN_THREADS=1", "QORVALEN_THREADS=4"})
            expect_run_as_through_a_closed_pipe(c, {threads});
}

INSTANTIATE_TEST_SUITE_P(Formats, HeldOpenPipe, testing::Values(
    pipe_format{"Plain", nullptr, "cp table.txt FILE"},
    pipe_format{"Gzip", "gzip", "gzip -c table.txt >FILE"},
    pipe_format{"Bzip2", "bzip2", "bzip2 -c table.txt >FILE"},
    pipe_format{"Xz", "xz", "xz -c table.txt >FILE"},
    pipe_format{"Zstd", "zstd", "zstd -q -c table.txt >FILE"}),
    [](const testing::TestParamInfo<pipe_format>& param_info) { return std::string(param_info.param.name); });

} // namespace
