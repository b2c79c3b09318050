// Runs the built tool on tables compressed with gzip, bzip2, xz and zstd,
// which it reads directly: the output, console text, warnings and status
// must be those of the table given through the format's own decompressor,
// the warnings under the file's own name; a damaged or cut-off file is a
// read error that leaves the output as it was.

#include "support.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using test_support::read_file;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

const std::string old_output = "the table of an earlier run\n";

// A table of some 1.2 MB whose values hardly repeat, so that its compressed
// form spans many blocks; a row that cannot be read at its end, for a
// warning.
std::string table()
{
    std::mt19937 random(7);
    std::string text = "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\nfifth\n";
    for (int row = 0; row < 40000; ++row)
        text += "2000 1 " + std::to_string(row / 24 % 28 + 1) + " " + std::to_string(row % 24 + 1) + " " +
                std::to_string(random() % 5000) + ".5 " + std::to_string(random() % 900) + " 0." +
                std::to_string(random() % 1000) + "\n";
    return text + "2000 2 1 1 nan 1 1\n";
}

struct format_case {
    const char* name;
    const char* format; // as --version names it
    const char* compress;   // the command that writes in.txt compressed, as FILE
    const char* decompress; // the command that writes FILE's table
    const char* file;
};

void PrintTo(const format_case& c, std::ostream* os)
{
    *os << c.name;
}

class CompressedInput : public testing::TestWithParam<format_case> {
protected:
    temp_folder folder;

    void SetUp() override
    {
        const format_case& c = GetParam();
        if (test_support::compressed_formats_read().find(c.format) == std::string::npos)
            GTEST_SKIP() << "this build does not read " << c.format;
        write_file(folder / "in.txt", table());
        const auto made = run_shell(c.compress, folder.path());
        if (made.status != 0)
            GTEST_SKIP() << c.compress << " is not available here";
    }
};

TEST_P(CompressedInput, ConvertsAsThroughItsDecompressor)
{
    const format_case& c = GetParam();
    const auto piped = run_shell(std::string(c.decompress) + " " + c.file + " | \"$QORVALEN\" - piped.txt", folder.path());
    ASSERT_EQ(piped.status, 4) << piped.err;
    for (const char* threads : {"1", "4"}) {
        const auto direct = run_tool({c.file, "direct.txt"}, folder.path(),
                                     {std::string("QORVALEN_THREADS=") + threads, "QORVALEN_CHUNK_BYTES=1000"});
        std::string err = piped.err;
        for (std::size_t at; (at = err.find("(standard input)")) != std::string::npos;)
            err.replace(at, 16, c.file);
        test_support::expect_same_run(direct, read_file(folder / "direct.txt"),
                                      {piped.status, piped.out, err, 0}, read_file(folder / "piped.txt"), threads);
    }
}

TEST_P(CompressedInput, DamagedOrCutOffIsAReadError)
{
    const format_case& c = GetParam();
    const std::string compressed = read_file(folder / c.file);
    const struct {
        const char* name;
        std::string bytes;
    } broken[] = {
        {"cut off", compressed.substr(0, compressed.size() / 2)},
        {"damaged", compressed.substr(0, compressed.size() / 2) + std::string(64, '\x55') +
                        compressed.substr(compressed.size() / 2 + 64)},
    };
    for (const auto& b : broken) {
        write_file(folder / "broken", b.bytes);
        write_file(folder / "out.txt", old_output);
        const auto run = run_tool({"broken", "out.txt"}, folder.path());
        EXPECT_EQ(run.status, 2) << b.name;
        EXPECT_NE(run.out.find("error reading input file\n"), std::string::npos) << b.name << run.out;
        EXPECT_EQ(run.err.rfind("qorvalen: cannot read 'broken': ", 0), 0u) << b.name << run.err;
        EXPECT_EQ(read_file(folder / "out.txt"), old_output) << b.name;
        EXPECT_TRUE(test_support::leftovers(folder.path()).empty()) << b.name;
    }
}

TEST_P(CompressedInput, IsRefusedAsTheOutput)
{
    const format_case& c = GetParam();
    const std::string compressed = read_file(folder / c.file);
    const auto run = run_tool({c.file, c.file}, folder.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(read_file(folder / c.file), compressed);
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedInput, testing::Values(
    format_case{"Gzip", "gzip", "gzip -k in.txt", "zcat", "in.txt.gz"},
    // Two members one after the other, as cat of two gzip files writes.
    format_case{"GzipMembers", "gzip", "head -c 600000 in.txt | gzip >in.txt.gz && tail -c +600001 in.txt | gzip >>in.txt.gz",
                "zcat", "in.txt.gz"},
    format_case{"Bzip2", "bzip2", "bzip2 -k in.txt", "bzcat", "in.txt.bz2"},
    format_case{"Xz", "xz", "xz -k in.txt", "xzcat", "in.txt.xz"},
    format_case{"Zstd", "zstd", "zstd -q in.txt", "zstdcat", "in.txt.zst"}),
    [](const testing::TestParamInfo<format_case>& param_info) { return std::string(param_info.param.name); });

TEST(CompressedInputVersion, NamesTheFormatsThisBuildReads)
{
    temp_folder folder;
    const auto run = run_tool({"--version"}, folder.path());
    EXPECT_EQ(run.out, std::string("qorvalen ") + QORVALEN_VERSION + "\nreads compressed tables: " +
                           test_support::compressed_formats_read() + "\n");
}

} // namespace
