// Runs the built tool on tables compressed with gzip, bzip2, xz and zstd,
// which it reads directly: the output, console text, warnings and status
// must be those of the table given through the format's own decompressor,
// the warnings under the file's own name; a damaged or cut-off file is a
// read error that leaves the output as it was; a format the build does not
// read is refused. What follows the last stream is taken as the format's own
// tool takes it.

#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using test_support::old_output;
using test_support::read_file;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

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
    return text + "2000 2 1 1 bad 1 1\n";
}

// The table with a byte 26 before its row 100.
std::string table_with_a_byte_26()
{
    const std::string text = table();
    const std::size_t row_100 = text.find("2000 1 5 5 ");
    return text.substr(0, row_100) + "\x1a" + text.substr(row_100);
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

// A folder with in.txt compressed in the case's format as FILE, for a
// program that reads the format (reads true) or one that does not.
class CompressedFile : public testing::TestWithParam<format_case> {
protected:
    temp_folder folder;

    void prepare(bool reads)
    {
        const format_case& c = GetParam();
        const bool read = test_support::compressed_formats_read().find(c.format) != std::string::npos;
        if (read != reads)
            GTEST_SKIP() << (reads ? "for a format this build reads: it does not read "
                                   : "for a format this build does not read: it reads ")
                         << c.format;
        write_file(folder / "in.txt", table());
        const auto made = run_shell(c.compress, folder.path());
        if (made.status != 0)
            GTEST_SKIP() << "the fixture's compressor is missing here: " << c.compress << " failed";
    }
};

class CompressedInput : public CompressedFile {
protected:
    void SetUp() override { prepare(true); }
};

class UnreadCompressedInput : public CompressedFile {
protected:
    void SetUp() override { prepare(false); }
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

// A byte 26 ends the table, but the compressed stream is read on to its
// end all the same: damage after the byte 26 is a read error whatever the
// threads and the size of the blocks decompressed.
TEST_P(CompressedInput, DamagedAfterAByte26IsAReadError)
{
    const format_case& c = GetParam();
    std::filesystem::remove(folder / c.file);
    write_file(folder / "in.txt", table_with_a_byte_26());
    ASSERT_EQ(run_shell(c.compress, folder.path()).status, 0) << c.compress;
    // The damage near the end: past the first bzip2 block, which holds the
    // byte 26.
    const std::string compressed = read_file(folder / c.file);
    const std::size_t damage = compressed.size() / 10 * 9;
    write_file(folder / "broken",
               compressed.substr(0, damage) + std::string(64, '\x55') + compressed.substr(damage + 64));
    for (const char* threads : {"1", "8"})
        for (const char* block : {"4096", "65536", "262144"}) {
            const std::string where = std::string(threads) + " threads, blocks of " + block;
            write_file(folder / "out.txt", old_output);
            const auto run = run_tool({"broken", "out.txt"}, folder.path(),
                                      {std::string("QORVALEN_THREADS=") + threads,
                                       std::string("QORVALEN_BLOCK_BYTES=") + block});
            EXPECT_EQ(run.status, 2) << where << run.err;
            EXPECT_NE(run.out.find("error reading input file\n"), std::string::npos) << where << run.out;
            EXPECT_EQ(run.err.rfind("qorvalen: cannot read 'broken': ", 0), 0u) << where << run.err;
            EXPECT_EQ(read_file(folder / "out.txt"), old_output) << where;
        }
}

// The rows after a byte 26 are told of whatever block the byte 26 ends:
// the bytes decompressed past it count too. A few KiB of rows after it
// keep the reads of one byte quick (under Wine too).
TEST_P(CompressedInput, RowsAfterAByte26AreToldAtEveryBlockSize)
{
    const format_case& c = GetParam();
    std::filesystem::remove(folder / c.file);
    const std::string text = table_with_a_byte_26();
    write_file(folder / "in.txt", text.substr(0, text.find('\n', text.find('\x1a') + 4096) + 1));
    ASSERT_EQ(run_shell(c.compress, folder.path()).status, 0) << c.compress;
    for (const char* threads : {"1", "8"})
        for (const char* block : {"1", "4096"}) {
            const std::string where = std::string(threads) + " threads, blocks of " + block;
            const auto run = run_tool({c.file, "out.txt"}, folder.path(),
                                      {std::string("QORVALEN_THREADS=") + threads,
                                       std::string("QORVALEN_BLOCK_BYTES=") + block});
            EXPECT_EQ(run.status, 4) << where << run.err;
            EXPECT_NE(run.err.find("a byte 26 (Ctrl-Z) ends the table here"), std::string::npos) << where << run.err;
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

// The command a hint gives to fix a compressed table's text decompresses it
// first, given by name or through a pipe: run as printed, it converts the
// table that was meant.
TEST_P(CompressedInput, HintCommandsDecompressTheTableFirst)
{
    SKIP_FOR_WINDOWS_PROGRAM("the hints' commands are for a POSIX shell");
    const format_case& c = GetParam();
    const std::string header = "title\n00\t00\t00\t00\t101\nthird\nfourth\nfifth\n";
    std::string wide_text;
    for (const char ch : header + "2000 1 1 2 2.5\n")
        wide_text.append(1, ch).append(1, '\0');
    const struct {
        const char* name;
        std::string table; // in.txt, before it is compressed
        int status;
    } tables[] = {
        {"decimal comma", header + "2000 1 1 2 2,5\n", 4},
        {"wide text", wide_text, 2},
    };
    const std::string fixed = "title\r\nYY\tMM\tDD\tHH\t101.000\r\nthird\r\nfourth\r\nfifth\r\n"
                              "2000\t1\t1\t2\t0.40000\r\n";
    for (const auto& t : tables) {
        std::filesystem::remove(folder / c.file);
        write_file(folder / "in.txt", t.table);
        ASSERT_EQ(run_shell(c.compress, folder.path()).status, 0) << c.compress;
        for (const bool piped : {false, true}) {
            const std::string where = std::string(t.name) + (piped ? ", from a pipe" : ", by name");
            const auto run = piped ? test_support::run_piped(c.file, {"-", "out.txt"}, folder.path())
                                   : run_tool({c.file, "out.txt"}, folder.path());
            EXPECT_EQ(run.status, t.status) << where << run.err;
            const std::string line = run.err.substr(0, run.err.find('\n'));
            std::string command = line.substr(line.rfind(": ") + 2);
            EXPECT_NE(command.find(c.decompress), std::string::npos) << where << ": " << command;
            if (piped && command.starts_with("... |"))
                command.replace(0, 3, std::string("cat ") + c.file);
            const std::string tool = "| qorvalen -";
            if (const std::size_t at = command.find(tool); at != std::string::npos)
                command.replace(at, tool.size(), "| \"$QORVALEN\" -");
            std::filesystem::remove(folder / "out.txt");
            const auto fixing = run_shell(command, folder.path());
            EXPECT_EQ(fixing.status, 0) << where << ": " << command << ": " << fixing.err;
            EXPECT_EQ(read_file(folder / "out.txt"), fixed) << where << ": " << command;
        }
    }
}

// A format this build does not read is refused before the output is looked
// at, with the command that decompresses it.
TEST_P(UnreadCompressedInput, IsRefusedWithItsDecompressor)
{
    const format_case& c = GetParam();
    write_file(folder / "out.txt", old_output);
    const auto run = run_tool({c.file, "out.txt"}, folder.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, test_support::banner);
    EXPECT_EQ(run.err, test_support::as_program_says(std::string("qorvalen: cannot read '") + c.file +
                                                     "': it is compressed with " + c.format +
                                                     ", which this build does not read; decompress it first: " +
                                                     c.decompress + " " + c.file + " | qorvalen - out.txt\n"));
    EXPECT_EQ(read_file(folder / "out.txt"), old_output);
    EXPECT_TRUE(test_support::leftovers(folder.path()).empty());
}

const format_case formats[] = {
    {"Gzip", "gzip", "gzip -k in.txt", "zcat", "in.txt.gz"},
    // Two members one after the other, as cat of two gzip files writes.
    {"GzipMembers", "gzip", "head -c 600000 in.txt | gzip >in.txt.gz && tail -c +600001 in.txt | gzip >>in.txt.gz",
     "zcat", "in.txt.gz"},
    {"Bzip2", "bzip2", "bzip2 -k in.txt", "bzcat", "in.txt.bz2"},
    {"Xz", "xz", "xz -k in.txt", "xzcat", "in.txt.xz"},
    {"Zstd", "zstd", "zstd -q in.txt", "zstdcat", "in.txt.zst"},
    // pzstd begins its files with a skippable frame.
    {"ZstdParallel", "zstd", "pzstd -q in.txt", "zstdcat", "in.txt.zst"},
};

std::string case_name(const testing::TestParamInfo<format_case>& param_info)
{
    return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedInput, testing::ValuesIn(formats), case_name);
INSTANTIATE_TEST_SUITE_P(Formats, UnreadCompressedInput, testing::ValuesIn(formats), case_name);

// A zlib stream of text, in one stored block, as a zlib writer that does
// not compress writes it.
std::string zlib_stream(const std::string& text)
{
    std::uint32_t low = 1;
    std::uint32_t high = 0;
    for (const char c : text) {
        low = (low + static_cast<unsigned char>(c)) % 65521;
        high = (high + low) % 65521;
    }
    const auto size = static_cast<std::uint16_t>(text.size());
    const auto byte = [](std::uint32_t value, int shift) { return static_cast<char>((value >> shift) & 0xff); };
    std::string stream = {'\x78', '\x01', '\x01', byte(size, 0), byte(size, 8), byte(~size & 0xffffu, 0),
                          byte(~size & 0xffffu, 8)};
    const std::uint32_t adler = high << 16 | low;
    return stream + text + byte(adler, 24) + byte(adler, 16) + byte(adler, 8) + byte(adler, 0);
}

struct tail_case {
    const char* name;
    const char* format;  // as --version names it
    const char* streams; // the command that writes the streams, of table.txt or of head.txt and rest.txt
    std::string after;   // the bytes that follow them
    int status;
    const char* words; // the warning (status 4) or the reason for the read error (status 2); none for 0
};

void PrintTo(const tail_case& c, std::ostream* os)
{
    *os << c.name;
}

class BytesAfterTheLastStream : public testing::TestWithParam<tail_case> {
};

// Where the format's tool reads on in silence the run is that of the table
// itself; where it warns, the streams are converted and the bytes after them
// named, status 4; where it refuses, the run is a read error.
TEST_P(BytesAfterTheLastStream, AreTakenAsTheFormatsToolTakesThem)
{
    const tail_case& c = GetParam();
    if (test_support::compressed_formats_read().find(c.format) == std::string::npos)
        GTEST_SKIP() << "this build does not read " << c.format;
    temp_folder folder;
    const std::string head = "title\n00\t00\t00\t00\t101\t102\nthird\nfourth\nfifth\n2000 1 1 1 0.5 4\n";
    const std::string rest = "2000 1 1 2 0.25 0\n2000 1 1 3 2 -1\n";
    write_file(folder / "head.txt", head);
    write_file(folder / "rest.txt", rest);
    write_file(folder / "table.txt", head + rest);
    if (run_shell(std::string("{ ") + c.streams + "; } >streams", folder.path()).status != 0)
        GTEST_SKIP() << c.streams << " is not available here";
    write_file(folder / "input", read_file(folder / "streams") + c.after);
    const auto plain = run_tool({"table.txt", "plain.txt"}, folder.path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    write_file(folder / "out.txt", old_output);
    const auto run = run_tool({"input", "out.txt"}, folder.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 2) {
        // The read error is found once the rows are converted, in place of "ready..".
        EXPECT_EQ(run.out, plain.out.substr(0, plain.out.rfind("ready..\n")) + "error reading input file\n");
        EXPECT_EQ(run.err, std::string("qorvalen: cannot read 'input': ") + c.words + "\n");
        EXPECT_EQ(read_file(folder / "out.txt"), old_output);
        EXPECT_TRUE(test_support::leftovers(folder.path()).empty());
        return;
    }
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, c.status == 0 ? "" : std::string("qorvalen: warning: input: ") + c.words + "\n");
    EXPECT_EQ(read_file(folder / "out.txt"), read_file(folder / "plain.txt"));
}

const std::string zeros(100, '\0');
const std::string garbage = "not a stream\n";

INSTANTIATE_TEST_SUITE_P(Formats, BytesAfterTheLastStream, testing::Values(
    tail_case{"GzipZeroPadding", "gzip", "gzip -c table.txt", zeros, 0, ""},
    tail_case{"GzipMembersZeroPadding", "gzip", "gzip -c head.txt; gzip -c rest.txt", zeros, 0, ""},
    tail_case{"GzipGarbage", "gzip", "gzip -c table.txt", garbage, 4,
              "13 bytes after the last gzip member were not read (gzip ignores such bytes too, as trailing garbage)"},
    tail_case{"GzipOneByte", "gzip", "gzip -c table.txt", "\x1e", 4,
              "1 byte after the last gzip member was not read (gzip ignores such bytes too, as trailing garbage)"},
    // A zlib stream begins no gzip member: gzip reads no more.
    tail_case{"GzipZlibStream", "gzip", "gzip -c table.txt", zlib_stream("2000 1 1 4 1 1\n"), 4,
              "26 bytes after the last gzip member were not read (gzip ignores such bytes too, as trailing garbage)"},
    // Padding ends the input: a member's header after it is trailing garbage too.
    tail_case{"GzipZeroPaddingThenAHeader", "gzip", "gzip -c table.txt", zeros + "\x1f\x8b\x08" + std::string(7, '\0'), 4,
              "110 bytes after the last gzip member were not read (gzip ignores such bytes too, as trailing garbage)"},
    // A byte 26 ends the input: what follows the member is not looked at.
    tail_case{"GzipByte26ThenGarbage", "gzip", "{ cat table.txt; printf '\\032\\n'; } | gzip -c", garbage,
              0, ""},
    tail_case{"GzipCutOffMark", "gzip", "gzip -c table.txt", "\x1f", 2,
              "the compressed data ends before its stream does: the file is cut off"},
    tail_case{"Bzip2Streams", "bzip2", "bzip2 -c head.txt; bzip2 -c rest.txt", "", 0, ""},
    tail_case{"Bzip2Garbage", "bzip2", "bzip2 -c table.txt", garbage, 4,
              "13 bytes after the last bzip2 stream were not read (bzip2 ignores such bytes too, as trailing garbage)"},
    // bzip2 has no padding: zero bytes are trailing garbage.
    tail_case{"Bzip2Zeros", "bzip2", "bzip2 -c table.txt", zeros, 4,
              "100 bytes after the last bzip2 stream were not read (bzip2 ignores such bytes too, as trailing garbage)"},
    tail_case{"XzPaddingOfFour", "xz", "xz -c table.txt", std::string(4, '\0'), 0, ""},
    tail_case{"XzStreamsAndPadding", "xz", "xz -c head.txt; head -c 8 /dev/zero; xz -c rest.txt", std::string(4, '\0'), 0, ""},
    tail_case{"XzPaddingOfThree", "xz", "xz -c table.txt", std::string(3, '\0'), 2,
              "what follows the last xz stream is neither another stream nor stream padding (zero bytes in fours); "
              "xz refuses it too"},
    tail_case{"XzGarbage", "xz", "xz -c table.txt", garbage, 2,
              "what follows the last xz stream is neither another stream nor stream padding (zero bytes in fours); "
              "xz refuses it too"},
    // A skippable frame is read past, as zstd does.
    tail_case{"ZstdFramesAndSkippableFrame", "zstd", "zstd -qc head.txt; zstd -qc rest.txt",
              std::string("\x5e\x2a\x4d\x18\x03\x00\x00\x00xyz", 11), 0, ""},
    tail_case{"ZstdGarbage", "zstd", "zstd -qc table.txt", garbage, 2,
              "what follows the last zstd frame is no zstd frame; zstd refuses it too"},
    tail_case{"ZstdZeros", "zstd", "zstd -qc table.txt", std::string(4, '\0'), 2,
              "what follows the last zstd frame is no zstd frame; zstd refuses it too"}),
    [](const testing::TestParamInfo<tail_case>& param_info) { return std::string(param_info.param.name); });

// Through a pipe that stays open, the bytes after the last member are named
// as far as they came: the run does not wait for more only to count them.
TEST(BytesAfterTheLastStreamFromAPipe, AreNamedWithoutWaitingForThePipeToClose)
{
    SKIP_FOR_WINDOWS_PROGRAM("FIFOs");
    temp_folder folder;
    write_file(folder / "table.txt", "title\n00\t00\t00\t00\t101\nthird\nfourth\nfifth\n2000 1 1 1 0.5\n");
    ASSERT_EQ(run_shell("{ gzip -c table.txt; printf 'not a stream'; } >table.gz", folder.path()).status, 0);
    const auto run = test_support::run_shell(
        "rm -f feed; mkfifo feed; \"$QORVALEN\" feed out.txt & tool=$!\n"
        "waited=0\n"
        "{ cat table.gz; while kill -0 $tool 2>/dev/null && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done; } >feed\n"
        "wait $tool; status=$?\n"
        "[ $waited -lt 600 ] || echo 'it waited for the pipe to close' >&2\n"
        "exit $status\n",
        folder.path());
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.err.rfind("qorvalen: warning: feed: at least ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" after the last gzip member w"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("it waited"), std::string::npos);
    ASSERT_EQ(run_tool({"table.txt", "plain.txt"}, folder.path()).status, 0);
    EXPECT_EQ(read_file(folder / "out.txt"), read_file(folder / "plain.txt"));
}

// A file of the legacy .lzma format, which xz still writes and reads, has
// no mark; it is told by its header and refused with the command that reads
// it, whose table then converts.
TEST(LzmaInput, IsRefusedWithTheCommandThatReadsIt)
{
    temp_folder folder;
    const std::string text = "title\n00\t00\t00\t00\t101\nthird\nfourth\nfifth\n2000 1 1 1 0.5\n";
    write_file(folder / "in.txt", text);
    if (run_shell("xz --format=lzma -k in.txt", folder.path()).status != 0)
        GTEST_SKIP() << "the fixture's compressor is missing here: xz --format=lzma failed";
    write_file(folder / "out.txt", old_output);
    const auto run = run_tool({"in.txt.lzma", "out.txt"}, folder.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, test_support::banner);
    EXPECT_EQ(run.err, test_support::as_program_says(
                           "qorvalen: cannot read 'in.txt.lzma': it is compressed with lzma (the legacy .lzma "
                           "format), which this build does not read; decompress it first: xz -dc in.txt.lzma | "
                           "qorvalen - out.txt\n"));
    EXPECT_EQ(read_file(folder / "out.txt"), old_output);
    EXPECT_TRUE(test_support::leftovers(folder.path()).empty());
    if (test_support::testing_windows_program())
        return;
    ASSERT_EQ(run_tool({"in.txt", "plain.txt"}, folder.path()).status, 0);
    EXPECT_EQ(run_shell("xz -dc in.txt.lzma | \"$QORVALEN\" - out.txt", folder.path()).status, 0);
    EXPECT_EQ(read_file(folder / "out.txt"), read_file(folder / "plain.txt"));
}

// A build writes the formats it reads: each library does both.
TEST(CompressedInputVersion, NamesTheFormatsThisBuildReadsAndWrites)
{
    temp_folder folder;
    const auto run = run_tool({"--version"}, folder.path());
    EXPECT_EQ(run.out, test_support::version_text());
}

} // namespace
