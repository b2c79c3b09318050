#include "input/compressed_formats.hpp"
#include "input/input_file.hpp"
#include "input/text_input.hpp"
#include "platform/platform.hpp"
#include "support.hpp"
#include "sweep_size.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using qorvalen::input_file;
using qorvalen::text_input;

// Opens the file at path for in to read, block_size bytes at a time.
bool open_file(input_file& file, text_input& in, const std::string& path,
               std::size_t block_size = text_input::default_block_size)
{
    if (file.open(path).has_value())
        return false;
    in.open(file.source(), block_size);
    return true;
}

// Reads input with the reads named in order ('i' integer, 'r' real, 'l' line,
// 's' line skipped) and returns what each gave, joined by '|': the number,
// the line, or '!' and the text where a number read stopped.
std::string transcript_with_blocks(const std::string& input, const std::string& reads, std::size_t block_size)
{
    test_support::temp_folder folder;
    test_support::write_file(folder / "in", input);
    input_file file;
    text_input in;
    EXPECT_TRUE(open_file(file, in, (folder / "in").string(), block_size));
    std::string result;
    for (char read : reads) {
        if (!result.empty())
            result += '|';
        std::int32_t integer = 0;
        double real = 0;
        std::string line;
        char text[64];
        switch (read) {
        case 'i':
            result += in.read_integer(integer) ? std::to_string(integer) : "!" + in.last_stop().text;
            break;
        case 'r':
            if (in.read_real(real)) {
                std::snprintf(text, sizeof text, "%.17g", real);
                result += text;
            } else {
                result += "!" + in.last_stop().text;
            }
            break;
        case 'l':
            result += in.read_line(line) ? line : "<end>";
            break;
        case 's':
            in.skip_line();
            result += "skipped";
            break;
        }
    }
    return result;
}

// The transcript with the file read in blocks of the usual size; for short
// inputs, reads of one to five bytes at a time must give the same, since a
// number, a line end or a CR LF pair may straddle any block end.
std::string transcript(const std::string& input, const std::string& reads)
{
    const std::string usual = transcript_with_blocks(input, reads, text_input::default_block_size);
    if (input.size() > 4096)
        return usual;
    for (const std::size_t block_size : {1u, 2u, 3u, 5u})
        EXPECT_EQ(transcript_with_blocks(input, reads, block_size), usual) << input << " in blocks of " << block_size;
    return usual;
}

struct read_case {
    const char* input;
    const char* reads;
    const char* expected;
};

TEST(TextInput, IntegerReads)
{
    // input                          reads    what they gave
    const read_case cases[] = {
        {" \t\n 42 -7 +3",               "iii",  "42|-7|3"},
        {"007x",                         "ii",   "7|!x"},
        {"12.5",                         "ii",   "12|!.5"},
        {"-x",                           "ii",   "!-x|!x"},       // the sign is used up
        {"- 5",                          "ii",   "!-|5"},
        {"2147483647 2147483648",        "ii",   "2147483647|2147483647"},
        {"-2147483648 -99999999999999999999", "ii", "-2147483648|-2147483648"},
        {"",                             "i",    "!"},
        {"\xa0" "5",                     "i",    "!\xa0" "5"},     // high bytes are no white space
    };
    for (const read_case& c : cases)
        EXPECT_EQ(transcript(c.input, c.reads), c.expected) << c.input;
}

TEST(TextInput, RealReads)
{
    // input                  reads    what they gave
    const read_case cases[] = {
        {"0.5 -9 3 .25",         "rrrr",  "0.5|-9|3|0.25"},
        {"1e1 2.5E-1 5.e3 1E+2", "rrrr",  "10|0.25|5000|100"},
        {"2.5e-3 9.218E+02 -4.1e000", "rrr", "0.0025000000000000001|921.79999999999995|-4.0999999999999996"},
        {"1e22 1e23 9e-22 9e-23",  "rrrr",  "1e+22|9.9999999999999992e+22|8.9999999999999997e-22|8.9999999999999995e-23"},
        {"1234567.1234567e15 1e-0001", "rr", "1.2345671234566999e+21|0.10000000000000001"},
        // Long decimals, read two words at a time up to 2^53, the general way past it.
        {"12345678.125 0.000000000012 123456789012345.5", "rrr", "12345678.125|1.2000000000000001e-11|123456789012345.5"},
        {"9007199254740993 0.1234567890123456 1234567.1234567891e-3", "rrr",
         "9007199254740992|0.12345678901234559|1234.5671234567892"},
        {"0x10",                 "rr",    "0|!x10"},
        {"0,5",                  "rr",    "0|!,5"},
        {"inf nan",              "r",     "!inf"},
        {"1ex",                  "rr",    "1|!x"},             // the e is used up
        {"1e+x",                 "rr",    "1|!x"},
        {".e5",                  "rr",    "!.e5|!e5"},         // the point is used up
        {"-. 4",                 "rr",    "!-.|4"},
        {"+.5 1.5.3",            "rrr",   "0.5|1.5|0.29999999999999999"},
        {"12.50799999999 1",     "rr",    "12.50799999999|1"},  // eight decimals in the second word
        {"-0",                   "r",     "-0"},
        {"1e999 -1e999 1e-999",  "rrr",   "inf|-inf|0"},
        {"4.9e-324 2e-324",      "rr",    "4.9406564584124654e-324|0"},
        {"0.000000000000000000000000000000123e31", "r", "1.23"},
        {"1e00000000000000000000000000000001", "r", "10"},
        {"", "r", "!"},
    };
    for (const read_case& c : cases)
        EXPECT_EQ(transcript(c.input, c.reads), c.expected) << c.input;
}

TEST(TextInput, LongMantissasRoundCorrectly)
{
    // 2^-1074 / 2 is the midpoint between 0 and the least subnormal: digits far
    // past the 800 kept must still tip it up.
    const std::string half_min =
        "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828"
        "234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936"
        "536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015"
        "531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761"
        "930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048"
        "765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657"
        "524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591"
        "327667236328125e-324";
    EXPECT_EQ(transcript(half_min, "r"), "0");
    const std::string just_above = half_min.substr(0, half_min.size() - 5) + "0000000001e-324";
    EXPECT_EQ(transcript(just_above, "r"), "4.9406564584124654e-324");
    EXPECT_EQ(transcript(std::string(900, '1') + "e-899", "r"), "1.1111111111111112");
}

TEST(TextInput, NumbersOfAnyLengthReadAsTheirWholeText)
{
    // Ten million digits whose scale an exponent cancels: the exponent is
    // taken whole, however long, and combined with the digits' own scale.
    const std::string zeros(10'000'000, '0');
    EXPECT_EQ(transcript("0." + zeros + "1e10000000", "r"), "0.10000000000000001");
    EXPECT_EQ(transcript("1" + zeros + "e-10000000", "r"), "1");
    EXPECT_EQ(transcript("0." + zeros + "25e+10000001", "r"), "2.5");
    // Exponents of 20 digits and more, with leading zeros or without.
    // input                                   reads  what they gave
    const read_case cases[] = {
        {"1e-000000000000000000001",               "r",   "0.10000000000000001"},
        {"1e+00000000000000000000000000000002",    "r",   "100"},
        {"0.0001e99999999999999999999",            "r",   "inf"},
        {"5e-99999999999999999999",                "r",   "0"},
        {"-7e123456789012345678901234567890",      "r",   "-inf"},
    };
    for (const read_case& c : cases)
        EXPECT_EQ(transcript(c.input, c.reads), c.expected) << c.input;
}

TEST(TextInput, LineReadsAndLineEnds)
{
    // input                         reads     what they gave
    const read_case cases[] = {
        {"a\r\nb\nc",                   "lll",   "a\n|b\n|c"},
        {"a\rb\r\r\n",                  "ll",    "a\rb\r\n|<end>"},  // a lone CR stays
        {"a\n\x1a" "b\n",               "ll",    "a\n|<end>"},       // byte 26 ends the input
        {"a\r\x1a\n",                   "ll",    "a\r|<end>"},       // the CR before it is alone
        {"a\r",                         "l",     "a\r"},
        {"1\r\n2",                      "ii",    "1|2"},
        {"1 2 x\n3",                    "isi",   "1|skipped|3"},
        {"\n\n",                        "ll",    "\n|\n"},
    };
    for (const read_case& c : cases)
        EXPECT_EQ(transcript(c.input, c.reads), c.expected) << c.input;
}

TEST(TextInput, LineReadsTakeWholeLinesOfAnyLength)
{
    for (const std::size_t length : {1999u, 2000u, 300'000u}) {
        const std::string line(length, 'x');
        EXPECT_EQ(transcript(line + "y\r\nz\n", "ll"), line + "y\n|z\n") << length;
        EXPECT_EQ(transcript(line + "\n1 2", "si"), "skipped|1") << length;
    }
}

// Returns a random number field of one of the forms the reads take: plain
// decimals of every length, signs, points at either end, long mantissas,
// exponents over the whole range.
std::string random_number_field(std::mt19937_64& random)
{
    auto digits = [&random](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    std::string field;
    const auto sign = random() % 6;
    if (sign == 0)
        field += '-';
    else if (sign == 1)
        field += '+';
    // Appends the digits, a point and the decimals; no point for none.
    auto decimal = [&](std::size_t integer_digits, std::size_t decimal_digits, bool point) {
        field += digits(integer_digits);
        if (point)
            field.append(1, '.').append(digits(decimal_digits));
    };
    switch (random() % 6) {
    case 0: decimal(random() % 3 + 1, 3, true); break;     // table values
    case 1: decimal(random() % 8 + 1, random() % 8, true); break;
    case 2: decimal(0, random() % 8 + 1, true); break;
    case 3: decimal(random() % 8 + 1, 0, false); break;
    case 4: decimal(random() % 30 + 1, random() % 30, true); break;
    default:
        decimal(random() % 20 + 1, random() % 5, random() % 2 == 0);
        field.append(random() % 2 ? "e" : "E").append(random() % 2 ? "-" : "").append(std::to_string(random() % 330));
        break;
    }
    return field;
}

TEST(TextInput, RealReadsAgreeWithStrtod)
{
    // Every field read, fast or general, in a large file that crosses block
    // ends, must be the double strtod gives, bit for bit: while the input is
    // kept for the restart, and after it, as the data pass reads.
    std::mt19937_64 random(5);
    std::vector<std::string> fields;
    std::string bytes;
    for (long i = 0; i < test_support::sweep_size(300'000); ++i) {
        fields.push_back(random_number_field(random));
        bytes += fields.back() + (i % 10 == 9 ? "\r\n" : "\t");
    }
    test_support::temp_folder folder;
    test_support::write_file(folder / "in", bytes);
    for (const bool restarted : {false, true}) {
        input_file file;
        text_input in;
        ASSERT_TRUE(open_file(file, in, (folder / "in").string()));
        if (restarted)
            in.restart();
        for (const std::string& field : fields) {
            double value = 0;
            ASSERT_TRUE(in.read_real(value)) << field;
            const double expected = std::strtod(field.c_str(), nullptr);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
                << field << (restarted ? " after the restart" : "");
        }
    }
}

class TextInputBlocks : public testing::Test {
protected:
    test_support::temp_folder folder;
    input_file file;
    text_input in;

    void open(const std::string& bytes)
    {
        test_support::write_file(folder / "in", bytes);
        ASSERT_TRUE(open_file(file, in, (folder / "in").string()));
    }
};

TEST_F(TextInputBlocks, LineReadStopsPastItsLimit)
{
    open(std::string(100, 'x') + "\nnext\n");
    in.restart();
    std::string line;
    ASSERT_TRUE(in.read_line(line, 40));
    EXPECT_EQ(line, std::string(41, 'x'));
    ASSERT_TRUE(in.read_line(line, 200));
    EXPECT_EQ(line, std::string(59, 'x') + "\n");
}

TEST_F(TextInputBlocks, CrLfSplitAcrossBlocksIsOneLineEnd)
{
    // The file is read block_size bytes at a time; a CR LF pair straddles
    // each of the first four block ends, with short lines between them.
    constexpr std::size_t block = text_input::default_block_size;
    std::string bytes;
    std::string expected;
    auto add_line = [&](const std::string& text) {
        bytes += text + "\r\n";
        expected += text + "\n";
    };
    for (std::size_t end = block; end <= 4 * block; end += block) {
        for (int i = 0; bytes.size() + 20 < end - 1; ++i)
            add_line(std::string(static_cast<std::size_t>(i % 7 + 1), static_cast<char>('a' + i % 26)));
        add_line(std::string(end - 1 - bytes.size(), 'x'));
        ASSERT_EQ(bytes.substr(end - 1, 2), "\r\n");
    }
    add_line("last");
    test_support::write_file(folder / "in", bytes);
    for (const bool restarted : {false, true}) {
        input_file input_bytes;
        text_input input;
        ASSERT_TRUE(open_file(input_bytes, input, (folder / "in").string()));
        if (restarted)
            input.restart();
        std::string got;
        std::string line;
        while (input.read_line(line))
            got += line;
        EXPECT_EQ(got, expected) << (restarted ? "after the restart" : "kept for the restart");
    }
}

TEST_F(TextInputBlocks, RestartReplaysFromTheFirstByte)
{
    open("first\r\nsecond line\n1 2 3\n");
    std::string line;
    ASSERT_TRUE(in.read_line(line));
    ASSERT_TRUE(in.read_line(line));
    EXPECT_EQ(line, "second line\n");
    EXPECT_EQ(in.line_number(), 3);
    in.restart();
    EXPECT_EQ(in.line_number(), 1);
    ASSERT_TRUE(in.read_line(line));
    EXPECT_EQ(line, "first\n");
    in.skip_line();
    std::int32_t value = 0;
    ASSERT_TRUE(in.read_integer(value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(in.line_number(), 3);
}

TEST_F(TextInputBlocks, StopTextIsReadPastTheBlockEnd)
{
    // The word where a read fails straddles the first block's end.
    std::string bytes(256 * 1024 - 3, ' ');
    bytes += "abcdef";
    open(bytes);
    in.restart();
    double value = 0;
    EXPECT_FALSE(in.read_real(value));
    EXPECT_EQ(in.last_stop().text, "abcdef");
    EXPECT_EQ(in.last_stop().line, 1);
}

} // namespace

// Reads the lines of in up to its cut or end, joined.
std::string lines_until_cut(text_input& in)
{
    std::string lines;
    std::string line;
    while (!in.chars().at_cut() && in.read_line(line))
        lines += line;
    return lines;
}

TEST(TextInputFeeds, StretchEndsAfterTheFirstLineFeedAtItsCutAndGoesOnPastIt)
{
    test_support::temp_folder folder;
    test_support::write_file(folder / "in", "ab\r\ncd\nef\r\ngh");
    input_file file;
    ASSERT_FALSE(file.open((folder / "in").string()).has_value());
    struct cut_case {
        std::int64_t offset;
        std::int64_t cut_after;
        const char* before_cut;
        const char* after_it; // once the cut moved past the end
        std::int64_t line_after;
    };
    const cut_case cases[] = {
        {0, 0, "ab\n", "cd\nef\ngh", 4},   // the cut lies before the first line feed
        {0, 3, "ab\n", "cd\nef\ngh", 4},   // on it
        {0, 4, "ab\ncd\n", "ef\ngh", 4},   // after it
        {4, 4, "cd\n", "ef\ngh", 3},       // a stretch from a later line on
        {0, 10, "ab\ncd\nef\n", "gh", 4}, // on the LF of a CR LF pair
        {0, 11, "ab\ncd\nef\ngh", "", 4}, // past the last line feed: the file's end
    };
    for (const cut_case& c : cases) {
        qorvalen::feed stretch;
        stretch.emplace<qorvalen::stretch_feed>(file.descriptor(), c.offset, c.cut_after);
        text_input in;
        in.open(stretch, 3, 1);
        EXPECT_EQ(lines_until_cut(in), c.before_cut) << c.offset << " " << c.cut_after;
        std::get<qorvalen::stretch_feed>(stretch).move_cut(qorvalen::stretch_feed::no_cut);
        in.chars().resume();
        EXPECT_EQ(lines_until_cut(in), c.after_it) << c.offset << " " << c.cut_after;
        EXPECT_EQ(in.line_number(), c.line_after) << c.offset << " " << c.cut_after;
    }
}

TEST(TextInputFeeds, ChunksInMemoryReadOnAsOneText)
{
    const std::string chunks[] = {"1 2\n", "3 4\n", "", "5\n6\n"};
    qorvalen::feed text;
    text.emplace<qorvalen::memory_feed>(chunks[0], 0, true);
    text_input in;
    in.open(text, 2, 10);
    std::string read;
    for (std::size_t next = 1;; ++next) {
        std::int32_t value = 0;
        while (in.read_integer(value))
            read += std::to_string(value) + "@" + std::to_string(in.line_number()) + " ";
        if (!in.chars().at_cut())
            break;
        ASSERT_LT(next, std::size(chunks));
        std::get<qorvalen::memory_feed>(text).go_on_with(chunks[next], next + 1 < std::size(chunks));
        in.chars().resume();
    }
    // The lines are counted on from chunk to chunk, past an empty one.
    EXPECT_EQ(read, "1@10 2@10 3@11 4@11 5@12 6@13 ");
}

// A decompressed input gives its end as a count of bytes read (0) or as the
// failure that ended it, once, as the value its read returns; the feed and
// the input remember the failure, and the bytes after the last stream that
// were passed over come up as a count.
TEST(TextInputFeeds, DecompressedReadsGiveTheirEndOrTheirFailureAsAValue)
{
    const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x33\x54\x30\xe2\x02\x00\x57\xbb\x3b\x5c"
                           "\x04\x00\x00\x00",
                           24); // "1 2\n", compressed
    const qorvalen::compressed_format* format = qorvalen::compressed_format_of(gzip);
    ASSERT_NE(format, nullptr);
    const std::optional<qorvalen::compression> kind = qorvalen::compression_of(*format);
    ASSERT_TRUE(kind);
    if (!qorvalen::can_decode(*kind))
        GTEST_SKIP() << "this build reads no gzip";
    struct end_case {
        const char* what;
        std::string file;
        std::string text;        // what the reads give
        const char* failure;     // the words of the failure the last read gives, or none
        std::int64_t passed_over; // the bytes passed over after the stream, or -1 for none
    } cases[] = {
        {"whole", gzip, "1 2\n", nullptr, -1},
        {"trailing garbage", gzip + "xyz", "1 2\n", nullptr, 3},
        {"cut off", gzip.substr(0, 20), "1 2\n", "the compressed data ends before its stream does: the file is cut off",
         -1},
    };
    for (const end_case& c : cases) {
        test_support::temp_folder folder;
        test_support::write_file(folder / "in.gz", c.file);
        input_file file;
        ASSERT_FALSE(file.open((folder / "in.gz").string()).has_value()) << c.what;
        ASSERT_EQ(file.first_bytes(qorvalen::compressed_magic_bytes).substr(0, 2), "\x1f\x8b") << c.what;
        file.decompress(*kind, 2);
        auto& decompressed = std::get<qorvalen::decompressed_feed>(file.source());
        std::string text;
        char bytes[3];
        qorvalen::feed_read got = std::size_t{0};
        while ((got = decompressed.read(bytes, sizeof bytes)) && *got > 0)
            text.append(bytes, *got);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(!got, c.failure != nullptr) << c.what;
        if (!got) {
            EXPECT_EQ(got.failed().reason(), c.failure) << c.what;
        }
        const qorvalen::feed_read after = decompressed.read(bytes, sizeof bytes);
        EXPECT_TRUE(after && *after == 0) << c.what << ": the failure is given once";
        EXPECT_EQ(file.read_failure().has_value(), c.failure != nullptr) << c.what;
        const std::optional<qorvalen::passed_over_bytes> passed = file.bytes_passed_over();
        EXPECT_EQ(passed ? passed->count : -1, c.passed_over) << c.what;
        if (passed) {
            EXPECT_TRUE(passed->to_the_end) << c.what;
            EXPECT_EQ(passed->after, "gzip member") << c.what;
        }
    }
}

// A file shown in memory whose shown bytes were lost, cut shorter by
// another process, fails its reads: the next showing gives the failure, and
// the feed reads nothing more, not even the bytes the file still has.
TEST(InputFile, ReadsNothingMoreOnceItLostBytesShown)
{
    test_support::temp_folder folder;
    test_support::write_file(folder / "in", std::string(3 * 4096, 'x'));
    const qorvalen::platform::result<int> descriptor = qorvalen::platform::open_for_reading((folder / "in").string());
    ASSERT_TRUE(descriptor);
    {
        qorvalen::file_feed feed(*descriptor, true);
        const qorvalen::shown_bytes first = feed.show_ahead(0, 4096);
        if (first.data == nullptr) {
            qorvalen::platform::close(*descriptor);
            GTEST_SKIP() << "the system shows no file in memory here";
        }
        std::filesystem::resize_file(folder / "in", 4000);
        EXPECT_EQ(feed.show_ahead(100, 4096).data, nullptr);
        ASSERT_TRUE(feed.failure());
        char bytes[16];
        const qorvalen::feed_read got = feed.read(bytes, sizeof bytes);
        EXPECT_TRUE(got && *got == 0) << "read on past the failure";
    }
    qorvalen::platform::close(*descriptor);
}

// A file shown in memory that loses the bytes shown, cut shorter under the
// reads, has changed, even where its size and the time of its last write
// are put back as they were before the end; a file left alone has not.
TEST(InputFile, ChangedWhenItLostBytesShownThoughItsSizeAndTimeAreBack)
{
    test_support::temp_folder folder;
    std::string table;
    while (table.size() < 5 * 4096)
        table += "2000 1 1 1 4 2\n";
    test_support::write_file(folder / "in", table);
    // Where the system shows the file in memory (not Windows, which reads
    // it), the bytes lost fail the read too.
    const qorvalen::platform::result<int> descriptor = qorvalen::platform::open_for_reading((folder / "in").string());
    ASSERT_TRUE(descriptor);
    const qorvalen::platform::result<const char*> window = qorvalen::platform::map_file(*descriptor, 0, 4096);
    const bool shown = bool(window);
    if (shown) {
        EXPECT_FALSE(qorvalen::platform::unmap_file(*window, 4096));
    }
    qorvalen::platform::close(*descriptor);
    for (const bool cut : {false, true}) {
        input_file file;
        text_input in;
        ASSERT_TRUE(open_file(file, in, (folder / "in").string(), 4096));
        std::string line;
        ASSERT_TRUE(in.read_line(line));
        const auto written = std::filesystem::last_write_time(folder / "in");
        if (cut)
            std::filesystem::resize_file(folder / "in", 0);
        while (in.read_line(line)) {
        }
        if (cut) {
            std::filesystem::resize_file(folder / "in", table.size());
            std::filesystem::last_write_time(folder / "in", written);
        }
        EXPECT_EQ(file.changed(), cut);
        EXPECT_EQ(file.read_failure().has_value(), cut && shown);
    }
}
