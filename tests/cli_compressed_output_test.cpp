// Runs the built tool with outputs named .gz, .bz2, .xz and .zst, which it
// writes compressed in that format on every thread: each decompresses with
// its format's own tool to the plain output's bytes, and the tool reads it
// back as it reads the plain output, from a file and from a pipe. A format
// the build does not write is refused before any work; QORVALEN_LEVEL sets
// the level within the format's own; a failed write or a killed run keeps
// the old output.

#include "support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using test_support::banner;
using test_support::old_output;
using test_support::read_file;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

// A table of rows whose values hardly repeat: at 60000 rows an output of
// some 2.5 MB, which spans several pieces of every format.
std::string table(int rows)
{
    std::mt19937 random(11);
    std::string text = "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\nfifth\n";
    for (int row = 0; row < rows; ++row)
        text += "2000 1 " + std::to_string(row / 24 % 28 + 1) + " " + std::to_string(row % 24 + 1) + " " +
                std::to_string(random() % 5000) + ".5 " + std::to_string(random() % 900) + " 0." +
                std::to_string(random() % 1000) + "\n";
    return text;
}

struct written_format {
    const char* name;
    const char* format;     // as --version names it
    const char* suffix;     // of the output's name
    const char* test;       // the format's tool testing FILE
    const char* decompress; // the format's tool writing FILE's bytes
};

void PrintTo(const written_format& c, std::ostream* os)
{
    *os << c.name;
}

const written_format formats[] = {
    // name    format   suffix  test         decompress
    {"Gzip",  "gzip",  "gz",   "gzip -t",   "gzip -dc"},
    {"Bzip2", "bzip2", "bz2",  "bzip2 -t",  "bzip2 -dc"},
    {"Xz",    "xz",    "xz",   "xz -t",     "xz -dc"},
    {"Zstd",  "zstd",  "zst",  "zstd -qt",  "zstd -qdc"},
};

// Tells whether the program under test writes a format: a build writes the
// formats it reads, as each library does both.
bool writes(const written_format& c)
{
    return test_support::compressed_formats_read().find(c.format) != std::string::npos;
}

// The sizes users run, at the settings given: the bundled example, a few
// rows, and a table of several pieces, with the threads asked for and the
// chunks of a real run.
struct table_size {
    const char* name;
    std::string text;
    std::vector<std::string> settings; // added to the threads
};

std::vector<table_size> table_sizes()
{
    return {{"example", read_file(std::filesystem::path(QORVALEN_SOURCE_DIR) / "examples/runoff.txt"), {}},
            {"no data rows", table(0), {}},
            {"60000 rows", table(60000), {"QORVALEN_CHUNK_BYTES=", "QORVALEN_BLOCK_BYTES="}}};
}

class CompressedOutput : public testing::TestWithParam<written_format> {
protected:
    temp_folder folder;

    void SetUp() override
    {
        if (!writes(GetParam()))
            GTEST_SKIP() << "this build does not write " << GetParam().format;
    }
    std::string output_name() const { return std::string("out.txt.") + GetParam().suffix; }
};

class UnwrittenCompressedOutput : public CompressedOutput {
protected:
    void SetUp() override
    {
        if (writes(GetParam()))
            GTEST_SKIP() << "for a format this build does not write: it writes " << GetParam().format;
    }
};

// Every size, on one thread and on eight: the console text and status of
// the plain output, and the format's own tool finds the file whole and its
// bytes the plain output's.
TEST_P(CompressedOutput, DecompressesWithItsToolToThePlainOutput)
{
    const written_format& c = GetParam();
    if (run_shell(std::string(c.test) + " --help >/dev/null 2>&1 || " + c.test + " -V >/dev/null 2>&1",
                  folder.path())
            .status != 0)
        GTEST_SKIP() << c.format << "'s own tool is not available here";
    for (const table_size& size : table_sizes()) {
        write_file(folder / "in.txt", size.text);
        for (const char* threads : {"1", "8"}) {
            const std::string where = std::string(size.name) + ", " + threads + " threads";
            std::vector<std::string> settings = size.settings;
            settings.push_back(std::string("QORVALEN_THREADS=") + threads);
            const auto plain = run_tool({"in.txt", "plain.txt"}, folder.path(), settings);
            const auto compressed = run_tool({"in.txt", output_name()}, folder.path(), settings);
            EXPECT_EQ(compressed.status, plain.status) << where;
            EXPECT_EQ(compressed.out, plain.out) << where;
            EXPECT_EQ(compressed.err, plain.err) << where;
            const auto tested = run_shell(std::string(c.test) + " " + output_name(), folder.path());
            EXPECT_EQ(tested.status, 0) << where << ": " << tested.err;
            const auto back = run_shell(std::string(c.decompress) + " " + output_name() + " >back.txt", folder.path());
            EXPECT_EQ(back.status, 0) << where << ": " << back.err;
            EXPECT_TRUE(read_file(folder / "back.txt") == read_file(folder / "plain.txt")) << where;
            EXPECT_TRUE(test_support::leftovers(folder.path()).empty()) << where;
        }
    }
}

// The tool reads what it wrote as it reads the plain output: the same
// table, console text and status, from the file and from a pipe.
TEST_P(CompressedOutput, ReadsBackAsThePlainOutput)
{
    const table_size size = table_sizes().back();
    write_file(folder / "in.txt", size.text);
    for (const char* threads : {"1", "8"}) {
        std::vector<std::string> settings = size.settings;
        settings.push_back(std::string("QORVALEN_THREADS=") + threads);
        ASSERT_EQ(run_tool({"in.txt", "plain.txt"}, folder.path(), settings).status, 0) << threads;
        ASSERT_EQ(run_tool({"in.txt", output_name()}, folder.path(), settings).status, 0) << threads;
        const auto expected = run_tool({"plain.txt", "expected.txt"}, folder.path(), settings);
        const auto from_file = run_tool({output_name(), "again.txt"}, folder.path(), settings);
        const auto piped = test_support::run_piped(output_name(), {"-", "piped.txt"}, folder.path(), settings);
        for (const auto& [way, run, table] : {std::tuple{"file", from_file, "again.txt"}, {"pipe", piped, "piped.txt"}}) {
            // The warnings name the input and the command, which differ.
            EXPECT_EQ(run.status, expected.status) << way << ", " << threads;
            EXPECT_EQ(run.out, expected.out) << way << ", " << threads;
            EXPECT_TRUE(read_file(folder / table) == read_file(folder / "expected.txt")) << way << ", " << threads;
        }
    }
}

// The name's end in any case; it replaces an old output, as a plain one does.
TEST_P(CompressedOutput, NameInCapitalsReplacesTheOldOutput)
{
    const written_format& c = GetParam();
    std::string name = std::string("OUT.TXT.") + c.suffix;
    for (char& letter : name)
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    write_file(folder / "in.txt", table(100));
    write_file(folder / name, old_output);
    ASSERT_EQ(run_tool({"in.txt", "plain.txt"}, folder.path()).status, 0);
    ASSERT_EQ(run_tool({"in.txt", name}, folder.path()).status, 0);
    const std::string written = read_file(folder / name);
    EXPECT_NE(written, read_file(folder / "plain.txt"));
    ASSERT_EQ(run_tool({name, "again.txt"}, folder.path()).status, 0);
    ASSERT_EQ(run_tool({"plain.txt", "expected.txt"}, folder.path()).status, 0);
    EXPECT_EQ(read_file(folder / "again.txt"), read_file(folder / "expected.txt"));
}

// A run killed while the table still comes through a pipe leaves the old
// output and no new file, as a plain output does.
TEST_P(CompressedOutput, KilledRunLeavesTheOldOutput)
{
    const std::string rows = table(20000);
    const std::string half = rows.substr(0, rows.size() / 2);
    write_file(folder / output_name(), old_output);
    const auto ended = test_support::end_while_writing(half, {"-", output_name()}, folder.path(), SIGKILL);
    EXPECT_TRUE(ended.was_writing) << "no new file was being written";
    EXPECT_EQ(ended.status, 128 + SIGKILL);
    EXPECT_TRUE(test_support::leftovers(folder.path()).empty());
    EXPECT_EQ(read_file(folder / output_name()), old_output);
}

// A write of the compressed file that fails, at its first write, at the
// flush to the disk or at its close, is status 5 with the old output whole.
TEST_P(CompressedOutput, FailedWriteKeepsTheOldOutput)
{
    SKIP_FOR_WINDOWS_PROGRAM("the build that fails calls on purpose is the Linux one");
    const struct {
        const char* faults;
        const char* reason;
    } faults[] = {
        {"write=ENOSPC", "No space left on device"},
        {"flush=EIO", "Input/output error"},
        {"close=EIO", "Input/output error"},
    };
    write_file(folder / "in.txt", table(60000));
    for (const auto& fault : faults)
        for (const char* threads : {"1", "4"}) {
            const std::string where = std::string(fault.faults) + ", " + threads + " threads";
            write_file(folder / output_name(), old_output);
            const auto run = test_support::run_binary(
                {QORVALEN_FAULTY_BINARY}, {"in.txt", output_name()}, folder.path(),
                {std::string("QORVALEN_FAULTS=") + fault.faults, std::string("QORVALEN_THREADS=") + threads,
                 "QORVALEN_CHUNK_BYTES=", "QORVALEN_BLOCK_BYTES="});
            EXPECT_EQ(run.status, 5) << where;
            const std::string failed = "error writing file " + output_name() + "\n";
            EXPECT_EQ(run.out.rfind(banner + "3 columns \n", 0), 0u) << where << run.out;
            EXPECT_TRUE(run.out.ends_with(failed)) << where << run.out;
            EXPECT_EQ(run.err, "qorvalen: cannot write '" + output_name() + "': " + fault.reason + "\n") << where;
            EXPECT_EQ(read_file(folder / output_name()), old_output) << where;
            EXPECT_TRUE(test_support::leftovers(folder.path()).empty()) << where;
        }
}

// A format this build does not write is refused before the table is read,
// never written plain under its name, with the commands that write it.
TEST_P(UnwrittenCompressedOutput, IsRefusedWithTheCommandsThatWriteIt)
{
    const written_format& c = GetParam();
    write_file(folder / "in.txt", table(10));
    write_file(folder / output_name(), old_output);
    const auto run = run_tool({"in.txt", output_name()}, folder.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, banner + "error opeinng file " + output_name() + "\n");
    const std::string posix = std::string(c.format == std::string("zstd") ? "zstd --rm -q" : c.format) + " out.txt";
    const std::string windows = c.format == std::string("zstd")
                                    ? posix
                                    : std::string("7z a -t") + c.format + " " + output_name() + " out.txt";
    EXPECT_EQ(run.err, "qorvalen: cannot open '" + output_name() + "': its name asks for " + c.format +
                           ", which this build does not write; write the table plain, as out.txt, then compress "
                           "it: " +
                           test_support::shell_text(posix, windows) + "\n");
    EXPECT_EQ(read_file(folder / output_name()), old_output);
    EXPECT_TRUE(test_support::leftovers(folder.path()).empty());
}

std::string case_name(const testing::TestParamInfo<written_format>& param_info)
{
    return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedOutput, testing::ValuesIn(formats), case_name);
INSTANTIATE_TEST_SUITE_P(Formats, UnwrittenCompressedOutput, testing::ValuesIn(formats), case_name);

// Names that do not end in a format's own are written plain, as before.
TEST(CompressedOutputNames, OthersArePlain)
{
    temp_folder folder;
    write_file(folder / "in.txt", table(100));
    std::filesystem::create_directory(folder / "sub");
    ASSERT_EQ(run_tool({"in.txt", "plain.txt"}, folder.path()).status, 0);
    // The suffix alone, in the folder or below it, is a hidden file's name.
    for (const char* name : {"out.gz.txt", "out.tgz", "out.gzip", "out.zstd", "out.txt.z", "out_gz", ".gz", "sub/.zst"}) {
        EXPECT_EQ(run_tool({"in.txt", name}, folder.path()).status, 0) << name;
        EXPECT_EQ(read_file(folder / name), read_file(folder / "plain.txt")) << name;
    }
}

// A name is read as the system stores it: Windows drops the dots and blanks
// that end a name, so that `out.txt.gz.` makes `out.txt.gz`, which is then
// written compressed; elsewhere they stay, and the name is plain.
TEST(CompressedOutputNames, AreReadAsTheSystemStoresThem)
{
    const bool windows = test_support::testing_windows_program();
    const struct {
        const char* name;
        const char* format; // as --version names it
        const char* stored_on_windows;
    } cases[] = {
        // name              format  stored on Windows
        {"out.txt.gz.",     "gzip", "out.txt.gz"},
        {"out.txt.gz ",     "gzip", "out.txt.gz"},
        {"out.txt.zst. .",  "zstd", "out.txt.zst"},
        {"out.txt.GZ..",    "gzip", "out.txt.GZ"},
    };
    temp_folder folder;
    write_file(folder / "in.txt", table(100));
    ASSERT_EQ(run_tool({"in.txt", "plain.txt"}, folder.path()).status, 0);
    ASSERT_EQ(run_tool({"plain.txt", "expected.txt"}, folder.path()).status, 0);
    for (const auto& c : cases) {
        const bool compressed = windows;
        if (compressed && test_support::compressed_formats_read().find(c.format) == std::string::npos)
            continue;
        const std::string stored = windows ? c.stored_on_windows : c.name;
        std::filesystem::remove(folder / stored);
        EXPECT_EQ(run_tool({"in.txt", c.name}, folder.path()).status, 0) << c.name;
        const std::string written = read_file(folder / stored);
        EXPECT_EQ(written == read_file(folder / "plain.txt"), !compressed) << c.name;
        if (compressed) {
            EXPECT_EQ(run_tool({stored, "again.txt"}, folder.path()).status, 0) << c.name;
            EXPECT_EQ(read_file(folder / "again.txt"), read_file(folder / "expected.txt")) << c.name;
        }
    }
}

// QORVALEN_LEVEL within the format's levels is used (the file differs from
// the default's); out of them, or not digits alone, it is named in a warning
// and the default used (the file is the default's). A plain output takes no
// level, and says nothing of it.
TEST(CompressedOutputLevel, IsUsedWithinTheFormatsLevelsAndNamedOutsideThem)
{
    const struct {
        const char* format;
        const char* suffix;
        const char* level;
        std::string warning; // empty: the level is used
    } cases[] = {
        // format  suffix  level   warning
        {"gzip",  "gz",  "1",  ""},
        {"gzip",  "gz",  "10", "QORVALEN_LEVEL=10 is not one of gzip's levels, 1 to 9; its default, 6, was used instead"},
        {"gzip",  "gz",  "0",  "QORVALEN_LEVEL=0 is not one of gzip's levels, 1 to 9; its default, 6, was used instead"},
        {"gzip",  "gz",  "99999999999",
         "QORVALEN_LEVEL=99999999999 is not one of gzip's levels, 1 to 9; its default, 6, was used instead"},
        {"gzip",  "gz",  "fast", "QORVALEN_LEVEL=fast is not a whole number; it was ignored"},
        {"gzip",  "gz",  "+1", "QORVALEN_LEVEL=+1 has a sign; it was ignored"},
        {"gzip",  "gz",  "-1", "QORVALEN_LEVEL=-1 has a sign; it was ignored"},
        {"gzip",  "gz",  " 1", "QORVALEN_LEVEL= 1 has blanks; it was ignored"},
        {"bzip2", "bz2", "1",  ""},
        {"bzip2", "bz2", "10", "QORVALEN_LEVEL=10 is not one of bzip2's levels, 1 to 9; its default, 9, was used instead"},
        {"xz",    "xz",  "0",  ""},
        {"xz",    "xz",  "10", "QORVALEN_LEVEL=10 is not one of xz's levels, 0 to 9; its default, 6, was used instead"},
        {"zstd",  "zst", "19", ""},
        {"zstd",  "zst", "20", "QORVALEN_LEVEL=20 is not one of zstd's levels, 1 to 19; its default, 3, was used instead"},
        {"zstd",  "zst", "0",  "QORVALEN_LEVEL=0 is not one of zstd's levels, 1 to 19; its default, 3, was used instead"},
    };
    temp_folder folder;
    write_file(folder / "in.txt", table(20000));
    for (const auto& c : cases) {
        if (test_support::compressed_formats_read().find(c.format) == std::string::npos)
            continue;
        const std::string where = std::string(c.format) + " at " + c.level;
        const std::string name = std::string("out.") + c.suffix;
        ASSERT_EQ(run_tool({"in.txt", "default." + std::string(c.suffix)}, folder.path()).status, 0) << where;
        const auto run = run_tool({"in.txt", name}, folder.path(), {std::string("QORVALEN_LEVEL=") + c.level});
        EXPECT_EQ(run.status, 0) << where;
        EXPECT_EQ(run.err, c.warning.empty() ? "" : "qorvalen: warning: " + c.warning + "\n") << where;
        const bool same = read_file(folder / name) == read_file(folder / ("default." + std::string(c.suffix)));
        EXPECT_EQ(same, !c.warning.empty()) << where;
    }
    const auto plain = run_tool({"in.txt", "plain.txt"}, folder.path(), {"QORVALEN_LEVEL=fast"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
}

} // namespace
